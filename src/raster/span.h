// The pixel loops of the fill modes: one run of pixels of a span, stepped by
// 32-bit accumulators, in a plain form and a packed SSE2 form that gives the
// same bits. Internal to src/raster (and its tests).
//
// Texel addressing: a 16.16 row coordinate U enters a span as the accumulator
// A_u = U << (16 - log2 H), so its top log2 H bits are the row modulo H; the
// texel is pixels[((A_u >>> (32 - log2 H)) << log2 W) + (A_v >>> (32 - log2 W))].
// Accumulators wrap, so no masking is needed for the repetition, and no index can
// leave the first 2^log2 W * 2^log2 H texels.
//
// Depth: the 32-bit accumulator D gives z16 = D >> 16; a pixel is drawn when the
// stored value is not greater (equal depths pass), and then z16 is stored.
// Accumulators step after every pixel, drawn or not.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "raster/raster.h"

// Which pixel loops draw a run. Every path gives the same pixels; tests and
// benchmarks switch between them.
enum RasterSimd {
    RASTER_PLAIN = 0,  // the plain loops
    RASTER_SSE2 = 1,   // the packed loops, four pixels at a time, the plain one for the rest
    RASTER_AVX2 = 2,   // eight at a time (span_avx2.cpp), where the processor has AVX2; runs
                       // shorter than SHORT_RUN take the plain loop, which costs the least there
};
enum { SHORT_RUN = 8 };
// The best path this processor and build have.
int BestRasterSimd();

// A texture as the spans address it.
struct TexelSource {
    const uint32_t *pixels;
    int log2w, log2h;
};

inline uint32_t FetchTexel(const TexelSource &tex, uint32_t au, uint32_t av)
{
    return tex.pixels[((au >> (32 - tex.log2h)) << tex.log2w) + (av >> (32 - tex.log2w))];
}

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

// ---- modes -------------------------------------------------------------------

enum AffineMode {
    FILL_TEXTURE_Z,    // AffineTextureZ (and PerspTextureZ's runs): texel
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

// The accumulators of a span (or their per-pixel steps): texture, second map,
// depth, light depth.
struct SpanAccumulators {
    uint32_t u, v, u2, v2, d, l;
};

// What a span reads besides the frame and depth buffer.
struct SpanSources {
    TexelSource tex;
    const void *map;       // second map: 8-bit, 32-bit, or the receiver's depth map
    const uint8_t *light;  // the receiver's light map
    int map_log2w, map_log2h;
};

// Index into the second map of the pixel at (au2, av2): the 8-bit modes address
// 128 x 128 bytes, the receiver 256 x 256 entries, the 32-bit modes the map's
// own power-of-two sides.
template <AffineMode M> inline uint32_t MapIndex(const SpanSources &in, uint32_t au2, uint32_t av2)
{
    if constexpr (M == FILL_MAP_ADD8 || M == FILL_MAP_SUB8) return ((au2 >> 25) << 7) + (av2 >> 25);
    if constexpr (M == FILL_SHADOW_RECV) return ((au2 >> 24) << 8) + (av2 >> 24);
    return ((au2 >> (32 - in.map_log2h)) << in.map_log2w) + (av2 >> (32 - in.map_log2w));
}

// What a map mode adds to or subtracts from the texel, as channels (top byte 0).
template <AffineMode M> inline uint32_t MapChannels(const SpanSources &in, uint32_t au2, uint32_t av2, uint32_t l)
{
    uint32_t k = MapIndex<M>(in, au2, av2);
    if constexpr (M == FILL_MAP_ADD8 || M == FILL_MAP_SUB8) return ByteToChannels(((const uint8_t *)in.map)[k]);
    if constexpr (M == FILL_SHADOW_RECV) {
        bool hidden = ((const int16_t *)in.map)[k] > (int16_t)((int32_t)l >> 16);
        return ByteToChannels(hidden ? (uint32_t)SHADOW_DARKEN : in.light[k]);
    }
    return ((const uint32_t *)in.map)[k] & 0x00FFFFFF;
}

// The colour of a textured pixel over the frame pixel f.
template <AffineMode M> inline uint32_t ShadePixel(const SpanSources &in, uint32_t f, const SpanAccumulators &a)
{
    uint32_t t = FetchTexel(in.tex, a.u, a.v);
    if constexpr (M == FILL_HALF_Z) return AverageColour(t, f);
    if constexpr (M == FILL_ADD_Z) return AddSaturated(t, f);
    if constexpr (M == FILL_MAP_ADD8 || M == FILL_MAP_ADD32)
        return AddSaturated(t, MapChannels<M>(in, a.u2, a.v2, a.l));
    if constexpr (M == FILL_MAP_SUB8 || M == FILL_MAP_SUB32 || M == FILL_SHADOW_RECV)
        return SubtractClamped(t, MapChannels<M>(in, a.u2, a.v2, a.l));
    (void)f;
    return t;
}

inline void StepAccumulators(SpanAccumulators &a, const SpanAccumulators &s, uint32_t times)
{
    a.u += times * s.u, a.v += times * s.v, a.u2 += times * s.u2, a.v2 += times * s.v2;
    a.d += times * s.d, a.l += times * s.l;
}

// ---- the plain loop ----------------------------------------------------------

template <AffineMode M>
inline void FillPixelsPlain(uint32_t *frame, int16_t *zbuf, int count, SpanAccumulators &acc,
                            const SpanAccumulators &step, const SpanSources &sources)
{
    // Locals only inside the loop: a store into the frame or the depth buffer
    // may alias any uint32_t or int16_t the loop would otherwise reread.
    SpanAccumulators a = acc;
    const SpanAccumulators s = step;
    const SpanSources in = sources;
    for (int i = 0; i < count; i++) {
        int16_t z16 = (int16_t)((int32_t)a.d >> 16);
        if (!ModeHasDepth(M) || zbuf[i] <= z16) {
            if constexpr (M == FILL_DEPTH_TINT) {
                uint32_t delta = std::min<uint32_t>(255, (uint16_t)(z16 - zbuf[i]) >> 3);
                frame[i] = SubtractClamped(frame[i], delta * 0x010100u);
            }
            if constexpr (ModeHasDepth(M)) zbuf[i] = z16;
            if constexpr (ModeHasTexture(M)) frame[i] = ShadePixel<M>(in, frame[i], a);
        }
        StepAccumulators(a, s, 1);
    }
    acc = a;
}

// ---- the packed loop: four pixels at a time ------------------------------------

// Lanes x, x + s, x + 2s, x + 3s.
inline __m128i Lanes(uint32_t x, uint32_t s)
{
    return _mm_set_epi32((int)(x + 3 * s), (int)(x + 2 * s), (int)(x + s), (int)x);
}

// (a & ~mask) | (b & mask)
inline __m128i Select(__m128i a, __m128i b, __m128i mask)
{
    return _mm_or_si128(_mm_andnot_si128(mask, a), _mm_and_si128(b, mask));
}

// Pixels 0 .. count & ~3 of a run; returns how many it drew. The depth test is
// made on four pixels at once and the pixels that fail it are written back
// unchanged; texels and map values are fetched one by one.
template <AffineMode M>
inline int FillPixelsPacked(uint32_t *frame, int16_t *zbuf, int count, SpanAccumulators &acc,
                            const SpanAccumulators &step, const SpanSources &sources)
{
    const int packed = count & ~3;
    if (packed == 0) return 0;
    const SpanSources in = sources;
    const SpanAccumulators s = step;
    uint32_t u2 = acc.u2, v2 = acc.v2, l = acc.l;
    __m128i vu = Lanes(acc.u, s.u), vv = Lanes(acc.v, s.v), vd = Lanes(acc.d, s.d);
    const __m128i step_u = _mm_set1_epi32((int)(4 * s.u)), step_v = _mm_set1_epi32((int)(4 * s.v));
    const __m128i step_d = _mm_set1_epi32((int)(4 * s.d));
    const __m128i row_shift = _mm_cvtsi32_si128(32 - in.tex.log2h), pitch_shift = _mm_cvtsi32_si128(in.tex.log2w);
    const __m128i column_shift = _mm_cvtsi32_si128(32 - in.tex.log2w), colours = _mm_set1_epi32(0x7F7F7F);
    alignas(16) uint32_t index[4];
    for (int i = 0; i < packed; i += 4) {
        __m128i fail16 = _mm_setzero_si128(), fail32 = fail16, stored = fail16;
        if constexpr (ModeHasDepth(M)) {
            __m128i z = _mm_srai_epi32(vd, 16);
            __m128i z16 = _mm_packs_epi32(z, z);  // exact: every value fits 16 bits
            stored = _mm_loadl_epi64((const __m128i *)(zbuf + i));
            fail16 = _mm_cmpgt_epi16(stored, z16);
            vd = _mm_add_epi32(vd, step_d);
            if ((_mm_movemask_epi8(fail16) & 0xFF) == 0xFF) {  // all four hidden
                vu = _mm_add_epi32(vu, step_u), vv = _mm_add_epi32(vv, step_v);
                u2 += 4 * s.u2, v2 += 4 * s.v2, l += 4 * s.l;
                continue;
            }
            _mm_storel_epi64((__m128i *)(zbuf + i), Select(z16, stored, fail16));
            fail32 = _mm_unpacklo_epi16(fail16, fail16);
            if constexpr (M == FILL_DEPTH_TINT) {
                // δ = min(255, (z16 - stored as 16 bits) >> 3) off green and red.
                __m128i delta = _mm_min_epi16(_mm_srli_epi16(_mm_sub_epi16(z16, stored), 3), _mm_set1_epi16(255));
                delta = _mm_unpacklo_epi16(delta, _mm_setzero_si128());
                delta = _mm_or_si128(_mm_slli_epi32(delta, 8), _mm_slli_epi32(delta, 16));
                __m128i old = _mm_loadu_si128((const __m128i *)(frame + i));
                _mm_storeu_si128((__m128i *)(frame + i), Select(_mm_subs_epu8(old, delta), old, fail32));
            }
        }
        if constexpr (ModeHasTexture(M)) {
            __m128i rows = _mm_sll_epi32(_mm_srl_epi32(vu, row_shift), pitch_shift);
            _mm_store_si128((__m128i *)index, _mm_add_epi32(rows, _mm_srl_epi32(vv, column_shift)));
            __m128i t = _mm_set_epi32((int)in.tex.pixels[index[3]], (int)in.tex.pixels[index[2]],
                                      (int)in.tex.pixels[index[1]], (int)in.tex.pixels[index[0]]);
            __m128i colour = t;
            if constexpr (ModeHasMap(M)) {
                uint32_t m[4];
                for (int j = 0; j < 4; j++)
                    m[j] = MapChannels<M>(in, u2 + (uint32_t)j * s.u2, v2 + (uint32_t)j * s.v2, l + (uint32_t)j * s.l);
                __m128i mv = _mm_set_epi32((int)m[3], (int)m[2], (int)m[1], (int)m[0]);
                colour = (M == FILL_MAP_ADD8 || M == FILL_MAP_ADD32) ? _mm_adds_epu8(t, mv) : _mm_subs_epu8(t, mv);
            }
            if constexpr (M == FILL_TEXTURE_2D) {
                _mm_storeu_si128((__m128i *)(frame + i), colour);
            } else {
                __m128i old = _mm_loadu_si128((const __m128i *)(frame + i));
                if constexpr (M == FILL_HALF_Z)
                    colour = _mm_add_epi32(_mm_and_si128(_mm_srli_epi32(t, 1), colours),
                                           _mm_and_si128(_mm_srli_epi32(old, 1), colours));
                if constexpr (M == FILL_ADD_Z)
                    colour = _mm_adds_epu8(t, _mm_and_si128(old, _mm_set1_epi32(0x00FFFFFF)));
                _mm_storeu_si128((__m128i *)(frame + i), Select(colour, old, fail32));
            }
        }
        vu = _mm_add_epi32(vu, step_u), vv = _mm_add_epi32(vv, step_v);
        u2 += 4 * s.u2, v2 += 4 * s.v2, l += 4 * s.l;
    }
    StepAccumulators(acc, s, (uint32_t)packed);
    return packed;
}

// ---- the AVX2 loops (span_avx2.cpp) ----------------------------------------------

enum { FILL_MODES = FILL_SHADOW_RECV + 1 };

// Pixels of a run of eight or more, eight at a time; how many it drew (all of
// them for the modes whose pixel does not read the frame, see span_avx2.cpp).
typedef int (*FillEightPixels)(uint32_t *frame, int16_t *zbuf, int count, SpanAccumulators &acc,
                               const SpanAccumulators &step, const SpanSources &sources);
struct Avx2FillLoops {
    FillEightPixels fill[FILL_MODES];  // by AffineMode
};
// Null when the build has no AVX2 loops.
extern const Avx2FillLoops *const avx2_fill_loops;

// Draws `count` pixels of a run starting at frame / zbuf (either may be null
// where the mode has no use for it) and steps the accumulators past them.
template <AffineMode M>
inline void FillPixels(uint32_t *frame, int16_t *zbuf, int count, SpanAccumulators &acc, const SpanAccumulators &step,
                       const SpanSources &sources)
{
    int done = 0;
    if (raster_state.raster_simd == RASTER_AVX2) {
        if (count >= SHORT_RUN) done = avx2_fill_loops->fill[M](frame, zbuf, count, acc, step, sources);
    } else if (raster_state.raster_simd == RASTER_SSE2) {
        done = FillPixelsPacked<M>(frame, zbuf, count, acc, step, sources);
    }
    if (done < count)
        FillPixelsPlain<M>(frame ? frame + done : nullptr, zbuf ? zbuf + done : nullptr, count - done, acc, step,
                           sources);
}
