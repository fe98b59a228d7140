#include "triangulate.h"

#include <cmath>

// The polygon is flattened onto the plane of its two coordinates that its normal
// leaves largest (Newell's normal), turned so that it runs counter-clockwise
// there. Arithmetic is in double: a product of two floats is exact in it, so the
// sign tests below do not depend on rounding for models of any usual size.
struct Flat {
    double x, y;
};

static double Turn(Flat a, Flat b, Flat c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

static bool SamePlace(Flat a, Flat b) { return a.x == b.x && a.y == b.y; }

// p inside or on the edges of the counter-clockwise triangle abc.
static bool InTriangle(Flat a, Flat b, Flat c, Flat p)
{
    return Turn(a, b, p) >= 0 && Turn(b, c, p) >= 0 && Turn(c, a, p) >= 0;
}

static std::vector<Flat> Flatten(const Vec3 *corners, int count, bool *flat_line)
{
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < count; i++) {
        const Vec3 &a = corners[i], &b = corners[(i + 1) % count];
        nx += ((double)a.y - b.y) * ((double)a.z + b.z);
        ny += ((double)a.z - b.z) * ((double)a.x + b.x);
        nz += ((double)a.x - b.x) * ((double)a.y + b.y);
    }
    *flat_line = nx == 0 && ny == 0 && nz == 0;
    // Dropping the largest axis; the other two in the order that keeps the turn
    // seen from the side the normal points to.
    double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    std::vector<Flat> flat((size_t)count);
    for (int i = 0; i < count; i++) {
        const Vec3 &p = corners[i];
        if (az >= ax && az >= ay)
            flat[i] = nz >= 0 ? Flat{p.x, p.y} : Flat{p.y, p.x};
        else if (ax >= ay)
            flat[i] = nx >= 0 ? Flat{p.y, p.z} : Flat{p.z, p.y};
        else
            flat[i] = ny >= 0 ? Flat{p.z, p.x} : Flat{p.x, p.z};
    }
    return flat;
}

// abc (remaining corners in order) is an ear when it turns left and no other
// corner lies in it or on it. Corners at the very place of a, b or c do not
// count: a keyhole's outline passes each end of its bridge twice.
static bool IsEar(const std::vector<Flat> &flat, const std::vector<int> &next, int a, int b, int c)
{
    if (Turn(flat[a], flat[b], flat[c]) <= 0) return false;
    for (int p = next[c]; p != a; p = next[p]) {
        const Flat &q = flat[p];
        if (SamePlace(q, flat[a]) || SamePlace(q, flat[b]) || SamePlace(q, flat[c])) continue;
        if (InTriangle(flat[a], flat[b], flat[c], q)) return false;
    }
    return true;
}

int TriangulatePolygon(const Vec3 *corners, int count, std::vector<int> *triangles)
{
    bool flat_line = false;
    std::vector<Flat> flat = Flatten(corners, count, &flat_line);
    if (flat_line) {
        for (int i = 1; i + 1 < count; i++) triangles->insert(triangles->end(), {0, i, i + 1});
        return 1;
    }
    std::vector<int> next((size_t)count), prev((size_t)count);
    for (int i = 0; i < count; i++) {
        next[i] = (i + 1) % count;
        prev[i] = (i + count - 1) % count;
    }
    int left = count, b = 0, tried = 0;
    auto remove = [&](int v) {
        next[prev[v]] = next[v];
        prev[next[v]] = prev[v];
        left--;
        tried = 0;
    };
    while (left > 3) {
        int a = prev[b], c = next[b];
        if (Turn(flat[a], flat[b], flat[c]) == 0) {
            // No area between a, b and c: b is a repeated corner, lies on the
            // straight edge from a to c, or is the tip of a spike that goes out and
            // back. Leaving it out changes no area.
            remove(b);
            b = c;
            continue;
        }
        if (IsEar(flat, next, a, b, c)) {
            triangles->insert(triangles->end(), {a, b, c});
            remove(b);
            b = c;
            continue;
        }
        b = c;
        if (++tried > left) return 0;  // a whole round without an ear: the outline crosses itself
    }
    int a = prev[b], c = next[b];
    double turn = Turn(flat[a], flat[b], flat[c]);
    if (turn < 0) return 0;  // the last three turn the wrong way: the outline crossed itself
    if (turn > 0) triangles->insert(triangles->end(), {a, b, c});
    return 1;
}
