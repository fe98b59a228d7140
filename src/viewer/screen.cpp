/*
 * Clips rectangles to the screen_width × screen_height page and forwards pictures and shadings to
 * the pixel routines.
 */
#include "viewer/screen.h"

#include "app/globals.h"
#include "image/pixels.h"

int ClipToScreen(int *x0, int *y0, int *x1, int *y1) {
    // x1 and y1 are exclusive. With x0=650 on a 640-wide page, x1 becomes 640 and 650<640 fails,
    // so 0 means nothing is left to draw.
    if (*x0 < 0) *x0 = 0;
    if (*y0 < 0) *y0 = 0;
    if (*x1 > screen_width) *x1 = screen_width;
    if (*y1 > screen_height) *y1 = screen_height;
    return *x0 < *x1 && *y0 < *y1;
}

void DrawScreenPicture(uint32_t *page, int x, int y, bitmap_t picture) {
    // A picture without pixels, such as one that failed to load, draws nothing.
    if (!picture.pixels) return;
    PutImage(page, screen_width, screen_height, x, y, picture.pixels, picture.width, picture.height);
}

void ShadeScreenArea(uint32_t *page, int kind, int x0, int y0, int x1, int y1, int r, int g, int b) {
    if (!ClipToScreen(&x0, &y0, &x1, &y1)) return;
    // Any kind other than SHADE_MIX or SHADE_BRIGHT falls through to DarkArea.
    if (kind == SHADE_MIX)
        MixArea(page, screen_width, screen_height, x0, y0, x1, y1, r, g, b);
    else if (kind == SHADE_BRIGHT)
        BrightArea(page, screen_width, screen_height, x0, y0, x1, y1, r, g, b);
    else
        DarkArea(page, screen_width, screen_height, x0, y0, x1, y1, r, g, b);
}
