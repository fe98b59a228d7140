// The clock overlay: four digits (hours and minutes) cut at start-up from one
// picture, "_clkfont.bmp", that holds the digits 0..9 side by side.
#pragma once
#include <cstdint>

// Both screens show the clock here, in the bottom bar.
enum { CLOCK_X = 611, CLOCK_Y = 427 };

#define CLOCK_FONT_FILE "_clkfont.bmp"

// Reads "_clkfont.bmp" and cuts the ten digits. 1 on success; 0 if the picture
// cannot be read, is narrower than ten pixels, or a digit cannot be allocated
// (ClockFontFailure then says which, naming the file). The digits stay allocated
// until the process ends.
int LoadClockFont();
const char *ClockFontFailure();

// Draws the time hour (0..23) and minute (0..59) with its top-left corner at
// (x, y): digits at x, x+w+1, x+2w+3, x+3w+4, copied opaquely and clipped to the
// page. The screens take the time from GetLocalClock (a play run's --clock).
void DrawClockTime(uint32_t *page, int width, int height, int x, int y, int hour, int minute);

// Keeps the clock of a standing screen current: when (hour, minute) differs from
// *shown_time (hour * 60 + minute of the last drawing), draws the digits at the
// clock's place into each of the `count` pages, records the time and returns 1;
// otherwise 0. Nothing else on the pages changes.
int UpdateClock(uint32_t *const *pages, int count, int width, int height, int hour, int minute, int *shown_time);
