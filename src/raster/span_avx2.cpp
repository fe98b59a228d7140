// The pixel loops of the fill modes over 32-byte AVX2 vectors, eight pixels at a
// time, giving the bits of the plain loops (span.h). The build compiles this file,
// and only this one, for AVX2; nothing here runs unless the processor has it
// (raster_simd, chosen at start). It calls no inline function of a shared header,
// so no AVX2 copy of one can take the place of the plain copy elsewhere.
//
// Texels and 32-bit map values are gathered. The 16-bit depth map and the 8-bit
// maps are gathered as the 32-bit words that hold each entry (index / 2 or / 4,
// so no read leaves the map) and the entry is shifted out of its word.
#include "raster/span.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

typedef __m256i Vec;

// Lanes x, x + s, ..., x + 7s.
Vec Lanes8(uint32_t x, uint32_t s)
{
    return _mm256_setr_epi32((int)x, (int)(x + s), (int)(x + 2 * s), (int)(x + 3 * s), (int)(x + 4 * s),
                             (int)(x + 5 * s), (int)(x + 6 * s), (int)(x + 7 * s));
}

Vec Splat(uint32_t v) { return _mm256_set1_epi32((int)v); }

// v >>> (32 - log2) for a log2 of 1 .. 12 (the shift counts the plain loops use).
Vec TopBits(Vec v, int log2) { return _mm256_srl_epi32(v, _mm_cvtsi32_si128(32 - log2)); }

// The low byte of each lane copied into the lane's three colour bytes (top byte 0).
Vec ByteToChannels8(Vec bytes)
{
    const Vec spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                        0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
    return _mm256_shuffle_epi8(bytes, spread);
}

// Entry k of a byte map, through the 32-bit word that holds it.
Vec GatherBytes(const uint8_t *map, Vec k)
{
    Vec words = _mm256_i32gather_epi32((const int *)map, _mm256_srli_epi32(k, 2), 4);
    Vec shift = _mm256_slli_epi32(_mm256_and_si256(k, Splat(3)), 3);
    return _mm256_and_si256(_mm256_srlv_epi32(words, shift), Splat(0xFF));
}

// Entry k of a signed 16-bit map, sign-extended, through the word that holds it.
Vec GatherInt16(const int16_t *map, Vec k)
{
    Vec words = _mm256_i32gather_epi32((const int *)map, _mm256_srli_epi32(k, 1), 4);
    Vec shift = _mm256_slli_epi32(_mm256_and_si256(k, Splat(1)), 4);
    return _mm256_srai_epi32(_mm256_slli_epi32(_mm256_srlv_epi32(words, shift), 16), 16);
}

// What a map mode adds to or subtracts from the texels, as channels (top byte 0):
// MapChannels of span.h, eight lanes at a time.
template <AffineMode M> Vec MapChannels8(const SpanSources &in, Vec u2, Vec v2, Vec l)
{
    if constexpr (M == FILL_MAP_ADD8 || M == FILL_MAP_SUB8) {
        Vec k = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(u2, 25), 7), _mm256_srli_epi32(v2, 25));
        return ByteToChannels8(GatherBytes((const uint8_t *)in.map, k));
    } else if constexpr (M == FILL_SHADOW_RECV) {
        Vec k = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srli_epi32(u2, 24), 8), _mm256_srli_epi32(v2, 24));
        Vec hidden = _mm256_cmpgt_epi32(GatherInt16((const int16_t *)in.map, k), _mm256_srai_epi32(l, 16));
        Vec amount = _mm256_blendv_epi8(GatherBytes(in.light, k), Splat(SHADOW_DARKEN), hidden);
        return ByteToChannels8(amount);
    } else {
        Vec rows = _mm256_sll_epi32(TopBits(u2, in.map_log2h), _mm_cvtsi32_si128(in.map_log2w));
        Vec k = _mm256_add_epi32(rows, TopBits(v2, in.map_log2w));
        return _mm256_and_si256(_mm256_i32gather_epi32((const int *)in.map, k, 4), Splat(0x00FFFFFF));
    }
}

// Pixels 0 .. count & ~7 of a run; returns how many it drew (the plain loop
// draws the rest). As the SSE2 loop: the depth test on eight pixels at once, the
// pixels that fail it written back unchanged, eight hidden ones skipped.
template <AffineMode M>
int FillEight(uint32_t *frame, int16_t *zbuf, int count, SpanAccumulators &acc, const SpanAccumulators &step,
              const SpanSources &sources)
{
    const int packed = count & ~7;
    if (packed == 0) return 0;
    const SpanSources in = sources;
    const SpanAccumulators s = step;
    Vec vu = Lanes8(acc.u, s.u), vv = Lanes8(acc.v, s.v), vd = Lanes8(acc.d, s.d);
    Vec vu2 = Lanes8(acc.u2, s.u2), vv2 = Lanes8(acc.v2, s.v2), vl = Lanes8(acc.l, s.l);
    const Vec step_u = Splat(8 * s.u), step_v = Splat(8 * s.v), step_d = Splat(8 * s.d);
    const Vec step_u2 = Splat(8 * s.u2), step_v2 = Splat(8 * s.v2), step_l = Splat(8 * s.l);
    const __m128i pitch_shift = _mm_cvtsi32_si128(in.tex.log2w);
    const Vec colours = Splat(0x7F7F7F);
    for (int i = 0; i < packed; i += 8) {
        Vec fail = _mm256_setzero_si256();
        if constexpr (ModeHasDepth(M)) {
            Vec z = _mm256_srai_epi32(vd, 16);  // fits 16 bits exactly
            __m128i stored16 = _mm_loadu_si128((const __m128i *)(zbuf + i));
            Vec stored = _mm256_cvtepi16_epi32(stored16);
            fail = _mm256_cmpgt_epi32(stored, z);
            vd = _mm256_add_epi32(vd, step_d);
            if (_mm256_movemask_epi8(fail) == -1) {  // all eight hidden
                vu = _mm256_add_epi32(vu, step_u), vv = _mm256_add_epi32(vv, step_v);
                vu2 = _mm256_add_epi32(vu2, step_u2), vv2 = _mm256_add_epi32(vv2, step_v2);
                vl = _mm256_add_epi32(vl, step_l);
                continue;
            }
            Vec kept = _mm256_blendv_epi8(z, stored, fail);
            __m128i packed16 = _mm_packs_epi32(_mm256_castsi256_si128(kept), _mm256_extracti128_si256(kept, 1));
            _mm_storeu_si128((__m128i *)(zbuf + i), packed16);
            if constexpr (M == FILL_DEPTH_TINT) {
                // δ = min(255, (z16 - stored as 16 bits) >> 3) off green and red.
                Vec delta = _mm256_srli_epi32(_mm256_and_si256(_mm256_sub_epi32(z, stored), Splat(0xFFFF)), 3);
                delta = _mm256_min_epi32(delta, Splat(255));
                delta = _mm256_or_si256(_mm256_slli_epi32(delta, 8), _mm256_slli_epi32(delta, 16));
                Vec old = _mm256_loadu_si256((const Vec *)(frame + i));
                _mm256_storeu_si256((Vec *)(frame + i), _mm256_blendv_epi8(_mm256_subs_epu8(old, delta), old, fail));
            }
        }
        if constexpr (ModeHasTexture(M)) {
            Vec rows = _mm256_sll_epi32(TopBits(vu, in.tex.log2h), pitch_shift);
            Vec t = _mm256_i32gather_epi32((const int *)in.tex.pixels,
                                           _mm256_add_epi32(rows, TopBits(vv, in.tex.log2w)), 4);
            Vec colour = t;
            if constexpr (ModeHasMap(M)) {
                Vec m = MapChannels8<M>(in, vu2, vv2, vl);
                colour = (M == FILL_MAP_ADD8 || M == FILL_MAP_ADD32) ? _mm256_adds_epu8(t, m) : _mm256_subs_epu8(t, m);
            }
            if constexpr (M == FILL_TEXTURE_2D) {
                _mm256_storeu_si256((Vec *)(frame + i), colour);
            } else {
                Vec old = _mm256_loadu_si256((const Vec *)(frame + i));
                if constexpr (M == FILL_HALF_Z)
                    colour = _mm256_add_epi32(_mm256_and_si256(_mm256_srli_epi32(t, 1), colours),
                                              _mm256_and_si256(_mm256_srli_epi32(old, 1), colours));
                if constexpr (M == FILL_ADD_Z) colour = _mm256_adds_epu8(t, _mm256_and_si256(old, Splat(0x00FFFFFF)));
                _mm256_storeu_si256((Vec *)(frame + i), _mm256_blendv_epi8(colour, old, fail));
            }
        }
        vu = _mm256_add_epi32(vu, step_u), vv = _mm256_add_epi32(vv, step_v);
        vu2 = _mm256_add_epi32(vu2, step_u2), vv2 = _mm256_add_epi32(vv2, step_v2);
        vl = _mm256_add_epi32(vl, step_l);
    }
    uint32_t n = (uint32_t)packed;
    acc.u += n * s.u, acc.v += n * s.v, acc.u2 += n * s.u2, acc.v2 += n * s.v2, acc.d += n * s.d, acc.l += n * s.l;
    return packed;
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
