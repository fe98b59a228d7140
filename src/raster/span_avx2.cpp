// The pixel loops of the fill modes over 32-byte AVX2 vectors, eight pixels at a
// time, giving the bits of the plain loops (span.h). The build compiles this file,
// and only this one, for AVX2; nothing here runs unless the processor has it
// (raster_simd, chosen at start). It calls no inline function of a shared header,
// so no AVX2 copy of one can take the place of the plain copy elsewhere.
//
// Addresses, depth tests and colours are computed eight lanes at a time; texels
// and map entries are fetched one by one and put together in registers.
#include "raster/span.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

typedef __m256i Vec;

// Lanes x, x + s, ..., x + 7s.
inline Vec Lanes8(uint32_t x, uint32_t s)
{
    const Vec lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32((int)x), _mm256_mullo_epi32(_mm256_set1_epi32((int)s), lane));
}

Vec Splat(uint32_t v) { return _mm256_set1_epi32((int)v); }

// StepAccumulators of span.h (its inline copy is not to be compiled here).
inline void StepAll(SpanAccumulators &a, const SpanAccumulators &s, uint32_t n)
{
    a.u += n * s.u, a.v += n * s.v, a.u2 += n * s.u2, a.v2 += n * s.v2, a.d += n * s.d, a.l += n * s.l;
}

// v >>> (32 - log2) for a log2 of 1 .. 12 (the shift counts the plain loops use).
Vec TopBits(Vec v, int log2) { return _mm256_srl_epi32(v, _mm_cvtsi32_si128(32 - log2)); }

// The low byte of each lane copied into the lane's three colour bytes (top byte 0).
Vec ByteToChannels8(Vec bytes)
{
    const Vec spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                        0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    return _mm256_shuffle_epi8(bytes, spread);
}

// Eight 32-bit values, lane j = value(j), put together in registers: values
// stored one by one and read back as a vector would wait for the stores to
// drain (a load that spans several smaller stores is not forwarded).
template <typename Value> __attribute__((always_inline)) inline Vec Build8(Value value)
{
    __m128i lo = _mm_cvtsi32_si128((int)value(0)), hi = _mm_cvtsi32_si128((int)value(4));
    lo = _mm_insert_epi32(lo, (int)value(1), 1), hi = _mm_insert_epi32(hi, (int)value(5), 1);
    lo = _mm_insert_epi32(lo, (int)value(2), 2), hi = _mm_insert_epi32(hi, (int)value(6), 2);
    lo = _mm_insert_epi32(lo, (int)value(3), 3), hi = _mm_insert_epi32(hi, (int)value(7), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// Eight entries of a table of 32-bit values by the indices in `index`.
__attribute__((always_inline)) inline Vec Fetch8(const uint32_t *table, Vec index)
{
    alignas(32) uint32_t at[8];
    _mm256_store_si256((Vec *)at, index);
    return Build8([&](int j) { return table[at[j]]; });
}

// What a map mode adds to or subtracts from the texels, as channels (top byte 0):
// MapChannels of span.h, eight lanes at a time. The map entries are fetched one
// by one (a gather costs more on some processors than eight loads).
template <AffineMode M>
__attribute__((always_inline)) inline Vec MapChannels8(const SpanSources &in, Vec u2, Vec v2, Vec l)
{
    if constexpr (M == FILL_MAP_ADD8 || M == FILL_MAP_SUB8) {
        Vec k = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(u2, 25), 7), _mm256_srli_epi32(v2, 25));
        alignas(32) uint32_t at[8];
        _mm256_store_si256((Vec *)at, k);
        const uint8_t *map = (const uint8_t *)in.map;
        return ByteToChannels8(Build8([&](int j) { return map[at[j]]; }));
    } else if constexpr (M == FILL_SHADOW_RECV) {
        // Per lane the map's depth (top half) and the light map's byte (low byte)
        // in one word; hidden from the light: SHADOW_DARKEN, else that byte.
        Vec k = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(u2, 24), 8), _mm256_srli_epi32(v2, 24));
        alignas(32) uint32_t at[8];
        _mm256_store_si256((Vec *)at, k);
        const uint16_t *depth = (const uint16_t *)in.map;
        const uint8_t *light = in.light;
        Vec both = Build8([&](int j) { return (uint32_t)depth[at[j]] << 16 | light[at[j]]; });
        Vec hidden = _mm256_cmpgt_epi32(_mm256_srai_epi32(both, 16), _mm256_srai_epi32(l, 16));
        Vec amount = _mm256_blendv_epi8(_mm256_and_si256(both, Splat(0xFF)), Splat(SHADOW_DARKEN), hidden);
        return ByteToChannels8(amount);
    } else {
        Vec rows = _mm256_sll_epi32(TopBits(u2, in.map_log2h), _mm_cvtsi32_si128(in.map_log2w));
        Vec k = _mm256_add_epi32(rows, TopBits(v2, in.map_log2w));
        return _mm256_and_si256(Fetch8((const uint32_t *)in.map, k), Splat(0x00FFFFFF));
    }
}

// The new pixel depends on the texel and maps alone, not on the frame pixel.
constexpr bool ReadsNoFramePixel(AffineMode m) { return m != FILL_HALF_Z && m != FILL_ADD_Z && m != FILL_DEPTH_TINT; }

// The accumulators of eight pixels, one lane each.
struct Lanes {
    Vec u, v, d, u2, v2, l;
};

inline Lanes LanesAt(const SpanAccumulators &a, const SpanAccumulators &s)
{
    return {Lanes8(a.u, s.u),   Lanes8(a.v, s.v),   Lanes8(a.d, s.d),
            Lanes8(a.u2, s.u2), Lanes8(a.v2, s.v2), Lanes8(a.l, s.l)};
}

// Eight pixels from frame / zbuf, as the SSE2 loop draws four: the depth test on
// all of them at once, the pixels that fail it written back unchanged, nothing
// done when all eight fail.
template <AffineMode M>
__attribute__((always_inline)) inline void DrawEight(uint32_t *frame, int16_t *zbuf, const Lanes &a,
                                                     const SpanSources &in)
{
    Vec fail = _mm256_setzero_si256();
    if constexpr (ModeHasDepth(M)) {
        Vec z = _mm256_srai_epi32(a.d, 16);  // fits 16 bits exactly
        Vec stored = _mm256_cvtepi16_epi32(_mm_loadu_si128((const __m128i *)zbuf));
        fail = _mm256_cmpgt_epi32(stored, z);
        if (_mm256_movemask_epi8(fail) == -1) return;
        Vec kept = _mm256_blendv_epi8(z, stored, fail);
        _mm_storeu_si128((__m128i *)zbuf,
                         _mm_packs_epi32(_mm256_castsi256_si128(kept), _mm256_extracti128_si256(kept, 1)));
        if constexpr (M == FILL_DEPTH_TINT) {
            // δ = min(255, (z16 - stored as 16 bits) >> 3) off green and red.
            Vec delta = _mm256_srli_epi32(_mm256_and_si256(_mm256_sub_epi32(z, stored), Splat(0xFFFF)), 3);
            delta = _mm256_min_epi32(delta, Splat(255));
            delta = _mm256_or_si256(_mm256_slli_epi32(delta, 8), _mm256_slli_epi32(delta, 16));
            Vec old = _mm256_loadu_si256((const Vec *)frame);
            _mm256_storeu_si256((Vec *)frame, _mm256_blendv_epi8(_mm256_subs_epu8(old, delta), old, fail));
        }
    }
    if constexpr (ModeHasTexture(M)) {
        Vec rows = _mm256_sll_epi32(TopBits(a.u, in.tex.log2h), _mm_cvtsi32_si128(in.tex.log2w));
        Vec t = Fetch8(in.tex.pixels, _mm256_add_epi32(rows, TopBits(a.v, in.tex.log2w)));
        Vec colour = t;
        if constexpr (ModeHasMap(M)) {
            Vec m = MapChannels8<M>(in, a.u2, a.v2, a.l);
            colour = (M == FILL_MAP_ADD8 || M == FILL_MAP_ADD32) ? _mm256_adds_epu8(t, m) : _mm256_subs_epu8(t, m);
        }
        if constexpr (M == FILL_TEXTURE_2D) {
            _mm256_storeu_si256((Vec *)frame, colour);
        } else {
            Vec old = _mm256_loadu_si256((const Vec *)frame);
            if constexpr (M == FILL_HALF_Z) {
                const Vec low7 = Splat(0x7F7F7F);
                colour = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(t, 1), low7),
                                          _mm256_and_si256(_mm256_srli_epi32(old, 1), low7));
            }
            if constexpr (M == FILL_ADD_Z) colour = _mm256_adds_epu8(t, _mm256_and_si256(old, Splat(0x00FFFFFF)));
            _mm256_storeu_si256((Vec *)frame, _mm256_blendv_epi8(colour, old, fail));
        }
    }
}

// A run of at least eight pixels, eight at a time; returns how many it drew (the
// plain loop draws the rest). Where the new pixel does not read the frame pixel,
// a last, partial group is drawn as the eight pixels that end the run: those it
// draws a second time come out as they were, since their depth now equals the
// stored one and passes again, and their colour comes from the same texel and
// maps, while those that failed the test fail it again.
template <AffineMode M>
int FillEight(uint32_t *frame, int16_t *zbuf, int count, SpanAccumulators &acc, const SpanAccumulators &step,
              const SpanSources &sources)
{
    if (count < 8) return 0;
    const SpanSources in = sources;
    const SpanAccumulators s = step;
    Lanes a = LanesAt(acc, s);
    const Vec step_u = Splat(8 * s.u), step_v = Splat(8 * s.v), step_d = Splat(8 * s.d);
    const Vec step_u2 = Splat(8 * s.u2), step_v2 = Splat(8 * s.v2), step_l = Splat(8 * s.l);
    const int groups = count & ~7;
    for (int i = 0; i < groups; i += 8) {
        DrawEight<M>(frame ? frame + i : nullptr, zbuf ? zbuf + i : nullptr, a, in);
        a.u = _mm256_add_epi32(a.u, step_u), a.v = _mm256_add_epi32(a.v, step_v);
        a.d = _mm256_add_epi32(a.d, step_d), a.u2 = _mm256_add_epi32(a.u2, step_u2);
        a.v2 = _mm256_add_epi32(a.v2, step_v2), a.l = _mm256_add_epi32(a.l, step_l);
    }
    int done = groups;
    if (ReadsNoFramePixel(M) && groups < count) {
        SpanAccumulators last = acc;
        StepAll(last, s, (uint32_t)(count - 8));
        DrawEight<M>(frame ? frame + count - 8 : nullptr, zbuf ? zbuf + count - 8 : nullptr, LanesAt(last, s), in);
        done = count;
    }
    StepAll(acc, s, (uint32_t)done);
    return done;
}

const Avx2FillLoops loops = {{FillEight<FILL_TEXTURE_Z>, FillEight<FILL_HALF_Z>, FillEight<FILL_ADD_Z>,
                              FillEight<FILL_TEXTURE_2D>, FillEight<FILL_DEPTH_TINT>, FillEight<FILL_MAP_ADD8>,
                              FillEight<FILL_MAP_ADD32>, FillEight<FILL_MAP_SUB32>, FillEight<FILL_MAP_SUB8>,
                              FillEight<FILL_DEPTH_ONLY>, FillEight<FILL_SHADOW_RECV>}};

}  // namespace

const Avx2FillLoops *const avx2_fill_loops = &loops;
#else
const Avx2FillLoops *const avx2_fill_loops = nullptr;
#endif
