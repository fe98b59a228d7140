// The pixel routines every screen is composed with. Pages and images are 32-bit
// pixels 0x00RRGGBB; pixel (x, y) of a buffer with rows `width` long is element
// y * width + x. Rectangles: x0, y0 first column/row inside, x1, y1 first outside.
// Colour arguments are red, green, blue. None of them allocates memory.
#pragma once
#include <cstdint>

#include "image/bitmap.h"

// What the processor offers the pixel routines; DetectMMX fills it at start.
struct CpuFeatures {
    int mmx_present;   // the packed path is available
    int avx2_present;  // the packed path may use AVX2, eight pixels at a time
};
extern CpuFeatures cpu_features;

// Each routine says whether it is clipped to the buffer (width x height) and what it
// does with bits 24-31, which carry no colour.

// Shades the rectangle: (v + k) / 2, v + k or v - k per channel, held to 0..255.
// Clipped; bits 24-31 of every shaded pixel become 0.
void MixArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b);
void BrightArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b);
void DarkArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b);
// PutImage of the picture. Clipped; copies its pixels whole, bits 24-31 included.
void DrawBMP(uint32_t *pixels, int width, int height, int x, int y, bitmap_t picture);
// Copies the image at (x, y). Clipped; copies its pixels whole, bits 24-31 included.
void PutImage(uint32_t *pixels, int width, int height, int x, int y, const uint32_t *image, int image_width,
              int image_height);
// Adds the image's colour channels, saturating at 255. Clipped; keeps the
// destination's bits 24-31.
void AddImage(uint32_t *pixels, int width, int height, int x, int y, const uint32_t *image, int image_width,
              int image_height);
// Subtracts each non-zero mask byte from every channel, stopping at 0. Clipped;
// keeps the destination's bits 24-31.
void SubMask(uint32_t *pixels, int width, int height, int x, int y, const uint8_t *mask, int image_width,
             int image_height);
// AddImage of the image scaled by scale_x, scale_y at a fractional position (its
// last row is never drawn). Clipped, and never reads outside the image; keeps the
// destination's bits 24-31.
void AddImageScaled(uint32_t *pixels, int width, int height, float x, float y, const uint32_t *image, int image_width,
                    int image_height, float scale_x, float scale_y);
// Adds (subtracts) amount, up to 255, to (from) every channel of the first
// pixel_count pixels, saturating. Not clipped (the count is the caller's); keeps
// bits 24-31.
void BrightAll(uint32_t *pixels, int pixel_count, int amount);
void DarkAll(uint32_t *pixels, int pixel_count, int amount);
// Darkens each pixel by 256 - min(q, 255) for a map value q > 0 (q = 0 leaves it).
// Not clipped: pixels and map both hold width x height; keeps bits 24-31.
void DarkMask16(uint32_t *pixels, const uint16_t *map, int width, int height);
// Copies the rectangle between two buffers of rows row_width long. Not clipped (the
// rectangle must lie inside both); copies whole pixels, bits 24-31 included.
void CopyRect(uint32_t *destination, const uint32_t *source, int row_width, int x0, int y0, int x1, int y1);
// Chooses the display format ConvertPixels writes: depth 32, 16 (5-6-5) or 15 (5-5-5).
void SetConverter(int width, int height, int depth);
// Writes pixel_count pixels in the display format: 32 copies them whole (bits 24-31
// included), 16 and 15 pack the colour channels and drop bits 24-31. Not clipped.
void ConvertPixels(void *destination, const uint32_t *source, int pixel_count);
// Sets mmx_present and avx2_present from the processor; returns mmx_present.
int DetectMMX();
