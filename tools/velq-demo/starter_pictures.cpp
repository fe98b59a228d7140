// The starter magazine's pictures (see starter.h). The screen pictures are plain
// on purpose: quiet gradients with every place the viewer draws into outlined and
// labelled in small letters, so that an author sees what to paint where, and the
// magazine still reads well until they do. The places are the viewer's own
// constants.
#include <cmath>
#include <cstdio>

#include "pictures.h"
#include "starter.h"
#include "viewer/article.h"
#include "viewer/clock.h"

static const Rgb kSlate{34, 48, 74};
static const Rgb kSlateDeep{14, 20, 34};
static const Rgb kLabel{170, 190, 214};
static const Rgb kOutline{110, 140, 180};
static const Rgb kAccent{230, 170, 80};

static const int SCREEN_W = 640, SCREEN_H = 480;

// A one-pixel outline around the pixels x0..x1-1, y0..y1-1.
static void OutlinePlace(Canvas &canvas, int x0, int y0, int x1, int y1, Rgb colour, float alpha)
{
    for (int x = x0; x < x1; x++)
        BlendPixel(canvas, x, y0, colour, alpha), BlendPixel(canvas, x, y1 - 1, colour, alpha);
    for (int y = y0 + 1; y < y1 - 1; y++)
        BlendPixel(canvas, x0, y, colour, alpha), BlendPixel(canvas, x1 - 1, y, colour, alpha);
}

static void Label(Canvas &canvas, int x, int baseline, const char *text, float alpha = 0.85f)
{
    DrawText(canvas, FONT_SANS, 7, x, baseline, text, kLabel, alpha);
}

static void LabelRight(Canvas &canvas, int right, int baseline, const char *text)
{
    Label(canvas, right - TextWidth(FONT_SANS, 7, text), baseline, text);
}

// Short ticks at the four corners of the pixels x0..x1-1, y0..y1-1: a place
// marked without a line across what is drawn over it.
static void MarkCorners(Canvas &canvas, int x0, int y0, int x1, int y1, Rgb colour, float alpha)
{
    const int tick = 8;
    for (int d = 0; d < tick; d++) {
        for (int y : {y0, y1 - 1})
            BlendPixel(canvas, x0 + d, y, colour, alpha), BlendPixel(canvas, x1 - 1 - d, y, colour, alpha);
        for (int x : {x0, x1 - 1})
            BlendPixel(canvas, x, y0 + d, colour, alpha), BlendPixel(canvas, x, y1 - 1 - d, colour, alpha);
    }
}

// The text frame is marked at its corners only (the article's first line stands
// on its top edge); it is named in the article bar's label, as rows 0..19 here
// are seen in the menu only (the article screen's top bar covers them).
Canvas DrawStarterFull()
{
    Canvas full = MakeCanvas(SCREEN_W, SCREEN_H, kSlate);
    FillVertical(full, 0, 0, SCREEN_W, SCREEN_H, {Rgb{40, 56, 86}, kSlate, Rgb{20, 28, 46}});
    AddGlow(full, 320, 240, 300, Rgb{70, 100, 150}, 0.12f);
    Label(full, 8, 14,
          "_full.jpg, 640 x 480: the background of the menu and of the article screen; the menu's topics are "
          "centred on it");
    MarkCorners(full, ARTICLE_FRAME_LEFT - 1, ARTICLE_FRAME_TOP - 1, SCREEN_W - ARTICLE_FRAME_RIGHT_GAP + 1,
                SCREEN_H - ARTICLE_FRAME_BOTTOM_GAP + 1, kOutline, 0.6f);
    return full;
}

// A key and what it does, from x; returns the x after it.
static int KeyHelp(Canvas &canvas, int x, int baseline, int size, const char *key, const char *action)
{
    DrawText(canvas, FONT_SANS_BOLD, size, x, baseline, key, kLabel, 1);
    x += TextWidth(FONT_SANS_BOLD, size, key) + 5;
    DrawText(canvas, FONT_SANS, size, x, baseline, action, kLabel, 1);
    return x + TextWidth(FONT_SANS, size, action) + 14;
}

// The bottom bars' common ground: a gradient with a lit top edge, and the
// clock's place painted in the colour behind its digits, outlined and labelled.
static Canvas DrawBarBase(Rgb clock_panel)
{
    Canvas bar = MakeCanvas(SCREEN_W, SCREEN_H - BOTTOM_BAR_TOP, kSlateDeep);
    FillVertical(bar, 0, 0, SCREEN_W, bar.height, {Rgb{30, 42, 66}, kSlateDeep});
    FillHorizontal(bar, 0, 0, SCREEN_W, 1, {kSlate, kAccent, kSlate});
    const int clock_x = CLOCK_X, clock_y = CLOCK_Y - (int)BOTTOM_BAR_TOP;  // in the bar
    int x0 = clock_x - 2, y0 = clock_y - 2;
    int x1 = clock_x + 4 * CLOCK_DIGIT_WIDTH + 4 + 2, y1 = clock_y + CLOCK_DIGIT_HEIGHT + 2;
    FillShape(bar, x0, y0, x1, y1, RoundRectShape((float)x0, (float)y0, (float)x1, (float)y1, 0), clock_panel, 1);
    OutlinePlace(bar, x0 - 1, y0 - 1, x1 + 1 > SCREEN_W ? SCREEN_W : x1 + 1, y1 + 1, kOutline, 0.6f);
    Label(bar, x0 + 3, y1 + 10, "clock");
    return bar;
}

Canvas DrawStarterMenuBar(Rgb clock_panel)
{
    Canvas bar = DrawBarBase(clock_panel);
    int x = KeyHelp(bar, 8, 34, 9, "Up, Down", "choose a topic");
    x = KeyHelp(bar, x, 34, 9, "Enter", "open it");
    x = KeyHelp(bar, x, 34, 9, "F1", "music volume");
    KeyHelp(bar, x, 34, 9, "Esc", "leave");
    Label(bar, 8, bar.height - 8, "_help1.jpg, 640 x 80: the menu's bottom bar, drawn at (0, 400)");
    return bar;
}

Canvas DrawStarterArticleBar(Rgb clock_panel)
{
    Canvas bar = DrawBarBase(clock_panel);
    // Its first rows belong to the page area: the labels there are faint.
    int baseline = PAGE_AREA_BOTTOM - BOTTOM_BAR_TOP - 6;
    Label(bar, 8, baseline, "_help2.jpg, 640 x 80, at (0, 400): rows 0 to 19 belong to the page area", 0.6f);
    char frame[120];
    snprintf(frame, sizeof frame, "text frame (corners marked): x %d to %d, y %d to %d", ARTICLE_FRAME_LEFT,
             SCREEN_W - ARTICLE_FRAME_RIGHT_GAP, ARTICLE_FRAME_TOP, SCREEN_H - ARTICLE_FRAME_BOTTOM_GAP);
    LabelRight(bar, SCREEN_W - 8, baseline, frame);
    // The title lines: the bar's rows of their three baselines, a little above
    // the first's letters and below the last's.
    int top = TITLE_LINE_BASELINE - TITLE_LINE_STEP - BAR_TEXT_SIZE - 3 - BOTTOM_BAR_TOP;
    int bottom = TITLE_LINE_BASELINE + TITLE_LINE_STEP + 4 - BOTTOM_BAR_TOP;
    int left = TITLE_LINES_LEFT - 4, right = TITLE_LINES_RIGHT_END + 4;
    FillShape(bar, left, top, right, bottom, RoundRectShape((float)left, (float)top, (float)right, (float)bottom, 4),
              Rgb{8, 12, 22}, 0.7f);
    OutlinePlace(bar, left - 1, top - 1, right + 1, bottom + 1, kOutline, 0.5f);
    LabelRight(bar, left - 8, top + 12, "the title lines: the article");
    LabelRight(bar, left - 8, top + 24, "before this one, this one");
    LabelRight(bar, left - 8, top + 36, "(bold) and the next");
    KeyHelp(bar, right + 10, top + 10, 8, "Left, Right", "page");
    KeyHelp(bar, right + 10, top + 24, 8, "Up, Down", "article");
    int x = KeyHelp(bar, right + 10, top + 38, 8, "Esc", "menu");
    KeyHelp(bar, x - 6, top + 38, 8, "X", "quit");
    return bar;
}

Canvas DrawStarterTopBar()
{
    Canvas bar = MakeCanvas(SCREEN_W, TOP_BAR_HEIGHT, kSlateDeep);
    FillVertical(bar, 0, 0, SCREEN_W, TOP_BAR_HEIGHT, {Rgb{36, 50, 78}, kSlateDeep});
    FillHorizontal(bar, 0, TOP_BAR_HEIGHT - 1, SCREEN_W, TOP_BAR_HEIGHT, {kSlate, kAccent, kSlate});
    // The title from x 60 to 370 and the page number from x 580, at baseline 13.
    OutlinePlace(bar, TOP_TITLE_LEFT - 3, 1, TOP_TITLE_RIGHT_END + 3, TOP_BAR_HEIGHT - 2, kOutline, 0.35f);
    OutlinePlace(bar, PAGE_NUMBER_LEFT - 3, 1, SCREEN_W - 2, TOP_BAR_HEIGHT - 2, kOutline, 0.35f);
    DrawText(bar, FONT_SANS, 6, 4, TOP_BAR_BASELINE, "_topbar.jpg", kLabel, 0.8f);
    DrawText(bar, FONT_SANS, 6, TOP_TITLE_RIGHT_END + 8, TOP_BAR_BASELINE, "< title: x 60 to 370", kLabel, 0.8f);
    const char *number = "page number: x 580 on >";
    DrawText(bar, FONT_SANS, 6, PAGE_NUMBER_LEFT - 8 - TextWidth(FONT_SANS, 6, number), TOP_BAR_BASELINE, number,
             kLabel, 0.8f);
    return bar;
}

// ---- the exit scene's textures ------------------------------------------------------------

// The sky, 256 x 256: the zenith at the top, the horizon across the middle, the
// ground below it (hidden by the floor). The exit sequence darkens by distance,
// by about 156 of 255 at the sky's radius, so its colours are bright.
Canvas DrawStarterSky()
{
    Canvas sky = MakeCanvas(256, 256, Rgb{200, 210, 240});
    FillVertical(sky, 0, 0, 256, 128, {Rgb{176, 186, 236}, Rgb{206, 200, 236}, Rgb{250, 214, 196}});
    FillVertical(sky, 0, 128, 256, 256, {Rgb{220, 190, 180}, Rgb{170, 166, 176}});
    Random stars{0x57A25EEDu};
    for (int i = 0; i < 90; i++) {
        int x = (int)(RandomUnit(stars) * 256), y = (int)(RandomUnit(stars) * 80);
        BlendPixel(sky, x, y, Rgb{255, 255, 255}, 0.5f + 0.5f * RandomUnit(stars));
    }
    return sky;
}

// The floor, 128 x 128: one tile of warm stone with a darker joint round it.
Canvas DrawStarterFloor()
{
    Canvas tile = MakeCanvas(128, 128, Rgb{196, 178, 150});
    FillVertical(tile, 0, 0, 128, 128, {Rgb{206, 188, 160}, Rgb{184, 166, 140}});
    AddGrain(tile, 6.0f, 0xF1002u);
    for (int i = 0; i < 128; i++)
        for (int k : {0, 1, 126, 127})
            BlendPixel(tile, i, k, Rgb{110, 96, 80}, 0.8f), BlendPixel(tile, k, i, Rgb{110, 96, 80}, 0.8f);
    return tile;
}
