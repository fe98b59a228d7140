// PNG writer and reader over libpng. libpng reports errors by longjmp to the
// setjmp point of the call; everything that must be freed after such a jump is
// held in volatile locals.
#include "image/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/diskfile.h"
#include "files/memory.h"
#include "image/bitmap.h"

// The writer's error and warning handlers: print "PNG: <path>: <message>" and, for
// errors, jump back into SavePNG. Warnings (unknown chunks, bad CRC on an
// ancillary chunk) are not worth a line.
static void ReportPNGError(png_structp png, png_const_charp message)
{
    const char *path = (const char *)png_get_error_ptr(png);
    fprintf(stderr, "PNG: %s: %s\n", path ? path : "?", message);
    png_longjmp(png, 1);
}

static void IgnorePNGWarning(png_structp, png_const_charp) {}

static int CheckSides(const char *path, int width, int height)
{
    if (width > 0 && height > 0 && width <= PNG_MAX_SIDE && height <= PNG_MAX_SIDE) return 1;
    fprintf(stderr, "PNG: %s: bad size %d x %d\n", path, width, height);
    return 0;
}

// The encoded file, grown in memory as libpng hands it over.
struct PngBytes {
    unsigned char *data;
    size_t size, room;
};

static void AppendPNGBytes(png_structp png, png_bytep bytes, png_size_t count)
{
    PngBytes *out = (PngBytes *)png_get_io_ptr(png);
    if (out->size + count > out->room) {
        size_t room = out->room ? out->room : 65536;
        while (room < out->size + count) room *= 2;
        unsigned char *grown = (unsigned char *)MemAlloc(room);
        if (!grown) png_error(png, "out of memory");
        if (out->size) memcpy(grown, out->data, out->size);
        MemFree(out->data);
        out->data = grown;
        out->room = room;
    }
    memcpy(out->data + out->size, bytes, count);
    out->size += count;
}

static void FlushPNGBytes(png_structp) {}

// Encodes the rows into `out` (its data MemAlloc'd); 1 on success. With `alpha`
// the pixels are 0xAARRGGBB and the file is RGBA, else 0x00RRGGBB and RGB.
static int EncodePNG(PngBytes *out, const char *path, const uint32_t *pixels, int width, int height, int alpha)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, (png_voidp)path, ReportPNGError, IgnorePNGWarning);
    if (!png) return 0;
    png_infop info = png_create_info_struct(png);
    uint8_t *volatile row = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        MemFree(row);
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return 0;
    }
    const int channels = alpha ? 4 : 3;
    row = (uint8_t *)MemAlloc((size_t)width * channels);
    if (!row) png_error(png, "out of memory");
    png_set_write_fn(png, out, AppendPNGBytes, FlushPNGBytes);
    // Fixed settings: the bytes depend only on the pixels (and the zlib build).
    png_set_compression_level(png, 6);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; y++) {
        const uint32_t *src = pixels + (size_t)y * width;
        uint8_t *out_row = row;
        for (int x = 0; x < width; x++, out_row += channels) {
            out_row[0] = (uint8_t)(src[x] >> 16);
            out_row[1] = (uint8_t)(src[x] >> 8);
            out_row[2] = (uint8_t)src[x];
            if (alpha) out_row[3] = (uint8_t)(src[x] >> 24);
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    MemFree(row);
    png_destroy_write_struct(&png, &info);
    return 1;
}

static int WritePNG(const char *path, const uint32_t *pixels, int width, int height, int alpha)
{
    if (!path || !pixels || !CheckSides(path ? path : "?", width, height)) return 0;
    PngBytes encoded = {nullptr, 0, 0};
    char why[FILE_REFUSAL_LENGTH] = "";
    int ok = EncodePNG(&encoded, path, pixels, width, height, alpha);
    // A shot is an ordinary file, readable by all.
    if (ok && !WriteFileReplacing(path, encoded.data, encoded.size, 0644, why, sizeof why)) {
        fprintf(stderr, "PNG: %s: not written: %s\n", path, why);
        ok = 0;
    }
    MemFree(encoded.data);
    return ok;
}

int SavePNG(const char *path, const uint32_t *pixels, int width, int height)
{
    return WritePNG(path, pixels, width, height, 0);
}

int SavePNGWithAlpha(const char *path, const uint32_t *pixels, int width, int height)
{
    return WritePNG(path, pixels, width, height, 1);
}

// The decoder's handlers keep libpng's messages for the caller instead of
// printing them: the error, after the last warning when there was one (libpng
// says why a header is refused, a side over the limit for one, in a warning
// before its error), then a jump back into DecodePNG.
struct PngFailure {
    char *why;
    size_t size;
    char warning[120];
};

static void RecordPNGError(png_structp png, png_const_charp message)
{
    PngFailure *failure = (PngFailure *)png_get_error_ptr(png);
    if (failure->warning[0])
        snprintf(failure->why, failure->size, "%s (%s)", message, failure->warning);
    else
        snprintf(failure->why, failure->size, "%s", message);
    png_longjmp(png, 1);
}

static void RecordPNGWarning(png_structp png, png_const_charp message)
{
    PngFailure *failure = (PngFailure *)png_get_error_ptr(png);
    snprintf(failure->warning, sizeof failure->warning, "%s", message);
}

static void ReadPNGBytes(png_structp png, png_bytep bytes, png_size_t count)
{
    const PngSource *source = (const PngSource *)png_get_io_ptr(png);
    if (!source->read(source->source, bytes, count)) png_error(png, "the file ends early");
}

// Turns rows of 8-bit RGBA into 0x00RRGGBB in place (pixel x is read from the 4
// bytes it is then written over).
static void PackRGBARow(uint8_t *row, int width, int transparent_key)
{
    uint32_t *out = (uint32_t *)row;
    for (int x = 0; x < width; x++) {
        const uint8_t *rgba = row + 4 * x;
        uint32_t pixel = ((uint32_t)rgba[0] << 16) | ((uint32_t)rgba[1] << 8) | rgba[2];
        out[x] = transparent_key && rgba[3] == 0 ? TRANSPARENT_KEY : pixel;
    }
}

uint32_t *DecodePNG(PngSource source, int transparent_key, int *width, int *height, char *why, size_t why_size)
{
    char ignored[8];
    PngFailure failure = {why_size ? why : ignored, why_size ? why_size : sizeof ignored, ""};
    failure.why[0] = 0;
    uint8_t signature[8];
    if (!source.read(source.source, signature, 8) || png_sig_cmp(signature, 0, 8) != 0) {
        snprintf(failure.why, failure.size, "it does not start with the PNG signature");
        return nullptr;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, RecordPNGError, RecordPNGWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    uint32_t *volatile pixels = nullptr;
    png_bytep *volatile rows = nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        if (!png || !info) snprintf(failure.why, failure.size, "out of memory");
        MemFree(pixels);
        MemFree(rows);
        png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
        return nullptr;
    }
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_set_read_fn(png, &source, ReadPNGBytes);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    // Whatever the stored format, ask libpng for 8-bit RGBA: palettes and gray
    // expanded, a tRNS chunk turned into alpha, an opaque alpha added where none
    // is stored, 16-bit channels cut to their high bytes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    int w = (int)png_get_image_width(png, info);
    int h = (int)png_get_image_height(png, info);
    if (w <= 0 || h <= 0 || w > PNG_MAX_SIDE || h > PNG_MAX_SIDE) png_error(png, "bad size");
    if (png_get_rowbytes(png, info) != (size_t)w * 4) png_error(png, "unexpected format");
    pixels = (uint32_t *)MemAlloc((size_t)w * h * 4);
    rows = (png_bytep *)MemAlloc(sizeof(png_bytep) * h);
    if (!pixels || !rows) png_error(png, "out of memory");
    for (int y = 0; y < h; y++) rows[y] = (png_bytep)(pixels + (size_t)y * w);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    for (int y = 0; y < h; y++) PackRGBARow(rows[y], w, transparent_key);
    uint32_t *result = pixels;
    MemFree(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (width) *width = w;
    if (height) *height = h;
    return result;
}

static int ReadFileBytes(void *source, uint8_t *bytes, size_t count)
{
    return fread(bytes, 1, count, (FILE *)source) == count;
}

uint32_t *LoadPNG(const char *path, int *width, int *height)
{
    if (!path) return nullptr;
    FILE *file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "PNG: %s: cannot open\n", path);
        return nullptr;
    }
    char why[200];
    uint32_t *pixels = DecodePNG(PngSource{ReadFileBytes, file}, 0, width, height, why, sizeof why);
    fclose(file);
    if (!pixels) fprintf(stderr, "PNG: %s: %s\n", path, why);
    return pixels;
}
