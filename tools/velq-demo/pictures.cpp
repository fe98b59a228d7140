// The demo magazine's pictures (see pictures.h). One palette runs through all of
// them: deep navy, a cool teal and a warm amber accent.
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

static const Rgb kNavyDeep{9, 14, 28};
static const Rgb kNavy{20, 34, 62};
static const Rgb kTeal{64, 178, 204};
static const Rgb kAmber{244, 172, 72};
static const Rgb kWhite{255, 255, 255};
static const Rgb kMist{186, 204, 222};
// The flat colour behind the clock: the bars' clock panel and the digit cells
// share it, because the digits are copied opaquely onto the bar.
static const Rgb kClockPanel{8, 12, 22};

static const float kPi = 3.14159265358979f;

// ---- shared pieces ----------------------------------------------------------------

// The base of both bottom bars: a dark gradient with a lit top edge.
static Canvas DrawBarBase()
{
    Canvas bar = MakeCanvas(640, 80, kNavy);
    FillVertical(bar, 0, 0, 640, 80, {Rgb{26, 40, 70}, Rgb{14, 22, 40}, Rgb{8, 12, 24}});
    AddGlow(bar, 300, -40, 420, kTeal, 0.10f);
    FillHorizontal(bar, 0, 0, 640, 1, {kNavy, kTeal, kTeal, kNavy});
    FillHorizontal(bar, 0, 1, 640, 2, {Rgb{10, 16, 30}, Rgb{30, 80, 100}, Rgb{10, 16, 30}});
    AddGrain(bar, 1.5f, 0xBA5E0001u);
    // The clock panel: a flat recess with a lit rim, closed on all four sides,
    // rows 20..45 and x 604..638: around the clock's digits (x 611..634 at 5
    // pixels a digit), one column clear of the screen's right edge.
    FillShape(bar, 600, 16, 640, 50, RoundRectShape(603.5f, 19.5f, 639.0f, 46.5f, 5), Rgb{40, 60, 90}, 0.8f);
    FillShape(bar, 600, 16, 640, 50, RoundRectShape(604.5f, 20.5f, 638.0f, 45.5f, 4), kClockPanel, 1);
    return bar;
}

// A key cap with its label, then the action it stands for; returns the x after it.
static int DrawKeyHelp(Canvas &canvas, int x, int baseline, const char *key, const char *action)
{
    int key_width = TextWidth(FONT_SANS_BOLD, 7, key);
    float x0 = (float)x, x1 = (float)(x + key_width + 10);
    float y0 = (float)(baseline - 11), y1 = (float)(baseline + 4);
    FillShape(canvas, x - 2, baseline - 14, x + key_width + 14, baseline + 7,
              RoundRectShape(x0, y0 + 1, x1, y1 + 1, 3.5f), Rgb{0, 0, 0}, 0.5f);
    FillShape(canvas, x - 2, baseline - 14, x + key_width + 14, baseline + 7, RoundRectShape(x0, y0, x1, y1, 3.5f),
              Rgb{58, 78, 112}, 1);
    FillShape(canvas, x - 2, baseline - 14, x + key_width + 14, baseline + 7,
              RoundRectShape(x0 + 1, y0 + 1, x1 - 1, y1 - 2, 2.5f), Rgb{42, 58, 88}, 1);
    DrawText(canvas, FONT_SANS_BOLD, 7, x + 5, baseline, key, Rgb{236, 242, 250}, 1);
    int after = (int)x1 + 5;
    DrawText(canvas, FONT_SANS, 7, after, baseline, action, kMist, 1);
    return after + TextWidth(FONT_SANS, 7, action);
}

// The VELQ mark: a rounded tile with a teal-to-navy sheen and a bright V.
static void DrawMark(Canvas &canvas, float x0, float y0, float size)
{
    float radius = size * 0.24f;
    int bx0 = (int)x0 - 2, by0 = (int)y0 - 2, bx1 = (int)(x0 + size) + 3, by1 = (int)(y0 + size) + 3;
    ShapeDistance tile = RoundRectShape(x0, y0, x0 + size, y0 + size, radius);
    Canvas sheen = MakeCanvas(canvas.width, canvas.height, kNavy);
    FillVertical(sheen, bx0 < 0 ? 0 : bx0, by0 < 0 ? 0 : by0, std::min(bx1, canvas.width), std::min(by1, canvas.height),
                 {Rgb{90, 200, 222}, Rgb{34, 96, 150}, Rgb{22, 40, 88}});
    FillShapeFrom(canvas, bx0, by0, bx1, by1, tile, sheen);
    // The V: two strokes meeting low in the tile, with an amber spark at the joint.
    float w = size * 0.085f;
    float ax = x0 + size * 0.27f, ay = y0 + size * 0.27f, bx = x0 + size * 0.5f, by = y0 + size * 0.74f;
    float cx = x0 + size * 0.73f;
    FillShape(canvas, bx0, by0, bx1, by1, SegmentShape(ax, ay, bx, by, w), kWhite, 1);
    FillShape(canvas, bx0, by0, bx1, by1, SegmentShape(bx, by, cx, ay, w), kWhite, 1);
    FillShape(canvas, bx0, by0, bx1, by1, CircleShape(cx, ay, w * 1.25f), kAmber, 1);
}

// Soft flowing lines: a few sine ribbons across the picture.
static void DrawRibbons(Canvas &canvas, int count, float base_y, float spread, Rgb colour, float alpha, float phase)
{
    for (int i = 0; i < count; i++) {
        float offset = (float)i * spread;
        for (int x = 0; x < canvas.width; x++) {
            float fx = (float)x;
            float y = base_y + offset + 26 * std::sin(fx * 0.0105f + phase + i * 0.35f) +
                      10 * std::sin(fx * 0.023f + i * 0.8f);
            int iy = (int)std::floor(y);
            float frac = y - (float)iy;
            BlendPixel(canvas, x, iy, colour, alpha * (1 - frac));
            BlendPixel(canvas, x, iy + 1, colour, alpha * frac);
        }
    }
}

// ---- screen pictures ----------------------------------------------------------

static Canvas DrawFull()
{
    Canvas full = MakeCanvas(640, 480, kNavy);
    FillVertical(full, 0, 0, 640, 480, {Rgb{16, 28, 56}, Rgb{14, 30, 58}, Rgb{10, 18, 36}, Rgb{6, 10, 22}});
    // A fine diagonal weave, barely there, so large areas never look flat.
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++)
            if ((x + y) % 8 == 0 || (x - y + 4800) % 16 == 0) BlendPixel(full, x, y, Rgb{90, 130, 180}, 0.035f);
    AddGlow(full, 110, 60, 380, kTeal, 0.16f);
    AddGlow(full, 560, 420, 320, kAmber, 0.09f);
    AddGlow(full, 320, 240, 260, Rgb{60, 90, 160}, 0.10f);
    DrawRibbons(full, 7, 300, 7, kTeal, 0.16f, 0.0f);
    DrawRibbons(full, 4, 330, 9, kAmber, 0.10f, 1.7f);
    // Out-of-focus lights scattered around the edges, none in the middle.
    Random random{0xB0CE0001u};
    for (int i = 0; i < 26; i++) {
        float x = RandomUnit(random) * 640, y = 30 + RandomUnit(random) * 360;
        float r = 6 + RandomUnit(random) * 22;
        if (std::fabs(x - 320) < 170 && std::fabs(y - 240) < 110) continue;  // the menu box sits there
        if (std::fabs(x - 330) < 150 && y < 160) continue;                   // and the masthead here
        Rgb colour = RandomUnit(random) < 0.7f ? kTeal : kAmber;
        float alpha = 0.04f + RandomUnit(random) * 0.06f;
        FillShape(full, (int)(x - r - 2), (int)(y - r - 2), (int)(x + r + 3), (int)(y + r + 3), CircleShape(x, y, r),
                  colour, alpha);
        StrokeShape(full, (int)(x - r - 2), (int)(y - r - 2), (int)(x + r + 3), (int)(y + r + 3),
                    CircleShape(x, y, r - 1), 1.2f, colour, alpha);
    }
    // The name as a faint watermark above the menu. Article text is laid over
    // this picture too, so nothing here may compete with it: the masthead
    // proper lives in the menu's bottom bar.
    const char *name = "VELQ";
    int name_width = TextWidth(FONT_SANS_BOLD, 72, name);
    DrawText(full, FONT_SANS_BOLD, 72, 320 - name_width / 2, 150, name, Rgb{170, 210, 240}, 0.07f);
    AddGrain(full, 2.0f, 0xF011F011u);
    return full;
}

// The menu's bar carries the masthead at the left and the keys at the right.
static Canvas DrawHelp1()
{
    Canvas bar = DrawBarBase();
    DrawMark(bar, 18, 18, 42);
    DrawTextShadowed(bar, FONT_SANS_BOLD, 20, 70, 46, "VELQ", kWhite);
    DrawText(bar, FONT_SANS_OBLIQUE, 7, 71, 62, "the electronic magazine", kMist, 1);
    FillShape(bar, 196, 16, 200, 70, SegmentShape(198, 20, 198, 64, 0.5f), Rgb{70, 100, 140}, 0.6f);
    int x = DrawKeyHelp(bar, 222, 36, "Up", "");
    x = DrawKeyHelp(bar, x - 2, 36, "Down", "choose a topic");
    DrawKeyHelp(bar, 420, 36, "Enter", "open it");
    DrawKeyHelp(bar, 222, 60, "F1", "music volume");
    DrawKeyHelp(bar, 420, 60, "Esc", "leave VELQ");
    return bar;
}

static Canvas DrawHelp2()
{
    Canvas bar = DrawBarBase();
    // The middle (x 176..474) carries the title lines the viewer prints at baselines
    // 440, 455 and 470: a dark plain panel keeps them legible.
    FillShape(bar, 170, 20, 480, 80, RoundRectShape(176.5f, 26.5f, 473.5f, 90, 6), Rgb{60, 90, 130}, 0.55f);
    FillShape(bar, 170, 20, 480, 80, RoundRectShape(177.5f, 27.5f, 472.5f, 90, 5), Rgb{8, 12, 24}, 0.85f);
    DrawKeyHelp(bar, 10, 32, "Left", "");
    DrawKeyHelp(bar, 42, 32, "Right", "page");
    DrawKeyHelp(bar, 10, 51, "Up", "");
    DrawKeyHelp(bar, 34, 51, "Down", "article");
    DrawKeyHelp(bar, 10, 70, "Mouse", "on links");
    DrawKeyHelp(bar, 490, 32, "F1", "volume");
    DrawKeyHelp(bar, 490, 51, "Esc", "menu");
    DrawKeyHelp(bar, 490, 70, "X", "quit");
    return bar;
}

static Canvas DrawTopBar()
{
    Canvas bar = MakeCanvas(640, 20, kNavy);
    FillVertical(bar, 0, 0, 640, 20, {Rgb{30, 46, 80}, Rgb{18, 28, 50}, Rgb{10, 16, 30}});
    FillHorizontal(bar, 0, 19, 640, 20, {kNavy, kTeal, kAmber, kNavy});
    // The mark alone: the viewer prints the article's title from x 60.
    DrawMark(bar, 8, 3, 14);
    FillShape(bar, 40, 2, 44, 18, SegmentShape(42, 5, 42, 15, 0.5f), Rgb{80, 110, 150}, 0.6f);
    // A quiet row of dots between the title (x <= 370) and the page number (x >= 575).
    for (int x = 392; x < 560; x += 6) {
        float t = (float)(x - 392) / 168.0f;
        FillShape(bar, x - 2, 7, x + 3, 13, CircleShape((float)x + 0.5f, 10, 1.1f), MixColour(kTeal, kAmber, t),
                  0.35f + 0.3f * std::sin(t * kPi));
    }
    AddGrain(bar, 1.0f, 0x70BA0001u);
    return bar;
}

// Ten digits, each centred by its ink in a 5 x 11 cell on the clock panel colour
// (narrow enough that the four of them fit inside the panel).
static Canvas DrawClockFont()
{
    Canvas digits = MakeCanvas(10 * CLOCK_DIGIT_WIDTH, CLOCK_DIGIT_HEIGHT, kClockPanel);
    for (int d = 0; d < 10; d++) {
        char text[2] = {(char)('0' + d), 0};
        // Measured on a scratch area first: the ink box decides the offset.
        std::vector<float> ink = TextCoverage(40, 20, FONT_MONO_BOLD, 7, 10, 15, text);
        int left = 40, right = -1, top = 20, bottom = -1;
        for (int y = 0; y < 20; y++)
            for (int x = 0; x < 40; x++)
                if (ink[(size_t)y * 40 + x] > 0.08f)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        if (right < 0) continue;
        int dx = d * CLOCK_DIGIT_WIDTH + (CLOCK_DIGIT_WIDTH - (right - left + 1)) / 2 - left;
        int dy = (CLOCK_DIGIT_HEIGHT - (bottom - top + 1) + 1) / 2 - top;
        for (int y = top; y <= bottom; y++)
            for (int x = left; x <= right; x++) {
                int tx = x + dx, ty = y + dy;
                if (tx < d * CLOCK_DIGIT_WIDTH || tx >= (d + 1) * CLOCK_DIGIT_WIDTH) continue;
                if (ty < 0 || ty >= CLOCK_DIGIT_HEIGHT) continue;
                BlendPixel(digits, tx, ty, Rgb{206, 238, 246}, ink[(size_t)y * 40 + x]);
            }
    }
    return digits;
}

// ---- article pictures -------------------------------------------------------------

// Ridge line: two slow swells with phases from the seed, roughened by midpoint
// displacement for the rocky detail. Heights (rows) for every column.
static std::vector<float> MakeRidge(int width, float base, float roughness, uint32_t seed)
{
    int size = 1;
    while (size < width) size *= 2;
    std::vector<float> detail(size + 1, 0.0f);
    Random random{seed};
    float amplitude = roughness * 0.35f;
    for (int step = size; step > 1; step /= 2, amplitude *= 0.55f)
        for (int i = 0; i < size; i += step)
            detail[i + step / 2] = (detail[i] + detail[i + step]) * 0.5f + (RandomUnit(random) - 0.5f) * 2 * amplitude;
    float phase1 = RandomUnit(random) * 2 * kPi, phase2 = RandomUnit(random) * 2 * kPi;
    std::vector<float> h(width);
    for (int x = 0; x < width; x++)
        h[x] =
            base -
            roughness * (0.6f * std::sin((float)x * 0.026f + phase1) + 0.35f * std::sin((float)x * 0.067f + phase2)) +
            detail[x];
    return h;
}

static Canvas DrawPhoto()
{
    const int w = 240, h = 150, horizon = 98;
    Canvas photo = MakeCanvas(w, h, kNavy);
    FillVertical(photo, 0, 0, w, horizon,
                 {Rgb{24, 30, 82}, Rgb{80, 60, 130}, Rgb{200, 100, 120}, Rgb{250, 170, 110}, Rgb{255, 214, 150}});
    Random stars{0x57A25u};
    for (int i = 0; i < 40; i++) {
        int x = (int)(RandomUnit(stars) * w), y = (int)(RandomUnit(stars) * 34);
        BlendPixel(photo, x, y, kWhite, 0.25f + 0.5f * RandomUnit(stars) * (1 - (float)y / 34));
    }
    const float sun_x = 160, sun_y = 62;
    AddGlow(photo, sun_x, sun_y, 90, Rgb{255, 190, 120}, 0.35f);
    FillShape(photo, 140, 40, 186, 86, CircleShape(sun_x, sun_y, 12), Rgb{255, 244, 214}, 1);
    // Three mountain ranges, hazier with distance.
    struct Range {
        float base, rough;
        uint32_t seed;
        Rgb colour;
    } ranges[] = {
        {70, 12, 0x11u, Rgb{150, 96, 140}}, {84, 9, 0x22u, Rgb{90, 58, 104}}, {93, 5, 0x33u, Rgb{40, 30, 60}}};
    for (const Range &range : ranges) {
        std::vector<float> ridge = MakeRidge(w, range.base, range.rough, range.seed);
        for (int x = 0; x < w; x++)
            for (int y = 0; y < horizon; y++) {
                float edge = ridge[x];
                float coverage = std::min(1.0f, std::max(0.0f, (float)y + 1 - edge));
                if (coverage > 0) BlendPixel(photo, x, y, range.colour, coverage);
            }
    }
    // The lake mirrors the sky, darker, with ripples and the sun's streak.
    for (int y = horizon; y < h; y++) {
        int mirror = std::max(0, 2 * horizon - y - 1);
        for (int x = 0; x < w; x++) {
            int sx =
                std::min(w - 1, std::max(0, x + (int)std::lround(1.5f * std::sin((float)y * 1.3f + (float)x * 0.05f))));
            Rgb sky = ReadPixel(photo, sx, mirror);
            Rgb water = MixColour(sky, Rgb{20, 24, 60}, 0.35f + 0.4f * (float)(y - horizon) / (float)(h - horizon));
            BlendPixel(photo, x, y, water, 1);
        }
    }
    Random ripples{0x2199u};
    for (int i = 0; i < 70; i++) {
        float y = horizon + 2 + RandomUnit(ripples) * (h - horizon - 2);
        float depth = (y - horizon) / (float)(h - horizon);
        float length = 4 + 20 * depth * RandomUnit(ripples);
        float x = sun_x + (RandomUnit(ripples) - 0.5f) * (20 + 50 * depth);
        FillShape(photo, (int)(x - length), (int)y - 2, (int)(x + length) + 2, (int)y + 3,
                  SegmentShape(x - length / 2, y, x + length / 2, y, 0.5f), Rgb{255, 220, 170},
                  0.5f * (1 - 0.5f * depth));
    }
    FillHorizontal(photo, 0, horizon, w, horizon + 1, {Rgb{60, 40, 70}, Rgb{255, 200, 150}, Rgb{60, 40, 70}});
    AddGrain(photo, 2.5f, 0xF070u);
    return photo;
}

// One labelled box of the diagram.
static void DrawDiagramBox(Canvas &canvas, float x0, float y0, float x1, float y1, Rgb tint, const char *label,
                           const char *caption)
{
    FillShape(canvas, (int)x0 - 2, (int)y0 - 2, (int)x1 + 4, (int)y1 + 4,
              RoundRectShape(x0 + 1.5f, y0 + 2, x1 + 1.5f, y1 + 2, 5), Rgb{120, 130, 150}, 0.35f);
    Canvas face = MakeCanvas(canvas.width, canvas.height, tint);
    FillVertical(face, (int)x0, (int)y0, (int)x1 + 1, (int)y1 + 1, {MixColour(tint, kWhite, 0.45f), tint});
    ShapeDistance box = RoundRectShape(x0, y0, x1, y1, 5);
    FillShapeFrom(canvas, (int)x0 - 1, (int)y0 - 1, (int)x1 + 2, (int)y1 + 2, box, face);
    StrokeShape(canvas, (int)x0 - 2, (int)y0 - 2, (int)x1 + 3, (int)y1 + 3, box, 1,
                MixColour(tint, Rgb{0, 0, 0}, 0.35f), 1);
    int cx = (int)((x0 + x1) / 2);
    int width = TextWidth(FONT_SANS_BOLD, 8, label);
    DrawText(canvas, FONT_SANS_BOLD, 8, cx - width / 2, (int)y0 + 14, label, Rgb{16, 26, 44}, 1);
    int caption_width = TextWidth(FONT_SANS, 6, caption);
    DrawText(canvas, FONT_SANS, 6, cx - caption_width / 2, (int)y0 + 25, caption, Rgb{40, 54, 76}, 1);
}

static void DrawArrow(Canvas &canvas, float ax, float ay, float bx, float by, Rgb colour)
{
    float dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
    float ux = dx / length, uy = dy / length;
    float head = 6;
    float sx = bx - ux * head, sy = by - uy * head;
    int x0 = (int)std::min(ax, bx) - 6, y0 = (int)std::min(ay, by) - 6;
    int x1 = (int)std::max(ax, bx) + 7, y1 = (int)std::max(ay, by) + 7;
    FillShape(canvas, x0, y0, x1, y1, SegmentShape(ax, ay, sx, sy, 0.9f), colour, 1);
    FillShape(canvas, x0, y0, x1, y1, PolygonShape({bx, by, sx - uy * 4, sy + ux * 4, sx + uy * 4, sy - ux * 4}),
              colour, 1);
}

static Canvas DrawDiagram()
{
    Canvas diagram = MakeCanvas(260, 120, Rgb{238, 241, 246});
    FillVertical(diagram, 0, 0, 260, 120, {Rgb{246, 248, 251}, Rgb{226, 232, 240}});
    for (int y = 0; y < 120; y += 10)
        for (int x = 0; x < 260; x++) BlendPixel(diagram, x, y, Rgb{180, 196, 216}, 0.25f);
    for (int x = 0; x < 260; x += 10)
        for (int y = 0; y < 120; y++) BlendPixel(diagram, x, y, Rgb{180, 196, 216}, 0.25f);
    const Rgb arrow{44, 62, 92};
    DrawDiagramBox(diagram, 8, 12, 76, 44, Rgb{150, 200, 226}, "velq.dat", "archive");
    DrawDiagramBox(diagram, 96, 12, 164, 44, Rgb{166, 210, 190}, "LZRW3", "expand");
    DrawDiagramBox(diagram, 184, 12, 252, 44, Rgb{200, 196, 232}, "Stream", "read by name");
    DrawDiagramBox(diagram, 184, 74, 252, 106, Rgb{244, 206, 150}, "Layout", "fonts, pictures");
    DrawDiagramBox(diagram, 96, 74, 164, 106, Rgb{240, 180, 170}, "Pixels", "blend, blit");
    DrawDiagramBox(diagram, 8, 74, 76, 106, Rgb{120, 170, 214}, "Screen", "640 x 480");
    DrawArrow(diagram, 78, 28, 94, 28, arrow);
    DrawArrow(diagram, 166, 28, 182, 28, arrow);
    DrawArrow(diagram, 218, 46, 218, 72, arrow);
    DrawArrow(diagram, 182, 90, 166, 90, arrow);
    DrawArrow(diagram, 94, 90, 78, 90, arrow);
    return diagram;
}

static Canvas DrawLogo()
{
    Canvas logo = MakeCanvas(120, 80, Rgb{16, 24, 44});
    ShapeDistance plate = RoundRectShape(4, 8, 116, 72, 14);
    FillShape(logo, 0, 0, 120, 80, plate, Rgb{16, 26, 50}, 1);
    FillVertical(logo, 5, 9, 115, 40, {Rgb{34, 56, 96}, Rgb{18, 30, 56}});
    StrokeShape(logo, 0, 0, 120, 80, RoundRectShape(5, 9, 115, 71, 13), 1.2f, kTeal, 0.7f);
    DrawMark(logo, 12, 22, 36);
    DrawText(logo, FONT_SANS_BOLD, 14, 55, 49, "VELQ", kWhite, 1);
    FillHorizontal(logo, 55, 56, 108, 58, {kTeal, kAmber});
    ApplyColourKey(logo, plate);
    return logo;
}

static Canvas DrawBadge()
{
    Canvas badge = MakeCanvas(64, 64, Rgb{60, 30, 10});
    ShapeDistance disc = CircleShape(32, 32, 30);
    Canvas face = MakeCanvas(64, 64, kAmber);
    FillVertical(face, 0, 0, 64, 64, {Rgb{255, 214, 120}, Rgb{240, 150, 50}, Rgb{200, 96, 30}});
    FillShapeFrom(badge, 0, 0, 64, 64, disc, face);
    // Scalloped ring of small dots, then a white inner ring.
    for (int i = 0; i < 24; i++) {
        float a = (float)i * 2 * kPi / 24;
        float x = 32 + 26.5f * std::cos(a), y = 32 + 26.5f * std::sin(a);
        FillShape(badge, (int)x - 3, (int)y - 3, (int)x + 4, (int)y + 4, CircleShape(x, y, 1.3f), Rgb{255, 244, 210},
                  0.9f);
    }
    StrokeShape(badge, 0, 0, 64, 64, CircleShape(32, 32, 22.5f), 1.6f, Rgb{255, 248, 230}, 1);
    // A five-pointed star in the middle.
    std::vector<float> star;
    for (int i = 0; i < 10; i++) {
        float a = -kPi / 2 + (float)i * kPi / 5;
        float r = i % 2 == 0 ? 15.0f : 6.2f;
        star.push_back(32 + r * std::cos(a));
        star.push_back(33 + r * std::sin(a));
    }
    FillShape(badge, 0, 0, 64, 64, PolygonShape(star), Rgb{120, 52, 10}, 0.35f);  // soft shadow below
    std::vector<float> lifted = star;
    for (size_t i = 1; i < lifted.size(); i += 2) lifted[i] -= 1.2f;
    FillShape(badge, 0, 0, 64, 64, PolygonShape(lifted), kWhite, 1);
    ApplyColourKey(badge, disc);
    return badge;
}

static Canvas DrawSwatch()
{
    Canvas swatch = MakeCanvas(180, 60, kNavyDeep);
    FillVertical(swatch, 0, 0, 180, 60, {Rgb{22, 30, 50}, Rgb{10, 14, 26}});
    const Rgb chips[6] = {Rgb{28, 52, 104}, kTeal, Rgb{140, 210, 230}, Rgb{236, 222, 190}, kAmber, Rgb{226, 96, 84}};
    for (int i = 0; i < 6; i++) {
        float x0 = 8 + (float)i * 28.5f, x1 = x0 + 22;
        FillShape(swatch, (int)x0 - 2, 4, (int)x1 + 4, 44, RoundRectShape(x0 + 1, 8, x1 + 1, 42, 4), Rgb{0, 0, 0},
                  0.45f);
        Canvas face = MakeCanvas(180, 60, chips[i]);
        FillVertical(face, (int)x0, 6, (int)x1 + 1, 41,
                     {MixColour(chips[i], kWhite, 0.3f), chips[i], MixColour(chips[i], Rgb{0, 0, 0}, 0.2f)});
        ShapeDistance chip = RoundRectShape(x0, 6, x1, 40, 4);
        FillShapeFrom(swatch, (int)x0 - 1, 5, (int)x1 + 2, 42, chip, face);
    }
    // A spectrum strip under the chips.
    for (int x = 8; x < 172; x++) {
        float hue = (float)(x - 8) / 164.0f * 6;
        int sector = (int)hue;
        float f = hue - (float)sector;
        float q = 1 - f;
        float r = 0, g = 0, b = 0;
        switch (sector % 6) {
        case 0: r = 1, g = f, b = 0; break;
        case 1: r = q, g = 1, b = 0; break;
        case 2: r = 0, g = 1, b = f; break;
        case 3: r = 0, g = q, b = 1; break;
        case 4: r = f, g = 0, b = 1; break;
        default: r = 1, g = 0, b = q; break;
        }
        for (int y = 47; y < 54; y++) BlendPixel(swatch, x, y, Rgb{40 + 200 * r, 40 + 200 * g, 40 + 200 * b}, 1);
    }
    return swatch;
}

// ---- shell pictures -----------------------------------------------------------------

static Canvas DrawSplash()
{
    Canvas splash = MakeCanvas(300, 140, kNavy);
    FillVertical(splash, 0, 0, 300, 140, {Rgb{22, 38, 70}, Rgb{12, 20, 40}, Rgb{8, 12, 24}});
    AddGlow(splash, 70, 40, 200, kTeal, 0.18f);
    AddGlow(splash, 280, 150, 160, kAmber, 0.10f);
    DrawRibbons(splash, 5, 96, 6, kTeal, 0.14f, 0.4f);
    DrawMark(splash, 24, 30, 60);
    DrawTextShadowed(splash, FONT_SANS_BOLD, 34, 100, 76, "VELQ", kWhite);
    DrawText(splash, FONT_SANS_OBLIQUE, 10, 102, 96, "the electronic magazine", kMist, 1);
    DrawText(splash, FONT_SANS, 7, 24, 126, "loading ...", Rgb{130, 160, 190}, 1);
    StrokeShape(splash, 0, 0, 300, 140, RoundRectShape(0.5f, 0.5f, 299.5f, 139.5f, 0.5f), 1, Rgb{60, 110, 150}, 1);
    AddGrain(splash, 1.5f, 0x5B1A5u);
    return splash;
}

static Canvas DrawIcon()
{
    Canvas icon = MakeCanvas(32, 32, kNavyDeep);
    DrawMark(icon, 1, 1, 30);
    return icon;
}

std::vector<uint32_t> DrawDesktopIcon(int size)
{
    // The mark is drawn twice, over black and over white. Where the tile covers a
    // pixel only in part, the background shows through by 1 - coverage in both,
    // so the two differ by exactly 255 * (1 - coverage): that gives the alpha, and
    // the pixel over black, divided by it, the mark's own colour.
    float margin = (float)size / 32;  // as the 32-pixel window icon's one pixel
    Canvas over_black = MakeCanvas(size, size, Rgb{0, 0, 0}), over_white = MakeCanvas(size, size, kWhite);
    DrawMark(over_black, margin, margin, (float)size - 2 * margin);
    DrawMark(over_white, margin, margin, (float)size - 2 * margin);
    std::vector<uint32_t> pixels((size_t)size * size);
    for (size_t i = 0; i < pixels.size(); i++) {
        Rgb black = ReadPixel(over_black, (int)(i % size), (int)(i / size));
        Rgb white = ReadPixel(over_white, (int)(i % size), (int)(i / size));
        float shown = 255 - ((white.r - black.r) + (white.g - black.g) + (white.b - black.b)) / 3;
        int alpha = (int)std::lround(std::clamp(shown, 0.0f, 255.0f));
        if (alpha == 0) continue;
        auto channel = [&](float value) {
            return (uint32_t)std::lround(std::clamp(value * 255 / (float)alpha, 0.0f, 255.0f));
        };
        pixels[i] = (uint32_t)alpha << 24 | channel(black.r) << 16 | channel(black.g) << 8 | channel(black.b);
    }
    return pixels;
}

const PicturePlan magazine_pictures[] = {
    {"_full.jpg", 640, 480, PICTURE_JPEG, 0, DrawFull},
    {"_help1.jpg", 640, 80, PICTURE_JPEG, 0, DrawHelp1},
    {"_help2.jpg", 640, 80, PICTURE_JPEG, 0, DrawHelp2},
    {"_topbar.jpg", 640, 20, PICTURE_JPEG, 0, DrawTopBar},
    {"_clkfont.bmp", 10 * CLOCK_DIGIT_WIDTH, CLOCK_DIGIT_HEIGHT, PICTURE_BMP, 0, DrawClockFont},
    {"photo.jpg", 240, 150, PICTURE_JPEG, 0, DrawPhoto},
    {"diagram.bmp", 260, 120, PICTURE_BMP, 0, DrawDiagram},
    {"logo.bmp", 120, 80, PICTURE_BMP, 1, DrawLogo},
    {"badge.bmp", 64, 64, PICTURE_BMP, 1, DrawBadge},
    {"swatch.jpg", 180, 60, PICTURE_JPEG, 0, DrawSwatch},
};
const int magazine_picture_count = (int)(sizeof magazine_pictures / sizeof magazine_pictures[0]);

const PicturePlan shell_pictures[] = {
    {"splash.bmp", 300, 140, PICTURE_BMP, 0, DrawSplash},
    {"icon.bmp", 32, 32, PICTURE_BMP, 0, DrawIcon},
};
const int shell_picture_count = (int)(sizeof shell_pictures / sizeof shell_pictures[0]);
