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

// 1 when a, b and c lie on one line in space (or two of them at one place).
static bool InARow(const Vec3 &a, const Vec3 &b, const Vec3 &c)
{
    double ux = (double)b.x - a.x, uy = (double)b.y - a.y, uz = (double)b.z - a.z;
    double vx = (double)c.x - a.x, vy = (double)c.y - a.y, vz = (double)c.z - a.z;
    return uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0;
}

// 1 when every corner lies on one line (or at one place).
static bool OnOneLine(const Vec3 *corners, int count)
{
    const Vec3 &a = corners[0];
    int other = 1;
    while (other < count && corners[other].x == a.x && corners[other].y == a.y && corners[other].z == a.z) other++;
    for (int i = other + 1; i < count; i++)
        if (!InARow(a, corners[other], corners[i])) return false;
    return true;
}

// The polygon flattened; *no_normal when its outline encloses no area with a
// turn (a bow tie's two halves cancel out).
static std::vector<Flat> Flatten(const Vec3 *corners, int count, bool *no_normal)
{
    double nx = 0, ny = 0, nz = 0;
    for (int i = 0; i < count; i++) {
        const Vec3 &a = corners[i], &b = corners[(i + 1) % count];
        nx += ((double)a.y - b.y) * ((double)a.z + b.z);
        ny += ((double)a.z - b.z) * ((double)a.x + b.x);
        nz += ((double)a.x - b.x) * ((double)a.y + b.y);
    }
    *no_normal = nx == 0 && ny == 0 && nz == 0;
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

// Two edges cross when each one's ends lie strictly on both sides of the other:
// edges that only touch, or lie along each other (a keyhole's bridge), do not.
static bool Cross(Flat a, Flat b, Flat c, Flat d)
{
    double d1 = Turn(a, b, c), d2 = Turn(a, b, d), d3 = Turn(c, d, a), d4 = Turn(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

static bool CrossesItself(const std::vector<Flat> &flat)
{
    const int n = (int)flat.size();
    for (int i = 0; i < n; i++)
        for (int j = i + 2; j < n; j++)
            if ((j + 1) % n != i && Cross(flat[i], flat[i + 1], flat[j], flat[(j + 1) % n])) return true;
    return false;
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
    if (OnOneLine(corners, count)) return 1;  // no area: no triangle
    bool no_normal = false;
    std::vector<Flat> flat = Flatten(corners, count, &no_normal);
    if (no_normal || CrossesItself(flat)) return 0;
    std::vector<int> next((size_t)count), prev((size_t)count);
    for (int i = 0; i < count; i++) {
        next[i] = (i + 1) % count;
        prev[i] = (i + count - 1) % count;
    }
    if (count == 3) {  // a triangle keeps its corners' order
        if (!InARow(corners[0], corners[1], corners[2])) triangles->insert(triangles->end(), {0, 1, 2});
        return 1;
    }
    // Starting at corner 0, a convex polygon becomes the fan round its last corner:
    // (n-1 0 1) (n-1 1 2) ..., a quad cut along the diagonal from corner 1 to 3.
    int left = count, b = 0, tried = 0;
    auto remove = [&](int v) {
        next[prev[v]] = next[v];
        prev[next[v]] = prev[v];
        left--;
        tried = 0;
    };
    while (left > 3) {
        int a = prev[b], c = next[b];
        if (InARow(corners[a], corners[b], corners[c])) {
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
    if (Turn(flat[a], flat[b], flat[c]) < 0) return 0;  // the last three turn the wrong way
    // A face far from flat may leave a last triangle that is upright to the plane
    // it was flattened onto: it still has an area in space, and is kept.
    if (!InARow(corners[a], corners[b], corners[c])) triangles->insert(triangles->end(), {a, b, c});
    return 1;
}
