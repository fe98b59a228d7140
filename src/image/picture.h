// Picture files: BMP, JPEG and PNG, opened by name through StreamOpen. BMP files
// may have any of the common headers (core, 40-byte, V4, V5), rows bottom-up or
// top-down, and be uncompressed 8-bit (paletted), 24-bit or 32-bit (plain or with
// colour masks; their alpha is ignored); every other form (RLE, 1-, 4- and 16-bit,
// a bad palette or header) is refused with its reason. LoadBMP8 gives an 8-bit
// file's palette indices. A grayscale JPEG becomes gray 0x00RRGGBB pixels; a PNG
// may be of any colour type and depth. Every loader returns a pixel block owned by
// the caller (free with MemFree) or null, and prints nothing: why a picture was
// refused (the decoders' own messages included) is told by PictureFailure.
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
// A PNG read through the stream (loose, or an archive entry stored or packed);
// fully transparent pixels keep their stored colour.
uint32_t *LoadPNGPicture(const char *name, int *width, int *height);

// Any of the three formats, chosen by the file's first bytes ("BM", the PNG
// signature, or else JPEG), whatever its name says.
bitmap_t LoadPicture(const char *name);
// The same for a drawing that skips TRANSPARENT_KEY: a PNG's fully transparent
// pixels come out as that key colour (every other pixel, and every BMP and JPEG,
// exactly as LoadPicture gives them).
bitmap_t LoadKeyedPicture(const char *name);

// Called with the file's name and a sentence naming it when a picture loads but
// not as its author may expect: "'a.bmp' is a 32-bit BMP with an alpha channel:
// VELQ ignores alpha and draws every pixel opaque". Null (the default): nobody
// listens. velq-lint turns these into warnings.
void SetPictureWarningHook(void (*hook)(const char *file, const char *text));

// Why the last loader call that returned null failed, as a sentence naming the
// file: "'a.bmp' is not a regular file", "'b.jpg' cannot be decoded as a JPEG
// picture". Empty when the file does not exist at all (and after a success).
const char *PictureFailure();
// PictureFailure, or "'NAME' was not found" when it is empty: the whole reason the
// last load of `name` returned null, for a report that names the file.
const char *PictureFailureOf(const char *name);
