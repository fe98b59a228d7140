// Small scenes for the engine's effects, built in code: shapes (quads, boxes,
// spheres, grids) made into meshes, and the pictures and maps they use, written
// as BMP files beside the scene, ready for `velq-scene render`.
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/vec3.h"
#include "engine_fixtures.h"

// ---- shapes -----------------------------------------------------------------------

struct ShapeFace {
    int v[3];
    float first[3], second[3];  // texel row and column of each corner
};

struct Shape {
    std::vector<Vec3> vertices;
    std::vector<ShapeFace> faces;
};

// Four corners seen from the front: `right` points to the viewer's right and `up`
// up, each half the quad's side; the texture (rows x columns texels) is laid
// over it `repeat` times in both directions.
inline void AddQuad(Shape *shape, Vec3 centre, Vec3 right, Vec3 up, float rows, float columns, float repeat = 1.0f)
{
    int base = (int)shape->vertices.size();
    shape->vertices.push_back(Sub(Sub(centre, right), up));  // bottom left
    shape->vertices.push_back(Sub(Add(centre, right), up));  // bottom right
    shape->vertices.push_back(Add(Add(centre, right), up));  // top right
    shape->vertices.push_back(Add(Sub(centre, right), up));  // top left
    // Just inside the far edges, so that no edge pixel wraps round to the other side.
    float r = rows * repeat * 0.998f, c = columns * repeat * 0.998f;
    const float row[4] = {r, r, 0, 0}, column[4] = {0, c, c, 0};
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto &tri : corners) {
        ShapeFace face;
        for (int k = 0; k < 3; k++) {
            face.v[k] = base + tri[k];
            face.first[k] = row[tri[k]];
            face.second[k] = column[tri[k]];
        }
        shape->faces.push_back(face);
    }
}

// A face is drawn when it runs counter-clockwise as seen: for a closed convex
// shape seen from outside, when (V1 - V0) x (V2 - V0) points inwards. Turns every
// face of the shape so that it does.
inline void FaceOutwards(Shape *shape, Vec3 centre)
{
    for (ShapeFace &face : shape->faces) {
        Vec3 a = shape->vertices[face.v[0]], b = shape->vertices[face.v[1]], c = shape->vertices[face.v[2]];
        Vec3 middle = Scale(Add(Add(a, b), c), 1.0f / 3.0f);
        if (Dot(Cross(Sub(b, a), Sub(c, a)), Sub(middle, centre)) > 0.0f) {
            std::swap(face.v[1], face.v[2]);
            std::swap(face.first[1], face.first[2]);
            std::swap(face.second[1], face.second[2]);
        }
    }
}

// A box of half sides h, each side showing the whole texture.
inline Shape Box(Vec3 centre, Vec3 h, float rows, float columns)
{
    Shape shape;
    const Vec3 x = {h.x, 0, 0}, y = {0, h.y, 0}, z = {0, 0, h.z};
    AddQuad(&shape, Sub(centre, z), x, y, rows, columns);
    AddQuad(&shape, Add(centre, z), x, y, rows, columns);
    AddQuad(&shape, Sub(centre, x), z, y, rows, columns);
    AddQuad(&shape, Add(centre, x), z, y, rows, columns);
    AddQuad(&shape, Sub(centre, y), x, z, rows, columns);
    AddQuad(&shape, Add(centre, y), x, z, rows, columns);
    FaceOutwards(&shape, centre);
    return shape;
}

// A sphere of `rings` bands from pole to pole and `segments` around; the texture
// wraps once around (columns) and once from pole to pole (rows).
inline Shape Sphere(Vec3 centre, float radius, int rings, int segments, float rows, float columns)
{
    Shape shape;
    const float pi = 3.14159265f;
    for (int i = 0; i <= rings; i++) {
        float theta = pi * (float)i / (float)rings;
        for (int j = 0; j <= segments; j++) {
            float phi = 2.0f * pi * (float)j / (float)segments;
            Vec3 p = {sinf(theta) * cosf(phi), cosf(theta), sinf(theta) * sinf(phi)};
            shape.vertices.push_back(Add(centre, Scale(p, radius)));
        }
    }
    auto index = [segments](int i, int j) { return i * (segments + 1) + j; };
    for (int i = 0; i < rings; i++) {
        for (int j = 0; j < segments; j++) {
            const int quad[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto &tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                ShapeFace face;
                for (int k = 0; k < 3; k++) {
                    int r = quad[tri[k]][0], s = quad[tri[k]][1];
                    face.v[k] = index(r, s);
                    face.first[k] = rows * 0.998f * (float)r / (float)rings;
                    face.second[k] = columns * 0.998f * (float)s / (float)segments;
                }
                if (face.v[0] != face.v[1] && face.v[1] != face.v[2] && face.v[0] != face.v[2])
                    shape.faces.push_back(face);
            }
        }
    }
    FaceOutwards(&shape, centre);
    return shape;
}

// A flat grid of n x n cells in the plane through `centre` spanned by `right` and
// `forward` (each half its side), seen from the side `right` x `forward` points
// away from; the texture is laid over it once.
inline Shape Grid(Vec3 centre, Vec3 right, Vec3 forward, int n, float rows, float columns)
{
    Shape shape;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float a = -1.0f + 2.0f * ((float)j + 0.5f) / (float)n, b = -1.0f + 2.0f * ((float)i + 0.5f) / (float)n;
            Vec3 c = Add(centre, Add(Scale(right, a), Scale(forward, b)));
            Shape cell;
            AddQuad(&cell, c, Scale(right, 1.0f / (float)n), Scale(forward, 1.0f / (float)n), rows / (float)n,
                    columns / (float)n);
            int base = (int)shape.vertices.size();
            shape.vertices.insert(shape.vertices.end(), cell.vertices.begin(), cell.vertices.end());
            for (ShapeFace face : cell.faces) {
                for (int k = 0; k < 3; k++) {
                    face.v[k] += base;
                    face.first[k] += rows * (float)(n - 1 - i) / (float)n;
                    face.second[k] += columns * (float)j / (float)n;
                }
                shape.faces.push_back(face);
            }
        }
    }
    return shape;
}

// The shape as a MODEL of `scene`, every face with the given texture, map and flags.
inline Mesh *AddShape(Scene *scene, const Shape &shape, const char *texture, const char *map, uint32_t flags)
{
    Mesh *mesh = AddMesh(scene, (int)shape.vertices.size(), (int)shape.faces.size());
    if (!mesh) return nullptr;
    for (size_t v = 0; v < shape.vertices.size(); v++) mesh->model[v] = shape.vertices[v];
    for (size_t f = 0; f < shape.faces.size(); f++) {
        const ShapeFace &face = shape.faces[f];
        SetFace(mesh, (int)f, face.v[0], face.v[1], face.v[2], texture, map, flags);
        for (int k = 0; k < 3; k++) {
            mesh->faces[f].first[k] = face.first[k];
            mesh->faces[f].second[k] = face.second[k];
        }
    }
    return mesh;
}

// A SHADOW light with the given mode and factor at `position` (in world space:
// the lit meshes stand where they were modelled), lighting object `model`.
inline LightMapData *AddLight(Scene *scene, int model, int mode, float factor, Vec3 position)
{
    LightMapData *light = AddSceneObject(scene, SHADOW)->light;
    light->model = model;
    light->mode = mode;
    light->factor = factor;
    light->position = position;
    return light;
}

// ---- pictures -----------------------------------------------------------------------

inline uint32_t Rgb(int r, int g, int b)
{
    auto c = [](int v) { return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// NAME.bmp: a 24-bit picture (texel(x, y) = 0x00RRGGBB) or an 8-bit map (texel =
// byte).
inline void WritePicture(const std::string &name, int width, int height, int depth,
                         const std::function<uint32_t(int, int)> &texel)
{
    WriteBytes(name + ".bmp", MakeBmp(width, height, depth, texel));
}

// The distance of (x, y) from (cx, cy).
inline float Distance(float x, float y, float cx, float cy) { return sqrtf((x - cx) * (x - cx) + (y - cy) * (y - cy)); }
