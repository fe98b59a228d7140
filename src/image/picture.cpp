// BMP, JPEG and PNG loaders. BMP headers are never believed: sizes are checked against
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
#include "image/png.h"

// Room for the quoted name (at most 80 characters) and a reason of up to 300.
static char picture_failure[400];

const char *PictureFailure() { return picture_failure; }

const char *PictureFailureOf(const char *name)
{
    static char text[sizeof picture_failure];
    if (picture_failure[0]) return picture_failure;
    snprintf(text, sizeof text, "'%.80s' was not found", name);
    return text;
}

// Notes why `name` could not be loaded: `reason` follows the quoted name. A null
// reason takes the content lookup's (empty when the file does not exist).
static void FailPicture(const char *name, const char *reason)
{
    if (reason)
        snprintf(picture_failure, sizeof picture_failure, "'%.80s' %.300s", name, reason);
    else
        snprintf(picture_failure, sizeof picture_failure, "%.390s", ContentRefusal());
}

// ---- BMP ----------------------------------------------------------------------------
//
// A BMP file: a 14-byte file header ("BM", file size, reserved, offset of the pixel
// rows), then an information header whose first 4 bytes give its size: 12 (the core
// header: 16-bit sides, palette entries of 3 bytes), 40 (the common header), 52 or 56
// (with colour masks), 108 (V4) or 124 (V5); the colour masks of a BITFIELDS file
// follow a 40-byte header and lie inside the longer ones, at file byte 54 either way.
// Then the palette (entries blue, green, red, and a fourth byte except in the core
// form), then the rows, each padded to a multiple of 4 bytes, bottom row first unless
// the height is negative. VELQ reads uncompressed 8-bit (paletted), 24-bit and
// 32-bit (BI_RGB or BITFIELDS) pictures and refuses everything else by name.

enum {
    BMP_FILE_HEADER = 14,
    BMP_CORE_HEADER = 12,
    BMP_INFO_HEADER = 40,
    BMP_LARGEST_HEADER = 124,                 // V5
    BMP_MASKS_OFFSET = BMP_FILE_HEADER + 40,  // red, green, blue masks of BITFIELDS
    BMP_RGB = 0,                              // compression: none
    BMP_RLE8 = 1,
    BMP_RLE4 = 2,
    BMP_BITFIELDS = 3,
    BMP_HOLDS_JPEG = 4,
    BMP_HOLDS_PNG = 5,
};

struct BmpHeader {
    int width, height;      // both 1..BMP_MAX_SIDE
    int top_down;           // rows stored top row first (a negative height in the file)
    int depth;              // 8, 24 or 32
    int data_offset;        // where the first stored row starts
    uint32_t masks[3];      // red, green, blue bits of a 32-bit pixel
    uint32_t alpha_mask;    // the alpha bits of a 32-bit pixel; 0 when it has none
    uint32_t palette[256];  // 0x00RRGGBB; entries the file does not hold are black
    long long size;         // bytes in the stream
};

static int32_t LittleInt(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static int LittleShort(const uint8_t *p) { return p[0] | p[1] << 8; }

// Why the last ReadBmpHeader call refused its file (follows the file's name).
static char bmp_refusal[120];

static int RefuseBmp(const char *format, long long value = 0)
{
    snprintf(bmp_refusal, sizeof bmp_refusal, format, value);
    return 0;
}

// A colour mask must be one run of set bits.
static int IsContiguousMask(uint32_t mask)
{
    if (mask == 0) return 0;
    while (!(mask & 1)) mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

// The three 32-bit masks: the standard ones for BI_RGB, the file's for BITFIELDS
// (each one run of bits, no two sharing a bit). The alpha bits, which VELQ only
// looks at to warn that they are ignored: the top byte of a BI_RGB pixel, or the
// alpha mask that headers of 56 bytes and more hold after the colour masks.
static int ReadBmpMasks(const uint8_t *bytes, int compression, int info_size, BmpHeader *header)
{
    const uint32_t standard[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    for (int c = 0; c < 3; c++)
        header->masks[c] =
            compression == BMP_BITFIELDS ? (uint32_t)LittleInt(bytes + BMP_MASKS_OFFSET + 4 * c) : standard[c];
    const uint32_t *m = header->masks;
    if (!IsContiguousMask(m[0]) || !IsContiguousMask(m[1]) || !IsContiguousMask(m[2]) || (m[0] & m[1]) ||
        (m[0] & m[2]) || (m[1] & m[2]))
        return RefuseBmp("has colour masks VELQ cannot read (each must be one run of bits, apart from the others)");
    uint32_t alpha = 0xFF000000u;
    if (compression == BMP_BITFIELDS) alpha = info_size >= 56 ? (uint32_t)LittleInt(bytes + BMP_MASKS_OFFSET + 12) : 0;
    header->alpha_mask = alpha & ~(m[0] | m[1] | m[2]);
    return 1;
}

// Depth and compression: uncompressed 8-, 24- and 32-bit, and BITFIELDS at 32 bits.
static int CheckBmpForm(int depth, int compression)
{
    if (compression == BMP_RLE8 || compression == BMP_RLE4)
        return RefuseBmp("is an RLE-compressed BMP, which VELQ does not read (save it uncompressed)");
    if (compression == BMP_HOLDS_JPEG || compression == BMP_HOLDS_PNG)
        return RefuseBmp("is a BMP that holds a JPEG or PNG picture, which VELQ does not read");
    if (compression != BMP_RGB && compression != BMP_BITFIELDS)
        return RefuseBmp("is a BMP of unknown compression %lld", compression);
    if (depth != 8 && depth != 24 && depth != 32)
        return RefuseBmp("is a %lld-bit BMP: VELQ reads 8-bit (paletted), 24-bit and 32-bit pictures", depth);
    if (compression == BMP_BITFIELDS && depth != 32)
        return RefuseBmp("is a %lld-bit BMP with colour masks: VELQ reads masks only in 32-bit pictures", depth);
    return 1;
}

// Reads the palette of `entries` entries of `entry_size` bytes at `offset`; the
// rest of the 256 stay black.
static int ReadBmpPalette(Stream *stream, long long offset, int entries, int entry_size, BmpHeader *header)
{
    memset(header->palette, 0, sizeof header->palette);
    if (offset + (long long)entries * entry_size > header->size) return RefuseBmp("is shorter than its palette");
    uint8_t bytes[256 * 4];
    StreamSeek(stream, (int)offset, 0);
    if (StreamRead(bytes, 1, entries * entry_size, stream) != entries * entry_size)
        return RefuseBmp("is shorter than its palette");
    for (int i = 0; i < entries; i++) {
        const uint8_t *e = bytes + i * entry_size;  // blue, green, red
        header->palette[i] = (uint32_t)e[0] | (uint32_t)e[1] << 8 | (uint32_t)e[2] << 16;
    }
    return 1;
}

// Reads and checks everything the loaders use; 0 (with bmp_refusal saying why)
// unless the file is a BMP of a form VELQ reads with sides 1..BMP_MAX_SIDE.
static int ReadBmpHeader(Stream *stream, BmpHeader *header)
{
    StreamSeek(stream, 0, 2);
    header->size = StreamTell(stream);
    StreamSeek(stream, 0, 0);
    uint8_t bytes[BMP_FILE_HEADER + BMP_LARGEST_HEADER];
    memset(bytes, 0, sizeof bytes);
    int got = StreamRead(bytes, 1, (int)sizeof bytes, stream);
    if (got < 2 || bytes[0] != 'B' || bytes[1] != 'M')
        return RefuseBmp("is not a BMP picture (it does not start with \"BM\")");
    int info_size = LittleInt(bytes + BMP_FILE_HEADER);
    int core = info_size == BMP_CORE_HEADER;
    if (!core && info_size != BMP_INFO_HEADER && info_size != 52 && info_size != 56 && info_size != 108 &&
        info_size != BMP_LARGEST_HEADER)
        return RefuseBmp("is a BMP with an information header of %lld bytes, which VELQ does not know", info_size);
    int headers_end = BMP_FILE_HEADER + info_size;
    if (got < headers_end) return RefuseBmp("is shorter than its header");

    long long width, height;
    int depth, compression = BMP_RGB, entries = 0;
    if (core) {
        width = LittleShort(bytes + 18);
        height = LittleShort(bytes + 20);
        depth = LittleShort(bytes + 24);
    } else {
        width = LittleInt(bytes + 18);
        height = LittleInt(bytes + 22);
        depth = LittleShort(bytes + 28);
        compression = LittleInt(bytes + 30);
        entries = LittleInt(bytes + 46);
    }
    if (!CheckBmpForm(depth, compression)) return 0;
    header->top_down = height < 0;
    if (height < 0) height = -height;
    if (width < 1 || height < 1 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
        return RefuseBmp("has sides outside 1..16384 pixels");
    header->width = (int)width;
    header->height = (int)height;
    header->depth = depth;

    // The masks of a BITFIELDS file with a 40-byte header follow it.
    long long after_headers = headers_end;
    if (compression == BMP_BITFIELDS && info_size == BMP_INFO_HEADER) {
        after_headers += 12;
        if (got < after_headers) return RefuseBmp("is shorter than its colour masks");
    }
    header->alpha_mask = 0;
    if (depth == 32 && !ReadBmpMasks(bytes, compression, info_size, header)) return 0;

    // A data offset of 0 means "right after the headers and the palette".
    long long data_offset = (uint32_t)LittleInt(bytes + 10);
    if (depth == 8) {
        int entry_size = core ? 3 : 4;
        if (entries < 0 || entries > 256) return RefuseBmp("has a palette of %lld colours (at most 256)", entries);
        if (entries == 0) entries = 256;
        // Writers that leave the count at 0 and store fewer entries say so
        // through the data offset: only the entries before it are palette.
        if (data_offset >= after_headers && data_offset < after_headers + (long long)entries * entry_size)
            entries = (int)((data_offset - after_headers) / entry_size);
        if (entries == 0) return RefuseBmp("is an 8-bit BMP without a palette");
        if (!ReadBmpPalette(stream, after_headers, entries, entry_size, header)) return 0;
        after_headers += (long long)entries * entry_size;
    }
    if (data_offset == 0) data_offset = after_headers;
    if (data_offset < after_headers)
        return RefuseBmp("has its pixel rows at byte %lld, inside its header", data_offset);
    if (data_offset > header->size) return RefuseBmp("is shorter than its pixel rows");
    header->data_offset = (int)data_offset;
    return 1;
}

// Reads the pixel rows and closes the stream. Stored rows are depth x width bits
// padded to a multiple of 4 bytes; `convert(out row, stored row)` turns one into
// a result row (top row first). The last stored row may lack its padding (nothing
// follows it), so only its pixel bytes are required. Null when the stream is
// shorter than its rows or there is no memory for them.
template <typename Pixel, typename Convert>
static Pixel *ReadBmpPixels(Stream *stream, const BmpHeader *header, int *width, int *height, Convert convert)
{
    int row_bytes = header->width * (header->depth / 8);
    int stride = (row_bytes + 3) & ~3;
    long long needed = header->data_offset + (long long)stride * (header->height - 1) + row_bytes;
    Pixel *out = nullptr;
    uint8_t *row = nullptr;
    if (header->size >= needed) {
        out = (Pixel *)MemAlloc((size_t)header->width * header->height * sizeof(Pixel));
        row = (uint8_t *)MemAlloc((size_t)stride);
    }
    int ok = out && row;
    StreamSeek(stream, header->data_offset, 0);
    for (int stored = 0; stored < header->height && ok; stored++) {
        int wanted = stored < header->height - 1 ? stride : row_bytes;
        ok = StreamRead(row, 1, wanted, stream) == wanted;
        int y = header->top_down ? stored : header->height - 1 - stored;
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
        FailPicture(name, bmp_refusal);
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

// One channel of a 32-bit pixel scaled to 8 bits: a wider channel keeps its top
// 8 bits, a narrower one is stretched so that its largest value becomes 255.
static uint32_t MaskedChannel(uint32_t pixel, uint32_t mask)
{
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) shift++;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1)) bits++;
    uint32_t value = (pixel & mask) >> shift;
    if (bits >= 8) return value >> (bits - 8);
    return (value * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1);
}

// One stored row to 0x00RRGGBB pixels.
static void ConvertBmpRow(const BmpHeader *header, uint32_t *out, const uint8_t *in)
{
    int w = header->width;
    if (header->depth == 8) {
        for (int x = 0; x < w; x++) out[x] = header->palette[in[x]];
    } else if (header->depth == 24) {
        for (int x = 0; x < w; x++, in += 3)  // blue, green, red
            out[x] = (uint32_t)in[0] | (uint32_t)in[1] << 8 | (uint32_t)in[2] << 16;
    } else {
        const uint32_t *m = header->masks;
        for (int x = 0; x < w; x++, in += 4) {
            uint32_t p = (uint32_t)LittleInt(in);
            out[x] = MaskedChannel(p, m[0]) << 16 | MaskedChannel(p, m[1]) << 8 | MaskedChannel(p, m[2]);
        }
    }
}

static void (*picture_warning_hook)(const char *file, const char *text) = nullptr;

void SetPictureWarningHook(void (*hook)(const char *file, const char *text)) { picture_warning_hook = hook; }

// What the alpha bits of a 32-bit BMP's rows held.
struct AlphaSeen {
    int below_opaque;  // a pixel whose alpha is not all ones
    int above_zero;    // a pixel whose alpha is not all zeros
};

static void NoteBmpAlpha(const BmpHeader *header, const uint8_t *row, AlphaSeen *seen)
{
    for (int x = 0; x < header->width; x++, row += 4) {
        uint32_t alpha = (uint32_t)LittleInt(row) & header->alpha_mask;
        seen->below_opaque |= alpha != header->alpha_mask;
        seen->above_zero |= alpha != 0;
    }
}

// Alpha that is all ones says nothing, and all zeros is how most writers leave
// the unused fourth byte; anything else is transparency that VELQ does not draw.
static void WarnOfIgnoredAlpha(const char *name, const AlphaSeen &seen)
{
    if (!picture_warning_hook || !seen.below_opaque || !seen.above_zero) return;
    char text[200];
    snprintf(text, sizeof text,
             "'%.80s' is a 32-bit BMP with an alpha channel: VELQ ignores alpha and draws every pixel opaque", name);
    picture_warning_hook(name, text);
}

uint32_t *LoadBMP(const char *name, int *width, int *height)
{
    BmpHeader header;
    Stream *stream = OpenBmp(name, &header);
    if (!stream) return nullptr;
    const BmpHeader *h = &header;
    AlphaSeen seen = {0, 0};
    uint32_t *pixels =
        ReadBmpPixels<uint32_t>(stream, &header, width, height, [h, &seen](uint32_t *out, const uint8_t *in) {
            ConvertBmpRow(h, out, in);
            if (h->alpha_mask) NoteBmpAlpha(h, in, &seen);
        });
    if (!pixels) FailBmpRows(name);
    if (pixels) WarnOfIgnoredAlpha(name, seen);
    return pixels;
}

int BmpPixelDepth(const char *name)
{
    BmpHeader header;
    Stream *stream = OpenBmp(name, &header);
    if (!stream) return 0;
    StreamClose(stream);
    return header.depth;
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
    uint8_t *indices = ReadBmpPixels<uint8_t>(stream, &header, width, height,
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

// libjpeg's standard error manager with a fatal exit that keeps the library's
// message as the reason the picture was refused and jumps back into LoadJPEG.
// Its warnings (a file cut short is decoded with gray rows at the end, as far as
// it goes) are not printed: the library never writes to standard error.
struct JpegErrorExit {
    jpeg_error_mgr manager;  // first: libjpeg hands back a pointer to it
    jmp_buf back;
    const char *name;
};

static void ReturnToLoader(j_common_ptr info)
{
    JpegErrorExit *error = (JpegErrorExit *)info->err;
    char message[JMSG_LENGTH_MAX], reason[JMSG_LENGTH_MAX + 60];
    (*info->err->format_message)(info, message);
    snprintf(reason, sizeof reason, "cannot be decoded as a JPEG picture: %s", message);
    FailPicture(error->name, reason);
    longjmp(error->back, 1);
}

static void KeepJpegMessageQuiet(j_common_ptr) {}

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
    error.manager.output_message = KeepJpegMessageQuiet;
    error.name = name;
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
        FailPicture(name, "is a CMYK JPEG picture, which VELQ does not read");
        longjmp(error.back, 1);
    }
    if (info.image_width > BMP_MAX_SIDE || info.image_height > BMP_MAX_SIDE) {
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

// ---- PNG ---------------------------------------------------------------------------

static int ReadStreamBytes(void *source, uint8_t *bytes, size_t count)
{
    return StreamRead(bytes, 1, (int)count, (Stream *)source) == (int)count;
}

static uint32_t *LoadPNGFromStream(const char *name, int transparent_key, int *width, int *height)
{
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) {
        FailPicture(name, nullptr);
        return nullptr;
    }
    char why[160], reason[220];
    uint32_t *pixels = DecodePNG(PngSource{ReadStreamBytes, stream}, transparent_key, width, height, why, sizeof why);
    StreamClose(stream);
    if (pixels) {
        picture_failure[0] = 0;
        return pixels;
    }
    snprintf(reason, sizeof reason, "cannot be decoded as a PNG picture: %s", why);
    FailPicture(name, reason);
    return nullptr;
}

uint32_t *LoadPNGPicture(const char *name, int *width, int *height)
{
    return LoadPNGFromStream(name, 0, width, height);
}

// ---- any of them ------------------------------------------------------------------------

enum PictureKind { PICTURE_MISSING, PICTURE_EMPTY, PICTURE_BMP, PICTURE_JPEG, PICTURE_PNG, PICTURE_UNKNOWN };

// The format the file's first bytes announce; MISSING (with the lookup's reason
// noted) when nothing can be opened under the name.
static int SniffPicture(const char *name)
{
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) {
        FailPicture(name, nullptr);
        return PICTURE_MISSING;
    }
    uint8_t head[8] = {0};
    int got = StreamRead(head, 1, (int)sizeof head, stream);
    StreamClose(stream);
    static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got <= 0) return PICTURE_EMPTY;
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') return PICTURE_BMP;
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) return PICTURE_JPEG;
    if (got == 8 && memcmp(head, png_signature, 8) == 0) return PICTURE_PNG;
    return PICTURE_UNKNOWN;
}

static bitmap_t LoadSniffedPicture(const char *name, int transparent_key)
{
    bitmap_t picture = {nullptr, 0, 0};
    switch (SniffPicture(name)) {
    case PICTURE_MISSING: break;
    case PICTURE_EMPTY: FailPicture(name, "is empty"); break;
    case PICTURE_BMP: picture.pixels = LoadBMP(name, &picture.width, &picture.height); break;
    case PICTURE_JPEG: picture.pixels = LoadJPEG(name, &picture.width, &picture.height); break;
    case PICTURE_PNG: picture.pixels = LoadPNGFromStream(name, transparent_key, &picture.width, &picture.height); break;
    default: FailPicture(name, "is not a BMP, JPEG or PNG picture (its first bytes are none of theirs)");
    }
    if (!picture.pixels) picture.width = picture.height = 0;
    return picture;
}

bitmap_t LoadPicture(const char *name) { return LoadSniffedPicture(name, 0); }

bitmap_t LoadKeyedPicture(const char *name) { return LoadSniffedPicture(name, 1); }
