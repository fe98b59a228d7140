// The clock overlay: four digits (hours and minutes) cut at start-up from one
// picture, "_clkfont.bmp", that holds the digits 0..9 side by side.
#pragma once
#include <cstdint>

extern int digit_width;   // picture width / 10 (truncating); the last columns stay unused
extern int digit_height;  // picture height

// Reads "_clkfont.bmp" and cuts the ten digits. 1 on success; 0 if the picture
// cannot be read, is narrower than ten pixels, or a digit cannot be allocated.
// The digits stay allocated until the process ends.
int LoadClockFont();

// Draws the local wall-clock time (a play run's --clock) with its top-left corner
// at (x, y): digits at x, x+w+1, x+2w+3, x+3w+4, copied opaquely and clipped to the page.
void DrawClock(uint32_t *page, int width, int height, int x, int y);

// The same for a given hour (0..23) and minute (0..59).
void DrawClockTime(uint32_t *page, int width, int height, int x, int y, int hour, int minute);
