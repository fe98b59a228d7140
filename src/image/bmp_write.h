// Writing BMP pictures, the form every VELQ loader reads: uncompressed, a 40-byte
// info header, rows bottom-up and padded to four bytes. 24-bit pictures keep the
// pixels' colours; 8-bit pictures carry a gray palette (entry i is gray i) and
// take each pixel's red channel as its index, the form the engine's 8-bit maps
// are read in.
#pragma once
#include <cstddef>
#include <cstdint>

// width x height pixels 0x00RRGGBB (top row first) as a BMP of `depth` bits (24
// or 8), MemAlloc'ed; null when memory runs out or the size or depth is not one
// a BMP holds.
uint8_t *EncodeBMP(const uint32_t *pixels, int width, int height, int depth, size_t *size);

// Writes the BMP to `path` through WriteFileReplacing (a reader sees the old
// file or the new one). Returns 1, or 0 with the reason in `why`.
int SaveBMP(const char *path, const uint32_t *pixels, int width, int height, int depth, char *why, int why_size);
