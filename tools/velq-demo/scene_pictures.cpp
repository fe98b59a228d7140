// The exit scene's pictures (see pictures.h): the standard texture, the flare
// sprite and the spotlight's mask the engine asks for by name, the hand's skin,
// nails and shading map, and the stage's floor, page edge, mirror and sky. Every
// texture repeats seamlessly where the scene tiles it, and every side is a power
// of two (the rasteriser wraps texel addresses by them).
#include <algorithm>
#include <cmath>

#include "pictures.h"
#include "scene.h"

static const float kPi = 3.14159265f;

static float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
static float Smooth(float e0, float e1, float x)
{
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// Value noise on a lattice that repeats every `period` cells, so a picture made
// of it tiles: 0..1, smooth between lattice points.
static float LatticeValue(int x, int y, int period, uint32_t seed)
{
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (float)((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

static float PeriodicNoise(float x, float y, int period, uint32_t seed)
{
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    float fx = x - (float)x0, fy = y - (float)y0;
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = LatticeValue(x0, y0, period, seed), b = LatticeValue(x0 + 1, y0, period, seed);
    float c = LatticeValue(x0, y0 + 1, period, seed), d = LatticeValue(x0 + 1, y0 + 1, period, seed);
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

// Octaves over a picture `side` pixels wide that repeats: the first octave has
// `cells` lattice cells across it, each next twice as many.
static float TiledNoise(int x, int y, int side, int cells, int octaves, uint32_t seed)
{
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; o++) {
        int period = cells << o;
        float scale = (float)period / (float)side;
        sum += weight * PeriodicNoise((float)x * scale, (float)y * scale, period, seed + (uint32_t)o);
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

static void SetPixel(Canvas &canvas, int x, int y, Rgb c) { BlendPixel(canvas, x, y, c, 1); }

// ---- the hand ----------------------------------------------------------------------------

static const Rgb kSkinTone = {238, 192, 163};

// Warm skin with soft blotches and fine grain; repeats every 128 pixels both ways.
static Canvas DrawSkin()
{
    Canvas canvas = MakeCanvas(128, 128, kSkinTone);
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            float blotch = TiledNoise(x, y, 128, 4, 3, 11) - 0.5f;
            float grain = LatticeValue(x, y, 128, 12) - 0.5f;
            float redness = TiledNoise(x, y, 128, 2, 2, 13) - 0.5f;
            SetPixel(canvas, x, y,
                     Rgb{kSkinTone.r + 16 * blotch + 5 * grain + 10 * redness,
                         kSkinTone.g + 14 * blotch + 5 * grain - 4 * redness,
                         kSkinTone.b + 12 * blotch + 5 * grain - 4 * redness});
        }
    return canvas;
}

// Shadow stand-ins are hidden inside the hand; should one show at an edge, it is a
// skin in shade.
static Canvas DrawInner() { return MakeCanvas(16, 16, Rgb{150, 104, 80}); }

// A nail on a patch of skin: rows run from its root (row 0) out to its tip, the
// columns across it. A pale half-moon at the root, a white free edge at the tip, a
// gloss streak along it and a fold of darker skin round it.
static Canvas DrawNail()
{
    Canvas canvas = MakeCanvas(64, 64, kSkinTone);
    auto nail = [](float x, float y) {
        // An oval 40 wide, from row 7 to row 66 (its round end lies past the tip).
        float dx = (x - 32) / 20, dy = (y - 38) / 31;
        return (std::sqrt(dx * dx + dy * dy) - 1) * 20;
    };
    FillShape(
        canvas, 0, 0, 64, 64, [&](float x, float y) { return nail(x, y) - 2; }, Rgb{214, 160, 140}, 0.6f);
    FillShape(canvas, 0, 0, 64, 64, nail, Rgb{244, 206, 200}, 1);
    FillShape(
        canvas, 0, 0, 64, 64,
        [&](float x, float y) { return std::max(nail(x, y), std::hypot(x - 32, (y - 7) * 1.2f) - 12); },
        Rgb{252, 236, 232}, 0.85f);
    FillShape(
        canvas, 0, 0, 64, 64, [&](float x, float y) { return std::max(nail(x, y), 55 - y); }, Rgb{253, 249, 242}, 1);
    FillShape(
        canvas, 0, 0, 64, 64, [&](float x, float y) { return std::max(nail(x, y), std::fabs(x - 25) - 3); },
        Rgb{255, 240, 238}, 0.45f);
    return canvas;
}

// The shading map (8 bits, 128 x 128) that every shaded face subtracts. Looked up
// by the vertex normal in camera space as VELQ computes it (pointing into the
// surface): row = (n.x + 1) x 64, column = (n.y + 1) x 64. The light comes from
// above, a little to the left and from the viewer's side, wrapped softly round;
// a face turned away loses up to 196 from each channel.
static Canvas DrawShade()
{
    Canvas canvas = MakeCanvas(128, 128, Rgb{0, 0, 0});
    const float lx = -0.42f, ly = 0.62f, lz = -0.66f;  // toward the light, outward normals
    for (int r = 0; r < 128; r++)
        for (int c = 0; c < 128; c++) {
            float nx = (float)r / 64 - 1, ny = (float)c / 64 - 1;
            float nz = std::sqrt(std::max(0.0f, 1 - nx * nx - ny * ny));
            float lit = -(nx * lx + ny * ly) - nz * lz;  // outward normal = -n
            float wrap = std::pow(Clamp01(0.5f + 0.5f * lit), 1.6f);
            float rim = Smooth(0.7f, 1.0f, std::sqrt(nx * nx + ny * ny));
            float dark = 196 * (1 - wrap) * (0.75f + 0.25f * rim);
            SetPixel(canvas, c, r, Rgb{dark, dark, dark});
        }
    return canvas;
}

// ---- the stage -------------------------------------------------------------------------------

// Two polished stone tiles each way, 128 pixels a tile: a warm veined marble and
// a cool slate, with fine joints. Repeats every 256 pixels.
static Canvas DrawFloor()
{
    Canvas canvas = MakeCanvas(256, 256, Rgb{0, 0, 0});
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            bool marble = ((x / 128) ^ (y / 128)) == 0;
            float n = TiledNoise(x, y, 256, 4, 4, marble ? 21 : 22);
            Rgb c;
            if (marble) {
                float vein = std::fabs(std::sin(((float)x + (float)y) * 2 * kPi / 256 * 2 + 9 * n));
                float v = std::pow(vein, 0.25f);
                c = MixColour(Rgb{150, 132, 118}, Rgb{222, 212, 196}, v);
            } else {
                c = MixColour(Rgb{62, 70, 84}, Rgb{92, 100, 114}, n);
            }
            int jx = x % 128, jy = y % 128;
            if (jx == 0 || jy == 0)
                c = Rgb{34, 32, 36};
            else if (jx == 1 || jy == 1)
                c = MixColour(c, Rgb{255, 255, 255}, 0.12f);
            SetPixel(canvas, x, y, c);
        }
    return canvas;
}

// Dark graphite with a fine brushed grain, for the page's rim and back and the
// sleeve's end.
static Canvas DrawBezel()
{
    Canvas canvas = MakeCanvas(64, 64, Rgb{0, 0, 0});
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            float streak = TiledNoise(x, y * 8, 64, 16, 2, 31) - 0.5f;
            SetPixel(canvas, x, y, Rgb{40 + 10 * streak, 44 + 10 * streak, 54 + 12 * streak});
        }
    return canvas;
}

// Walnut: long dark grain along the rows over a warm brown.
static Canvas DrawFrame()
{
    Canvas canvas = MakeCanvas(128, 128, Rgb{0, 0, 0});
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            float warp = TiledNoise(x, y, 128, 2, 2, 41);
            float grain = std::sin(((float)y + 14 * warp) * 2 * kPi / 128 * 11);
            float fine = TiledNoise(x * 1, y * 6, 128, 16, 2, 42);
            float v = 0.5f + 0.3f * grain + 0.2f * (fine - 0.5f);
            SetPixel(canvas, x, y, MixColour(Rgb{72, 40, 22}, Rgb{150, 96, 56}, v));
        }
    return canvas;
}

// The mirror's glass, averaged over the reflection: cool silver, lighter at the
// top, with two soft diagonal sheens.
static Canvas DrawGlass()
{
    Canvas canvas = MakeCanvas(128, 128, Rgb{0, 0, 0});
    for (int y = 0; y < 128; y++)
        for (int x = 0; x < 128; x++) {
            float d = (float)(x + y);
            float sheen = std::exp(-std::pow((d - 70) / 10, 2.0f)) + 0.6f * std::exp(-std::pow((d - 96) / 5, 2.0f));
            Rgb c = MixColour(Rgb{150, 168, 188}, Rgb{96, 110, 132}, (float)y / 127);
            SetPixel(canvas, x, y, MixColour(c, Rgb{235, 242, 250}, 0.55f * sheen));
        }
    return canvas;
}

// The night around the stage, 1024 x 256 from the south pole (row 0) to the north
// (row 255): deep blue, lighter toward the horizon, and stars, more of them high.
static Canvas DrawSky()
{
    const int w = 1024, h = 256;
    Canvas canvas = MakeCanvas(w, h, Rgb{0, 0, 0});
    for (int y = 0; y < h; y++) {
        float height = (float)y / (h - 1) * 2 - 1;  // -1 south .. 1 north
        Rgb c = height < 0 ? MixColour(Rgb{26, 34, 62}, Rgb{4, 6, 12}, -height)
                           : MixColour(Rgb{26, 34, 62}, Rgb{6, 8, 22}, height);
        for (int x = 0; x < w; x++) {
            float haze = TiledNoise(x, y, w, 8, 3, 51);
            SetPixel(canvas, x, y, MixColour(c, Rgb{46, 40, 80}, 0.35f * haze * (1 - std::fabs(height))));
        }
    }
    Random random = {0x5747A45u};
    for (int i = 0; i < 1400; i++) {
        int x = (int)(RandomUnit(random) * w), y = (int)(RandomUnit(random) * h);
        float bright = RandomUnit(random);
        if ((float)y / (h - 1) < 0.45f && RandomUnit(random) < 0.7f) continue;  // few below the horizon
        Rgb star = MixColour(Rgb{170, 190, 255}, Rgb{255, 240, 210}, RandomUnit(random));
        AddPixel(canvas, x, y, star, 0.25f + 0.75f * bright * bright);
        if (bright > 0.9f) {
            for (int k = 0; k < 4; k++)
                AddPixel(canvas, (x + (k == 0) - (k == 1) + w) % w, y + (k == 2) - (k == 3), star, 0.35f);
        }
    }
    return canvas;
}

// ---- what the engine asks for by name -------------------------------------------------------

// The standard texture until the exit sequence puts the last screen in its place:
// a page in the magazine's colours with its name, so that a scene seen without a
// capture (a tool, a check) still shows what stands there.
static Canvas DrawStandard()
{
    Canvas canvas = MakeCanvas(512, 256, Rgb{0, 0, 0});
    FillVertical(canvas, 0, 0, 512, 256, {Rgb{28, 46, 84}, Rgb{12, 20, 40}, Rgb{6, 10, 22}});
    AddGlow(canvas, 150, 60, 260, Rgb{64, 178, 204}, 0.22f);
    AddGlow(canvas, 420, 210, 200, Rgb{244, 172, 72}, 0.12f);
    const char *name = "VELQ";
    int size = 48;
    int width = TextWidth(FONT_SANS_BOLD, size, name);
    DrawTextShadowed(canvas, FONT_SANS_BOLD, size, (512 - width) / 2, 140, name, Rgb{236, 242, 250});
    const char *line = "the electronic magazine";
    DrawText(canvas, FONT_SANS_OBLIQUE, 12, (512 - TextWidth(FONT_SANS_OBLIQUE, 12, line)) / 2, 172, line,
             Rgb{186, 204, 222}, 1);
    AddGrain(canvas, 1.5f, 0x57A4D001u);
    return canvas;
}

// The lamp's flare, added to the frame: a white-hot core in a warm glow, six long
// thin rays and a faint ring. Black adds nothing.
static Canvas DrawLens()
{
    const int side = 160;
    Canvas canvas = MakeCanvas(side, side, Rgb{0, 0, 0});
    float c = side / 2.0f;
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            float dx = (float)x + 0.5f - c, dy = (float)y + 0.5f - c, d = std::sqrt(dx * dx + dy * dy) / c;
            float angle = std::atan2(dy, dx);
            float core = std::exp(-d * d * 10), glow = 1.2f * std::exp(-d * 2.2f) * std::sqrt(Clamp01(1 - d));
            float rays = std::pow(std::fabs(std::cos(angle * 3)), 40.0f) * Clamp01(1 - d);
            float ring = 0.12f * std::exp(-std::pow((d - 0.72f) / 0.04f, 2.0f));
            Rgb light = {255 * (core + 0.95f * glow + 0.6f * rays + ring),
                         255 * (core + 0.78f * glow + 0.55f * rays + ring),
                         255 * (core + 0.52f * glow + 0.5f * rays + 1.3f * ring)};
            SetPixel(canvas, x, y, light);
        }
    return canvas;
}

// The lamp's mask (8 bits, 256 x 256), subtracted from what it lights: nothing,
// the page is lit evenly (the first frame is the reader's screen as it was).
// With `step`, texel (x, y) loses 1 + y % 3 + 3 (x % 3) times `step`: nine
// values, so that texels up to two apart in any direction differ, also
// diagonally, and every texel differs from a point the lamp does not light.
static Canvas DrawSpotMaskWith(float step)
{
    Canvas canvas = MakeCanvas(256, 256, Rgb{0, 0, 0});
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            float v = step * (float)(step > 0 ? 1 + y % 3 + 3 * (x % 3) : 0);
            SetPixel(canvas, x, y, Rgb{v, v, v});
        }
    return canvas;
}

static Canvas DrawSpotMask() { return DrawSpotMaskWith(0); }

// ---- the checks' copies (scene.h) --------------------------------------------------------

static Canvas DrawMarker() { return MakeCanvas(16, 16, Rgb{255, 0, 255}); }
static Canvas DrawPlainReceiver() { return MakeCanvas(256, 256, Rgb{0, 255, 0}); }
static Canvas DrawCheckedSpotMask() { return DrawSpotMaskWith(EXIT_PATTERN_MASK_STEP); }

const PicturePlan scene_pictures[] = {
    {"standard.bmp", 512, 256, PICTURE_BMP, 0, DrawStandard}, {"lens.bmp", 160, 160, PICTURE_BMP, 0, DrawLens},
    {"zs_mask.bmp", 256, 256, PICTURE_BMP8, 0, DrawSpotMask}, {"skin.bmp", 128, 128, PICTURE_BMP, 0, DrawSkin},
    {"nail.bmp", 64, 64, PICTURE_BMP, 0, DrawNail},           {"inner.bmp", 16, 16, PICTURE_BMP, 0, DrawInner},
    {"shade.bmp", 128, 128, PICTURE_BMP8, 0, DrawShade},      {"floor.bmp", 256, 256, PICTURE_BMP, 0, DrawFloor},
    {"bezel.bmp", 64, 64, PICTURE_BMP, 0, DrawBezel},         {"frame.bmp", 128, 128, PICTURE_BMP, 0, DrawFrame},
    {"glass.bmp", 128, 128, PICTURE_BMP, 0, DrawGlass},       {"sky.bmp", 1024, 256, PICTURE_BMP, 0, DrawSky},
};
const int scene_picture_count = (int)(sizeof scene_pictures / sizeof scene_pictures[0]);

PicturePlan ScenePictureFor(int i, int variant)
{
    PicturePlan plan = scene_pictures[i];
    std::string name = plan.name;
    if (variant == EXIT_AS_SHOWN) return plan;
    if (name == "inner.bmp") plan.draw = DrawMarker;
    if (name == "floor.bmp") plan.draw = DrawPlainReceiver;
    if (name == "zs_mask.bmp" && variant == EXIT_MARKED) plan.draw = DrawCheckedSpotMask;
    return plan;
}
