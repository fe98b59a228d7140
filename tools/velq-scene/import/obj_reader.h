// Reading the geometry of a Wavefront OBJ model: positions (v), texture
// coordinates (vt), polygon faces (f) with their groups (o, g) and materials
// (usemtl), and the material libraries it names (mtllib). Every line is checked
// as it is read, and the first fault stops the reading with its line number:
// a number that is not finite, an index that names nothing (0, past the end, or
// before the start when counted back), a face of fewer than 3 or more than
// FACE_MAX_CORNERS corners, a NUL byte. Normals (vn) are checked but not kept:
// the engine computes its own. Statements VELQ does not import (lines, points,
// curves, surfaces, smoothing groups, ...) are skipped; lines and points are
// counted so that the import can say so.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "engine3d/scene.h"

enum {
    FACE_MAX_CORNERS = 1024,
    // A scene holds at most 100 meshes of 30000 vertices: a model with more
    // positions cannot be imported, and reading it on would only use memory.
    OBJ_MAX_POSITIONS = SCENE_MAX_OBJECTS * MESH_MAX_VERTICES,
    OBJ_MAX_COORDINATES = 2 * OBJ_MAX_POSITIONS,
    OBJ_MAX_FACES = 2000000,
    OBJ_MAX_CORNERS = 8000000,
};

struct ObjCorner {
    int position;    // 0-based index into ObjModel::positions
    int coordinate;  // 0-based index into ObjModel::coordinates, or -1
};

struct ObjFace {
    int line;      // where the face stands in the file
    int group;     // index into ObjModel::groups
    int material;  // index into ObjModel::materials, or -1 before any usemtl
    int first;     // its corners: ObjModel::corners[first .. first + count)
    int count;
};

struct ObjLibrary {
    std::string name;  // as the mtllib line gives it
    int line;
};

struct ObjModel {
    std::vector<Vec3> positions;
    std::vector<float> coordinates;  // u, v pairs
    std::vector<ObjCorner> corners;
    std::vector<ObjFace> faces;
    std::vector<std::string> groups;     // a group per o or g line (and one before the first)
    std::vector<std::string> materials;  // usemtl names, each once, in order of first use
    std::vector<int> material_lines;     // the line of each name's first use
    std::vector<ObjLibrary> libraries;
    int skipped_lines = 0, skipped_points = 0;  // l and p statements
};

// Reads `size` bytes of OBJ text. 1, or 0 with `*line` (0 when no line is to
// blame) and the fault in `problem`.
int ReadObjModel(const char *text, size_t size, ObjModel *model, int *line, std::string *problem);
