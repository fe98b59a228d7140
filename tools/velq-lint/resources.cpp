// The magazine's pictures as resources: what the picture loaders say about a
// picture that loads but not as its author may expect, and the sizes of the
// pictures start-up loads, against the places the viewer draws them. A picture
// that does not load at all is the start-up steps' to report.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files/memory.h"
#include "image/picture.h"
#include "lint.h"
#include "shell/globals.h"
#include "viewer/article.h"
#include "viewer/clock.h"

enum { PICTURE_WARNINGS = 64 };

// The files already warned about: a picture placed on many pages, or loaded by
// start-up and again by an article, is warned about once.
static char warned_files[PICTURE_WARNINGS][LINT_FILE_LENGTH];
static int warned_count = 0;

static void ReportPictureWarning(const char *file, const char *text)
{
    for (int i = 0; i < warned_count; i++)
        if (strcmp(warned_files[i], file) == 0) return;
    if (warned_count < PICTURE_WARNINGS) snprintf(warned_files[warned_count++], LINT_FILE_LENGTH, "%s", file);
    ReportFault(file, 1, 1, 1, text);
}

void WatchPictureWarnings() { SetPictureWarningHook(ReportPictureWarning); }

static void ReportAt(const char *file, int is_warning, const char *format, ...) __attribute__((format(printf, 3, 4)));

static void ReportAt(const char *file, int is_warning, const char *format, ...)
{
    char text[600];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    ReportFault(file, 1, 1, is_warning, text);
}

// ---- the screen pictures ---------------------------------------------------------------

// Where each screen picture is drawn: at (0, top), meant to be the screen's width
// by `height`.
struct ScreenPlace {
    const char *file;
    int top, height;
    const char *role;
};

static const ScreenPlace *ScreenPlaces()
{
    static ScreenPlace places[4];
    places[0] = {"_full.jpg", 0, screen_pages.screen_height, "the background of both screens"};
    places[1] = {"_help1.jpg", BOTTOM_BAR_TOP, screen_pages.screen_height - BOTTOM_BAR_TOP, "the menu's bottom bar"};
    places[2] = {"_help2.jpg", BOTTOM_BAR_TOP, screen_pages.screen_height - BOTTOM_BAR_TOP,
                 "the article screen's bottom bar"};
    places[3] = {"_topbar.jpg", 0, TOP_BAR_HEIGHT, "the article screen's top bar"};
    return places;
}

// A size other than the place's is drawn, but not as meant: cut off by the screen,
// reaching over what is drawn below it, or leaving part of its place to what lies
// under it.
static void CheckScreenPictureSize(const ScreenPlace &place, const bitmap_t &picture)
{
    if (picture.width == screen_pages.screen_width && picture.height == place.height) return;
    const char *effects[2] = {"", ""};
    if (picture.width > screen_pages.screen_width) effects[0] = "the screen cuts off its right side";
    if (picture.width < screen_pages.screen_width) effects[0] = "what lies under it shows to its right";
    int at_bottom = place.top + place.height >= screen_pages.screen_height;
    if (picture.height > place.height)
        effects[1] = at_bottom ? "the screen cuts off its bottom" : "it reaches over what is drawn below it";
    if (picture.height < place.height) effects[1] = "what lies under it shows below it";
    ReportAt(place.file, 1, "'%s' is %d x %d pixels, not the %d x %d of %s, drawn at (0, %d): %s%s%s", place.file,
             picture.width, picture.height, screen_pages.screen_width, place.height, place.role, place.top, effects[0],
             effects[0][0] && effects[1][0] ? "; " : "", effects[1]);
}

// The viewer never clears a screen before drawing its pictures: a pixel none of
// them covers keeps whatever was there before. The pictures all start at x 0, so
// a row is covered as far as the widest picture over it reaches.
static void CheckScreenCovered(const char *screen, const bitmap_t *const *pictures, const int *tops, int count)
{
    int first_row = -1, last_row = -1, left = screen_pages.screen_width;
    for (int y = 0; y < screen_pages.screen_height; y++) {
        int reach = 0;
        for (int i = 0; i < count; i++)
            if (pictures[i]->pixels && y >= tops[i] && y < tops[i] + pictures[i]->height && pictures[i]->width > reach)
                reach = pictures[i]->width;
        if (reach >= screen_pages.screen_width) continue;
        if (first_row < 0) first_row = y;
        last_row = y;
        if (reach < left) left = reach;
    }
    if (first_row < 0) return;
    ReportAt("_full.jpg", 0,
             "the %s leaves pixels no screen picture covers (x %d to %d, rows %d to %d): they keep whatever was on "
             "screen before (_full.jpg should be %d x %d)",
             screen, left, screen_pages.screen_width - 1, first_row, last_row, screen_pages.screen_width,
             screen_pages.screen_height);
}

static void CheckScreenPictures()
{
    const ScreenPlace *places = ScreenPlaces();
    bitmap_t pictures[4];
    for (int i = 0; i < 4; i++) {
        pictures[i] = LoadPicture(places[i].file);
        if (pictures[i].pixels) CheckScreenPictureSize(places[i], pictures[i]);
    }
    if (pictures[0].pixels) {
        const bitmap_t *menu[2] = {&pictures[0], &pictures[1]},
                       *article[3] = {&pictures[0], &pictures[2], &pictures[3]};
        const int menu_tops[2] = {0, BOTTOM_BAR_TOP}, article_tops[3] = {0, BOTTOM_BAR_TOP, 0};
        CheckScreenCovered("menu screen", menu, menu_tops, 2);
        CheckScreenCovered("article screen", article, article_tops, 3);
    }
    for (bitmap_t &picture : pictures) MemFree(picture.pixels);
}

// ---- the clock digits ---------------------------------------------------------------------

// Four digits of w x h with gaps of 1, 2 and 1 pixels, from (CLOCK_X, CLOCK_Y):
// 4w + 4 pixels across. Digits the screen cuts off are an error; columns past
// the tenth digit are never used.
static void CheckClockDigits()
{
    int width = 0, height = 0;
    uint32_t *pixels = LoadBMP(CLOCK_FONT_FILE, &width, &height);
    MemFree(pixels);
    if (!pixels || width < 10) return;  // the clock's own start-up step says why
    int digit = width / 10, across = 4 * digit + 4;
    int most_wide = (screen_pages.screen_width - CLOCK_X - 4) / 4, most_high = screen_pages.screen_height - CLOCK_Y;
    if (CLOCK_X + across > screen_pages.screen_width || CLOCK_Y + height > screen_pages.screen_height)
        ReportAt(CLOCK_FONT_FILE, 0,
                 "'%s' gives digits of %d x %d pixels: the clock (4 digits and their gaps, %d x %d) drawn at (%d, %d) "
                 "is cut off by the screen's edge (digits may be at most %d x %d)",
                 CLOCK_FONT_FILE, digit, height, across, height, CLOCK_X, CLOCK_Y, most_wide, most_high);
    if (width % 10)
        ReportAt(CLOCK_FONT_FILE, 1,
                 "'%s' is %d pixels wide: ten digits of %d pixels leave its last %d columns unused (make it %d wide)",
                 CLOCK_FONT_FILE, width, digit, width % 10, 10 * digit);
}

// ---- the exit scene's own pictures ----------------------------------------------------------

// A picture drawn squeezed into a square: other proportions are a warning.
static void CheckSquare(const char *file, int width, int height, const char *use)
{
    if (width != height)
        ReportAt(file, 1, "'%s' is %d x %d pixels: %s, so it is drawn out of shape", file, width, height, use);
}

// lens.bmp is required (the engine's start-up step reports a missing one);
// standard.bmp and zs_mask.bmp are optional, and a refused one only leaves the
// engine's stand-in, which the viewer does not show on screen: an error here.
static void CheckScenePictures()
{
    int width = 0, height = 0;
    uint32_t *lens = LoadBMP("lens.bmp", &width, &height);
    if (lens) CheckSquare("lens.bmp", width, height, "the flare sprite is scaled to a square");
    MemFree(lens);

    uint32_t *standard = LoadBMP("standard.bmp", &width, &height);
    if (!standard && PictureFailure()[0])
        ReportAt("standard.bmp", 0, "the standard texture is refused, a gradient stands in: %s", PictureFailure());
    MemFree(standard);

    uint8_t *mask = LoadBMP8("zs_mask.bmp", &width, &height);
    if (!mask && PictureFailure()[0])
        ReportAt("zs_mask.bmp", 0, "the spotlight mask is refused, an empty mask stands in: %s", PictureFailure());
    int depth = mask ? BmpPixelDepth("zs_mask.bmp") : 0;
    if (mask && depth != 8)
        ReportAt("zs_mask.bmp", 0,
                 "'zs_mask.bmp' is a %d-bit BMP: the spotlight mask is read as one palette index a pixel, from an "
                 "8-bit BMP only (save it as 8-bit gray)",
                 depth);
    if (mask && depth == 8) CheckSquare("zs_mask.bmp", width, height, "the spotlight mask is scaled to a square");
    MemFree(mask);
}

void CheckResourcePictures()
{
    CheckScreenPictures();
    CheckClockDigits();
    CheckScenePictures();
}
