// BMP and JPEG loaders. BMP headers are never believed: sizes are checked against
// BMP_MAX_SIDE and against the bytes the stream really holds before anything is
// allocated, so a damaged or hostile file is refused instead of read past.
#include "image/picture.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>  // needs size_t and FILE first

#include "files/memory.h"
#include "files/stream.h"

static char picture_failure[200];

const char *PictureFailure() { return picture_failure; }

// Notes why `name` could not be loaded: `reason` follows the quoted name. A null
// reason takes the content lookup's (empty when the file does not exist).
static void FailPicture(const char *name, const char *reason)
{
    if (reason)
        snprintf(picture_failure, sizeof picture_failure, "'%.80s' %s", name, reason);
    else
        snprintf(picture_failure, sizeof picture_failure, "%s", ContentRefusal());
}

// ---- BMP ----------------------------------------------------------------------------

enum {
    BMP_SIZE_OFFSET = 18,    // width, then height: 32-bit little-endian
    BMP_DEPTH_OFFSET = 28,   // bits per pixel (low byte)
    BMP_DATA_24 = 54,        // pixel rows of a 24-bit file
    BMP_DATA_8 = 54 + 1024,  // pixel rows of an 8-bit file, after its 256-entry palette
};

struct BmpHeader {
    int width, height;
    int depth;       // low byte of the bits-per-pixel field
    long long size;  // bytes in the stream
};

static int32_t LittleInt(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

// Reads the fields the loaders use; 0 unless the file starts with "BM" and both
// sides are 1..BMP_MAX_SIDE (bottom-up rows only: a negative height is refused).
static int ReadBmpHeader(Stream *stream, BmpHeader *header)
{
    uint8_t bytes[BMP_DEPTH_OFFSET + 1];
    if (StreamRead(bytes, 1, (int)sizeof bytes, stream) != (int)sizeof bytes) return 0;
    if (bytes[0] != 'B' || bytes[1] != 'M') return 0;
    header->width = LittleInt(bytes + BMP_SIZE_OFFSET);
    header->height = LittleInt(bytes + BMP_SIZE_OFFSET + 4);
    header->depth = bytes[BMP_DEPTH_OFFSET];
    if (header->width <= 0 || header->height <= 0 || header->width > BMP_MAX_SIDE || header->height > BMP_MAX_SIDE)
        return 0;
    StreamSeek(stream, 0, 2);
    header->size = StreamTell(stream);
    return 1;
}

// Reads the pixel rows that follow the header and closes the stream. Stored rows
// are `bytes_per_pixel` x width bytes padded to a multiple of 4, bottom row
// first; `convert(out row, stored row)` turns one into a result row (top row
// first). The last stored row may lack its padding (nothing follows it), so only
// its pixel bytes are required. Null when the stream is shorter than its rows.
template <typename Pixel, typename Convert>
static Pixel *ReadBmpPixels(Stream *stream, const BmpHeader *header, int data_offset, int bytes_per_pixel, int *width,
                            int *height, Convert convert)
{
    int row_bytes = header->width * bytes_per_pixel;
    int stride = (row_bytes + 3) & ~3;
    long long needed = data_offset + (long long)stride * (header->height - 1) + row_bytes;
    Pixel *out = nullptr;
    uint8_t *row = nullptr;
    if (header->size >= needed) {
        out = (Pixel *)MemAlloc((size_t)header->width * header->height * sizeof(Pixel));
        row = (uint8_t *)MemAlloc((size_t)stride);
    }
    int ok = out && row;
    StreamSeek(stream, data_offset, 0);
    for (int y = header->height - 1; y >= 0 && ok; y--) {
        int wanted = y > 0 ? stride : row_bytes;
        ok = StreamRead(row, 1, wanted, stream) == wanted;
        if (ok) convert(out + (size_t)y * header->width, row);
    }
    MemFree(row);
    StreamClose(stream);
    if (!ok) {
        MemFree(out);
        return nullptr;
    }
    picture_failure[0] = 0;
    if (width) *width = header->width;
    if (height) *height = header->height;
    return out;
}

// Opens a BMP and reads its checked header; null (stream closed) on any failure.
static Stream *OpenBmp(const char *name, BmpHeader *header)
{
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) {
        FailPicture(name, nullptr);
        return nullptr;
    }
    if (!ReadBmpHeader(stream, header)) {
        StreamClose(stream);
        FailPicture(name, "is not a BMP picture VELQ reads (damaged header, or sides outside 1..16384)");
        return nullptr;
    }
    return stream;
}

// The rows of a BMP that could not be read: the file is shorter than its header
// says, or there is no memory for them.
static void FailBmpRows(const char *name)
{
    FailPicture(name, "is shorter than its pixel rows, or too large for memory");
}

uint32_t *LoadBMP(const char *name, int *width, int *height)
{
    BmpHeader header;
    Stream *stream = OpenBmp(name, &header);
    if (!stream) return nullptr;
    int w = header.width;
    uint32_t *pixels =
        ReadBmpPixels<uint32_t>(stream, &header, BMP_DATA_24, 3, width, height, [w](uint32_t *out, const uint8_t *in) {
            // blue, green, red -> 0x00RRGGBB
            for (int x = 0; x < w; x++, in += 3)
                out[x] = (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16;
        });
    if (!pixels) FailBmpRows(name);
    return pixels;
}

uint8_t *LoadBMP8(const char *name, int *width, int *height)
{
    BmpHeader header;
    Stream *stream = OpenBmp(name, &header);
    if (!stream) return nullptr;
    if (header.depth != 8) {
        StreamClose(stream);
        return (uint8_t *)LoadBMP(name, width, height);
    }
    int w = header.width;
    uint8_t *indices = ReadBmpPixels<uint8_t>(stream, &header, BMP_DATA_8, 1, width, height,
                                              [w](uint8_t *out, const uint8_t *in) { memcpy(out, in, (size_t)w); });
    if (!indices) FailBmpRows(name);
    return indices;
}

// Nearest-neighbour resize with single-precision steps, truncating toward zero.
// The source is returned unchanged at the same size and freed otherwise. Float
// steps summed over many columns can creep past the last source element, so
// indices are held to the source.
template <typename Pixel>
static Pixel *ResizeNearest(Pixel *source, int source_width, int source_height, int width, int height)
{
    if (!source) return nullptr;
    if (source_width == width && source_height == height) return source;
    Pixel *result = nullptr;
    if (width > 0 && height > 0 && width <= BMP_MAX_SIDE && height <= BMP_MAX_SIDE)
        result = (Pixel *)MemAlloc((size_t)width * height * sizeof(Pixel));
    if (result) {
        float step_x = (float)source_width / (float)width, step_y = (float)source_height / (float)height;
        float fy = 0.0f;
        for (int y = 0; y < height; y++, fy += step_y) {
            int row = (int)fy < source_height ? (int)fy : source_height - 1;
            const Pixel *in = source + (size_t)row * source_width;
            Pixel *out = result + (size_t)y * width;
            float fx = 0.0f;
            for (int x = 0; x < width; x++, fx += step_x) {
                int column = (int)fx;
                out[x] = in[column < source_width ? column : source_width - 1];
            }
        }
    }
    MemFree(source);
    return result;
}

static int SizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && width <= BMP_MAX_SIDE && height <= BMP_MAX_SIDE;
}

uint32_t *LoadBMPScaled(const char *name, int width, int height)
{
    if (!SizeAllowed(width, height)) return nullptr;
    int w = 0, h = 0;
    uint32_t *pixels = LoadBMP(name, &w, &h);
    return ResizeNearest(pixels, w, h, width, height);
}

// Whatever LoadBMP8 returned is resized as one byte per pixel: meant for 8-bit
// files (a 24-bit file's block is larger than w x h bytes, so this stays inside it).
uint8_t *LoadBMP8Scaled(const char *name, int width, int height)
{
    if (!SizeAllowed(width, height)) return nullptr;
    int w = 0, h = 0;
    uint8_t *indices = LoadBMP8(name, &w, &h);
    return ResizeNearest(indices, w, h, width, height);
}

// ---- JPEG --------------------------------------------------------------------------

static_assert(JPEG_LIB_VERSION == 62, "VELQ decodes through the classic version 62 interface");

// libjpeg's standard error manager with a fatal exit that prints the library's
// message (its own output routine, to stderr) and jumps back into LoadJPEG.
struct JpegErrorExit {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    jmp_buf back;
};

static void ReturnToLoader(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(((JpegErrorExit *)info->err)->back, 1);
}

uint32_t *LoadJPEG(const char *name, int *width, int *height)
{
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) {
        FailPicture(name, nullptr);
        return nullptr;
    }
    // The decoder reads a real file: a loose file from its start, an archive entry
    // from its offset in the archive file. A compiled-in entry has no file.
    if (stream->kind == STREAM_BUILTIN || !stream->file ||
        fseek(stream->file, (long)stream->file_offset, SEEK_SET) != 0) {
        StreamClose(stream);
        FailPicture(name, "is not in a file the JPEG decoder can read");
        return nullptr;
    }
    FailPicture(name, "cannot be decoded as a JPEG picture");  // until the end is reached
    jpeg_decompress_struct info;
    JpegErrorExit error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ReturnToLoader;
    uint32_t *volatile pixels = nullptr;
    if (setjmp(error.back)) {
        jpeg_destroy_decompress(&info);
        StreamClose(stream);
        MemFree(pixels);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, stream->file);
    jpeg_read_header(&info, TRUE);
    // Four-component (CMYK, YCCK) pictures have no RGB conversion in libjpeg.
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        fprintf(stderr, "JPEG: %s: CMYK pictures are not supported\n", name);
        FailPicture(name, "is a CMYK JPEG picture, which VELQ does not read");
        longjmp(error.back, 1);
    }
    if (info.image_width > BMP_MAX_SIDE || info.image_height > BMP_MAX_SIDE) {
        fprintf(stderr, "JPEG: %s: picture too large (%u x %u)\n", name, info.image_width, info.image_height);
        FailPicture(name, "is larger than 16384 pixels a side");
        longjmp(error.back, 1);
    }
    jpeg_start_decompress(&info);
    const int components = info.output_components;  // 3 (RGB) or 1 (grayscale) by now
    const int w = (int)info.output_width, h = (int)info.output_height;
    if (components != 3 && components != 1) longjmp(error.back, 1);
    JSAMPARRAY row = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE, (JDIMENSION)(w * components), 1);
    pixels = (uint32_t *)MemAlloc((size_t)w * h * 4);
    if (!pixels) longjmp(error.back, 1);
    while (info.output_scanline < info.output_height) {
        uint32_t *out = pixels + (size_t)info.output_scanline * w;
        if (jpeg_read_scanlines(&info, row, 1) != 1) longjmp(error.back, 1);
        const JSAMPLE *in = row[0];
        if (components == 3)
            for (int x = 0; x < w; x++, in += 3) out[x] = (uint32_t)in[0] << 16 | (uint32_t)in[1] << 8 | in[2];
        else
            for (int x = 0; x < w; x++) out[x] = (uint32_t)in[x] * 0x010101u;  // gray to equal R, G, B
    }
    const int image_width = (int)info.image_width, image_height = (int)info.image_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    StreamClose(stream);
    picture_failure[0] = 0;
    if (width) *width = image_width;
    if (height) *height = image_height;
    return pixels;
}

// ---- either ---------------------------------------------------------------------------

bitmap_t LoadPicture(const char *name)
{
    bitmap_t picture = {nullptr, 0, 0};
    picture.pixels = LoadBMP(name, &picture.width, &picture.height);
    if (!picture.pixels) picture.pixels = LoadJPEG(name, &picture.width, &picture.height);
    if (!picture.pixels) picture.width = picture.height = 0;
    return picture;
}
