/*
 * Cuts the ten clock digits out of one picture and draws an hh:mm time from them. LoadClockFont
 * fills the static digit blocks and stores their size in viewer_state; DrawClockTime reads both
 * and draws nothing while digits[0] is still null. UpdateClock compares the minute count with the
 * caller's stored value and redraws only when it differs.
 */
#include "viewer/clock.h"

#include <cstdio>
#include <cstring>

#include "files/memory.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "viewer/viewerstate.h"

// One w-by-height pixel block per digit, indexed by the digit's value; each is freed and replaced
// when LoadClockFont runs again.
static uint32_t *digits[10];

static char clock_failure[300];

const char *ClockFontFailure() { return clock_failure; }

int LoadClockFont()
{
    clock_failure[0] = 0;
    int picture_width = 0, picture_height = 0;
    uint32_t *picture = LoadBMP(CLOCK_FONT_FILE, &picture_width, &picture_height);
    if (!picture) {
        snprintf(clock_failure, sizeof clock_failure, "%s", PictureFailureOf(CLOCK_FONT_FILE));
        return 0;
    }
    // Each digit gets a tenth of the width, rounded down: a 95-pixel-wide picture gives w = 9, and
    // its rightmost 5 columns are never copied.
    int w = picture_width / 10;
    if (w <= 0 || picture_height <= 0) {  // no digit to cut
        snprintf(clock_failure, sizeof clock_failure,
                 "'" CLOCK_FONT_FILE "' is %d pixels wide: its ten digits side by side need at least 10",
                 picture_width);
        MemFree(picture);
        return 0;
    }
    for (int d = 0; d < 10; d++) {
        uint32_t *digit = (uint32_t *)MemAlloc((size_t)w * (size_t)picture_height * 4);
        if (!digit) {
            snprintf(clock_failure, sizeof clock_failure, "no memory for the digits of '" CLOCK_FONT_FILE "'");
            MemFree(picture);
            return 0;
        }
        // Row r of digit d starts at column d * w of picture row r; with w = 9, digit 3 takes
        // columns 27..35.
        for (int r = 0; r < picture_height; r++)
            memcpy(digit + (size_t)r * w, picture + (size_t)r * picture_width + (size_t)d * w, (size_t)w * 4);
        MemFree(digits[d]);  // a second load replaces the first set
        digits[d] = digit;
    }
    MemFree(picture);
    viewer_state.digit_width = w;
    viewer_state.digit_height = picture_height;
    return 1;
}

void DrawClockTime(uint32_t *page, int width, int height, int x, int y, int hour, int minute)
{
    if (!digits[0]) return;
    int w = viewer_state.digit_width;
    // Tens and units of each field: 9:05 gives 0, 9, 0, 5, and the % 10 keeps every index inside
    // digits[].
    const int value[4] = {hour / 10 % 10, hour % 10, minute / 10 % 10, minute % 10};
    // Digits of a pair are one pixel apart, the two pairs two pixels apart.
    const int left[4] = {x, x + w + 1, x + 2 * w + 3, x + 3 * w + 4};
    for (int i = 0; i < 4; i++)
        PutImage(page, width, height, left[i], y, digits[value[i]], w, viewer_state.digit_height);
}

int UpdateClock(uint32_t *const *pages, int count, int width, int height, int hour, int minute, int *shown_time)
{
    // 13:07 gives 787. Valid times are 0..1439, so a stored -1 never matches and forces the first
    // drawing.
    int now = hour * 60 + minute;
    if (now == *shown_time) return 0;
    *shown_time = now;
    for (int i = 0; i < count; i++) DrawClockTime(pages[i], width, height, CLOCK_X, CLOCK_Y, hour, minute);
    return 1;
}
