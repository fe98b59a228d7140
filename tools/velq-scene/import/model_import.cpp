#include "model_import.h"

#include <sys/stat.h>
#include <tiny_obj_loader.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "engine3d/engine.h"
#include "engine3d/texture.h"
#include "engine3d/writer.h"
#include "files/diskfile.h"
#include "files/memory.h"
#include "files/stream.h"
#include "flag_names.h"
#include "image/picture.h"
#include "obj_reader.h"
#include "raster/raster.h"
#include "triangulate.h"

namespace {

// ---- files the model names --------------------------------------------------------

// A whole regular file of at most max_bytes.
int ReadWholeFile(const std::string &path, long long max_bytes, std::string *content, std::string *why)
{
    char reason[FILE_REFUSAL_LENGTH];
    FILE *file = OpenRegularFile(path.c_str(), max_bytes, reason, sizeof reason);
    if (!file) {
        *why = reason;
        return 0;
    }
    content->clear();
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        if (content->size() + got > (size_t)max_bytes) {  // it grew since it was opened
            DescribeSizeLimit(max_bytes, reason, sizeof reason);
            *why = reason;
            fclose(file);
            return 0;
        }
        content->append(buffer, got);
    }
    int failed = ferror(file);
    fclose(file);
    if (failed) *why = "cannot be read";
    return !failed;
}

// A file the model or its MTL names, found in the model's folder (the working
// directory) as the engine finds content: a name component that does not exist as
// written is matched ignoring letter case, and '\' separates folders as '/' does.
// Names that reach outside the folder are refused: absolute ones, ".." components
// and symbolic links that lead out.
int FindModelFile(const std::string &name, std::string *path, std::string *why)
{
    if (name.empty()) {
        *why = "names no file";
        return 0;
    }
    if (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')) {
        *why = "'" + name + "' lies outside the model's folder (files are named relative to it)";
        return 0;
    }
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) {
            *why = "'" + name + "' reaches outside the model's folder";
            return 0;
        }
        start = end + 1;
    }
    char found[PATH_MAX];
    if (!FindContentFile(name.c_str(), found, sizeof found)) {
        std::string refusal = ContentRefusal();
        size_t magazine = refusal.find("magazine folder");
        if (magazine != std::string::npos) refusal.replace(magazine, 15, "model's folder");
        *why = refusal.empty() ? "'" + name + "' was not found" : refusal;
        return 0;
    }
    *path = found;
    return 1;
}

std::string FolderOf(const std::string &path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// True when both paths are regular files of the same bytes.
bool SameBytes(const std::string &a, const std::string &b)
{
    char why[FILE_REFUSAL_LENGTH];
    FILE *fa = OpenRegularFile(a.c_str(), STREAM_MAX_BYTES, why, sizeof why);
    FILE *fb = fa ? OpenRegularFile(b.c_str(), STREAM_MAX_BYTES, why, sizeof why) : nullptr;
    bool same = fa && fb;
    char block_a[16384], block_b[16384];
    while (same) {
        size_t got_a = fread(block_a, 1, sizeof block_a, fa), got_b = fread(block_b, 1, sizeof block_b, fb);
        same = got_a == got_b && memcmp(block_a, block_b, got_a) == 0;
        if (got_a < sizeof block_a) break;
    }
    if (fa) fclose(fa);
    if (fb) fclose(fb);
    return same;
}

std::string Lower(std::string s)
{
    for (char &c : s) c = (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
}

// ---- materials --------------------------------------------------------------------

struct Materials {
    std::vector<tinyobj::material_t> list;
    std::map<std::string, int> by_name;  // names without blanks round them; the first definition wins
    std::vector<std::string> folder;     // the folder of each material's MTL file, "" or ending in '/'
    std::vector<char> has_kd;            // the material gives a Kd colour
};

std::string Trimmed(const std::string &s)
{
    size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
    return first == std::string::npos ? "" : s.substr(first, last - first + 1);
}

// The materials of an MTL text that give a Kd line (tinyobjloader leaves Kd at
// black when there is none, which would make "no colour" a black one).
std::map<std::string, char> MaterialsWithKd(const std::string &text)
{
    std::map<std::string, char> with_kd;
    std::istringstream lines(text);
    std::string current;
    for (std::string line; std::getline(lines, line);) {
        std::string t = Trimmed(line);
        if (t.compare(0, 7, "newmtl ") == 0 || t.compare(0, 7, "newmtl\t") == 0) current = Trimmed(t.substr(7));
        if (t.compare(0, 3, "Kd ") == 0 || t.compare(0, 3, "Kd\t") == 0) with_kd[current] = 1;
    }
    return with_kd;
}

// Every mtllib line's files. A line names one file, or several separated by
// blanks; a name with blanks in it is tried whole first.
int ReadLibraries(const ObjModel &model, const std::string &model_name, Materials *materials,
                  std::vector<ImportNote> *warnings, ImportNote *fault)
{
    for (const ObjLibrary &library : model.libraries) {
        std::vector<std::string> names = {library.name};
        if (library.name.find_first_of(" \t") != std::string::npos) {
            std::istringstream words(library.name);
            for (std::string word; words >> word;) names.push_back(word);
        }
        std::string first_why;
        int read_any = 0;
        for (size_t n = 0; n < names.size(); n++) {
            std::string path, why, text;
            if (!FindModelFile(names[n], &path, &why)) {
                if (n == 0) first_why = why;
                continue;
            }
            if (!ReadWholeFile(path, MTL_MAX_BYTES, &text, &why)) {
                *fault = ImportNote{model_name, library.line, "mtllib '" + names[n] + "' " + why};
                return 0;
            }
            std::istringstream stream(text);
            std::string warning, error;
            std::map<std::string, int> by_name;
            size_t before = materials->list.size();
            tinyobj::LoadMtl(&by_name, &materials->list, &stream, &warning, &error);
            std::map<std::string, char> with_kd = MaterialsWithKd(text);
            for (size_t m = before; m < materials->list.size(); m++) {
                std::string name = Trimmed(materials->list[m].name);
                materials->by_name.emplace(name, (int)m);
                materials->folder.push_back(FolderOf(path));
                materials->has_kd.push_back(with_kd.count(name) ? 1 : 0);
            }
            std::istringstream lines(warning);
            for (std::string line; std::getline(lines, line);)
                if (!line.empty()) warnings->push_back(ImportNote{path, 0, line});
            read_any = 1;
            if (n == 0) break;  // the whole name was the file
        }
        if (!read_any) {
            *fault = ImportNote{model_name, library.line, "mtllib: " + first_why};
            return 0;
        }
    }
    return 1;
}

// ---- surfaces ---------------------------------------------------------------------

// What a face takes from its material.
struct Surface {
    std::string texture;  // the picture's name without extension, "" for the standard texture or the palette
    int width = SCREEN_TEXTURE_WIDTH, height = SCREEN_TEXTURE_HEIGHT;
    int colour = -1;  // the palette cell of its Kd colour, when it has no picture
    uint32_t flags = 1;
    int two_sided = 0;
    int lit = 0;
};

uint8_t ColourChannel(float value)
{
    if (!(value > 0.0f)) return 0;  // also not a number
    if (value >= 1.0f) return 255;
    return (uint8_t)std::lround(value * 255.0f);
}

struct SurfaceMaker {
    const ImportOptions &options;
    std::vector<uint32_t> colours;                     // the palette's cells, in order
    std::map<std::string, std::string> texture_files;  // texture name -> the file behind it
    std::vector<ImportNote> *warnings;

    int PaletteCell(const tinyobj::material_t &m)
    {
        uint32_t rgb = (uint32_t)ColourChannel(m.diffuse[0]) << 16 | (uint32_t)ColourChannel(m.diffuse[1]) << 8 |
                       ColourChannel(m.diffuse[2]);
        for (size_t i = 0; i < colours.size(); i++)
            if (colours[i] == rgb) return (int)i;
        colours.push_back(rgb);
        return (int)colours.size() - 1;
    }

    // The flags a surface is drawn with, and whether its mesh is lit.
    int DecideFlags(const tinyobj::material_t *m, Surface *surface, std::string *problem)
    {
        const std::string *given = nullptr;
        if (m) {
            auto found = m->unknown_parameter.find("velq_flags");
            if (found != m->unknown_parameter.end()) given = &found->second;
        }
        if (!given) {  // the import's own choice: plain, and lit unless told otherwise
            surface->flags = 1;
            surface->lit = options.light != LIGHT_NONE;
            if (surface->lit) surface->flags |= FaceLit | FaceMapSub32;
            return 1;
        }
        MaterialFlags parsed;
        if (!ParseFlagWords(*given, &parsed, problem)) return 0;
        surface->flags = parsed.flags;
        surface->two_sided = parsed.two_sided;
        surface->lit = (parsed.flags & FaceLit) != 0;
        if (!surface->lit) return 1;
        if (options.light == LIGHT_NONE) {
            *problem = "velq_flags asks for 'lit', which needs the light --light none leaves out";
            return 0;
        }
        if (parsed.flags & FaceMapSub8) {
            *problem = "velq_flags 'lit' takes the import's 32-bit light map: leave out map-sub8";
            return 0;
        }
        if (!(parsed.flags & (FaceMapAdd32 | FaceMapSub32))) surface->flags |= FaceMapSub32;
        return 1;
    }

    // The engine finds a texture by its name plus ".bmp" (then ".BMP", ".JPG",
    // ".PNG"), so only those kinds of picture can stand behind a name.
    int ReadPicture(const tinyobj::material_t &m, const std::string &folder, Surface *surface, std::string *problem)
    {
        const std::string &file = m.diffuse_texname;
        size_t slash = file.find_last_of("/\\"), dot = file.rfind('.');
        std::string base = file.substr(slash == std::string::npos ? 0 : slash + 1);
        std::string extension =
            dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : Lower(file.substr(dot));
        if (extension != ".bmp" && extension != ".jpg" && extension != ".png") {
            *problem = "map_Kd " + file + " is not a BMP, JPG or PNG picture";
            return 0;
        }
        surface->texture = base.substr(0, base.size() - extension.size());
        if (surface->texture.empty() || surface->texture.size() > FACE_NAME_SIZE - 2) {
            *problem = "map_Kd " + file + ": the picture's name must have 1 to 14 characters before its extension";
            return 0;
        }
        std::string path, why;
        if (!FindModelFile(folder + file, &path, &why)) {
            *problem = "map_Kd " + why;
            return 0;
        }
        auto known = texture_files.emplace(surface->texture, path);
        if (!known.second && known.first->second != path) {
            *problem = "map_Kd " + path + " and " + known.first->second + " would both be the texture " +
                       surface->texture + ": rename one";
            return 0;
        }
        uint32_t *pixels = extension == ".bmp"   ? LoadBMP(path.c_str(), &surface->width, &surface->height)
                           : extension == ".jpg" ? LoadJPEG(path.c_str(), &surface->width, &surface->height)
                                                 : LoadPNGPicture(path.c_str(), &surface->width, &surface->height);
        MemFree(pixels);
        if (!pixels) {
            *problem = "map_Kd " + std::string(PictureFailure()[0] ? PictureFailure() : "cannot read " + path);
            return 0;
        }
        if (surface->width < 2 || surface->height < 2) {
            // A side of one texel would be read as two: the engine refuses such a texture.
            *problem = "map_Kd " + path + " is " + std::to_string(surface->width) + " x " +
                       std::to_string(surface->height) + ": a texture needs at least 2 x 2 texels";
            return 0;
        }
        auto power_of_two = [](int side) { return side >= 4 && side <= 4096 && (side & (side - 1)) == 0; };
        if (known.second && (!power_of_two(surface->width) || !power_of_two(surface->height)))
            warnings->push_back(ImportNote{path, 0,
                                           "a picture of " + std::to_string(surface->width) + " x " +
                                               std::to_string(surface->height) +
                                               ": the engine draws pictures whose sides are powers of two from 4 "
                                               "to 4096, and shows this one wrongly"});
        if (known.second) {
            WarnWhenNotBesideScene(path, surface->texture);
            WarnWhenShadowed(path, surface->texture, extension);
        }
        return 1;
    }

    // The engine tries a texture's spellings in the order BMP, JPG, PNG and takes
    // the first picture it finds beside the scene: one of an earlier spelling
    // there would stand in for the model's picture.
    void WarnWhenShadowed(const std::string &path, const std::string &texture, const std::string &extension)
    {
        if (options.scene_folder.empty()) return;
        char picture[PATH_MAX];
        if (!realpath(path.c_str(), picture)) return;
        static const char *const earlier[][2] = {{".bmp", ".BMP"}, {".jpg", ".JPG"}};
        for (const auto &spellings : earlier) {
            if (extension == spellings[0]) return;
            for (const char *spelling : spellings) {
                std::string other = options.scene_folder + "/" + texture + spelling;
                char found[PATH_MAX];
                struct stat info;
                if (stat(other.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !realpath(other.c_str(), found) ||
                    strcmp(found, picture) == 0)
                    continue;
                warnings->push_back(ImportNote{path, 0,
                                               "the engine shows " + std::string(found) + " for the texture " +
                                                   texture + ", not this picture: rename or remove one"});
                return;
            }
        }
    }

    // The engine looks a texture up in the scene's folder: a picture elsewhere
    // needs a copy there (one with the same bytes is already that copy).
    void WarnWhenNotBesideScene(const std::string &path, const std::string &texture)
    {
        if (options.scene_folder.empty()) return;
        char picture_folder[PATH_MAX], scene_folder[PATH_MAX];
        std::string folder = FolderOf(path);
        if (!realpath(folder.empty() ? "." : folder.c_str(), picture_folder) ||
            !realpath(options.scene_folder.c_str(), scene_folder))
            return;
        if (strcmp(picture_folder, scene_folder) == 0) return;
        std::string copy = std::string(scene_folder) + "/" + path.substr(folder.size());
        if (SameBytes(path, copy)) return;
        struct stat info;
        std::string what = stat(copy.c_str(), &info) == 0 ? ": " + copy + " differs from it; copy the picture over it"
                                                          : ": copy the picture there";
        warnings->push_back(ImportNote{
            path, 0, "the engine looks for the texture " + texture + " beside the scene, in " + scene_folder + what});
    }

    // A material with a picture wears it; one with a Kd colour wears that; one
    // with neither, and a face without a material, the standard texture.
    int Make(const tinyobj::material_t *m, const std::string &folder, int has_kd, Surface *surface,
             std::string *problem)
    {
        if (!DecideFlags(m, surface, problem)) return 0;
        if (!m) return 1;
        if (!m->diffuse_texname.empty()) return ReadPicture(*m, folder, surface, problem);
        if (has_kd) surface->colour = PaletteCell(*m);
        return 1;
    }
};

// ---- meshes -----------------------------------------------------------------------

// Faces of one group drawn with one flags word: one mesh.
struct MeshPlan {
    int group;
    const Surface *first;  // the surface that decides the mesh's flags
    std::vector<int> faces;
};

Vec3 Oriented(Vec3 p, int up_z)
{
    // z-up to y-up is a turn about x (x, y, z) -> (x, z, -y); then z is negated.
    return up_z ? Vec3{p.x, p.z, p.y} : Vec3{p.x, p.y, -p.z};
}

struct Triangle {
    int face;       // index into the model's faces
    int corner[3];  // corners of that face
};

struct MeshBuilder {
    const ObjModel &model;
    const ImportOptions &options;
    const std::vector<const Surface *> &face_surface;  // per model face
    std::string palette_name, light_name;
    int degenerate_faces = 0;

    // The texel coordinates of one corner on its surface.
    void Coordinates(const ObjCorner &c, const Surface &s, float *first, float *second) const
    {
        if (s.colour >= 0) {
            *first = (float)((s.colour / PALETTE_COLUMNS) * PALETTE_CELL + PALETTE_CELL / 2);
            *second = (float)((s.colour % PALETTE_COLUMNS) * PALETTE_CELL + PALETTE_CELL / 2);
            return;
        }
        if (c.coordinate < 0) {
            *first = *second = 0.0f;
            return;
        }
        float u = model.coordinates[2 * (size_t)c.coordinate], v = model.coordinates[2 * (size_t)c.coordinate + 1];
        *first = (1.0f - v) * (float)s.height;
        *second = u * (float)s.width;
    }

    int Triangulate(const MeshPlan &plan, std::vector<Triangle> *triangles, ImportNote *fault, const std::string &file)
    {
        std::vector<Vec3> corners;
        std::vector<int> cut;
        for (int f : plan.faces) {
            const ObjFace &face = model.faces[f];
            corners.clear();
            cut.clear();
            for (int k = 0; k < face.count; k++)
                corners.push_back(model.positions[model.corners[(size_t)face.first + k].position]);
            if (!TriangulatePolygon(corners.data(), face.count, &cut)) {
                *fault =
                    ImportNote{file, face.line, "this face cannot be cut into triangles: its outline crosses itself"};
                return 0;
            }
            if (cut.empty()) degenerate_faces++;
            for (size_t t = 0; t + 2 < cut.size(); t += 3)
                triangles->push_back(Triangle{f, {cut[t], cut[t + 1], cut[t + 2]}});
        }
        return 1;
    }

    // Adds the plan's mesh to the scene (nothing for a plan whose faces have no area).
    int Build(Scene *scene, const MeshPlan &plan, ImportNote *fault, const std::string &file)
    {
        std::vector<Triangle> triangles;
        if (!Triangulate(plan, &triangles, fault, file)) return 0;
        if (triangles.empty()) return 1;
        const int sides = plan.first->two_sided ? 2 : 1;
        // The positions the triangles use, in order of first use; a two-sided mesh's
        // back faces have vertices of their own, or the normals of front and back
        // would cancel out.
        std::map<int, int> local;
        std::vector<int> used;
        for (const Triangle &t : triangles) {
            for (int k = 0; k < 3; k++) {
                int p = model.corners[(size_t)model.faces[t.face].first + t.corner[k]].position;
                if (local.emplace(p, (int)used.size()).second) used.push_back(p);
            }
        }
        size_t vertices = used.size() * sides;
        const std::string &name = model.groups[plan.group];
        if (vertices > MESH_MAX_VERTICES) {
            *fault = ImportNote{file, model.faces[plan.faces[0]].line,
                                "the object " + (name.empty() ? std::string("without a name") : "'" + name + "'") +
                                    " has " + std::to_string(vertices) + " vertices, more than a mesh holds (30000)"};
            return 0;
        }
        if (scene->header.object_count >= SCENE_MAX_OBJECTS) {
            *fault = ImportNote{file, 0,
                                "more than 100 meshes: join objects or groups, or give their materials the same flags"};
            return 0;
        }
        Mesh *mesh = AddMesh(scene, (int)vertices, (int)(triangles.size() * sides));
        if (!mesh) {
            *fault = ImportNote{file, 0, "out of memory"};
            return 0;
        }
        for (int side = 0; side < sides; side++)
            for (size_t v = 0; v < used.size(); v++)
                mesh->model[side * used.size() + v] = Oriented(model.positions[used[v]], options.up_z);
        int f = 0;
        for (int side = 0; side < sides; side++) {
            for (const Triangle &t : triangles) {
                const ObjFace &source = model.faces[t.face];
                const Surface &surface = *face_surface[t.face];
                Face *face = &mesh->faces[f++];
                for (int k = 0; k < 3; k++) {
                    // The back of a two-sided face runs the other way round.
                    int corner = t.corner[side == 0 ? k : (3 - k) % 3];
                    const ObjCorner &c = model.corners[(size_t)source.first + corner];
                    face->vertex[k] = side * (int)used.size() + local[c.position];
                    Coordinates(c, surface, &face->first[k], &face->second[k]);
                }
                const std::string &texture = surface.colour >= 0 ? palette_name : surface.texture;
                snprintf(face->texture, FACE_NAME_SIZE, "%s", texture.c_str());
                if (surface.lit) snprintf(face->map, FACE_NAME_SIZE, "%s", light_name.c_str());
                face->flags = surface.flags;
            }
        }
        return 1;
    }
};

// ---- placing the model ------------------------------------------------------------

void BoundingBox(const Scene *scene, Vec3 *low, Vec3 *high)
{
    *low = Vec3{INFINITY, INFINITY, INFINITY};
    *high = Vec3{-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < scene->header.object_count; i++) {
        const Mesh *mesh = scene->objects[i].mesh;
        for (int v = 0; v < mesh->vertex_count; v++) {
            const Vec3 &p = mesh->model[v];
            *low = Vec3{std::fmin(low->x, p.x), std::fmin(low->y, p.y), std::fmin(low->z, p.z)};
            *high = Vec3{std::fmax(high->x, p.x), std::fmax(high->y, p.y), std::fmax(high->z, p.z)};
        }
    }
}

float LargestSide(Vec3 low, Vec3 high) { return std::fmax(high.x - low.x, std::fmax(high.y - low.y, high.z - low.z)); }

// --scale multiplies every position; --fit scales the largest side of the box to
// SIZE and centres the box on the origin. 0 when a position leaves the floats.
int PlaceModel(Scene *scene, const ImportOptions &options, Vec3 *low, Vec3 *high)
{
    BoundingBox(scene, low, high);
    float scale = options.scale;
    Vec3 centre = {0, 0, 0};
    if (options.fit > 0.0f) {
        float side = LargestSide(*low, *high);
        scale = side > 0.0f ? options.fit / side : 1.0f;
        centre = Vec3{(low->x + high->x) / 2, (low->y + high->y) / 2, (low->z + high->z) / 2};
    }
    for (int i = 0; i < scene->header.object_count; i++) {
        Mesh *mesh = scene->objects[i].mesh;
        for (int v = 0; v < mesh->vertex_count; v++) {
            Vec3 &p = mesh->model[v];
            p = Vec3{(p.x - centre.x) * scale, (p.y - centre.y) * scale, (p.z - centre.z) * scale};
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return 0;
        }
    }
    BoundingBox(scene, low, high);
    return 1;
}

// The default light: in front of the model (toward -z, where a camera at the
// origin looking along +z stands), above it and to its left, as far from the box's
// centre as the box's largest side is long, times two.
Vec3 DefaultLight(Vec3 low, Vec3 high)
{
    float side = std::fmax(LargestSide(low, high), 1.0f);
    Vec3 centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    return Vec3{centre.x - 0.6f * side, centre.y + 1.0f * side, centre.z - 1.6f * side};
}

int AddLights(Scene *scene, int meshes, Vec3 light, ImportNote *fault, const std::string &file)
{
    int lights = 0;
    for (int i = 0; i < meshes; i++) {
        if (!(scene->objects[i].mesh->faces[0].flags & FaceLit)) continue;
        SceneObject *object = scene->header.object_count < SCENE_MAX_OBJECTS ? AddSceneObject(scene, SHADOW) : nullptr;
        if (!object) {
            *fault = ImportNote{file, 0,
                                "more than 100 meshes and lights (each lit mesh has a light of its own): join "
                                "objects or groups"};
            return -1;
        }
        object->light->position = light;
        object->light->mode = LIGHT_MODE_NORMALS;
        object->light->factor = 1.0f;
        object->light->model = i;
        lights++;
    }
    return lights;
}

// ---- pictures ---------------------------------------------------------------------

int PowerOfTwoAtLeast(int n, int least)
{
    int side = least;
    while (side < n) side *= 2;
    return side;
}

ImportPicture PalettePicture(const std::string &name, const std::vector<uint32_t> &colours)
{
    int rows = ((int)colours.size() + PALETTE_COLUMNS - 1) / PALETTE_COLUMNS;
    ImportPicture picture = {name, PALETTE_COLUMNS * PALETTE_CELL, PowerOfTwoAtLeast(rows * PALETTE_CELL, 4), {}};
    picture.pixels.assign((size_t)picture.width * picture.height, 0);
    for (size_t i = 0; i < colours.size(); i++) {
        int x0 = (int)(i % PALETTE_COLUMNS) * PALETTE_CELL, y0 = (int)(i / PALETTE_COLUMNS) * PALETTE_CELL;
        for (int y = 0; y < PALETTE_CELL; y++)
            for (int x = 0; x < PALETTE_CELL; x++)
                picture.pixels[(size_t)(y0 + y) * picture.width + x0 + x] = colours[i];
    }
    return picture;
}

// The light map of mode 4: a corner lands in column (1 - s) x 128, s in [0, 1]
// the cosine between the view ray mirrored about its normal and the way to the
// light (1: the light is seen mirrored in it). Each column holds the gray that is
// taken from the colour there: nothing at s = 1, half of full brightness (128 of
// each channel) at s = 0, so that what faces away from the light keeps the
// brighter part of its colour.
// Every row is the same: the engine reads row 1.
ImportPicture LightMapPicture(const std::string &name)
{
    ImportPicture picture = {name, LIGHT_MAP_SIDE, LIGHT_MAP_SIDE, {}};
    picture.pixels.resize((size_t)LIGHT_MAP_SIDE * LIGHT_MAP_SIDE);
    for (int x = 0; x < LIGHT_MAP_SIDE; x++) {
        float dark = (float)x / (float)(LIGHT_MAP_SIDE - 1);
        uint32_t gray = (uint32_t)std::lround(0.5f * 255.0f * dark);
        for (int y = 0; y < LIGHT_MAP_SIDE; y++) picture.pixels[(size_t)y * LIGHT_MAP_SIDE + x] = gray * 0x010101u;
    }
    return picture;
}

// ---- warnings ---------------------------------------------------------------------

// A camera sees the whole model only from outside the sphere round its box; the
// nearest such camera, NEAREST_DRAWN units beyond the sphere, sees it across this
// share of the frame's width (the horizontal field of view is 90 degrees).
void WarnWhenTiny(const std::string &model_name, Vec3 low, Vec3 high, std::vector<ImportNote> *warnings)
{
    float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    float radius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2.0f;
    if (!(radius < NEAREST_DRAWN)) return;
    int share = (int)std::lround(100.0f * radius / (radius + NEAREST_DRAWN));
    char text[400];
    snprintf(text, sizeof text,
             "the model is only %g units across: nothing nearer than %g units to the camera is drawn, so a camera "
             "that sees it whole sees it across at most %d%% of the frame, and one nearer cuts it; --fit 100 makes "
             "it 100 units across",
             (double)LargestSide(low, high), (double)NEAREST_DRAWN, share);
    warnings->push_back(ImportNote{model_name, 0, text});
}

}  // namespace

std::string ScenePictureName(const std::string &scene_base, const char *suffix)
{
    const size_t room = FACE_NAME_SIZE - 2 - strlen(suffix);
    if (scene_base.size() <= room) return scene_base + suffix;
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : scene_base) hash = (hash ^ c) * 16777619u;
    char tag[8];
    snprintf(tag, sizeof tag, "%04x", (unsigned)(hash & 0xFFFF));
    return scene_base.substr(0, room - 5) + "~" + tag + suffix;
}

int ImportModel(const std::string &model_name, const ImportOptions &options, ImportResult *result, ImportNote *fault)
{
    *result = ImportResult();
    std::string text, why;
    if (!ReadWholeFile(model_name, OBJ_MAX_BYTES, &text, &why)) {
        *fault = ImportNote{model_name, 0, why};
        return 0;
    }
    ObjModel model;
    int line = 0;
    std::string problem;
    if (!ReadObjModel(text.data(), text.size(), &model, &line, &problem)) {
        *fault = ImportNote{model_name, line, problem};
        return 0;
    }
    text = std::string();
    if (model.faces.empty()) {
        *fault = ImportNote{model_name, 0, "no faces to import"};
        return 0;
    }
    Materials materials;
    if (!ReadLibraries(model, model_name, &materials, &result->warnings, fault)) return 0;

    // Each material the model uses, made into a surface once.
    SurfaceMaker maker = {options, {}, {}, &result->warnings};
    Surface standard;
    if (!maker.Make(nullptr, "", 0, &standard, &problem)) {
        *fault = ImportNote{model_name, 0, problem};
        return 0;
    }
    std::vector<Surface> surfaces(model.materials.size());
    std::vector<const Surface *> by_material(model.materials.size(), &standard);
    for (size_t m = 0; m < model.materials.size(); m++) {
        auto found = materials.by_name.find(Trimmed(model.materials[m]));
        if (found == materials.by_name.end()) {
            result->warnings.push_back(ImportNote{model_name, model.material_lines[m],
                                                  "the material '" + model.materials[m] +
                                                      "' is in no material library: its faces wear the standard "
                                                      "texture"});
            continue;
        }
        const tinyobj::material_t &material = materials.list[found->second];
        if (!maker.Make(&material, materials.folder[found->second], materials.has_kd[found->second], &surfaces[m],
                        &problem)) {
            *fault = ImportNote{model_name, model.material_lines[m], "material '" + material.name + "': " + problem};
            return 0;
        }
        by_material[m] = &surfaces[m];
    }
    std::vector<const Surface *> face_surface(model.faces.size());
    for (size_t f = 0; f < model.faces.size(); f++)
        face_surface[f] = model.faces[f].material < 0 ? &standard : by_material[model.faces[f].material];

    // The meshes: per group, one for each flags word (and side count), in order.
    std::vector<MeshPlan> plans;
    for (size_t f = 0; f < model.faces.size(); f++) {
        const Surface *s = face_surface[f];
        size_t p = plans.size();
        while (p > 0 && plans[p - 1].group == model.faces[f].group) {
            const Surface *first = plans[p - 1].first;
            if (first->flags == s->flags && first->two_sided == s->two_sided) break;
            p--;
        }
        if (p == 0 || plans[p - 1].group != model.faces[f].group) {
            plans.push_back(MeshPlan{model.faces[f].group, s, {}});
            p = plans.size();
        }
        plans[p - 1].faces.push_back((int)f);
    }

    MeshBuilder builder = {model, options, face_surface, ScenePictureName(options.scene_base, "_kd"),
                           ScenePictureName(options.scene_base, "_lm")};
    for (const auto &[texture, file] : maker.texture_files) {
        if (texture == builder.palette_name || texture == builder.light_name) {
            *fault = ImportNote{model_name, 0,
                                "the picture " + file + " has the name the import gives the scene's own " +
                                    (texture == builder.palette_name ? "colours" : "light map") +
                                    ": rename it or the scene"};
            return 0;
        }
    }
    Scene *scene = &result->scene;
    if (!BeginScene(scene)) {
        *fault = ImportNote{model_name, 0, "out of memory"};
        return 0;
    }
    auto fail = [&]() {
        FreeScene(scene);
        *result = ImportResult();
        return 0;
    };
    for (const MeshPlan &plan : plans)
        if (!builder.Build(scene, plan, fault, model_name)) return fail();
    result->meshes = scene->header.object_count;
    if (result->meshes == 0) {
        *fault = ImportNote{model_name, 0, "no face has an area: nothing to import"};
        return fail();
    }
    for (int i = 0; i < result->meshes; i++) result->faces += scene->objects[i].mesh->face_count;
    if (!PlaceModel(scene, options, &result->low, &result->high)) {
        *fault = ImportNote{model_name, 0, "the scale makes the model too large for the engine's numbers"};
        return fail();
    }

    int lit = 0;
    for (int i = 0; i < result->meshes; i++) lit |= (scene->objects[i].mesh->faces[0].flags & FaceLit) != 0;
    if (lit) {
        result->light = options.light == LIGHT_AT ? options.light_position : DefaultLight(result->low, result->high);
        result->lights = AddLights(scene, result->meshes, result->light, fault, model_name);
        if (result->lights < 0) return fail();
    }

    // The texture table: the engine's own slots, every picture, the palette and
    // the light map must fit its slots, or faces would silently fall back to the
    // standard texture.
    int slots = (int)ENGINE_FIXED_SLOTS + (int)maker.texture_files.size() + (maker.colours.empty() ? 0 : 1) + lit;
    if (slots > TEXTURE_SLOTS) {
        *fault = ImportNote{model_name, 0,
                            "the model needs " + std::to_string(slots - (int)ENGINE_FIXED_SLOTS) +
                                " pictures, more than the engine's texture table holds beside its own (" +
                                std::to_string((int)TEXTURE_SLOTS - (int)ENGINE_FIXED_SLOTS) + ")"};
        return fail();
    }
    if (!maker.colours.empty()) {
        if (maker.colours.size() > (size_t)PALETTE_COLUMNS * (4096 / PALETTE_CELL)) {
            *fault = ImportNote{model_name, 0, "more material colours than one palette picture holds (16384)"};
            return fail();
        }
        result->pictures.push_back(PalettePicture(builder.palette_name, maker.colours));
    }
    if (lit) result->pictures.push_back(LightMapPicture(builder.light_name));

    if (model.skipped_lines || model.skipped_points)
        result->warnings.push_back(ImportNote{model_name, 0,
                                              std::to_string(model.skipped_lines) + " lines and " +
                                                  std::to_string(model.skipped_points) +
                                                  " points (l, p) are not imported: the engine draws faces only"});
    if (builder.degenerate_faces)
        result->warnings.push_back(ImportNote{
            model_name, 0, std::to_string(builder.degenerate_faces) + " faces have no area and are left out"});
    WarnWhenTiny(model_name, result->low, result->high, &result->warnings);
    return 1;
}
