// The pixel routines every screen is composed with. Pages and images are 32-bit
// pixels 0x00RRGGBB; pixel (x, y) of a buffer with rows `width` long is element
// y * width + x. Rectangles: x0, y0 first column/row inside, x1, y1 first outside.
// Colour arguments are red, green, blue. None of them allocates memory.
#pragma once
#include <cstdint>

#include "image/bitmap.h"

extern int mmx_present;  // packed path available (set by DetectMMX)

void MixArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b);
void BrightArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b);
void DarkArea(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, int r, int g, int b);
void DrawBMP(uint32_t *pixels, int width, int height, int x, int y, bitmap_t picture);
void PutImage(uint32_t *pixels, int width, int height, int x, int y, const uint32_t *image, int image_width,
              int image_height);
void AddImage(uint32_t *pixels, int width, int height, int x, int y, const uint32_t *image, int image_width,
              int image_height);
void SubMask(uint32_t *pixels, int width, int height, int x, int y, const uint8_t *mask, int image_width,
             int image_height);
void AddImageScaled(uint32_t *pixels, int width, int height, float x, float y, const uint32_t *image,
                    int image_width, int image_height, float scale_x, float scale_y);
void BrightAll(uint32_t *pixels, int pixel_count, int amount);
void DarkAll(uint32_t *pixels, int pixel_count, int amount);
void DarkMask16(uint32_t *pixels, const uint16_t *map, int width, int height);
void CopyRect(uint32_t *destination, const uint32_t *source, int row_width, int x0, int y0, int x1, int y1);
void SetConverter(int width, int height, int depth);
void ConvertPixels(void *destination, const uint32_t *source, int pixel_count);
int DetectMMX();
