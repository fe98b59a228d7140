// Meshes of the exit scene, built in code: vertices and faces collected in a
// MeshBuilder and then copied into a scene MODEL (AddBuiltMesh). Lofts (rings of
// points joined into a skin, closed with poles) make the hand, the sleeve and the
// dome; boxes make the rest.
//
// Winding: VELQ draws a face whose corners run counter-clockwise as the viewer
// sees them; in VELQ's spaces (x right, y up, z away) that is a face whose
// (b - a) x (c - a) points away from the viewer. Every face here is added with a
// point on the side it is seen from, and its corners are ordered to suit.
#pragma once
#include <cstdint>
#include <vector>

#include "engine3d/scene.h"

// What a face is drawn with: texture and map names as the scene names them ("" is
// the standard texture, the captured screen) and the face flags.
struct Material {
    const char *texture;
    const char *map;
    uint32_t flags;
};

struct Corner {
    int vertex;
    float row, column;  // texel coordinates in the face's texture
};

struct BuiltFace {
    Corner corner[3];
    Material material;
};

struct MeshBuilder {
    std::vector<Vec3> vertices;
    std::vector<BuiltFace> faces;
};

Vec3 Add(Vec3 a, Vec3 b);
Vec3 Sub(Vec3 a, Vec3 b);
Vec3 Scale(Vec3 a, float k);
Vec3 Cross(Vec3 a, Vec3 b);
float Dot(Vec3 a, Vec3 b);
Vec3 Normalize(Vec3 a);

// A 3 x 3 rotation as the images of the x, y and z axes.
struct Basis {
    Vec3 x, y, z;
};
Vec3 Apply(const Basis &basis, Vec3 p);  // p.x * x + p.y * y + p.z * z

int AddVertex(MeshBuilder *mesh, Vec3 p);
// Adds the triangle a, b, c turned so that it faces `viewer` (a point on the side
// it is seen from).
void AddFacing(MeshBuilder *mesh, Corner a, Corner b, Corner c, Vec3 viewer, const Material &material);

// A loft: `rings` of equally many points, joined ring to ring. Optional poles
// close the first and last ring. Faces are seen from outside (away from the axis
// point of their ring, `centres`), or from inside when `inside`.
//
// Texel coordinates come from `map`, per corner: point j of ring k of a face with
// `material` (j runs 0..n, the last joining back to point 0 with coordinates of
// its own; a pole is ring -1 or ring count).
struct LoftMap {
    Corner (*corner)(const void *context, int ring, int point, const Material &material);
    const void *context;
};
struct Loft {
    std::vector<std::vector<Vec3>> rings;
    std::vector<Vec3> centres;
    int first_pole, last_pole;  // 1: close that end with a pole
    Vec3 first_tip, last_tip;   // the poles
    int inside;                 // 1: seen from inside (the dome)
};
// Adds the loft's faces with `material`, except the faces (ring k to k+1, points
// j to j+1) for which `choose` (when given) names another material.
void AddLoft(MeshBuilder *mesh, const Loft &loft, const LoftMap &map, const Material &material,
             const Material *(*choose)(const void *context, int ring, int point) = nullptr);

// The quad p0 p1 p2 p3 (in order round its edge) as two faces seen from `viewer`,
// with the texel coordinates (row, column) of its four corners.
void AddQuad(MeshBuilder *mesh, const Vec3 p[4], const float coords[4][2], Vec3 viewer, const Material &material);

// An axis-aligned box from `low` to `high`, seen from outside, its faces textured
// by `texel_scale` texels per unit across their two axes.
void AddBox(MeshBuilder *mesh, Vec3 low, Vec3 high, const Material &material, float texel_scale);

// Moves every vertex from index `first` on: p -> basis(p) + offset.
void PlaceVertices(MeshBuilder *mesh, int first, const Basis &basis, Vec3 offset);

// A MODEL holding the builder's vertices and faces; null when memory runs out or
// the mesh breaks a limit.
Mesh *AddBuiltMesh(Scene *scene, const MeshBuilder &mesh);
