// The pixel routines. Every routine with a packed path (SSE2, four pixels at a
// time, or AVX2, eight, chosen at run time: pixels_packed.h) keeps a plain path
// with the same results, bit for bit, including bits 24-31. `mmx_present` chooses
// between plain and packed, `avx2_present` between the two packed widths.
#include "image/pixels.h"

#include <cmath>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#define VELQ_PACKED 1
#else
#define VELQ_PACKED 0
#endif

#include "image/pixels_packed.h"

CpuFeatures cpu_features = {0, 0};

static int converter_depth = 32;

// ---- one pixel, plain -------------------------------------------------------

static inline int ClampChannel(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// min(255, d + s) in each colour channel; the top byte stays the destination's.
static inline uint32_t SaturatingAdd(uint32_t d, uint32_t s)
{
    uint32_t r = ((d >> 16) & 255) + ((s >> 16) & 255);
    uint32_t g = ((d >> 8) & 255) + ((s >> 8) & 255);
    uint32_t b = (d & 255) + (s & 255);
    if (r > 255) r = 255;
    if (g > 255) g = 255;
    if (b > 255) b = 255;
    return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// max(0, v - m) in each colour channel (m in 0..255); the top byte stays.
static inline uint32_t SaturatingSub(uint32_t d, int m)
{
    int r = (int)((d >> 16) & 255) - m;
    int g = (int)((d >> 8) & 255) - m;
    int b = (int)(d & 255) - m;
    if (r < 0) r = 0;
    if (g < 0) g = 0;
    if (b < 0) b = 0;
    return (d & 0xFF000000u) | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

// ---- the packed loops over SSE2 ------------------------------------------------

#if VELQ_PACKED
struct Sse2 {
    typedef __m128i Vec;
    enum { PIXELS = 4 };
    static Vec Load(const void *p) { return _mm_loadu_si128((const __m128i *)p); }
    static void Store(void *p, Vec v) { _mm_storeu_si128((__m128i *)p, v); }
    static Vec Splat(uint32_t v) { return _mm_set1_epi32((int)v); }
    static Vec AddSat(Vec a, Vec b) { return _mm_adds_epu8(a, b); }
    static Vec SubSat(Vec a, Vec b) { return _mm_subs_epu8(a, b); }
    static Vec Add8(Vec a, Vec b) { return _mm_add_epi8(a, b); }
    static Vec And(Vec a, Vec b) { return _mm_and_si128(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
    static Vec Xor(Vec a, Vec b) { return _mm_xor_si128(a, b); }
    static Vec HalveBytes(Vec v) { return _mm_and_si128(_mm_srli_epi16(v, 1), _mm_set1_epi8(0x7F)); }
    static Vec ShiftRight32(Vec v, int count) { return _mm_srl_epi32(v, _mm_cvtsi32_si128(count)); }
    // 0x00mmmmmm per pixel from four map values: low half m * 0x0101, high half m.
    static Vec DarkAmounts(const uint16_t *map)
    {
        __m128i q = _mm_loadl_epi64((const __m128i *)map);
        __m128i low = _mm_sub_epi16(q, _mm_subs_epu16(q, _mm_set1_epi16(255)));  // unsigned min(q, 255)
        __m128i m = _mm_andnot_si128(_mm_cmpeq_epi16(q, _mm_setzero_si128()), _mm_sub_epi16(_mm_set1_epi16(256), low));
        return _mm_unpacklo_epi16(_mm_mullo_epi16(m, _mm_set1_epi16(0x0101)), m);
    }
    // SSE2 packs 32-bit values only with signed saturation: centre 0..0xFFFF on
    // zero so that it keeps them, and back.
    static Vec Pack16(Vec low, Vec high)
    {
        const __m128i bias32 = _mm_set1_epi32(0x8000);
        return _mm_add_epi16(_mm_packs_epi32(_mm_sub_epi32(low, bias32), _mm_sub_epi32(high, bias32)),
                             _mm_set1_epi16((short)0x8000));
    }
};

const PackedLoops sse2_loops = packed::Loops<Sse2>();
#endif

// The loops of the packed path in use, or null for the plain path.
static const PackedLoops *PackedPath()
{
#if VELQ_PACKED
    if (cpu_features.mmx_present) return cpu_features.avx2_present && avx2_loops ? avx2_loops : &sse2_loops;
#endif
    return nullptr;
}

// ---- area shading -------------------------------------------------------------

static inline int ShadeChannel(int op, int v, int k)
{
    switch (op) {
    case SHADE_MIX: return ClampChannel((v + k) >> 1);
    case SHADE_BRIGHT: return ClampChannel(v + k);
    default: return ClampChannel(v - k);
    }
}

static void ShadeRowPlain(uint32_t *row, int count, int op, int r, int g, int b)
{
    for (int i = 0; i < count; i++) {
        uint32_t p = row[i];
        row[i] = ((uint32_t)ShadeChannel(op, (p >> 16) & 255, r) << 16) |
                 ((uint32_t)ShadeChannel(op, (p >> 8) & 255, g) << 8) | (uint32_t)ShadeChannel(op, p & 255, b);
    }
}

// The rectangle is cut to the page (a menu box or link area computed from the
// content may reach past it); a rectangle inside the page is shaded as given.
static void ShadeArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int op, int r, int g,
                      int b)
{
    if (!pixels) return;
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width) x1 = width;
    if (y1 > height) y1 = height;
    if (x1 <= x0 || y1 <= y0) return;
    // The packed loops take colour arguments within 0..255 only; the plain path
    // holds any value to the channel's range.
    const PackedLoops *loops = PackedPath();
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) loops = nullptr;
    uint32_t colour = loops ? (uint32_t)(r << 16 | g << 8 | b) : 0;
    for (int y = y0; y < y1; y++) {
        uint32_t *row = pixels + (size_t)y * width + x0;
        int done = loops ? loops->shade(row, x1 - x0, op, colour) : 0;
        ShadeRowPlain(row + done, x1 - x0 - done, op, r, g, b);
    }
}

void MixArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b)
{
    ShadeArea(pixels, width, height, x0, y0, x1, y1, SHADE_MIX, r, g, b);
}

void BrightArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b)
{
    ShadeArea(pixels, width, height, x0, y0, x1, y1, SHADE_BRIGHT, r, g, b);
}

void DarkArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b)
{
    ShadeArea(pixels, width, height, x0, y0, x1, y1, SHADE_DARK, r, g, b);
}

// ---- clipped image routines -------------------------------------------------

// Where a clipped image lands: first destination and source element, the drawn
// width and the row count. Positions and sizes are summed in 64 bits so that no
// argument can overflow the tests.
struct ImageClip {
    size_t destination;
    size_t source;
    int columns;
    int rows;
};

static int ClipImage(int width, int height, int x, int y, int image_width, int image_height, ImageClip *clip)
{
    if (width <= 0 || height <= 0 || image_width <= 0 || image_height <= 0) return 0;
    if ((long long)x + image_width <= 0 || (long long)y + image_height <= 0 || x >= width || y >= height) return 0;
    long long source = 0, columns = image_width, rows = image_height;
    if (y < 0) {
        source += (long long)-y * image_width;
        rows += y;
        y = 0;
    }
    if (y + rows > height) rows = height - y;
    if (x + columns > width) columns = width - x;
    if (x < 0) {
        source += -(long long)x;
        columns += x;
        x = 0;
    }
    clip->destination = (size_t)y * width + x;
    clip->source = (size_t)source;
    clip->columns = (int)columns;
    clip->rows = (int)rows;
    return 1;
}

// Runs `row_op(destination row, source row, drawn width)` over every clipped row.
template <typename Source, typename RowOp>
static void BlitClipped(uint32_t *pixels, int width, int height, int x, int y, const Source *image, int image_width,
                        int image_height, RowOp row_op)
{
    ImageClip c;
    if (!pixels || !image || !ClipImage(width, height, x, y, image_width, image_height, &c)) return;
    uint32_t *d = pixels + c.destination;
    const Source *s = image + c.source;
    for (int row = 0; row < c.rows; row++, d += width, s += image_width) row_op(d, s, c.columns);
}

void PutImage(uint32_t *pixels, int width, int height, int x, int y, const uint32_t *image, int image_width,
              int image_height)
{
    BlitClipped(pixels, width, height, x, y, image, image_width, image_height,
                [](uint32_t *d, const uint32_t *s, int n) { memcpy(d, s, (size_t)n * 4); });
}

// The picture is clipped to the page like PutImage, so one larger than the page
// (or placed partly outside it) never writes past the page.
void DrawBMP(uint32_t *pixels, int width, int height, int x, int y, bitmap_t picture)
{
    PutImage(pixels, width, height, x, y, picture.pixels, picture.width, picture.height);
}

static void AddRow(uint32_t *d, const uint32_t *s, int count)
{
    const PackedLoops *loops = PackedPath();
    for (int i = loops ? loops->add(d, s, count) : 0; i < count; i++) d[i] = SaturatingAdd(d[i], s[i]);
}

void AddImage(uint32_t *pixels, int width, int height, int x, int y, const uint32_t *image, int image_width,
              int image_height)
{
    BlitClipped(pixels, width, height, x, y, image, image_width, image_height, AddRow);
}

void SubMask(uint32_t *pixels, int width, int height, int x, int y, const uint8_t *mask, int image_width,
             int image_height)
{
    BlitClipped(pixels, width, height, x, y, mask, image_width, image_height, [](uint32_t *d, const uint8_t *s, int n) {
        for (int i = 0; i < n; i++)
            if (s[i]) d[i] = SaturatingSub(d[i], s[i]);
    });
}

// ---- scaled additive image ----------------------------------------------------

// Source stepping: 16.16 steps, split into the whole part and the fraction moved
// to the top 16 bits of a 32-bit fraction (units of 2^-32), whose carry advances
// one more element.
struct SourceStep {
    int whole;
    uint32_t fraction;
};

static SourceStep SplitStep(int32_t step) { return SourceStep{step >> 16, (uint32_t)(step & 0xFFFF) << 16}; }

static inline void Advance(long long *position, uint32_t *fraction, SourceStep step)
{
    uint32_t f = *fraction + step.fraction;
    *position += step.whole + (f < *fraction);
    *fraction = f;
}

// Start fraction: value in units of 2^-32, one half or more held as one half.
static uint32_t StartFraction(float value)
{
    if (value >= 0.5f) return 0x80000000u;
    return (uint32_t)(value * 4294967296.0f);
}

// Fixed-point step 1/scale; 0 when it does not fit 16.16 (the image would be
// drawn less than one pixel per 32768 source pixels: nothing to draw).
static int32_t FixedStep(float scale)
{
    float step = (1.0f / scale) * 65536.0f;
    return step < 2147483648.0f ? (int32_t)step : 0;
}

static int TruncateSize(float size)
{
    if (!(size > 0.0f)) return 0;
    return size < 1073741824.0f ? (int)size : 1073741824;
}

void AddImageScaled(uint32_t *pixels, int width, int height, float x, float y, const uint32_t *image, int image_width,
                    int image_height, float scale_x, float scale_y)
{
    if (!pixels || !image || width <= 0 || height <= 0 || image_width <= 0 || image_height <= 0) return;
    // Positions beyond +-2^30 (or not numbers) are far outside any page; positive
    // finite scales only.
    if (!(std::fabs(x) < 1073741824.0f) || !(std::fabs(y) < 1073741824.0f)) return;
    if (!(scale_x > 0.0f) || !(scale_y > 0.0f) || std::isinf(scale_x) || std::isinf(scale_y)) return;

    int ix = (int)x, iy = (int)y;
    float fx = 1.0f - (x - (float)ix), fy = 1.0f - (y - (float)iy);
    if (fx == 1.0f) fx = 0.0f;
    if (fy == 1.0f) fy = 0.0f;
    int32_t step_x = FixedStep(scale_x), step_y = FixedStep(scale_y);
    if (step_x == 0 || step_y == 0) return;
    uint32_t start_fx = StartFraction(fx / scale_x), start_fy = StartFraction(fy / scale_y);
    long long columns = TruncateSize((float)image_width * scale_x);
    long long rows = TruncateSize((float)image_height * scale_y);

    if (ix + columns <= 0 || iy + rows <= 0 || ix >= width || iy >= height) return;
    long long source_row = 0, source_column = 0;
    if (iy < 0) {
        source_row = ((long long)-iy * step_y) >> 16;
        rows += iy;
        iy = 0;
    }
    if (iy + rows > height) rows = height - iy;
    if (ix + columns > width) columns = width - ix;
    if (ix < 0) {
        source_column = ((long long)-ix * step_x) >> 16;
        columns += ix;
        ix = 0;
    }
    rows -= 1;  // the last row is never drawn
    if (rows <= 0 || columns <= 0) return;

    // A start fraction of up to one half can carry the last samples one element
    // past the image's right edge (and bottom row) for scales above 2: those
    // columns and rows are left out instead of read from outside the image.
    SourceStep sx = SplitStep(step_x), sy = SplitStep(step_y);
    long long inside = 0, position = source_column;
    uint32_t fraction = start_fx;
    while (inside < columns && position < image_width) {
        inside++;
        Advance(&position, &fraction, sx);
    }
    columns = inside;
    if (columns == 0) return;

    uint32_t *d = pixels + (size_t)iy * width + ix;
    uint32_t row_fraction = start_fy;
    for (long long row = 0; row < rows && source_row < image_height; row++, d += width) {
        const uint32_t *s = image + (size_t)source_row * image_width;
        long long column = source_column;
        uint32_t column_fraction = start_fx;
        for (long long i = 0; i < columns; i++) {
            d[i] = SaturatingAdd(d[i], s[column]);
            Advance(&column, &column_fraction, sx);
        }
        Advance(&source_row, &row_fraction, sy);
    }
}

// ---- whole-page fades ------------------------------------------------------------

static void FadeAll(uint32_t *pixels, int pixel_count, int amount, int brighten)
{
    if (!pixels || pixel_count <= 0 || amount <= 0) return;
    if (amount > 255) amount = 255;
    uint32_t add = (uint32_t)amount * 0x010101u;  // colour bytes only
    const PackedLoops *loops = PackedPath();
    for (int i = loops ? loops->fade(pixels, pixel_count, add, brighten) : 0; i < pixel_count; i++)
        pixels[i] = brighten ? SaturatingAdd(pixels[i], add) : SaturatingSub(pixels[i], amount);
}

void BrightAll(uint32_t *pixels, int pixel_count, int amount) { FadeAll(pixels, pixel_count, amount, 1); }

void DarkAll(uint32_t *pixels, int pixel_count, int amount) { FadeAll(pixels, pixel_count, amount, 0); }

// m = 256 - min(q, 255) for q > 0: map value 1 blackens, 255 and above darken by 1.
void DarkMask16(uint32_t *pixels, const uint16_t *map, int width, int height)
{
    if (!pixels || !map || width <= 0 || height <= 0) return;
    size_t count = (size_t)width * (size_t)height;
    const PackedLoops *loops = PackedPath();
    size_t i = loops ? loops->dark_mask(pixels, map, count) : 0;
    for (; i < count; i++) {
        int q = map[i];
        if (q) pixels[i] = SaturatingSub(pixels[i], 256 - (q < 255 ? q : 255));
    }
}

void CopyRect(uint32_t *destination, const uint32_t *source, int row_width, int x0, int y0, int x1, int y1)
{
    if (!destination || !source || x1 <= x0 || y1 <= y0) return;
    for (int y = y0; y < y1; y++) {
        size_t at = (size_t)y * row_width + x0;
        memcpy(destination + at, source + at, (size_t)(x1 - x0) * 4);
    }
}

// ---- display formats ------------------------------------------------------------

// The frame size belongs to the interface, but ConvertPixels is told its pixel
// count on every call: only the depth is kept.
void SetConverter(int width, int height, int depth)
{
    (void)width;
    (void)height;
    converter_depth = depth;
}

static void PackRow(uint16_t *d, const uint32_t *s, int count, PackFormat f)
{
    const PackedLoops *loops = PackedPath();
    int i = loops ? loops->pack(d, s, count, f) : 0;
    for (; i < count; i++) {
        uint32_t p = s[i];
        d[i] =
            (uint16_t)(((p >> 3) & 0x1F) | ((p >> f.green_shift) & f.green_mask) | ((p >> f.red_shift) & f.red_mask));
    }
}

void ConvertPixels(void *destination, const uint32_t *source, int pixel_count)
{
    if (!destination || !source || pixel_count <= 0) return;
    switch (converter_depth) {
    case 32: memcpy(destination, source, (size_t)pixel_count * 4); break;
    case 16: PackRow((uint16_t *)destination, source, pixel_count, PackFormat{5, 8, 0x7C0, 0xF800}); break;
    case 15: PackRow((uint16_t *)destination, source, pixel_count, PackFormat{6, 9, 0x3E0, 0x7C00}); break;
    default: break;  // no display format chosen: nothing is written
    }
}

// The identification flag toggle (bit 21 of EFLAGS) is what __get_cpuid checks on
// 32-bit processors before it issues the instruction; on x86-64 it always works.
int DetectMMX()
{
    cpu_features.mmx_present = 0;
    cpu_features.avx2_present = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) && (edx & (1u << 23))) cpu_features.mmx_present = 1;
    // The compiler's check also asks the system whether it saves the 32-byte
    // registers; without it AVX2 instructions fault.
    __builtin_cpu_init();
    cpu_features.avx2_present = avx2_loops && __builtin_cpu_supports("avx2");
#endif
    return cpu_features.mmx_present;
}
