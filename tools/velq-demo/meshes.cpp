// Mesh building for the exit scene (see meshes.h).
#include "meshes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine3d/writer.h"

Vec3 Add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 Sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 Scale(Vec3 a, float k) { return Vec3{a.x * k, a.y * k, a.z * k}; }
Vec3 Cross(Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero-length vector comes back unchanged rather than being divided by zero.
Vec3 Normalize(Vec3 a)
{
    float length = std::sqrt(Dot(a, a));
    return length > 0 ? Scale(a, 1.0f / length) : a;
}

// The basis vectors act as matrix columns: p = (1, 0, 0) maps to basis.x, and p = (0, 2, 0) to
// twice basis.y.
Vec3 Apply(const Basis &basis, Vec3 p)
{
    return Add(Add(Scale(basis.x, p.x), Scale(basis.y, p.y)), Scale(basis.z, p.z));
}

// Returns the new vertex's index. Vertices are only ever appended, so indices already handed out
// stay valid.
int AddVertex(MeshBuilder *mesh, Vec3 p)
{
    mesh->vertices.push_back(p);
    return (int)mesh->vertices.size() - 1;
}

// Example: a = (0,0,0), b = (1,0,0), c = (0,1,0) give normal (0,0,1). A viewer at (0,0,-5) gives a
// - viewer = (0,0,5) and a dot of 5, so the order is kept. A viewer at (0,0,5) gives -5, so b and
// c swap.
void AddFacing(MeshBuilder *mesh, Corner a, Corner b, Corner c, Vec3 viewer, const Material &material)
{
    const std::vector<Vec3> &v = mesh->vertices;
    Vec3 normal = Cross(Sub(v[b.vertex], v[a.vertex]), Sub(v[c.vertex], v[a.vertex]));
    // Seen counter-clockwise from the viewer: the normal points away from it.
    if (Dot(normal, Sub(v[a.vertex], viewer)) < 0) std::swap(b, c);
    mesh->faces.push_back(BuiltFace{{a, b, c}, material});
}

// A loft is one continuous surface: its faces all turn the same way in (ring,
// point) order. Which way suits the side it is seen from is decided once, over
// all its quads together (a single face may lie across the axis, like a flat
// ring closing a tube).
void AddLoft(MeshBuilder *mesh, const Loft &loft, const LoftMap &map, const Material &material,
             const Material *(*choose)(const void *context, int ring, int point))
{
    // n comes from the first ring, and every ring is indexed as if it held that many points.
    int rings = (int)loft.rings.size(), n = (int)loft.rings[0].size();
    // first_index[k] is where ring k's points start in the builder. Faces refer back through it.
    std::vector<int> first_index(rings);
    for (int k = 0; k < rings; k++) {
        first_index[k] = (int)mesh->vertices.size();
        for (const Vec3 &p : loft.rings[k]) AddVertex(mesh, p);
    }
    const std::vector<Vec3> &v = mesh->vertices;
    // j is taken modulo n, so point n is point 0 again and the last quad closes the ring.
    auto at = [&](int k, int j) { return v[(size_t)first_index[k] + j % n]; };
    // Each quad's first-triangle normal is dotted with the vector from the local axis midpoint to
    // the triangle's a-c midpoint. The sign of the total decides one winding for the whole loft.
    float outwardness = 0;
    for (int k = 0; k + 1 < rings; k++) {
        Vec3 centre = Scale(Add(loft.centres[k], loft.centres[k + 1]), 0.5f);
        for (int j = 0; j < n; j++) {
            Vec3 a = at(k, j), b = at(k, j + 1), c = at(k + 1, j + 1);
            outwardness += Dot(Cross(Sub(b, a), Sub(c, a)), Sub(Scale(Add(a, c), 0.5f), centre));
        }
    }
    // Seen from outside, a face's normal points into the surface: swap when the
    // (ring, point) order makes it point out (or, seen from inside, in).
    bool swap = loft.inside ? outwardness < 0 : outwardness > 0;
    // With no chooser, or a null answer, the face keeps the loft's own material.
    auto pick = [&](int k, int j) -> const Material & {
        const Material *other = choose ? choose(map.context, k, j) : nullptr;
        return other ? *other : material;
    };
    // The map sees the unwrapped point j (0..n), so the seam gets its own texel coordinates while
    // the vertex index wraps to a shared point.
    auto corner = [&](int k, int j, int vertex, const Material &m) {
        Corner c = map.corner(map.context, k, j, m);
        c.vertex = vertex;
        return c;
    };
    auto emit = [&](Corner a, Corner b, Corner c, const Material &m) {
        if (swap) std::swap(b, c);
        mesh->faces.push_back(BuiltFace{{a, b, c}, m});
    };
    for (int k = 0; k + 1 < rings; k++) {
        for (int j = 0; j < n; j++) {
            const Material &m = pick(k, j);
            // Quad (k,j), (k,j+1), (k+1,j+1), (k+1,j) is split along its a-c diagonal into two
            // triangles.
            Corner a = corner(k, j, first_index[k] + j % n, m), b = corner(k, j + 1, first_index[k] + (j + 1) % n, m);
            Corner c = corner(k + 1, j + 1, first_index[k + 1] + (j + 1) % n, m);
            Corner d = corner(k + 1, j, first_index[k + 1] + j % n, m);
            emit(a, b, c, m);
            emit(a, c, d, m);
        }
    }
    // Poles: the strip beyond the last ring (or before the first) run the same way.
    for (int end = 0; end < 2; end++) {
        if (!(end == 0 ? loft.first_pole : loft.last_pole)) continue;
        // The pole's corners are mapped as ring -1 or ring count, as the header describes.
        int k = end == 0 ? 0 : rings - 1, beyond = end == 0 ? -1 : rings;
        // One tip vertex is shared by all n triangles of the fan.
        int tip = AddVertex(mesh, end == 0 ? loft.first_tip : loft.last_tip);
        for (int j = 0; j < n; j++) {
            const Material &m = pick(k, j);
            Corner a = corner(k, j, first_index[k] + j % n, m), b = corner(k, j + 1, first_index[k] + (j + 1) % n, m);
            Corner c = corner(beyond, j, tip, m);
            // The tip's column is set midway between its two ring corners, so each fan triangle's
            // texture is not sheared toward one side.
            c.column = (a.column + b.column) * 0.5f;
            // At the first end the strip runs from ring 0 away from the body, so b and a trade
            // places to keep the turn the quads have.
            if (end == 0)
                emit(b, a, c, m);
            else
                emit(a, b, c, m);
        }
    }
}

// The quad gets four vertices of its own and is split along the p0-p2 diagonal. coords[q][0]
// becomes the row and coords[q][1] the column.
void AddQuad(MeshBuilder *mesh, const Vec3 p[4], const float coords[4][2], Vec3 viewer, const Material &material)
{
    Corner c[4];
    for (int q = 0; q < 4; q++) c[q] = Corner{AddVertex(mesh, p[q]), coords[q][0], coords[q][1]};
    AddFacing(mesh, c[0], c[1], c[2], viewer, material);
    AddFacing(mesh, c[0], c[2], c[3], viewer, material);
}

// Each of the six faces gets four vertices of its own (24 in all, 12 triangles), so texel
// coordinates never clash at shared corners.
void AddBox(MeshBuilder *mesh, Vec3 low, Vec3 high, const Material &material, float texel_scale)
{
    Vec3 centre = Scale(Add(low, high), 0.5f);
    for (int axis = 0; axis < 3; axis++) {
        for (int side = 0; side < 2; side++) {
            // The face's four corners: axis fixed at low or high, the other two axes
            // (u, v) running over their ranges.
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            int corner[4];
            float coords[4][2];
            for (int q = 0; q < 4; q++) {
                float p[3], lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z};
                p[axis] = side ? hi[axis] : lo[axis];
                // q runs (lo,lo), (hi,lo), (hi,hi), (lo,hi) in (u, v), going round the face's
                // edge.
                p[u] = (q == 1 || q == 2) ? hi[u] : lo[u];
                p[v] = (q >= 2) ? hi[v] : lo[v];
                corner[q] = AddVertex(mesh, Vec3{p[0], p[1], p[2]});
                // Example: a face 2 units along v with texel_scale 32 gets rows 0 to 64.
                coords[q][0] = (p[v] - lo[v]) * texel_scale;
                coords[q][1] = (p[u] - lo[u]) * texel_scale;
            }
            float out[3] = {0, 0, 0};
            // A viewer 1e5 units out along the axis lies well outside any box of ordinary size, on
            // this face's outer side.
            out[axis] = side ? 1e5f : -1e5f;
            Vec3 viewer = Add(centre, Vec3{out[0], out[1], out[2]});
            Corner c[4];
            for (int q = 0; q < 4; q++) c[q] = Corner{corner[q], coords[q][0], coords[q][1]};
            AddFacing(mesh, c[0], c[1], c[2], viewer, material);
            AddFacing(mesh, c[0], c[2], c[3], viewer, material);
        }
    }
}

// Vertices before `first` are untouched, so a part built around the origin can be placed by
// passing the vertex count taken before it was built.
void PlaceVertices(MeshBuilder *mesh, int first, const Basis &basis, Vec3 offset)
{
    for (size_t i = (size_t)first; i < mesh->vertices.size(); i++)
        mesh->vertices[i] = Add(Apply(basis, mesh->vertices[i]), offset);
}

Mesh *AddBuiltMesh(Scene *scene, const MeshBuilder &built)
{
    // An empty builder returns null without adding anything to the scene.
    if (built.faces.empty()) return nullptr;
    Mesh *mesh = AddMesh(scene, (int)built.vertices.size(), (int)built.faces.size());
    if (!mesh) return nullptr;
    for (size_t i = 0; i < built.vertices.size(); i++) mesh->model[i] = built.vertices[i];
    for (size_t f = 0; f < built.faces.size(); f++) {
        Face *face = &mesh->faces[f];
        const BuiltFace &from = built.faces[f];
        for (int k = 0; k < 3; k++) {
            face->vertex[k] = from.corner[k].vertex;
            // A corner's row is stored in `first` and its column in `second`.
            face->first[k] = from.corner[k].row;
            face->second[k] = from.corner[k].column;
        }
        // snprintf cuts names that are too long to the field's size and always terminates them.
        snprintf(face->texture, sizeof face->texture, "%s", from.material.texture);
        snprintf(face->map, sizeof face->map, "%s", from.material.map);
        face->flags = from.material.flags;
    }
    return mesh;
}
