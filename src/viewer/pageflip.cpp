#include "viewer/pageflip.h"

#include "image/pixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static int ClampProgress(int progress)
{
    if (progress < 0) return 0;
    if (progress > 255) return 255;
    return progress;
}

// One pixel of the packed formula, byte by byte with unsigned saturation.
static uint32_t BlendPackedPixel(uint32_t now, uint32_t old, int p)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int o = (int)((old >> shift) & 0xFF) - p;
        int n = (int)((now >> shift) & 0xFF) - (255 - p);
        int v = (o < 0 ? 0 : o) + (n < 0 ? 0 : n);
        out |= (uint32_t)(v > 255 ? 255 : v) << shift;
    }
    return out;
}

void PageFlipBlendPacked(uint32_t *destination, const uint32_t *old, int progress, int pixel_count)
{
    int p = ClampProgress(progress);
    int i = 0;
#if defined(__SSE2__)
    // Four pixels per step; the same saturating byte operations as the formula.
    const __m128i fade_old = _mm_set1_epi8((char)p);
    const __m128i fade_new = _mm_set1_epi8((char)(255 - p));
    for (; i + 4 <= pixel_count; i += 4) {
        __m128i o = _mm_loadu_si128((const __m128i *)(old + i));
        __m128i n = _mm_loadu_si128((const __m128i *)(destination + i));
        __m128i r = _mm_adds_epu8(_mm_subs_epu8(o, fade_old), _mm_subs_epu8(n, fade_new));
        _mm_storeu_si128((__m128i *)(destination + i), r);
    }
#endif
    for (; i < pixel_count; i++) destination[i] = BlendPackedPixel(destination[i], old[i], p);
}

// max(0, v) without a branch, so the loop stays straight for the compiler.
static inline int Positive(int v) { return v & ~(v >> 31); }

void PageFlipBlendPlain(uint32_t *destination, const uint32_t *old, int progress, int pixel_count)
{
    int p = ClampProgress(progress);
    int q = 256 - p;
    for (int i = 0; i < pixel_count; i++) {
        uint32_t o = old[i], n = destination[i];
        int b = Positive((int)(o & 0xFF) - p) + Positive((int)(n & 0xFF) - q);
        int g = Positive((int)((o >> 8) & 0xFF) - p) + Positive((int)((n >> 8) & 0xFF) - q);
        int r = Positive((int)((o >> 16) & 0xFF) - p) + Positive((int)((n >> 16) & 0xFF) - q);
        // Each channel stays within a byte, so nothing carries; the top bytes add, wrapping.
        destination[i] = (((o >> 24) + (n >> 24)) << 24) + ((uint32_t)r << 16) + ((uint32_t)g << 8) + (uint32_t)b;
    }
}

void PageFlipBlend(uint32_t *destination, const uint32_t *old, int progress, int pixel_count)
{
    if (cpu_features.mmx_present)
        PageFlipBlendPacked(destination, old, progress, pixel_count);
    else
        PageFlipBlendPlain(destination, old, progress, pixel_count);
}
