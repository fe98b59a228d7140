// The packed pixel loops over 32-byte AVX2 vectors (see pixels_packed.h). The
// build compiles this file, and only this one, for AVX2; nothing here runs unless
// DetectMMX found the processor able to. It includes no header with code of its
// own beyond the loops, so no AVX2 copy of a shared inline function can take the
// place of the plain one elsewhere.
#include "image/pixels_packed.h"

#if defined(__AVX2__)
#include <immintrin.h>

namespace {

struct Avx2 {
    typedef __m256i Vec;
    enum { PIXELS = 8 };
    static Vec Load(const void *p) { return _mm256_loadu_si256((const __m256i *)p); }
    static void Store(void *p, Vec v) { _mm256_storeu_si256((__m256i *)p, v); }
    static Vec Splat(uint32_t v) { return _mm256_set1_epi32((int)v); }
    static Vec AddSat(Vec a, Vec b) { return _mm256_adds_epu8(a, b); }
    static Vec SubSat(Vec a, Vec b) { return _mm256_subs_epu8(a, b); }
    static Vec Add8(Vec a, Vec b) { return _mm256_add_epi8(a, b); }
    static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    static Vec Xor(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    static Vec HalveBytes(Vec v) { return _mm256_and_si256(_mm256_srli_epi16(v, 1), _mm256_set1_epi8(0x7F)); }
    static Vec ShiftRight32(Vec v, int count) { return _mm256_srl_epi32(v, _mm_cvtsi32_si128(count)); }
    // Eight map values widened to one per pixel; m = 256 - min(q, 255) (at most
    // 255 for q > 0, and 0 for q = 0) copied into the pixel's three colour bytes.
    static Vec DarkAmounts(const uint16_t *map)
    {
        __m256i q = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i *)map));
        __m256i m = _mm256_sub_epi32(_mm256_set1_epi32(256), _mm256_min_epu32(q, _mm256_set1_epi32(255)));
        m = _mm256_andnot_si256(_mm256_cmpeq_epi32(q, _mm256_setzero_si256()), m);
        const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                                0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
        return _mm256_shuffle_epi8(m, spread);
    }
    // The pack works within each 16-byte half; the 8-byte quarters then go back
    // into pixel order.
    static Vec Pack16(Vec low, Vec high) { return _mm256_permute4x64_epi64(_mm256_packus_epi32(low, high), 0xD8); }
};

const PackedLoops loops = packed::Loops<Avx2>();

}  // namespace

const PackedLoops *const avx2_loops = &loops;
#else
const PackedLoops *const avx2_loops = nullptr;
#endif
