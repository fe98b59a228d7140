// Small drawing helpers shared by the menu, the article screen and the links:
// everything here keeps what it draws inside the screen_width x screen_height page.
#pragma once
#include <cstdint>

#include "image/bitmap.h"

// Limits the rectangle x0, y0 (inside) .. x1, y1 (outside) to the page; 1 when
// something is left.
int ClipToScreen(int *x0, int *y0, int *x1, int *y1);

// Draws a screen picture with its top-left corner at (x, y). A picture of the
// expected size lands exactly where an unclipped copy would; one of the wrong
// size from a damaged magazine is cut at the page's edges instead of running
// past the end of the page.
void DrawScreenPicture(uint32_t *page, int x, int y, bitmap_t picture);

// The area shadings of the pixel routines, clipped to the page.
enum ShadeKind { SHADE_MIX = 0, SHADE_BRIGHT = 1, SHADE_DARK = 2 };
void ShadeScreenArea(uint32_t *page, int kind, int x0, int y0, int x1, int y1, int r, int g, int b);
