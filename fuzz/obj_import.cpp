// Arbitrary bytes as an OBJ model and its MTL library, imported as velq-scene
// imports them: the first byte picks the options (light, up axis, --fit or a
// scale), the rest is the model, then after a line "--mtl--" the material library.
// Beside them stand pictures (a BMP and a PNG), symbolic links out of the folder
// and to /dev/zero, and a FIFO, for the names to reach. The import must refuse
// with a fault or give a scene within the engine's limits that the engine loads
// and draws (without drawing outside the page), with its pictures. Under ASan and
// UBSan.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "engine3d/writer.h"
#include "engine3d_fuzz.h"
#include "files/diskfile.h"
#include "image/bmp_write.h"
#include "image/png.h"
#include "model_import.h"

static void MakeNeighbours()
{
    static int made = 0;
    if (made) return;
    made = 1;
    if (symlink("/etc/hostname", "outside.mtl") != 0 && errno != EEXIST) abort();
    if (symlink("/dev/zero", "zero.mtl") != 0 && errno != EEXIST) abort();
    if (mkfifo("pipe.mtl", 0600) != 0 && errno != EEXIST) abort();
    uint32_t pixels[6 * 3] = {0};
    char why[FILE_REFUSAL_LENGTH];
    if (!SaveBMP("odd.bmp", pixels, 6, 3, 24, why, sizeof why)) abort();
    if (!SavePNG("tile.png", pixels, 4, 4)) abort();
}

static void Write(const char *name, const uint8_t *data, size_t size)
{
    FILE *file = fopen(name, "wb");
    if (!file) abort();
    if (size) fwrite(data, 1, size, file);
    fclose(file);
}

// Within the engine's limits: objects, vertices, corners inside their mesh, lights
// naming lit meshes.
static void CheckScene(const Scene &scene)
{
    if (scene.header.object_count < 1 || scene.header.object_count > SCENE_MAX_OBJECTS) abort();
    for (int i = 0; i < scene.header.object_count; i++) {
        const SceneObject &o = scene.objects[i];
        if (o.type == SHADOW) {
            int m = o.light->model;
            if (m < 0 || m >= scene.header.object_count || scene.objects[m].type != MODEL) abort();
            if (!(scene.objects[m].mesh->faces[0].flags & FaceLit)) abort();
            continue;
        }
        if (o.type != MODEL) abort();
        const Mesh *mesh = o.mesh;
        if (mesh->vertex_count < 3 || mesh->vertex_count > MESH_MAX_VERTICES || mesh->face_count < 1) abort();
        for (int f = 0; f < mesh->face_count; f++)
            for (int k = 0; k < 3; k++)
                if (mesh->faces[f].vertex[k] < 0 || mesh->faces[f].vertex[k] >= mesh->vertex_count) abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    ImportOptions options;
    options.light = data[0] % 3;
    options.up_z = (data[0] >> 2) & 1;
    options.fit = (data[0] >> 3) & 1 ? 50.0f : 0.0f;
    options.scale = (data[0] >> 4) & 1 ? 1e-3f : 1.0f;
    options.light_position = Vec3{10, 20, -30};
    options.scene_base = "imported";
    std::string text((const char *)data + 1, size - 1);
    size_t cut = text.find("\n--mtl--\n");
    std::string obj = text.substr(0, cut), mtl = cut == std::string::npos ? "" : text.substr(cut + 9);
    int home = EnterWithInput("model.obj", (const uint8_t *)obj.data(), obj.size());
    MakeNeighbours();
    Write("model.mtl", (const uint8_t *)mtl.data(), mtl.size());

    static ImportResult result;
    ImportNote fault;
    if (!ImportModel("model.obj", options, &result, &fault)) {
        if (result.scene.header.object_count != 0 || fault.text.empty()) abort();
        LeaveFuzzMagazine(home);
        return 0;
    }
    CheckScene(result.scene);
    char why[FILE_REFUSAL_LENGTH];
    for (const ImportPicture &p : result.pictures)
        if (!SaveBMP((p.name + ".bmp").c_str(), p.pixels.data(), p.width, p.height, 24, why, sizeof why)) abort();
    int saved = SaveScene("imported.p3d", &result.scene);
    FreeScene(&result.scene);
    if (!saved) abort();

    // What the import writes, the engine loads: it never leaves a face a texture
    // or a map the engine would refuse.
    Scene scene;
    if (!LoadScene(&scene, "imported.p3d")) abort();
    static const Placement cameras[] = {{0, 0, 60, 0, 0, 0}, {-20, -10, 40, 0.3f, 2.8f, 0}};
    static const float times[] = {0.0f};
    RenderFuzzFrames(&scene, cameras, 2, times, 1);
    FreeScene(&scene);
    LeaveFuzzMagazine(home);
    return 0;
}
