// velq-scene import: a Wavefront OBJ model (with its MTL) as a version-0x200 P3D
// scene, one MODEL per OBJ object or group, read with tinyobjloader.
//
// OBJ is right-handed with +y up and its viewer looks along -z; VELQ's camera
// space has x right, y up and z away from the viewer. z is negated: the viewer
// turns round with the model, so a face keeps the turn of its corners as the
// viewer sees it (counter-clockwise in front, in both) and keeps its corner order.
// Texture coordinates
// become texels of the material's map_Kd picture (BMP or JPG): row (1 - v) x
// height, column u x width. A face without a picture uses the standard texture,
// which the exit sequence replaces by the last screen (512 x 256): its
// coordinates are texels of that.
#include <tiny_obj_loader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/scene.h"
#include "engine3d/writer.h"
#include "files/memory.h"
#include "image/picture.h"
#include "scene_tool.h"

// What a face takes from its material.
struct Surface {
    std::string texture;  // the picture's name without extension, "" for the standard texture
    int width = SCREEN_TEXTURE_WIDTH, height = SCREEN_TEXTURE_HEIGHT;
    uint32_t flags = 1;
};

static std::string Lower(std::string s)
{
    for (char &c : s) c = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// The engine finds a texture by its name plus ".bmp" (then ".BMP", ".JPG"), so
// only those two kinds of picture can stand behind a name.
static int ReadSurface(const tinyobj::material_t &material, const std::string &model_dir, Surface *surface,
                       std::string *problem)
{
    auto flags = material.unknown_parameter.find("velq_flags");
    if (flags != material.unknown_parameter.end()) {
        char *end = nullptr;
        unsigned long value = strtoul(flags->second.c_str(), &end, 0);
        if (end == flags->second.c_str() || *end != 0 || value > 0xFFFFFFFFul) {
            *problem = "material " + material.name + ": velq_flags takes a number, not '" + flags->second + "'";
            return 0;
        }
        surface->flags = (uint32_t)value;
    }
    const std::string &file = material.diffuse_texname;
    if (file.empty()) return 1;
    size_t slash = file.find_last_of("/\\"), dot = file.rfind('.');
    std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string extension =
        dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(file.substr(dot));
    if (extension != ".bmp" && extension != ".jpg") {
        *problem = "material " + material.name + ": map_Kd " + file + " is not a BMP or JPG picture";
        return 0;
    }
    surface->texture = base.substr(0, base.size() - 4);
    if (surface->texture.empty() || surface->texture.size() > FACE_NAME_SIZE - 2) {
        *problem =
            "material " + material.name + ": the picture's name must have 1 to 14 characters before its extension";
        return 0;
    }
    std::string name = EnterDirectoryOf(model_dir + "/" + file);
    uint32_t *pixels = extension == ".bmp" ? LoadBMP(name.c_str(), &surface->width, &surface->height)
                                           : LoadJPEG(name.c_str(), &surface->width, &surface->height);
    LeaveDirectory();
    MemFree(pixels);
    if (!pixels) {
        *problem = "material " + material.name + ": cannot read the picture " + file;
        return 0;
    }
    return 1;
}

// One OBJ object or group as a mesh: the positions it uses, in order of first use.
static int AddShape(Scene *scene, const tinyobj::attrib_t &attrib, const tinyobj::shape_t &shape,
                    const std::vector<Surface> &surfaces, std::string *problem)
{
    const tinyobj::mesh_t &source = shape.mesh;
    size_t positions = attrib.vertices.size() / 3, coordinates = attrib.texcoords.size() / 2;
    for (unsigned char corners : source.num_face_vertices) {
        if (corners != 3) {
            *problem = "object " + shape.name + " has a face that is no triangle after triangulation";
            return 0;
        }
    }
    std::map<int, int> local;
    std::vector<int> used;
    for (const tinyobj::index_t &index : source.indices) {
        if (index.vertex_index < 0 || (size_t)index.vertex_index >= positions ||
            (index.texcoord_index >= 0 && (size_t)index.texcoord_index >= coordinates)) {
            *problem = "object " + shape.name + " names a vertex or texture coordinate the model does not have";
            return 0;
        }
        if (local.emplace(index.vertex_index, (int)used.size()).second) used.push_back(index.vertex_index);
    }
    if (used.size() > MESH_MAX_VERTICES) {
        *problem = "object " + shape.name + " has " + std::to_string(used.size()) + " vertices, more than 30000";
        return 0;
    }
    if (scene->header.object_count >= SCENE_MAX_OBJECTS) {
        *problem = "more than 100 objects and groups";
        return 0;
    }
    int faces = (int)source.num_face_vertices.size();
    Mesh *mesh = AddMesh(scene, (int)used.size(), faces);
    if (!mesh) {
        *problem = "out of memory";
        return 0;
    }
    for (size_t v = 0; v < used.size(); v++) {
        const float *p = &attrib.vertices[3 * (size_t)used[v]];
        mesh->model[v] = Vec3{p[0], p[1], -p[2]};
    }
    static const Surface standard;
    for (int f = 0; f < faces; f++) {
        int material = f < (int)source.material_ids.size() ? source.material_ids[f] : -1;
        const Surface &surface = material >= 0 && material < (int)surfaces.size() ? surfaces[material] : standard;
        Face *face = &mesh->faces[f];
        for (int k = 0; k < 3; k++) {
            const tinyobj::index_t &index = source.indices[3 * (size_t)f + k];
            face->vertex[k] = local[index.vertex_index];
            if (index.texcoord_index >= 0) {
                float u = attrib.texcoords[2 * (size_t)index.texcoord_index];
                float v = attrib.texcoords[2 * (size_t)index.texcoord_index + 1];
                face->first[k] = (1.0f - v) * (float)surface.height;
                face->second[k] = u * (float)surface.width;
            }
        }
        snprintf(face->texture, FACE_NAME_SIZE, "%s", surface.texture.c_str());
        face->flags = surface.flags;
    }
    return 1;
}

int RunImport(int argc, char **argv)
{
    std::string model, output;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (model.empty() && argv[i][0] != '-')
            model = argv[i];
        else
            return UsageError("import takes MODEL.obj -o SCENE.p3d");
    }
    if (model.empty() || output.empty()) return UsageError("import takes MODEL.obj -o SCENE.p3d");
    std::string absolute = AbsolutePath(model), model_dir = absolute.substr(0, absolute.rfind('/'));
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    config.mtl_search_path = model_dir;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(absolute, config)) {
        std::string error = reader.Error();
        while (!error.empty() && error.back() == '\n') error.pop_back();
        return Fail(model, error.empty() ? "cannot read the model" : error);
    }
    if (!reader.Warning().empty()) fprintf(stderr, "velq-scene: %s: %s", model.c_str(), reader.Warning().c_str());

    std::string problem;
    std::vector<Surface> surfaces(reader.GetMaterials().size());
    for (size_t m = 0; m < surfaces.size(); m++)
        if (!ReadSurface(reader.GetMaterials()[m], model_dir, &surfaces[m], &problem)) return Fail(model, problem);
    Scene scene;
    if (!BeginScene(&scene)) return Fail(model, "out of memory");
    int faces = 0;
    for (const tinyobj::shape_t &shape : reader.GetShapes()) {
        if (shape.mesh.num_face_vertices.empty()) continue;  // lines and points only
        if (!AddShape(&scene, reader.GetAttrib(), shape, surfaces, &problem)) {
            FreeScene(&scene);
            return Fail(model, problem);
        }
        faces += (int)shape.mesh.num_face_vertices.size();
    }
    int meshes = scene.header.object_count;
    int ok = meshes > 0 && SaveScene(AbsolutePath(output).c_str(), &scene);
    FreeScene(&scene);
    if (meshes == 0) return Fail(model, "no faces to import");
    if (!ok) return EXIT_FAILED;
    printf("%s: %d meshes, %d faces\n", output.c_str(), meshes, faces);
    return 0;
}
