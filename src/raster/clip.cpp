// Near-plane and screen clipping, the back-face test and the trivial decisions.
// Every cut is computed from the vertex outside towards the one inside, so the
// same edge always gives the same bits whichever polygon it belongs to.
#include <algorithm>
#include <cstdio>

#include "raster/polygon.h"

void RasterError(const char *message) { printf("TRI-Exception: [%s]\a\n", message); }

#ifndef NDEBUG
void CheckRoundingMode(const char *caller)
{
    if (fegetround() != FE_DOWNWARD) {
        fprintf(stderr, "%s: called without a RoundDownScope (rasteriser numbers need rounding toward -inf)\n", caller);
        abort();
    }
}
#endif

bool FacesViewer(const RasterVertex *q)
{
    float cx = q[0].y * q[1].z - q[0].z * q[1].y;
    float cy = q[0].z * q[1].x - q[0].x * q[1].z;
    float cz = q[0].x * q[1].y - q[0].y * q[1].x;
    return cx * q[2].x + cy * q[2].y + cz * q[2].z >= 0.0f;
}

int CountBehindNear(const RasterVertex *positions, int n)
{
    int behind = 0;
    for (int i = 0; i < n; i++) behind += positions[i].z < NEAR_Z;
    return behind;
}

namespace {

// Sutherland-Hodgman over one boundary: for every edge i -> i+1 (the last closing
// on vertex 0), in order: entering emits the cut; a vertex inside is emitted, then
// the cut if the edge leaves. Cut(outside, inside) builds the cut vertex.
template <typename Vertex, typename Inside, typename Cut>
int ClipPolygon(const Vertex *in, int n, Vertex *out, Inside inside, Cut cut)
{
    int count = 0;
    for (int i = 0; i < n; i++) {
        const Vertex &a = in[i], &b = in[i + 1 == n ? 0 : i + 1];
        bool a_in = inside(a), b_in = inside(b);
        if (a_in) {
            out[count++] = a;
            if (!b_in) out[count++] = cut(b, a);
        } else if (b_in) {
            out[count++] = cut(a, b);
        }
    }
    return count;
}

}  // namespace

int ClipNear(const CameraVertex *in, int n, int attributes, CameraVertex *out)
{
    return ClipPolygon(
        in, n, out, [](const CameraVertex &v) { return !(v.z < NEAR_Z); },
        [attributes](const CameraVertex &b, const CameraVertex &f) {
            float t = (NEAR_Z - b.z) / (f.z - b.z);
            CameraVertex c;
            c.x = b.x + (f.x - b.x) * t;
            c.y = b.y + (f.y - b.y) * t;
            c.z = NEAR_Z;
            for (int k = 0; k < attributes; k++) c.a[k] = b.a[k] + (f.a[k] - b.a[k]) * t;
            return c;
        });
}

int ClipScreenEdge(ClipSide side, const ClipRect &rect, const ScreenVertex *in, int n, int attributes,
                   ScreenVertex *out)
{
    bool vertical = side == CLIP_LEFT || side == CLIP_RIGHT;  // the cut lies on a column
    float bound = (float)(side == CLIP_LEFT    ? rect.xmin
                          : side == CLIP_RIGHT ? rect.xmax
                          : side == CLIP_TOP   ? rect.ymin
                                               : rect.ymax);
    bool low = side == CLIP_LEFT || side == CLIP_TOP;  // inside means >= bound
    auto inside = [&](const ScreenVertex &v) {
        float c = vertical ? v.x : v.y;
        return low ? c >= bound : c <= bound;
    };
    // b + (f - b) * t can round past f when the two lie far apart (around 1e30
    // the error reaches 1e23), and a cut beyond a side that no vertex was beyond
    // would escape the passes; the cut is held to its edge's own range, which
    // leaves every cut that rounding kept inside it as it is.
    auto along = [](float from, float to, float t) {
        float c = from + (to - from) * t;
        return std::clamp(c, std::min(from, to), std::max(from, to));
    };
    auto cut = [&](const ScreenVertex &b, const ScreenVertex &f) {
        ScreenVertex c;
        if (vertical) {
            float t = (bound - b.x) / (f.x - b.x);
            c.x = bound;
            c.y = along(b.y, f.y, t);
            for (int k = 0; k < attributes; k++) c.a[k] = b.a[k] + (f.a[k] - b.a[k]) * t;
        } else {
            float t = (bound - b.y) / (f.y - b.y);
            c.x = along(b.x, f.x, t);
            c.y = bound;
            for (int k = 0; k < attributes; k++) c.a[k] = b.a[k] + (f.a[k] - b.a[k]) * t;
        }
        return c;
    };
    return ClipPolygon(in, n, out, inside, cut);
}

ClipCounts ClassifyVertices(const ScreenVertex *v, int n, const ClipRect &rect)
{
    ClipCounts counts = {0, {0, 0, 0, 0}};
    float xmin = (float)rect.xmin, xmax = (float)rect.xmax, ymin = (float)rect.ymin, ymax = (float)rect.ymax;
    for (int i = 0; i < n; i++) {
        float x = v[i].x, y = v[i].y;
        counts.inside += xmin <= x && x <= xmax && ymin <= y && y <= ymax;
        counts.beyond[CLIP_LEFT] += x < xmin;
        counts.beyond[CLIP_RIGHT] += x > xmax;
        counts.beyond[CLIP_TOP] += y < ymin;
        counts.beyond[CLIP_BOTTOM] += y > ymax;
    }
    return counts;
}

const ScreenVertex *ClipToRect(const ScreenVertex *v, int n, int attributes, const ClipRect &rect,
                               const ClipCounts &counts, ScreenVertex *work_a, ScreenVertex *work_b, int *count,
                               bool every_side)
{
    *count = n;
    if (counts.inside == n) return v;
    for (int side = 0; side < 4; side++)
        if (counts.beyond[side] == n) return nullptr;
    const ScreenVertex *poly = v;
    ScreenVertex *next = work_a;
    for (int side = 0; side < 4; side++) {
        if (!every_side && counts.beyond[side] == 0) continue;
        if (*count > MAX_POLY_VERTICES) break;  // the drawer reports it
        *count = ClipScreenEdge((ClipSide)side, rect, poly, *count, attributes, next);
        poly = next;
        next = next == work_a ? work_b : work_a;
    }
    return *count >= 3 ? poly : nullptr;
}
