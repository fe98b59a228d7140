// Picture files: BMP (24-bit, and 8-bit as palette indices) and JPEG, opened by
// name through StreamOpen. Every loader returns a pixel block owned by the caller
// (free with MemFree) or null; none of them reports anything except libjpeg's
// own message on standard error.
#pragma once
#include <cstdint>

#include "image/bitmap.h"

uint32_t *LoadBMP(const char *name, int *width, int *height);
uint32_t *LoadBMPScaled(const char *name, int width, int height);
uint8_t *LoadBMP8(const char *name, int *width, int *height);
uint8_t *LoadBMP8Scaled(const char *name, int width, int height);
uint32_t *LoadJPEG(const char *name, int *width, int *height);
bitmap_t LoadPicture(const char *name);
