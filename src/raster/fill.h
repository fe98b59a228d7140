// Span fillers of every fill mode and the front-end steps that feed them.
// Internal to src/raster. The pixel loops themselves are in span.h.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/bands.h"
#include "raster/drawpoly.h"
#include "raster/polygon.h"
#include "raster/span.h"

// ---- maps and their checks ---------------------------------------------------

// A 32-bit texture whose reads stay inside it: each side at least 2 texels.
inline bool Texture32Usable(const RasterMap &map)
{
    return map.pixels && map.texel_bytes == 4 && map.width >= 2 && map.height >= 2;
}

// A map the 8-bit modes can read as 128 x 128 bytes.
inline bool Map8Usable(const RasterMap &map)
{
    return map.pixels && map.width > 0 && map.height > 0 && (map.texel_bytes == 1 || map.texel_bytes == 4) &&
           (int64_t)map.width * map.height * map.texel_bytes >= (int64_t)MAP8_SIZE * MAP8_SIZE;
}

inline TexelSource TexelsOf(const RasterMap &map)
{
    return {(const uint32_t *)map.pixels, TextureLog2(map.width), TextureLog2(map.height)};
}

// ---- one row's columns -------------------------------------------------------

// Columns floor(x_left) .. floor(x_right) of a row (x_left carries the +1 of the
// fill convention), cut to the clip columns xmin + 1 .. xmax. Clipped edges keep
// a span inside those columns but for rounding (a column at most); a non-finite
// edge gives 0x80000000 and a span that cannot be drawn sensibly. The pixels that
// stay keep exactly the values they have in the whole span: `skip` pixels are
// stepped over first.
struct SpanCut {
    int32_t first;  // floor(x_left): the span's first column
    int32_t count;  // columns in the whole span
    int32_t skip;   // columns cut at the left
    int32_t draw;   // columns drawn after them
    float s;        // from the true left edge to the first pixel centre
};

inline bool CutSpan(const SpanLayout &layout, float x_left, float x_right, SpanCut *cut)
{
    int32_t cl = FloorToInt(x_left), cr = FloorToInt(x_right);
    int64_t count = (int64_t)cr - cl + 1;
    if (count <= 0 || count > INT32_MAX) return false;
    int64_t lo = std::max<int64_t>(cl, layout.xmin + 1), hi = std::min<int64_t>(cr, layout.xmax);
    // A span starting farther left than the clip is wide comes from a non-finite
    // edge (0x80000000): nothing of it is drawn.
    if (lo > hi || lo - cl > (int64_t)layout.xmax - layout.xmin) return false;
    cut->first = cl;
    cut->count = (int32_t)count;
    cut->skip = (int32_t)(lo - cl);
    cut->draw = (int32_t)(hi - lo + 1);
    cut->s = (float)((int64_t)cl + 1) - x_left;
    return true;
}

// Element index of (column, row) in the buffers of a layout.
inline int64_t PixelIndex(const SpanLayout &layout, int row, int32_t column)
{
    return (int64_t)layout.centre + (int64_t)row * layout.width + column;
}

// 16.16 value converted and moved to the top of a 32-bit accumulator.
inline uint32_t Accumulator(float value, int log2) { return (uint32_t)FloorToInt(value) << (16 - log2); }

// ---- affine fills ------------------------------------------------------------

// Attributes, in order: U, V (texture), U2, V2 (second map), then the integer
// ones: depth w, light depth L. Texture and map coordinates are carried as floats
// on the edge and converted per row, with the sub-pixel correction for the
// texture only; the depths are integers on the edge, without it.
template <AffineMode M> struct AffineFill {
    static constexpr bool kTexture = ModeHasTexture(M), kDepth = ModeHasDepth(M), kMap = ModeHasMap(M);
    static constexpr bool kLight = M == FILL_SHADOW_RECV;
    static constexpr int kFloats = (kTexture ? 2 : 0) + (kMap ? 2 : 0);
    static constexpr int kInts = (kDepth ? 1 : 0) + (kLight ? 1 : 0);
    static constexpr bool kStamp = false;

    uint32_t *target;        // frame (unused by FILL_DEPTH_ONLY)
    int16_t *depth;          // the depth buffer, or the map FILL_DEPTH_ONLY writes
    SpanLayout layout;       // the viewport's, at submission
    SpanSources sources;     // texture and second map
    float du_dx, dv_dx;      // span gradients of U and V, for the sub-pixel correction
    SpanAccumulators steps;  // per-pixel steps (0 where the mode has no such accumulator)

    void Prepare(const float *dadx)
    {
        int k = 0;
        steps = {};
        if constexpr (kTexture) {
            du_dx = dadx[0], dv_dx = dadx[1];
            steps.u = Accumulator(dadx[0], sources.tex.log2h), steps.v = Accumulator(dadx[1], sources.tex.log2w);
            k = 2;
        }
        if constexpr (kMap) {
            steps.u2 = Accumulator(dadx[k], sources.map_log2h), steps.v2 = Accumulator(dadx[k + 1], sources.map_log2w);
            k += 2;
        }
        if constexpr (kDepth) steps.d = (uint32_t)FloorToInt(dadx[k++]);
        if constexpr (kLight) steps.l = (uint32_t)FloorToInt(dadx[k]);
    }

    void Span(int row, float x_left, float x_right, const float *a, const int32_t *ia)
    {
        SpanCut cut;
        if (!CutSpan(layout, x_left, x_right, &cut)) return;
        SpanAccumulators acc = {};
        if constexpr (kTexture) {
            acc.u = Accumulator(a[0] + du_dx * cut.s, sources.tex.log2h);
            acc.v = Accumulator(a[1] + dv_dx * cut.s, sources.tex.log2w);
        }
        if constexpr (kMap) {
            acc.u2 = Accumulator(a[kTexture ? 2 : 0], sources.map_log2h);
            acc.v2 = Accumulator(a[kTexture ? 3 : 1], sources.map_log2w);
        }
        if constexpr (kDepth) acc.d = (uint32_t)ia[0];
        if constexpr (kLight) acc.l = (uint32_t)ia[1];
        if (cut.skip) StepAccumulators(acc, steps, (uint32_t)cut.skip);
        int64_t index = PixelIndex(layout, row, cut.first + cut.skip);
        FillPixels<M>(M == FILL_DEPTH_ONLY ? nullptr : target + index, kDepth ? depth + index : nullptr, cut.draw, acc,
                      steps, sources);
    }
};

// ---- perspective fill --------------------------------------------------------

// PerspTextureZ: U = u/z, V = v/z and w = 1/z interpolated as floats; texel
// coordinates divided out twice per run of 16 pixels, stepped linearly between.
struct PerspectiveFill {
    static constexpr int kFloats = 3, kInts = 0;
    static constexpr bool kStamp = false;

    uint32_t *target;
    int16_t *depth;
    SpanLayout layout;    // the viewport's, at submission
    SpanSources sources;  // the texture only
    float du_dx, dv_dx, dw_dx;
    uint32_t sd;

    void Prepare(const float *dadx);
    void Span(int row, float x_left, float x_right, const float *a, const int32_t *ia);
};

// ---- front ends ----------------------------------------------------------------

// Projection and the mode's attributes of one clipped camera-space vertex.
using ProjectVertex = void (*)(const CameraVertex &c, ScreenVertex *s);

// The front-end steps after the near test: projection, classification, trivial
// decisions, clipping passes, drawer. `camera` has n <= CLIP_CAPACITY vertices.
template <typename Fill> void DrawProjected(Fill &fill, const CameraVertex *camera, int n, ProjectVertex project)
{
    constexpr int kA = Fill::kFloats + Fill::kInts;
    ScreenVertex screen[CLIP_CAPACITY], work_a[CLIP_CAPACITY], work_b[CLIP_CAPACITY];
    float p = raster_state.viewport.projection_scale;
    for (int i = 0; i < n; i++) {
        screen[i].x = camera[i].x * p / camera[i].z;
        screen[i].y = -(camera[i].y * p) / camera[i].z;
        project(camera[i], &screen[i]);
    }
    ClipRect rect = ViewportClip();
    int count;
    const ScreenVertex *poly =
        ClipToRect(screen, n, kA, rect, ClassifyVertices(screen, n, rect), work_a, work_b, &count);
    if (poly) DrawOrQueue(fill, count, poly);
}

// Every front-end step from camera space: near test and ClipNear over the first
// `attributes` entries of each vertex's a[], then DrawProjected. The back-face
// test is the caller's (it reads the face as handed in).
template <typename Fill>
void DrawFromCamera(Fill &fill, const CameraVertex *camera, int n, int attributes, ProjectVertex project)
{
    int behind = 0;
    for (int i = 0; i < n; i++) behind += camera[i].z < NEAR_Z;
    if (behind == n) return;
    if (behind == 0) return DrawProjected(fill, camera, n, project);
    CameraVertex clipped[CLIP_CAPACITY];
    int count = ClipNear(camera, n, attributes, clipped);
    if (count > MAX_POLY_VERTICES) return RasterError("Wrong number of vertexes in KvDrawPoly!");
    DrawProjected(fill, clipped, count, project);
}

// The checks every submission makes on its vertex count: below 3 nothing, above
// MAX_POLY_VERTICES the drawer's report.
inline bool VertexCountUsable(int n)
{
    if (n > MAX_POLY_VERTICES) RasterError("Wrong number of vertexes in KvDrawPoly!");
    return n >= 3 && n <= MAX_POLY_VERTICES;
}

// Camera vertices of a face: positions plus up to three attribute sources
// (coordinate pairs and a float per vertex), in the order given.
void GatherCameraVertices(CameraVertex *out, int n, const RasterVertex *positions, const TexCoord *first,
                          const TexCoord *second, const float *single);
