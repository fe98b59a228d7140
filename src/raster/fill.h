// Span fillers of every fill mode and the front-end steps that feed them.
// Internal to src/raster.
//
// Texel addressing: a 16.16 row coordinate U enters a span as the accumulator
// A_u = U << (16 - log2 H), so its top log2 H bits are the row modulo H; the
// texel is pixels[((A_u >>> (32 - log2 H)) << log2 W) + (A_v >>> (32 - log2 W))].
// Accumulators wrap, so no masking is needed for the repetition, and no index can
// leave the first 2^log2 W * 2^log2 H texels.
//
// Depth: the 32-bit accumulator D gives z16 = D >> 16; a pixel is drawn when the
// stored value is not greater (equal depths pass), and then z16 is stored.
// Accumulators step after every pixel of a span, drawn or not.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/drawpoly.h"
#include "raster/polygon.h"

// ---- maps and their checks ---------------------------------------------------

// A texture as the spans address it.
struct TexelSource {
    const uint32_t *pixels;
    int log2w, log2h;
};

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

inline bool CutSpan(float x_left, float x_right, SpanCut *cut)
{
    int32_t cl = FloorToInt(x_left), cr = FloorToInt(x_right);
    int64_t count = (int64_t)cr - cl + 1;
    if (count <= 0) return false;
    int64_t lo = std::max<int64_t>(cl, viewport.xmin + 1), hi = std::min<int64_t>(cr, viewport.xmax);
    // A span starting farther left than the clip is wide comes from a non-finite
    // edge (0x80000000): nothing of it is drawn.
    if (lo > hi || lo - cl > (int64_t)viewport.xmax - viewport.xmin) return false;
    cut->first = cl;
    cut->count = (int32_t)count;
    cut->skip = (int32_t)(lo - cl);
    cut->draw = (int32_t)(hi - lo + 1);
    cut->s = (float)((int64_t)cl + 1) - x_left;
    return true;
}

// Element index of (column, row) in the viewport's buffers.
inline int64_t PixelIndex(int row, int32_t column)
{
    return (int64_t)viewport.centre + (int64_t)row * viewport.width + column;
}

inline uint32_t FetchTexel(const TexelSource &tex, uint32_t au, uint32_t av)
{
    return tex.pixels[((au >> (32 - tex.log2h)) << tex.log2w) + (av >> (32 - tex.log2w))];
}

// 16.16 value converted and moved to the top of a 32-bit accumulator.
inline uint32_t Accumulator(float value, int log2) { return (uint32_t)FloorToInt(value) << (16 - log2); }

// ---- colour formulas ---------------------------------------------------------

inline uint32_t AverageColour(uint32_t t, uint32_t d) { return ((t >> 1) & 0x7F7F7F) + ((d >> 1) & 0x7F7F7F); }

// Each colour channel of t plus the matching channel of m, at most 255; t's top byte.
inline uint32_t AddSaturated(uint32_t t, uint32_t m)
{
    uint32_t out = t & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t c = ((t >> shift) & 255) + ((m >> shift) & 255);
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}

// Each colour channel of t minus the matching channel of m, at least 0; t's top byte.
inline uint32_t SubtractClamped(uint32_t t, uint32_t m)
{
    uint32_t out = t & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = (int)((t >> shift) & 255) - (int)((m >> shift) & 255);
        out |= (uint32_t)(c < 0 ? 0 : c) << shift;
    }
    return out;
}

inline uint32_t ByteToChannels(uint32_t m) { return m * 0x010101u; }

// ---- affine fills ------------------------------------------------------------

enum AffineMode {
    FILL_TEXTURE_Z,    // AffineTextureZ: texel
    FILL_HALF_Z,       // AffineHalfZ: average of texel and frame
    FILL_ADD_Z,        // AffineAddZ: texel + frame, saturating
    FILL_TEXTURE_2D,   // AffineTexture2D: texel, no depth
    FILL_DEPTH_TINT,   // DepthTint: frame darkened by the depth difference
    FILL_MAP_ADD8,     // MapAdd8: texel + 8-bit map byte
    FILL_MAP_ADD32,    // MapAdd32: texel + map pixel
    FILL_MAP_SUB32,    // MapSub32: texel - map pixel
    FILL_MAP_SUB8,     // MapSub8: texel - 8-bit map byte
    FILL_DEPTH_ONLY,   // DepthOnly: depth into a 16-bit map, no colour
    FILL_SHADOW_RECV,  // ShadowReceive: texel darkened by the shadow test
};

constexpr bool ModeHasTexture(AffineMode m) { return m != FILL_DEPTH_TINT && m != FILL_DEPTH_ONLY; }
constexpr bool ModeHasDepth(AffineMode m) { return m != FILL_TEXTURE_2D; }
constexpr bool ModeHasMap(AffineMode m) { return m >= FILL_MAP_ADD8 && m != FILL_DEPTH_ONLY; }

// Attributes, in order: U, V (texture), U2, V2 (second map), then the integer
// ones: depth w, light depth L. Texture and map coordinates are carried as floats
// on the edge and converted per row, with the sub-pixel correction for the
// texture only; the depths are integers on the edge, without it.
template <AffineMode M>
struct AffineFill {
    static constexpr bool kTexture = ModeHasTexture(M), kDepth = ModeHasDepth(M), kMap = ModeHasMap(M);
    static constexpr bool kLight = M == FILL_SHADOW_RECV;
    static constexpr int kFloats = (kTexture ? 2 : 0) + (kMap ? 2 : 0);
    static constexpr int kInts = (kDepth ? 1 : 0) + (kLight ? 1 : 0);
    static constexpr bool kStamp = false;

    uint32_t *target;        // frame (unused by FILL_DEPTH_ONLY)
    int16_t *depth;          // the depth buffer, or the map FILL_DEPTH_ONLY writes
    TexelSource tex;         // texture
    const void *map;         // second map: 8-bit, 32-bit, or the receiver's depth map
    const uint8_t *light;    // the receiver's light map
    int map_log2w, map_log2h;

    float du_dx, dv_dx;      // span gradients of U and V, for the sub-pixel correction
    uint32_t su, sv, su2, sv2, sd, sl;  // per-pixel steps

    void Prepare(const float *dadx)
    {
        int k = 0;
        if constexpr (kTexture) {
            du_dx = dadx[0], dv_dx = dadx[1];
            su = Accumulator(dadx[0], tex.log2h), sv = Accumulator(dadx[1], tex.log2w);
            k = 2;
        }
        if constexpr (kMap) {
            su2 = Accumulator(dadx[k], map_log2h), sv2 = Accumulator(dadx[k + 1], map_log2w);
            k += 2;
        }
        if constexpr (kDepth) sd = (uint32_t)FloorToInt(dadx[k++]);
        if constexpr (kLight) sl = (uint32_t)FloorToInt(dadx[k]);
    }

    void Span(int row, float x_left, float x_right, const float *a, const int32_t *ia)
    {
        SpanCut cut;
        if (!CutSpan(x_left, x_right, &cut)) return;
        uint32_t au = 0, av = 0, au2 = 0, av2 = 0, d = 0, l = 0, skip = (uint32_t)cut.skip;
        if constexpr (kTexture) {
            au = Accumulator(a[0] + du_dx * cut.s, tex.log2h) + skip * su;
            av = Accumulator(a[1] + dv_dx * cut.s, tex.log2w) + skip * sv;
        }
        if constexpr (kMap) {
            au2 = Accumulator(a[kTexture ? 2 : 0], map_log2h) + skip * su2;
            av2 = Accumulator(a[kTexture ? 3 : 1], map_log2w) + skip * sv2;
        }
        if constexpr (kDepth) d = (uint32_t)ia[0] + skip * sd;
        if constexpr (kLight) l = (uint32_t)ia[1] + skip * sl;
        int64_t index = PixelIndex(row, cut.first + cut.skip);
        for (int i = 0; i < cut.draw; i++) {
            Pixel(index + i, au, av, au2, av2, d, l);
            au += su, av += sv, au2 += su2, av2 += sv2, d += sd, l += sl;
        }
    }

    // The pixel at element `index` of the viewport's buffers.
    inline void Pixel(int64_t index, uint32_t au, uint32_t av, uint32_t au2, uint32_t av2, uint32_t d,
                      uint32_t l) const
    {
        int16_t z16 = (int16_t)((int32_t)d >> 16);
        int16_t *zbuf = nullptr;
        if constexpr (kDepth) {
            zbuf = depth + index;
            if (*zbuf > z16) return;
        }
        if constexpr (M == FILL_DEPTH_ONLY) {
            *zbuf = z16;
            return;
        }
        if constexpr (M == FILL_DEPTH_TINT) {
            uint32_t delta = std::min<uint32_t>(255, (uint16_t)(z16 - *zbuf) >> 3);
            *zbuf = z16;
            target[index] = SubtractClamped(target[index], delta * 0x010100u);
            return;
        }
        if constexpr (kDepth) *zbuf = z16;
        uint32_t t = FetchTexel(tex, au, av), *frame = target + index;
        if constexpr (M == FILL_TEXTURE_Z || M == FILL_TEXTURE_2D) *frame = t;
        if constexpr (M == FILL_HALF_Z) *frame = AverageColour(t, *frame);
        if constexpr (M == FILL_ADD_Z) *frame = AddSaturated(t, *frame);
        if constexpr (M == FILL_MAP_ADD8 || M == FILL_MAP_SUB8) {
            uint32_t m = ByteToChannels(((const uint8_t *)map)[((au2 >> 25) << 7) + (av2 >> 25)]);
            *frame = M == FILL_MAP_ADD8 ? AddSaturated(t, m) : SubtractClamped(t, m);
        }
        if constexpr (M == FILL_MAP_ADD32 || M == FILL_MAP_SUB32) {
            uint32_t m = ((const uint32_t *)map)[((au2 >> (32 - map_log2h)) << map_log2w) + (av2 >> (32 - map_log2w))];
            *frame = M == FILL_MAP_ADD32 ? AddSaturated(t, m) : SubtractClamped(t, m);
        }
        if constexpr (M == FILL_SHADOW_RECV) {
            uint32_t k = ((au2 >> 24) << 8) + (av2 >> 24);
            if (((const int16_t *)map)[k] > (int16_t)((int32_t)l >> 16))
                *frame = SubtractClamped(t, ByteToChannels(SHADOW_DARKEN));
            else
                *frame = SubtractClamped(t, ByteToChannels(light[k]));
        }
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
    TexelSource tex;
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
template <typename Fill>
void DrawProjected(Fill &fill, const CameraVertex *camera, int n, ProjectVertex project)
{
    constexpr int kA = Fill::kFloats + Fill::kInts;
    ScreenVertex screen[CLIP_CAPACITY], work_a[CLIP_CAPACITY], work_b[CLIP_CAPACITY];
    float p = viewport.projection_scale;
    for (int i = 0; i < n; i++) {
        screen[i].x = camera[i].x * p / camera[i].z;
        screen[i].y = -(camera[i].y * p) / camera[i].z;
        project(camera[i], &screen[i]);
    }
    ClipRect rect = ViewportClip();
    int count;
    const ScreenVertex *poly = ClipToRect(screen, n, kA, rect, ClassifyVertices(screen, n, rect), work_a, work_b, &count);
    if (poly) DrawPolygon(fill, count, poly);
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
