// velq-scene import: a Wavefront OBJ model with its MTL materials as a
// version-0x200 P3D scene, with the pictures it needs written beside it.
//
// Geometry: OBJ is right-handed with +y up (or +z, --up z) and its viewer looks
// along -z; VELQ's camera space has x right, y up and z away from the viewer. z
// is negated: the viewer turns round with the model, so a face keeps the turn of
// its corners as the viewer sees it (counter-clockwise in front, in both) and
// keeps its corner order. A polygon is cut into triangles by ear clipping, in the
// model's own coordinates.
//
// Meshes: one per OBJ object or group and face flags word (the engine draws a
// whole mesh by the flags of its first face, so faces whose flags differ go to
// meshes of their own), at most 30000 vertices each; with the lights, at most 100
// objects.
//
// Surfaces: a material's map_Kd picture is the face's texture (texel row
// (1 - v) x height, column u x width); a material without one takes its Kd colour
// from one palette picture of 4 x 4 texel cells (every corner of the face at the
// centre of its colour's cell); a face without a material keeps the standard
// texture, which the exit sequence replaces by the reader's last screen (512 x
// 256 texels). Face flags come from the MTL line `velq_flags` (names or numbers),
// else 1.
//
// Shading: unless turned off, every mesh whose material does not set its flags
// itself is lit by one light: each such mesh gets a SHADOW object in mode 4 (the
// engine's computed vertex normals against the light) and its faces the flags
// `lit` and `map-sub32` with the light-map picture as their map: the darker the
// light-map column a corner lands in, the more is taken from its colour.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/scene.h"

enum {
    OBJ_MAX_BYTES = 256 << 20,
    MTL_MAX_BYTES = 16 << 20,
    PALETTE_CELL = 4,      // texels per side of a palette colour's cell
    PALETTE_COLUMNS = 16,  // cells per palette row: the palette is 64 texels wide
    LIGHT_MAP_SIDE = 128,
    LIGHT_MODE_NORMALS = 4,
    // The texture table's slots the engine takes before a scene loads: the
    // standard texture, "$env$" and "$shadow$".
    ENGINE_FIXED_SLOTS = 3,
};

enum LightChoice { LIGHT_DEFAULT, LIGHT_AT, LIGHT_NONE };

struct ImportOptions {
    float scale = 1.0f;  // --scale
    float fit = 0.0f;    // --fit SIZE; 0 for none
    int up_z = 0;        // --up z: the model's up is +z
    int light = LIGHT_DEFAULT;
    Vec3 light_position = {0, 0, 0};  // LIGHT_AT: in the scene's coordinates
    std::string scene_base;           // the scene's file name without ".p3d": names its pictures
    std::string scene_folder;         // where the scene is written (its pictures are looked up there)
};

// A picture the import made, to be written beside the scene as NAME.bmp.
struct ImportPicture {
    std::string name;  // 1 to 14 characters, no extension
    int width, height;
    std::vector<uint32_t> pixels;
};

// A fault or a warning: the file it concerns (the model, or a file named in the
// model's folder), the line (0 for none) and the text.
struct ImportNote {
    std::string file;
    int line = 0;
    std::string text;
};

struct ImportResult {
    Scene scene = {};  // FreeScene when done
    std::vector<ImportPicture> pictures;
    std::vector<ImportNote> warnings;
    Vec3 low = {0, 0, 0}, high = {0, 0, 0};  // the scene's bounding box
    int meshes = 0, faces = 0, lights = 0;
    Vec3 light = {0, 0, 0};  // where the light stands, when there is one
};

// Imports `model_name`, a file in the working directory (the model's folder,
// which the model's MTL files and pictures may not leave). 1, or 0 with `fault`;
// the scene is empty then.
int ImportModel(const std::string &model_name, const ImportOptions &options, ImportResult *result, ImportNote *fault);

// The name a picture of the scene gets: the scene's base name and `suffix`, cut to
// the 14 characters a face's texture name holds. A base name too long for that
// keeps its first characters and a 4-digit hexadecimal hash of the whole, so two
// scenes in one folder do not share a picture.
std::string ScenePictureName(const std::string &scene_base, const char *suffix);

// The nearest distance at which nothing of the model is cut: the depth buffer
// cannot hold what lies nearer than this to the camera, and nothing nearer is drawn.
constexpr float NEAREST_DRAWN = 8.0f;
