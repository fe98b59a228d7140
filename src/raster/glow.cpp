// Glow wireframe: every edge of a face drawn as a line of additive light dots.
#include "raster/glow.h"

#include <cstdlib>
#include <utility>

#include "raster/polygon.h"

uint32_t AddBrightness(uint32_t pixel, int amount)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = (int)((pixel >> shift) & 255) + amount;
        out |= (uint32_t)(c > 255 ? 255 : c) << shift;
    }
    return out;
}

void AddGlowDot(int x, int y, int value)
{
    int width = raster_state.viewport.width;
    if (y <= 1 || y >= raster_state.viewport.height - 1 || x < 1 || x >= width - 1) return;
    uint32_t *p = raster_state.glow_target + (int64_t)y * width + x;
    int quarter = value / 4;
    *p = AddBrightness(*p, value);
    p[1] = AddBrightness(p[1], quarter);
    p[-1] = AddBrightness(p[-1], quarter);
    p[width] = AddBrightness(p[width], quarter);
    p[-width] = AddBrightness(p[-width], quarter);
}

namespace {

// The cut a + (bound - a_end) * (b2 - b1) / (a2 - a1) of a line crossing a bound,
// truncating toward zero. Coordinates may come from 0x80000000 (a vertex that
// could not be projected), so the product is formed in 128 bits; the result lies
// between b1 and b2.
int64_t CutAt(int64_t b, int64_t distance, int64_t b1, int64_t b2, int64_t a1, int64_t a2)
{
    return b + (int64_t)((__int128)distance * (b2 - b1) / (a2 - a1));
}

// Bresenham along the major axis from (major1, minor1) to major2 >= major1.
void DrawSteps(int64_t major1, int64_t minor1, int64_t major2, int64_t minor2, int step, bool steep)
{
    int64_t a = std::llabs(minor2 - minor1), b = major2 - major1, err = 2 * a - b, minor = minor1;
    int half_w = raster_state.viewport.width / 2, half_h = raster_state.viewport.height / 2;
    auto dot = [&](int64_t major, int64_t minor_now) {
        if (steep)
            AddGlowDot((int)minor_now + half_w, (int)major + half_h, GLOW_VALUE);
        else
            AddGlowDot((int)major + half_w, (int)minor_now + half_h, GLOW_VALUE);
    };
    dot(major1, minor);
    for (int64_t major = major1 + 1; major <= major2; major++) {
        if (err >= 0) {
            minor += step;
            err += 2 * (a - b);
        } else {
            err += 2 * a;
        }
        dot(major, minor);
    }
}

}  // namespace

void DrawGlowLine(int ix1, int iy1, int ix2, int iy2)
{
    int64_t x1 = ix1, y1 = iy1, x2 = ix2, y2 = iy2;
    int64_t left = raster_state.viewport.xmin + GLOW_MARGIN, right = raster_state.viewport.xmax - GLOW_MARGIN;
    int64_t top = raster_state.viewport.ymin + GLOW_MARGIN, bottom = raster_state.viewport.ymax - GLOW_MARGIN;
    if (left > right || top > bottom) return;  // a viewport too small to hold the margins
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    if (x2 < left || x1 > right) return;
    if (x1 < left) y1 = CutAt(y1, left - x1, y1, y2, x1, x2), x1 = left;
    if (x2 > right) y2 = CutAt(y2, right - x2, y1, y2, x1, x2), x2 = right;
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    if (y2 < top || y1 > bottom) return;
    if (y1 < top) x1 = CutAt(x1, top - y1, x1, x2, y1, y2), y1 = top;
    if (y2 > bottom) x2 = CutAt(x2, bottom - y2, x1, x2, y1, y2), y2 = bottom;

    if (std::llabs(x2 - x1) < std::llabs(y2 - y1)) {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        DrawSteps(y1, x1, y2, x2, x2 > x1 ? 1 : -1, true);
    } else {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        DrawSteps(x1, y1, x2, y2, y2 > y1 ? 1 : -1, false);
    }
}

void DrawGlowWire(uint32_t *target, int n, const RasterVertex *positions)
{
    RASTER_CHECK_ROUNDING();
    DrawQueuedFaces();  // the dots add to what the queued fills write
    raster_state.glow_target = target;
    if (!target || n < 3 || CountBehindNear(positions, n) > 0 || !FacesViewer(positions)) return;
    float p = raster_state.viewport.projection_scale;
    auto project_x = [&](int i) { return TruncToInt(positions[i].x * p / positions[i].z); };
    auto project_y = [&](int i) { return TruncToInt(-(positions[i].y * p) / positions[i].z); };
    for (int i = 0; i < n; i++) {
        int j = i + 1 == n ? 0 : i + 1;
        DrawGlowLine(project_x(i), project_y(i), project_x(j), project_y(j));
    }
}
