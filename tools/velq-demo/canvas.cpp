// Painting operations of the demo builder (see canvas.h).
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "text/font.h"

static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

static uint32_t PackColour(Rgb c)
{
    // +0.5 rounds to the nearest level instead of always down.
    uint32_t r = (uint32_t)Clamp(c.r + 0.5f, 0, 255);
    uint32_t g = (uint32_t)Clamp(c.g + 0.5f, 0, 255);
    uint32_t b = (uint32_t)Clamp(c.b + 0.5f, 0, 255);
    return (r << 16) | (g << 8) | b;
}

Canvas MakeCanvas(int width, int height, Rgb fill)
{
    Canvas canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.pixels.assign((size_t)width * height, PackColour(fill));
    return canvas;
}

// There is no bounds check, so the caller must keep x and y inside the canvas; BlendPixel and
// AddPixel check before they read.
Rgb ReadPixel(const Canvas &canvas, int x, int y)
{
    uint32_t p = canvas.pixels[(size_t)y * canvas.width + x];
    return Rgb{(float)((p >> 16) & 255), (float)((p >> 8) & 255), (float)(p & 255)};
}

// t is not clamped, so values outside 0..1 go past the ends; PackColour clamps the result when it
// is stored.
Rgb MixColour(Rgb a, Rgb b, float t)
{
    return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Pixels off the canvas and alpha <= 0 are skipped, and alpha above 1 counts as 1. For example,
// old 100, colour 200 and alpha 0.25 give 125.
void BlendPixel(Canvas &canvas, int x, int y, Rgb colour, float alpha)
{
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height || alpha <= 0) return;
    Rgb old = ReadPixel(canvas, x, y);
    canvas.pixels[(size_t)y * canvas.width + x] = PackColour(MixColour(old, colour, Clamp(alpha, 0, 1)));
}

// The colour is added per channel, saturating through PackColour; a negative colour or amount
// darkens, which is how AddGrain takes away light.
void AddPixel(Canvas &canvas, int x, int y, Rgb colour, float amount)
{
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    Rgb old = ReadPixel(canvas, x, y);
    canvas.pixels[(size_t)y * canvas.width + x] =
        PackColour(Rgb{old.r + colour.r * amount, old.g + colour.g * amount, old.b + colour.b * amount});
}

// Colour at position t (0..1) along evenly spaced stops.
static Rgb ColourAlong(const std::vector<Rgb> &stops, float t)
{
    // stops must hold at least one colour.
    if (stops.size() == 1) return stops[0];
    float scaled = Clamp(t, 0, 1) * (float)(stops.size() - 1);
    // The min keeps t = 1 on the last segment: with three stops, scaled = 2 and the index is held
    // at 1 with fraction 1, which gives stops[2].
    size_t index = std::min((size_t)scaled, stops.size() - 2);
    return MixColour(stops[index], stops[index + 1], scaled - (float)index);
}

void FillVertical(Canvas &canvas, int x0, int y0, int x1, int y1, const std::vector<Rgb> &stops)
{
    for (int y = y0; y < y1; y++) {
        // t runs from 0 on row y0 to 1 on row y1 - 1; with y0 = 0 and y1 = 5 the rows get 0, .25,
        // .5, .75 and 1, and a one-row band gets 0.
        Rgb c = ColourAlong(stops, y1 - y0 > 1 ? (float)(y - y0) / (float)(y1 - y0 - 1) : 0);
        for (int x = x0; x < x1; x++) BlendPixel(canvas, x, y, c, 1);
    }
}

// This is the same as FillVertical but across columns, with clipping left to BlendPixel.
void FillHorizontal(Canvas &canvas, int x0, int y0, int x1, int y1, const std::vector<Rgb> &stops)
{
    for (int x = x0; x < x1; x++) {
        Rgb c = ColourAlong(stops, x1 - x0 > 1 ? (float)(x - x0) / (float)(x1 - x0 - 1) : 0);
        for (int y = y0; y < y1; y++) BlendPixel(canvas, x, y, c, 1);
    }
}

// shape gives a signed distance that is negative inside. A pixel is fully covered at -0.5 or
// deeper, half covered on the edge and empty from 0.5 out; the loops are clipped to the canvas.
void FillShape(Canvas &canvas, int x0, int y0, int x1, int y1, const ShapeDistance &shape, Rgb colour, float alpha)
{
    for (int y = std::max(y0, 0); y < std::min(y1, canvas.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, canvas.width); x++) {
            // Sampled at the pixel centre; a distance of -0.5..0.5 is a partly covered pixel.
            float coverage = Clamp(0.5f - shape((float)x + 0.5f, (float)y + 0.5f), 0, 1);
            if (coverage > 0) BlendPixel(canvas, x, y, colour, coverage * alpha);
        }
}

// Pixels are read from source at the same x and y without a check, so source must be at least as
// large as the area visited.
void FillShapeFrom(Canvas &canvas, int x0, int y0, int x1, int y1, const ShapeDistance &shape, const Canvas &source)
{
    for (int y = std::max(y0, 0); y < std::min(y1, canvas.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, canvas.width); x++) {
            float coverage = Clamp(0.5f - shape((float)x + 0.5f, (float)y + 0.5f), 0, 1);
            if (coverage > 0) BlendPixel(canvas, x, y, ReadPixel(source, x, y), coverage);
        }
}

void StrokeShape(Canvas &canvas, int x0, int y0, int x1, int y1, const ShapeDistance &shape, float thickness,
                 Rgb colour, float alpha)
{
    // Stroking fills the band where |distance| <= half, so a circle of radius 10 and thickness 2
    // covers pixels 9 to 11 from the centre.
    float half = thickness * 0.5f;
    FillShape(
        canvas, x0, y0, x1, y1, [&](float x, float y) { return std::fabs(shape(x, y)) - half; }, colour, alpha);
}

ShapeDistance CircleShape(float cx, float cy, float radius)
{
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

ShapeDistance RoundRectShape(float x0, float y0, float x1, float y1, float radius)
{
    // hx and hy are the half-sizes of the rectangle shrunk by radius; taking radius off its
    // distance afterwards rounds the corners.
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    return [=](float x, float y) {
        float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        // This is the distance beyond the shrunk rectangle when outside it; on the next line the
        // min term adds the negative depth when inside.
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

ShapeDistance SegmentShape(float ax, float ay, float bx, float by, float half_width)
{
    return [=](float x, float y) {
        float dx = bx - ax, dy = by - ay;
        float length2 = dx * dx + dy * dy;
        // A zero-length segment uses t = 0, so the shape becomes a circle around a.
        float t = length2 > 0 ? Clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0, 1) : 0;
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - half_width;
    };
}

ShapeDistance PolygonShape(const std::vector<float> &xy)
{
    // The lambda keeps its own copy of the x, y pairs, so the caller's vector need not outlive it.
    std::vector<float> points = xy;
    return [points](float x, float y) {
        size_t n = points.size() / 2;
        float best = 1e30f;
        bool inside = false;
        // j trails i, so the last pair (j = n - 1, i = 0) closes the polygon.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            float ax = points[2 * j], ay = points[2 * j + 1], bx = points[2 * i], by = points[2 * i + 1];
            float ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
            float length2 = ex * ex + ey * ey;
            float t = length2 > 0 ? Clamp((wx * ex + wy * ey) / length2, 0, 1) : 0;
            best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
            // Even-odd crossing test for the sign.
            if ((ay > y) != (by > y) && x < ax + (y - ay) * ex / ey) inside = !inside;
        }
        return inside ? -best : best;
    };
}

void AddGlow(Canvas &canvas, float cx, float cy, float radius, Rgb colour, float strength)
{
    // The loop covers the circle's bounding square, and corner pixels with d >= 1 are skipped.
    int x0 = (int)std::floor(cx - radius), x1 = (int)std::ceil(cx + radius);
    int y0 = (int)std::floor(cy - radius), y1 = (int)std::ceil(cy + radius);
    for (int y = std::max(y0, 0); y < std::min(y1, canvas.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, canvas.width); x++) {
            float d = std::hypot((float)x + 0.5f - cx, (float)y + 0.5f - cy) / radius;
            if (d >= 1) continue;
            // d is 0 at the centre and 1 at the rim, so at d = 0.5 the light added is 0.25 *
            // strength.
            float falloff = (1 - d) * (1 - d);  // smooth, no visible rim
            AddPixel(canvas, x, y, colour, falloff * strength);
        }
}

uint32_t NextRandom(Random &random)
{
    // A zero state would stay zero under xorshift, so a fixed nonzero value is used in its place.
    uint32_t x = random.state ? random.state : 0x9E3779B9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    random.state = x;
    return x;
}

// The top 24 bits divided by 2^24 give a value in [0, 1) that a float holds exactly.
float RandomUnit(Random &random) { return (float)(NextRandom(random) >> 8) / 16777216.0f; }

// The same seed gives the same grain; each pixel gets an equal offset in -amount..amount on all
// three channels.
void AddGrain(Canvas &canvas, float amount, uint32_t seed)
{
    Random random{seed};
    for (int y = 0; y < canvas.height; y++)
        for (int x = 0; x < canvas.width; x++) {
            float n = (RandomUnit(random) - 0.5f) * 2 * amount;
            AddPixel(canvas, x, y, Rgb{n, n, n}, 1);
        }
}

// ---- text ---------------------------------------------------------------------

struct BuilderFontFile {
    const char *file;  // DejaVu file name, also the glyph cache key
    FontRecord record;
    int open;
};

// The font argument of TextWidth and TextCoverage indexes this table directly, so the order of
// entries is the font numbering.
static BuilderFontFile builder_fonts[FONT_COUNT] = {
    {"DejaVuSans.ttf", {}, 0},          {"DejaVuSans-Bold.ttf", {}, 0},  {"DejaVuSans-Oblique.ttf", {}, 0},
    {"DejaVuSansMono-Bold.ttf", {}, 0}, {"DejaVuSerif-Bold.ttf", {}, 0},
};

// This is set by NoteFontTrouble and cleared at the start of each OpenBuilderFonts.
static int font_trouble = 0;

static void NoteFontTrouble(const TextError &error)
{
    fprintf(stderr, "velq-demo: %s\n", error.message);
    font_trouble = 1;
}

int FontTroubleSeen() { return font_trouble; }

// The handler is installed before InitFontEngine so its errors are noted too; the function returns
// 0 at the first face that fails, and faces already opened stay marked open.
int OpenBuilderFonts(const char *font_dir)
{
    if (!font_dir) return 0;  // the fonts folder is missing: already said
    font_trouble = 0;
    SetTextErrorHandler(NoteFontTrouble);
    InitFontEngine();
    for (BuilderFontFile &font : builder_fonts) {
        std::string path = std::string(font_dir) + "/" + font.file;
        if (!OpenFontFace(path.c_str(), &font.record)) {
            fprintf(stderr, "velq-demo: cannot open font %s\n", path.c_str());
            return 0;
        }
        font.open = 1;
    }
    return 1;
}

void CloseBuilderFonts()
{
    DoneFontEngine();
    SetTextErrorHandler(nullptr);
}

int TextWidth(int font, int size, const char *text)
{
    // Measured at double size like the drawing, halved: the supersampled width.
    BuilderFontFile &f = builder_fonts[font];
    // Adding 1 before halving rounds up: a double-size width of 101 gives 51.
    return (StringWidth(text, size * 2, &f.record, f.file) + 1) / 2;
}

std::vector<float> TextCoverage(int width, int height, int font, int size, int x, int y, const char *text)
{
    // Drawn white on black at twice the size into a double-size page; each output
    // pixel is the mean of its four samples, which turns the engine's five gray
    // levels into up to seventeen and smooths large lettering.
    BuilderFontFile &f = builder_fonts[font];
    // This is the em in double-size pixels at 96/72; size 12 gives 32.
    int em2 = size * 2 * 96 / 72;
    int text_w2 = StringWidth(text, size * 2, &f.record, f.file);
    // The double-size scratch area covers the text's row band only (and is
    // clamped to the canvas), so long headlines on big pictures stay cheap.
    int left = std::max(0, x - em2 / 4 - 2), right = std::min(width, x + text_w2 / 2 + em2 / 4 + 2);
    int top = std::max(0, y - em2 / 2 - 2), bottom = std::min(height, y + em2 / 4 + 2);
    std::vector<float> coverage((size_t)width * height, 0.0f);
    // Text wholly off the canvas gives an all-zero result.
    if (left >= right || top >= bottom) return coverage;
    int w2 = (right - left) * 2, h2 = (bottom - top) * 2;
    std::vector<uint32_t> page((size_t)w2 * h2, 0);
    // The text is drawn white, so the low byte alone measures it.
    DrawString(page.data(), text, (x - left) * 2, (y - top) * 2, size * 2, 0, w2, h2, 255, 255, 255, &f.record, f.file);
    for (int py = top; py < bottom; py++)
        for (int px = left; px < right; px++) {
            int sx = (px - left) * 2, sy = (py - top) * 2;
            unsigned sum = (page[(size_t)sy * w2 + sx] & 255) + (page[(size_t)sy * w2 + sx + 1] & 255) +
                           (page[(size_t)(sy + 1) * w2 + sx] & 255) + (page[(size_t)(sy + 1) * w2 + sx + 1] & 255);
            // This is the mean of the 2x2 block scaled to 0..1.
            coverage[(size_t)py * width + px] = (float)sum / (4.0f * 255.0f);
        }
    return coverage;
}

void DrawText(Canvas &canvas, int font, int size, int x, int y, const char *text, Rgb colour, float alpha)
{
    // Coverage is as large as the canvas, so every canvas pixel is visited.
    std::vector<float> coverage = TextCoverage(canvas.width, canvas.height, font, size, x, y, text);
    for (int py = 0; py < canvas.height; py++)
        for (int px = 0; px < canvas.width; px++) {
            float c = coverage[(size_t)py * canvas.width + px];
            if (c > 0) BlendPixel(canvas, px, py, colour, c * alpha);
        }
}

void DrawTextShadowed(Canvas &canvas, int font, int size, int x, int y, const char *text, Rgb colour)
{
    // The shadow goes down first, one pixel down and right in black at 0.55, so the text then
    // covers it.
    DrawText(canvas, font, size, x + 1, y + 1, text, Rgb{0, 0, 0}, 0.55f);
    DrawText(canvas, font, size, x, y, text, colour, 1);
}

// Pixels outside the silhouette become the key colour 0xFF00FF; inside pixels that already equal
// it are moved to 0xFE00FE, so only the outside is keyed.
void ApplyColourKey(Canvas &canvas, const ShapeDistance &silhouette)
{
    for (int y = 0; y < canvas.height; y++)
        for (int x = 0; x < canvas.width; x++) {
            uint32_t &pixel = canvas.pixels[(size_t)y * canvas.width + x];
            if (silhouette((float)x + 0.5f, (float)y + 0.5f) > 0) {
                pixel = 0xFF00FF;
            } else if (pixel == 0xFF00FF) {
                pixel = 0xFE00FE;
            }
        }
}
