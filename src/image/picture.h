// Picture files: BMP and JPEG, opened by name through StreamOpen. BMP files may
// have any of the common headers (core, 40-byte, V4, V5), rows bottom-up or
// top-down, and be uncompressed 8-bit (paletted), 24-bit or 32-bit (plain or with
// colour masks); every other form (RLE, 1-, 4- and 16-bit, a bad palette or
// header) is refused with its reason. LoadBMP8 gives an 8-bit file's palette
// indices. Every loader returns a pixel block owned by the caller
// (free with MemFree) or null; none of them reports anything except libjpeg's
// own message on standard error (and one line for a CMYK or oversized JPEG).
// A grayscale JPEG becomes gray 0x00RRGGBB pixels.
#pragma once
#include <cstdint>

#include "image/bitmap.h"

// Largest width or height a picture file may declare (JPEG too); larger ones,
// and BMP files shorter than their rows, are refused.
enum { BMP_MAX_SIDE = 16384 };

uint32_t *LoadBMP(const char *name, int *width, int *height);
uint32_t *LoadBMPScaled(const char *name, int width, int height);
uint8_t *LoadBMP8(const char *name, int *width, int *height);
// The bits per pixel of a BMP VELQ reads (8, 24 or 32), as LoadBMP8 decides
// between indices and pixels by it; 0 when the file is refused.
int BmpPixelDepth(const char *name);
uint8_t *LoadBMP8Scaled(const char *name, int width, int height);
uint32_t *LoadJPEG(const char *name, int *width, int *height);
bitmap_t LoadPicture(const char *name);

// Why the last loader call that returned null failed, as a sentence naming the
// file: "'a.bmp' is not a regular file", "'b.jpg' cannot be decoded as a JPEG
// picture". Empty when the file does not exist at all (and after a success).
const char *PictureFailure();
