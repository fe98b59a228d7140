// PNG files for play-run shots, golden-image tests and the tools. Pixels are
// 0x00RRGGBB, top row first, no gaps between rows, as everywhere in VELQ.
#pragma once
#include <cstddef>
#include <cstdint>

// Largest width or height either direction accepts.
enum { PNG_MAX_SIDE = 16384 };

// Writes width x height pixels as an 8-bit RGB PNG (no alpha, no time stamp, fixed
// compression settings, so the same pixels always give the same bytes). The file
// is written beside its final name and renamed into place, so a failed write never
// leaves a half file under `path`. Returns 1, or 0 (with a line on stderr).
int SavePNG(const char *path, const uint32_t *pixels, int width, int height);
// The same for pixels 0xAARRGGBB (alpha 255 opaque), as an 8-bit RGBA PNG: the
// desktop's icons.
int SavePNGWithAlpha(const char *path, const uint32_t *pixels, int width, int height);

// Reads any PNG (palette, gray, 16-bit and alpha are converted; alpha is dropped)
// into a MemAlloc'ed block of 0x00RRGGBB pixels, sizes in *width and *height.
// Returns null (with a line on stderr) when the file is missing, damaged or larger
// than PNG_MAX_SIDE on a side. Magazine pictures go through LoadPNGPicture
// (image/picture.h), which reads content by name and prints nothing.
uint32_t *LoadPNG(const char *path, int *width, int *height);

// Where DecodePNG takes its bytes from: `read` fills `bytes` with the next `count`
// bytes of `source` and returns 1, or 0 when the file ends first.
struct PngSource {
    int (*read)(void *source, uint8_t *bytes, size_t count);
    void *source;
};

// Decodes the PNG read from `source`, signature first: any colour type and depth
// (palette, gray, 16-bit channels, interlaced), with or without alpha, into a
// MemAlloc'ed block of 0x00RRGGBB pixels. Alpha is dropped, except that with
// `transparent_key` a pixel of alpha 0 becomes TRANSPARENT_KEY (image/bitmap.h).
// Null when the bytes are no PNG, damaged, or larger than PNG_MAX_SIDE a side;
// `why` then says so in libpng's words (or ours), and nothing is printed.
uint32_t *DecodePNG(PngSource source, int transparent_key, int *width, int *height, char *why, size_t why_size);
