// Picture loaders: BMP rows and padding, refused headers, 8-bit indices, the BMP
// forms of every header version, depth and row order, and the forms refused,
// nearest-neighbour resizing, JPEG colour/gray/CMYK/corrupt, JPEG entries of the
// archive (stored decodes in place, packed fails), PNG of every colour type and
// depth (loose and archived, with the transparent key), the choice of decoder by
// a file's first bytes, and the warning about a 32-bit BMP's ignored alpha.
#include "image/picture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "files/memory.h"
#include "files/stream.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// Stores `v` little-endian in the four bytes from `at`, lowest byte first. For example, PutWord(b,
// 2, 0x12345678) writes 78 56 34 12 into bytes 2..5. This is the byte order of BMP header fields
// and of the archive's words.
void PutWord(Bytes &b, size_t at, uint32_t v)
{
    // The buffer grows only when the word would run past its end, and resize fills the new bytes
    // with zeros. Callers can therefore patch a word anywhere without sizing the buffer first.
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// ---- PNG pictures -------------------------------------------------------------------

// The picture every PNG test file holds: 3 x 2 pixels, each with an alpha (two
// fully transparent, one half). Gray forms use the red value as the gray level.
struct TruePixel {
    uint8_t r, g, b, a;
};
// Pixels are stored row by row, so pixel (x, y) is index y * 3 + x. Pixels 1 and 4 have alpha 0
// and pixel 2 has alpha 128. Pixel 1's colour (20, 180, 60) is the one the RGB colour key names.
const TruePixel kTruth[6] = {{200, 30, 40, 255},   {20, 180, 60, 0}, {10, 20, 230, 128},
                             {250, 250, 250, 255}, {0, 0, 0, 0},     {90, 90, 90, 255}};

// Each field goes straight to png_set_IHDR or tRNS in EncodePng. A non-zero `interlace` selects
// Adam7.
struct PngForm {
    const char *what;
    int color_type;
    int depth;
    int interlace;
    int rgb_key;  // RGB only: a tRNS colour key naming pixel 1's colour transparent
};
// Shared by the archive, refusal and first-bytes tests as an ordinary PNG with an alpha channel.
const PngForm kRgba8 = {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, 0};

// One sample of `value` (0..255) at `depth` bits, big-endian for 16 bits.
void PutSample(Bytes &row, int depth, uint8_t value)
{
    // Only depths 8 and 16 reach here. The 4-bit palette form packs its own nibbles and never
    // calls this.
    if (depth == 16) {
        row.push_back(value);
        row.push_back(value);  // value * 257: the high byte is the value
    } else {
        row.push_back(value);
    }
}

// The CRC-32 a PNG chunk ends with, bit by bit.
uint32_t ChunkCrc(const uint8_t *bytes, size_t count)
{
    // The reflected CRC-32 that PNG uses: start from all ones, fold in each byte, invert at the
    // end. The tests need it to make a patched chunk valid again.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; i++) {
        crc ^= bytes[i];
        // For each bit, shift right, and XOR in the polynomial when the bit shifted out was 1.
        for (int k = 0; k < 8; k++) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// kTruth encoded in `form` through libpng's writer.
Bytes EncodePng(const PngForm &form)
{
    // The write callback below appends to this vector, so the encoded file never touches the disk.
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands every output piece to the first lambda through the io pointer `&out`. The flush
    // lambda has nothing to do because nothing is buffered outside `out`.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            Bytes *b = (Bytes *)png_get_io_ptr(p);
            b->insert(b->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, 3, 2, form.depth, form.color_type,
                 form.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    // Palette entry i is kTruth[i] and its alpha, so the palette form's pixel indices are just the
    // pixel numbers 0..5.
    png_color palette[6];
    png_byte alphas[6];
    for (int i = 0; i < 6; i++) palette[i] = {kTruth[i].r, kTruth[i].g, kTruth[i].b}, alphas[i] = kTruth[i].a;
    // Only the palette form gets a PLTE. Its tRNS gives every entry kTruth's alpha, so palette
    // pictures carry the same transparency as RGBA ones.
    if (form.color_type == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 6);
        png_set_tRNS(png, info, alphas, 6, nullptr);
    }
    // The png_color_16 fields are index, red, green, blue, gray. Only red, green and blue matter
    // for an RGB key.
    if (form.rgb_key) {
        png_color_16 key = {0, kTruth[1].r, kTruth[1].g, kTruth[1].b, 0};
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    // Rows are built whole, even for the interlaced form. png_write_image takes full rows and
    // makes the Adam7 passes itself.
    std::vector<Bytes> rows(2);
    for (int y = 0; y < 2; y++) {
        Bytes &row = rows[y];
        for (int x = 0; x < 3; x++) {
            const TruePixel &t = kTruth[y * 3 + x];
            switch (form.color_type) {
            // Each row holds three 4-bit indices in two bytes. Row 1 (indices 3, 4, 5) becomes
            // 0x34 then 0x50: x = 2 starts a new byte whose low nibble stays 0 as padding.
            case PNG_COLOR_TYPE_PALETTE:  // 4-bit indices, two to a byte, high nibble first
                if (x % 2 == 0)
                    row.push_back((uint8_t)((y * 3 + x) << 4));
                else
                    row.back() |= (uint8_t)(y * 3 + x);
                break;
            // Gray forms write the red value as the gray level, matching the expectation in the
            // PNG test.
            case PNG_COLOR_TYPE_GRAY: PutSample(row, form.depth, t.r); break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                PutSample(row, form.depth, t.r);
                PutSample(row, form.depth, t.a);
                break;
            // Covers RGB and RGBA; only RGBA adds the alpha sample.
            default:
                PutSample(row, form.depth, t.r);
                PutSample(row, form.depth, t.g);
                PutSample(row, form.depth, t.b);
                if (form.color_type == PNG_COLOR_TYPE_RGB_ALPHA) PutSample(row, form.depth, t.a);
            }
        }
    }
    // These pointers stay valid because `rows` is not changed again before png_write_image reads
    // them.
    png_bytep pointers[2] = {rows[0].data(), rows[1].data()};
    png_write_image(png, pointers);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A bottom-up BMP; padding bytes are 0xEE so that a loader which forgets to skip
// them shows it.
Bytes MakeBmp(int width, int height, int depth, const std::function<uint32_t(int, int)> &pixel)
{
    // Rows start after the 14-byte file header and the 40-byte information header, at 54. An 8-bit
    // file first adds 256 palette entries of 4 bytes, giving 1078.
    int data = depth == 8 ? 1078 : 54;
    int row = depth == 8 ? width : width * 3;
    // Rows are padded to a multiple of 4 bytes. For example, width 5 at 24 bits is 15 bytes,
    // stored in 16.
    int stride = (row + 3) & ~3;
    Bytes b(data, 0);
    b[0] = 'B';
    b[1] = 'M';
    // File size at 2, rows' offset at 10, header size at 14, then width and height. A positive
    // height means bottom-up rows. Planes go at 26 and bit count at 28; compression at 30 stays 0.
    PutWord(b, 2, data + stride * height);
    PutWord(b, 10, data);
    PutWord(b, 14, 40);
    PutWord(b, 18, (uint32_t)width);
    PutWord(b, 22, (uint32_t)height);
    b[26] = 1;
    b[28] = (uint8_t)depth;
    for (int i = 54; i < data; i++) b[i] = 0x77;  // palette: skipped by the loader
    // Bottom-up storage: picture row height - 1 is written first and row 0 last, so a loader that
    // keeps file order shows the picture flipped.
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            // `pixel` gives 0xRRGGBB, written as B, G, R. In 8-bit files only its low byte is
            // written, as the palette index.
            uint32_t p = pixel(x, y);
            if (depth == 8) {
                b.push_back((uint8_t)p);
            } else {
                b.push_back((uint8_t)p);
                b.push_back((uint8_t)(p >> 8));
                b.push_back((uint8_t)(p >> 16));
            }
        }
        // Padding uses 0xEE rather than zero, so a loader that reads it as pixel data produces
        // colours the test can see.
        for (int i = row; i < stride; i++) b.push_back(0xEE);
    }
    return b;
}

// Red is x * 40 + 3, green is y * 50 + 7, blue is x * 7 + y * 11 + 1. Each pixel of the small test
// pictures differs, and no channel is zero. For example, (1, 2) gives 0x2B6B1E.
uint32_t Pattern(int x, int y) { return (uint32_t)((x * 40 + 3) << 16 | (y * 50 + 7) << 8 | (x * 7 + y * 11 + 1)); }

// Encodes a picture with libjpeg's compressor: quality 100, no chroma
// subsampling, so solid 8 x 8 blocks come back within a step or two.
Bytes EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                 const std::function<uint8_t(int, int, int)> &sample)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // libjpeg's standard error manager; the encoder is only fed well-formed input here.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // jpeg_stdio_dest needs a FILE, so the JPEG goes to a temporary file and is read back below.
    FILE *f = tmpfile();
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    // jpeg_set_defaults picks its settings from in_color_space, so the colour space must be set
    // first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // This runs after jpeg_set_defaults, which sets 2 x 2 sampling on the first component. Setting
    // every factor to 1 keeps full chroma, so each solid block decodes close to its colour.
    for (int c = 0; c < info.num_components; c++) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(width * components);
    // next_scanline is both libjpeg's progress and the y passed to `sample`, so rows are produced
    // top first.
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; x++)
            for (int c = 0; c < components; c++) row[x * components + c] = sample(x, info.next_scanline, c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out;
    // jpeg_finish_compress has written the whole stream, so reading from the start returns the
    // complete file.
    rewind(f);
    int ch;
    while ((ch = fgetc(f)) != EOF) out.push_back((uint8_t)ch);
    fclose(f);
    return out;
}

// Four solid 8 x 8 quadrants.
const uint8_t kQuadrant[4][3] = {{200, 30, 40}, {20, 180, 60}, {10, 20, 230}, {250, 250, 250}};

// A 16 x 16 picture: quadrant (y / 8) * 2 + x / 8 gives 0 top-left, 1 top-right, 2 bottom-left, 3
// bottom-right. Each quadrant fills whole 8 x 8 DCT blocks.
Bytes ColourJpeg()
{
    return EncodeJpeg(16, 16, 3, JCS_RGB, [](int x, int y, int c) { return kQuadrant[(y / 8) * 2 + x / 8][c]; });
}

// A 16 x 8 gray picture: left half 40, right half 210. Its height of 8 tells it apart from
// ColourJpeg's 16.
Bytes GrayJpeg()
{
    return EncodeJpeg(16, 8, 1, JCS_GRAYSCALE, [](int x, int, int) { return (uint8_t)(x < 8 ? 40 : 210); });
}

// Every test runs inside a fresh temporary directory that is also the working directory, so the
// relative names the tests write and load all land there. The archive is pointed at a name no test
// writes, so archive entries appear only where a test builds data/velq.dat and selects it.
struct PictureTest : testing::Test {
    std::string dir, previous;
    void SetUp() override
    {
        // mkdtemp replaces the six X's and creates the directory.
        char name[] = "/tmp/velq-picture-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        // After this, every relative path in the test resolves inside the temporary directory.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        SetArchive("no-archive.dat");
    }
    void TearDown() override
    {
        // Resets the archive before leaving, so a test that selected data/velq.dat does not hand
        // it to the next test.
        SetArchive("no-archive.dat");
        ASSERT_EQ(chdir(previous.c_str()), 0);
        // The name comes from mkdtemp's template and contains no quote, so single quotes are
        // enough for the shell.
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    // Writes `bytes` to `name`, creating an empty file when there are none. The empty cases rely
    // on this.
    static void Write(const char *name, const Bytes &bytes)
    {
        FILE *f = fopen(name, "wb");
        // An ASSERT failing in this helper returns only from Write; the calling test goes on.
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

// Checks that the top byte is zero and that red, green and blue are each within `tolerance` of
// `rgb`. Channel c is read from bit 16 - 8c: red at 16, green at 8, blue at 0.
void ExpectNear(uint32_t got, const uint8_t rgb[3], int tolerance, const char *what)
{
    EXPECT_EQ(got >> 24, 0u) << what;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR((int)((got >> (16 - 8 * c)) & 255), rgb[c], tolerance) << what << " channel " << c;
}

TEST_F(PictureTest, Bmp24RowsPaddingAndOrder)
{
    // Row bytes are 3, 6, 9, 12, 15, so every padding length 0..3 is covered.
    for (int width : {1, 2, 3, 4, 5}) {  // padding 1, 2, 3, 0, 1 bytes
        SCOPED_TRACE(width);
        Write("pic.bmp", MakeBmp(width, 3, 24, Pattern));
        int w = 0, h = 0;
        // Pixels come back as 0xRRGGBB with the top row first, even though the file stores it
        // last.
        uint32_t *p = LoadBMP("pic.bmp", &w, &h);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, 3);
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < width; x++) EXPECT_EQ(p[y * width + x], Pattern(x, y)) << x << "," << y;
        MemFree(p);
    }
    // A last stored row without its padding still loads: nothing follows it.
    Bytes cut = MakeBmp(3, 2, 24, Pattern);
    // Width 3 has 9 pixel bytes and 3 padding bytes per row. Dropping 3 bytes removes only the
    // padding of the last stored row, which is picture row 0, so p[0] tests that row.
    cut.resize(cut.size() - 3);
    Write("cut.bmp", cut);
    int w, h;
    uint32_t *p = LoadBMP("cut.bmp", &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], Pattern(0, 0));
    EXPECT_EQ(p[5], Pattern(2, 1));
    MemFree(p);
}

TEST_F(PictureTest, BadFilesAreRefusedByEveryBmpLoader)
{
    // Takes `b` by value, so each case patches its own copy of `good`.
    auto with = [](Bytes b, size_t at, uint32_t v) {
        PutWord(b, at, v);
        return b;
    };
    Bytes good = MakeBmp(4, 4, 24, Pattern);
    Bytes lower = good;
    lower[0] = 'b';
    lower[1] = 'm';
    // Width 4 at 24 bits has no padding, so the missing byte is pixel data. Compare the cut file
    // in the earlier test, which lost only padding and still loaded.
    Bytes short_rows(good.begin(), good.end() - 1);
    struct Case {
        const char *what;
        Bytes bytes;
    } cases[] = {
        {"lower-case bm", lower},
        {"zero width", with(good, 18, 0)},
        {"zero height", with(good, 22, 0)},
        {"negative width", with(good, 18, (uint32_t)-4)},
        {"top-down height over the limit", with(good, 22, (uint32_t) - (BMP_MAX_SIDE + 1))},
        {"width over the limit", with(good, 18, BMP_MAX_SIDE + 1)},
        {"huge sides in a tiny file", with(with(good, 18, BMP_MAX_SIDE), 22, BMP_MAX_SIDE)},
        {"one byte short of its rows", short_rows},
        {"header only", Bytes(good.begin(), good.begin() + 54)},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 20)},
        {"empty", Bytes()},
        {"8-bit, rows missing", Bytes()},
    };
    // A 4 x 4 8-bit file needs 1078 + 16 bytes; cutting at 1078 + 8 keeps two of its four rows.
    cases[11].bytes = MakeBmp(4, 4, 8, Pattern);
    cases[11].bytes.resize(1078 + 8);
    // Each bad file must be refused by all four loaders, plain and scaled, 24-bit and 8-bit.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.bmp", c.bytes);
        int w = -1, h = -1;
        EXPECT_EQ(LoadBMP("bad.bmp", &w, &h), nullptr);
        EXPECT_EQ(LoadBMPScaled("bad.bmp", 2, 2), nullptr);
        EXPECT_EQ(LoadBMP8("bad.bmp", &w, &h), nullptr);
        EXPECT_EQ(LoadBMP8Scaled("bad.bmp", 2, 2), nullptr);
        // A refused load leaves the width output untouched.
        EXPECT_EQ(w, -1);
    }
    int w, h;
    EXPECT_EQ(LoadBMP("missing.bmp", &w, &h), nullptr);
    EXPECT_EQ(LoadBMP8("missing.bmp", &w, &h), nullptr);
}

TEST_F(PictureTest, Bmp8IndicesAnd24BitFallback)
{
    // Width 5 gives 8-bit rows of 5 bytes padded to 8, so padding is checked for 8-bit files too.
    for (int width : {4, 5}) {
        // Index x * 16 + y stays below 256 for these sizes.
        Write("idx.bmp", MakeBmp(width, 2, 8, [](int x, int y) { return (uint32_t)(x * 16 + y); }));
        int w, h;
        uint8_t *p = LoadBMP8("idx.bmp", &w, &h);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, 2);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < width; x++) EXPECT_EQ(p[y * width + x], x * 16 + y);
        MemFree(p);
    }
    // A 24-bit file read as 8-bit comes back as 32-bit pixels.
    Write("rgb.bmp", MakeBmp(3, 2, 24, Pattern));
    int w, h;
    // For a 24-bit file LoadBMP8 returns 32-bit pixels behind its byte pointer, so the buffer is
    // read as uint32_t.
    uint32_t *p = (uint32_t *)LoadBMP8("rgb.bmp", &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 3);
    for (int i = 0; i < 6; i++) EXPECT_EQ(p[i], Pattern(i % 3, i / 3));
    MemFree(p);
}

// ---- BMP forms as authors' tools write them -------------------------------------

// How a test BMP is laid out: its information header's size (12 core, 40, 108 V4,
// 124 V5), depth, row order, compression, colour masks, palette and data offset.
struct BmpForm {
    // The defaults describe a bottom-up, uncompressed 24-bit file with a 40-byte header and the
    // usual 8-8-8 masks.
    int header = 40;
    int depth = 24;
    bool top_down = false;
    int compression = 0;
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    int colours = 0;       // the palette's colour-count field (0: 256 for 8-bit)
    int palette = -1;      // entries written (-1: as many as the count says, none above 8 bits)
    int gap = 0;           // bytes between the palette and the rows
    int data_offset = -1;  // the offset field (-1: where the rows really start)
};

// Palette entry i of the test pictures, and the index of pixel (x, y).
uint32_t PaletteColour(int i) { return (uint32_t)((i * 37 + 5) % 256 << 16 | (255 - i) << 8 | (i * 11) % 256); }
// Maps pixel (x, y) to a palette index below `entries`. For example, (2, 1) with 16 entries gives
// 17 % 16 = 1.
int PaletteIndex(int x, int y, int entries) { return (x * 7 + y * 3) % entries; }

// The picture a form should load as: the pattern, or its palette colours.
uint32_t FormPixel(const BmpForm &f, int x, int y)
{
    // For 8-bit forms the entry count is resolved as MakeBmpForm does: explicit palette size, then
    // the colour-count field, then 256.
    if (f.depth != 8) return Pattern(x, y);
    int entries = f.palette >= 0 ? f.palette : f.colours ? f.colours : 256;
    return PaletteColour(PaletteIndex(x, y, entries));
}

// One channel value placed in a mask: the 8-bit value's top bits when the mask is
// narrower, the value in the mask's top 8 bits when it is wider; nothing in an
// empty mask (a damaged file's).
uint32_t PutChannel(uint32_t value8, uint32_t mask)
{
    // __builtin_ctz is undefined for zero, so an empty mask returns before it is reached.
    if (mask == 0) return 0;
    int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
    // For example, value 0xC8 in the 5-bit mask 0x1F becomes 0xC8 >> 3 = 25 at shift 0. In the
    // 10-bit mask 0xFFC00000 it becomes 0xC8 << 2 = 0x320, shifted left by 22.
    uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return v << shift;
}

Bytes MakeBmpForm(const BmpForm &f, int width, int height)
{
    // A 12-byte core header has 16-bit sides and 3-byte palette entries; the others use 32-bit
    // fields and 4-byte entries.
    bool core = f.header == 12;
    int entry = core ? 3 : 4;
    // Forms deeper than 8 bits get no palette unless `palette` asks for one. For example, the
    // 24-bit form with 16 entries checks that the loader skips them.
    int entries = f.palette >= 0 ? f.palette : f.depth > 8 ? 0 : f.colours ? f.colours : 256;
    // With BITFIELDS and a 40-byte header, the three masks follow the header. In 108- and 124-byte
    // headers they lie inside it, at the same offset 54.
    int masks_after = f.compression == 3 && f.header == 40 ? 12 : 0;
    // For example, a V5 24-bit form puts its rows at 14 + 124 = 138, and a V3 8-bit form at 14 +
    // 40 + 1024 = 1078.
    int data = 14 + f.header + masks_after + entries * entry + f.gap;
    Bytes b(data, 0);
    b[0] = 'B';
    b[1] = 'M';
    // The offset field can be set on its own, to 0, into the header, or past the end, while the
    // rows stay at `data`.
    PutWord(b, 10, f.data_offset >= 0 ? (uint32_t)f.data_offset : (uint32_t)data);
    PutWord(b, 14, (uint32_t)f.header);
    if (core) {
        // Core layout: width and height as 16-bit words at 18 and 20, planes at 22, bit count at
        // 24.
        b[18] = (uint8_t)width, b[19] = (uint8_t)(width >> 8);
        b[20] = (uint8_t)height, b[21] = (uint8_t)(height >> 8);
        b[22] = 1;
        b[24] = (uint8_t)f.depth;
    } else {
        PutWord(b, 18, (uint32_t)width);
        // Top-down files store their height negated.
        PutWord(b, 22, (uint32_t)(f.top_down ? -height : height));
        b[26] = 1;
        b[28] = (uint8_t)f.depth;
        PutWord(b, 30, (uint32_t)f.compression);
        // Offset 46 holds the palette's colour count; offset 30 holds the compression.
        PutWord(b, 46, (uint32_t)f.colours);
        // Masks are written whenever compression is 3, whatever the depth. The refused
        // 24-bit-with-masks case depends on this.
        if (f.compression == 3)
            for (int c = 0; c < 3; c++) PutWord(b, 54 + 4 * c, f.masks[c]);
    }
    for (int i = 0; i < entries; i++) {
        uint32_t c = PaletteColour(i);
        uint8_t *e = &b[14 + f.header + masks_after + i * entry];
        // Palette entries are stored blue, green, red.
        e[0] = (uint8_t)c, e[1] = (uint8_t)(c >> 8), e[2] = (uint8_t)(c >> 16);
        if (!core) e[3] = 0x5A;  // the reserved byte, never read
    }
    // The gap sits just before the rows, filled with 0x99 so that reading it as pixels shows.
    for (int i = 0; i < f.gap; i++) b[data - f.gap + i] = 0x99;
    int bytes_per_pixel = f.depth / 8 > 0 ? f.depth / 8 : 1;
    int row = width * bytes_per_pixel, stride = (row + 3) & ~3;
    for (int stored = 0; stored < height; stored++) {
        // `stored` counts rows in file order; `y` is the picture row written there.
        int y = f.top_down ? stored : height - 1 - stored;
        for (int x = 0; x < width; x++) {
            uint32_t p = Pattern(x, y);
            if (f.depth == 8) {
                // Without a written palette the index still ranges over 256 entries, as FormPixel
                // expects.
                b.push_back((uint8_t)PaletteIndex(x, y, entries ? entries : 256));
            } else if (f.depth == 24) {
                b.insert(b.end(), {(uint8_t)p, (uint8_t)(p >> 8), (uint8_t)(p >> 16)});
            } else {
                uint32_t v = 0xAB000000u;  // a fourth byte the loaders must ignore
                // With masks, each channel goes where its mask says and no 0xAB byte is written.
                // Without them, the 0xAB byte sits above 0xRRGGBB, stored B, G, R, 0xAB.
                if (f.compression == 3)
                    v = PutChannel(p >> 16 & 255, f.masks[0]) | PutChannel(p >> 8 & 255, f.masks[1]) |
                        PutChannel(p & 255, f.masks[2]);
                else
                    v |= p;
                b.insert(b.end(), {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)});
            }
        }
        for (int i = row; i < stride; i++) b.push_back(0xEE);
    }
    return b;
}

TEST_F(PictureTest, BmpFormsOfEveryHeaderDepthAndRowOrder)
{
    BmpForm core24, core8, v3_24, v3_top, v3_pal24, v3_8, v3_16colours, v3_8top, v3_32, v3_fields, v4_24, v4_fields,
        v5_24, v5_8, v5_32top, v5_offset0, v5_gap;
    core24.header = core8.header = 12;
    core8.depth = v3_8.depth = v3_16colours.depth = v3_8top.depth = v5_8.depth = 8;
    v3_top.top_down = v3_8top.top_down = v5_32top.top_down = true;
    v3_pal24.colours = 16;  // a 24-bit picture with a palette before its rows
    v3_pal24.palette = 16;
    v3_16colours.colours = 16;
    v3_32.depth = v3_fields.depth = v4_fields.depth = v5_32top.depth = 32;
    v3_fields.compression = v4_fields.compression = 3;
    // Channels moved about: red in the low byte, blue at the top.
    v3_fields.masks[0] = 0x000000FFu, v3_fields.masks[1] = 0x0000FF00u, v3_fields.masks[2] = 0xFF000000u;
    // 10 bits of red and green, 5 of blue.
    v4_fields.masks[0] = 0xFFC00000u, v4_fields.masks[1] = 0x003FF000u, v4_fields.masks[2] = 0x0000001Fu;
    v4_24.header = v4_fields.header = 108;
    v5_24.header = v5_8.header = v5_32top.header = v5_offset0.header = v5_gap.header = 124;
    v5_offset0.data_offset = 0;  // "right after the headers"
    v5_gap.gap = 10;
    struct Case {
        const char *what;
        // Held by reference, so the loop can tell which form it is by address, as the v4_fields
        // checks do.
        const BmpForm &form;
    } cases[] = {
        {"core 24-bit", core24},
        {"core 8-bit", core8},
        {"V3 24-bit", v3_24},
        {"V3 24-bit top-down", v3_top},
        {"V3 24-bit with a palette", v3_pal24},
        {"V3 8-bit", v3_8},
        {"V3 8-bit of 16 colours", v3_16colours},
        {"V3 8-bit top-down", v3_8top},
        {"V3 32-bit", v3_32},
        {"V3 32-bit with masks", v3_fields},
        {"V4 24-bit", v4_24},
        {"V4 32-bit with 10-10-5 masks", v4_fields},
        {"V5 24-bit (rows at 138)", v5_24},
        {"V5 8-bit", v5_8},
        {"V5 32-bit top-down", v5_32top},
        {"V5 data offset 0", v5_offset0},
        {"V5 rows after a gap", v5_gap},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int width : {3, 4}) {  // with and without row padding
            Write("form.bmp", MakeBmpForm(c.form, width, 3));
            int w = 0, h = 0;
            uint32_t *p = LoadBMP("form.bmp", &w, &h);
            // On failure, the loader's reason is printed with the assertion.
            ASSERT_NE(p, nullptr) << PictureFailure();
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, 3);
            for (int y = 0; y < 3; y++) {
                for (int x = 0; x < width; x++) {
                    uint32_t want = FormPixel(c.form, x, y);
                    // Red and green in 10 bits come back exact, but blue keeps only its top 5
                    // bits. For example, blue 37 becomes 4, then (4 * 255 + 15) / 31 = 33.
                    if (&c.form == &v4_fields)  // blue kept to 5 bits, stretched back to 8
                        want = (want & 0xFFFF00u) | (((want & 255) >> 3) * 255 + 15) / 31;
                    EXPECT_EQ(p[y * width + x], want) << x << "," << y;
                }
            }
            MemFree(p);
            // BmpPixelDepth reports the depth from the header, for every accepted form.
            EXPECT_EQ(BmpPixelDepth("form.bmp"), c.form.depth);
            // LoadBMP8 gives the indices of an 8-bit file, pixels of any other.
            uint8_t *q = LoadBMP8("form.bmp", &w, &h);
            ASSERT_NE(q, nullptr);
            for (int i = 0; i < width * 3; i++) {
                int x = i % width, y = i / width;
                if (c.form.depth == 8) {
                    EXPECT_EQ(q[i], PaletteIndex(x, y, c.form.colours ? c.form.colours : 256)) << x << "," << y;
                } else if (&c.form != &v4_fields) {
                    EXPECT_EQ(((uint32_t *)q)[i], Pattern(x, y)) << x << "," << y;
                }
            }
            MemFree(q);
        }
    }
}

TEST_F(PictureTest, BmpFormsVelqDoesNotReadAreRefusedWithTheirReason)
{
    // Builds a form with the given header size, depth and compression, other fields at their
    // defaults.
    auto form = [](int header, int depth, int compression) {
        BmpForm f;
        f.header = header;
        f.depth = depth;
        f.compression = compression;
        return f;
    };
    // zero_mask leaves blue empty, shared_bits' green 0x00FFFF00 overlaps red's 0x00FF0000, and
    // gappy_mask's red 0x00F0F000 is not one run of bits.
    BmpForm zero_mask = form(40, 32, 3), shared_bits = form(124, 32, 3), gappy_mask = form(40, 32, 3);
    zero_mask.masks[2] = 0;
    shared_bits.masks[1] = 0x00FFFF00u;
    gappy_mask.masks[0] = 0x00F0F000u;
    BmpForm many_colours = form(40, 8, 0), no_palette = form(40, 8, 0), inside = form(124, 24, 0),
            beyond = form(40, 24, 0);
    // The count field claims 300 colours while no entries are written.
    many_colours.colours = 300;
    many_colours.palette = 0;
    // An 8-bit file with no entries and an offset of 54, so its rows start right after the header.
    no_palette.palette = 0;
    no_palette.data_offset = 54;
    inside.data_offset = 100;  // inside the 124-byte header
    // 5000 lies past the end of a file this small.
    beyond.data_offset = 5000;
    struct Case {
        const char *what;
        Bytes bytes;
        const char *reason;
    } cases[] = {
        {"RLE8", MakeBmpForm(form(40, 8, 1), 4, 2), "is an RLE-compressed BMP"},
        {"RLE4", MakeBmpForm(form(40, 4, 2), 4, 2), "is an RLE-compressed BMP"},
        {"a JPEG inside", MakeBmpForm(form(124, 24, 4), 4, 2), "holds a JPEG or PNG"},
        {"compression 9", MakeBmpForm(form(40, 24, 9), 4, 2), "unknown compression 9"},
        {"1-bit", MakeBmpForm(form(40, 1, 0), 4, 2), "is a 1-bit BMP"},
        {"4-bit", MakeBmpForm(form(40, 4, 0), 4, 2), "is a 4-bit BMP"},
        {"16-bit", MakeBmpForm(form(40, 16, 0), 4, 2), "is a 16-bit BMP"},
        {"16-bit with masks", MakeBmpForm(form(108, 16, 3), 4, 2), "is a 16-bit BMP"},
        {"24-bit with masks", MakeBmpForm(form(40, 24, 3), 4, 2), "masks only in 32-bit"},
        {"a zero mask", MakeBmpForm(zero_mask, 4, 2), "colour masks"},
        {"masks sharing bits", MakeBmpForm(shared_bits, 4, 2), "colour masks"},
        {"a mask with a gap", MakeBmpForm(gappy_mask, 4, 2), "colour masks"},
        {"300 colours", MakeBmpForm(many_colours, 4, 2), "palette of 300 colours"},
        {"8-bit without a palette", MakeBmpForm(no_palette, 4, 2), "without a palette"},
        {"an unknown header", MakeBmpForm(form(20, 24, 0), 4, 2), "header of 20 bytes"},
        {"rows inside the header", MakeBmpForm(inside, 4, 2), "at byte 100, inside its header"},
        {"rows beyond the end", MakeBmpForm(beyond, 4, 2), "shorter than its pixel rows"},
        {"a header cut short", Bytes(), "shorter than its header"},
        {"a palette cut short", Bytes(), "shorter than its palette"},
        {"a JPEG named .bmp", ColourJpeg(), "does not start with \"BM\""},
    };
    // Cut to 74 bytes: the 14-byte file header plus 60 bytes of a 124-byte information header.
    cases[17].bytes = MakeBmpForm(form(124, 24, 0), 4, 2);
    cases[17].bytes.resize(14 + 60);
    // A V3 8-bit file cut to 154 bytes keeps 100 bytes of its 1024-byte palette.
    cases[18].bytes = MakeBmpForm(form(40, 8, 0), 4, 2);
    cases[18].bytes.resize(54 + 100);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.bmp", c.bytes);
        int w = -1, h = -1;
        EXPECT_EQ(LoadBMP("bad.bmp", &w, &h), nullptr);
        // Every reason starts with the file name in quotes and a space.
        EXPECT_EQ(std::string(PictureFailure()).find("'bad.bmp' "), 0u) << PictureFailure();
        EXPECT_NE(std::string(PictureFailure()).find(c.reason), std::string::npos) << PictureFailure();
        EXPECT_EQ(LoadBMP8("bad.bmp", &w, &h), nullptr);
        // BmpPixelDepth gives 0 for any refused file.
        EXPECT_EQ(BmpPixelDepth("bad.bmp"), 0);
        EXPECT_EQ(w, -1);
    }
}

// Source value y * 10 + x: in the 24-bit file it is the blue channel alone, in the 8-bit file the
// palette index.
TEST_F(PictureTest, NearestNeighbourResize)
{
    auto source = [](int x, int y) { return (uint32_t)(y * 10 + x); };
    Write("four.bmp", MakeBmp(4, 4, 24, source));
    Write("four8.bmp", MakeBmp(4, 4, 8, source));
    Write("three.bmp", MakeBmp(3, 1, 24, source));
    struct Case {
        const char *file;
        int width, height;
        std::vector<uint32_t> expected;  // source values, rows top first
    } cases[] = {
        {"four.bmp", 2, 2, {0, 2, 20, 22}},
        {"four8.bmp", 2, 2, {0, 2, 20, 22}},
        {"four.bmp", 4, 4, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33}},
        {"three.bmp", 7, 1, {0, 0, 0, 1, 1, 2, 2}},  // step 3/7 truncated
        {"three.bmp", 2, 2, {0, 1, 0, 1}},           // step 1.5 across, 0.5 down
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " to " << c.width << "x" << c.height);
        // The 8-bit file goes through LoadBMP8Scaled and is read back as byte indices.
        bool bytes = std::string(c.file) == "four8.bmp";
        void *p = bytes ? (void *)LoadBMP8Scaled(c.file, c.width, c.height)
                        : (void *)LoadBMPScaled(c.file, c.width, c.height);
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(bytes ? ((uint8_t *)p)[i] : ((uint32_t *)p)[i], c.expected[i]) << i;
        MemFree(p);
    }
    // 8 x 8: every source pixel twice in each direction.
    uint32_t *p = LoadBMPScaled("four.bmp", 8, 8);
    ASSERT_NE(p, nullptr);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(p[y * 8 + x], source(x / 2, y / 2)) << x << "," << y;
    MemFree(p);
    // A zero or negative target side, or one over BMP_MAX_SIDE, is refused.
    EXPECT_EQ(LoadBMPScaled("four.bmp", 0, 4), nullptr);
    EXPECT_EQ(LoadBMP8Scaled("four8.bmp", 4, -1), nullptr);
    EXPECT_EQ(LoadBMPScaled("four.bmp", BMP_MAX_SIDE + 1, 1), nullptr);
}

TEST_F(PictureTest, JpegColourAndGray)
{
    Write("colour.jpg", ColourJpeg());
    Write("gray.jpg", GrayJpeg());
    int w, h;
    uint32_t *p = LoadJPEG("colour.jpg", &w, &h);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) ExpectNear(p[y * 16 + x], kQuadrant[(y / 8) * 2 + x / 8], 3, "colour");
    MemFree(p);

    p = LoadJPEG("gray.jpg", &w, &h);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    for (int x = 0; x < 16; x++) {
        // Row 3 of the gray picture. Multiplying the blue value by 0x010101 checks equal channels
        // and a zero top byte in one comparison.
        uint32_t v = p[3 * 16 + x] & 255;
        EXPECT_EQ(p[3 * 16 + x], v * 0x010101u) << "gray pixels have equal channels";
        EXPECT_NEAR((int)v, x < 8 ? 40 : 210, 2);
    }
    MemFree(p);
}

TEST_F(PictureTest, JpegRefusals)
{
    // An 8 x 8 four-channel JPEG with channel c set to c * 60.
    Write("cmyk.jpg", EncodeJpeg(8, 8, 4, JCS_CMYK, [](int, int, int c) { return (uint8_t)(c * 60); }));
    Write("text.jpg", Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
    Bytes cut = ColourJpeg();
    cut.resize(40);  // inside the header tables
    Write("cut.jpg", cut);
    Write("empty.jpg", Bytes());
    // libjpeg's own words become the reason; nothing reaches standard error.
    struct Case {
        const char *file;
        const char *reason;
    } cases[] = {
        {"cmyk.jpg", "'cmyk.jpg' is a CMYK JPEG picture"},
        {"text.jpg", "'text.jpg' cannot be decoded as a JPEG picture: Not a JPEG file: starts with 0x6e 0x6f"},
        {"cut.jpg", "'cut.jpg' cannot be decoded as a JPEG picture: JPEG datastream contains no image"},
        {"empty.jpg", "'empty.jpg' cannot be decoded as a JPEG picture: Empty input file"},
        {"missing.jpg", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // Captures standard error so any message libjpeg prints would fail the check that follows.
        testing::internal::CaptureStderr();
        int w, h;
        uint32_t *p = LoadJPEG(c.file, &w, &h);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(p, nullptr);
        MemFree(p);
        EXPECT_EQ(std::string(PictureFailure()).find(c.reason), 0u) << PictureFailure();
    }
    // A picture cut inside its rows still loads, as far as it goes, and quietly.
    Bytes rows_cut =
        EncodeJpeg(64, 64, 3, JCS_RGB, [](int x, int y, int c) { return (uint8_t)((x * 7 + y * 13) * (c + 1)); });
    rows_cut.resize(rows_cut.size() * 3 / 4);
    Write("rows.jpg", rows_cut);
    testing::internal::CaptureStderr();
    int w, h;
    uint32_t *p = LoadJPEG("rows.jpg", &w, &h);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(p, nullptr);
    // The width from the header is still reported for a picture that loads only partly.
    EXPECT_EQ(w, 64);
    MemFree(p);
}

TEST_F(PictureTest, PicturesAreDecodedAsTheirFirstBytesSay)
{
    Write("real.bmp", MakeBmp(2, 2, 24, Pattern));
    // Content decides the decoder, not the name: this JPEG loads at 16 x 16, and the PNG named
    // .jpg loads at 3 x 2.
    Write("photo.bmp", ColourJpeg());  // a JPEG named .bmp
    Write("drawing.jpg", EncodePng(kRgba8));
    Bytes lower = MakeBmp(2, 2, 24, Pattern);
    lower[0] = 'b';
    lower[1] = 'm';
    Write("lower.bmp", lower);
    Write("notes.png", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    Write("empty.jpg", Bytes());

    struct Case {
        const char *file;
        int width, height;  // 0: refused
        const char *reason;
    } cases[] = {
        {"real.bmp", 2, 2, ""},
        {"photo.bmp", 16, 16, ""},
        {"drawing.jpg", 3, 2, ""},
        {"lower.bmp", 0, 0, "'lower.bmp' is not a BMP, JPEG or PNG picture"},
        {"notes.png", 0, 0, "'notes.png' is not a BMP, JPEG or PNG picture"},
        {"empty.jpg", 0, 0, "'empty.jpg' is empty"},
        {"missing.bmp", 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        bitmap_t picture = LoadPicture(c.file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        EXPECT_EQ(picture.pixels != nullptr, c.width > 0);
        // For loaded files and the missing one, the empty reason makes this check pass whatever
        // the text. The check below still requires a missing file to leave the failure text empty.
        EXPECT_EQ(std::string(PictureFailure()).find(c.reason), 0u) << PictureFailure();
        if (c.width == 0) {
            EXPECT_EQ(std::string(PictureFailure()).empty(), std::string(c.reason).empty());
        }
        MemFree(picture.pixels);
    }
    bitmap_t a = LoadPicture("real.bmp");
    // Index 3 of a 2 x 2 picture is pixel (1, 1).
    EXPECT_EQ(a.pixels[3], Pattern(1, 1));
    MemFree(a.pixels);
    // PictureFailureOf gives the "not found" reason that PictureFailure left empty for the missing
    // file.
    EXPECT_STREQ(PictureFailureOf("missing.bmp"), "'missing.bmp' was not found");
}

// An archive written by hand: 16-byte header, entry data, then 80-byte entries.
Bytes MakeArchive(const std::vector<std::pair<std::string, std::pair<int, Bytes>>> &entries)
{
    // The header holds "VELQ" and the word 1 in its first 8 bytes. The entries' end offset goes at
    // 8 and the entry count at 12.
    Bytes b(16, 0);
    memcpy(b.data(), "VELQ", 4);
    PutWord(b, 4, 1);
    std::vector<uint32_t> offsets;
    for (const auto &e : entries) {
        b.insert(b.end(), {'p', 'a', 'd'});  // entries never start at a round offset
        offsets.push_back((uint32_t)b.size());
        b.insert(b.end(), e.second.second.begin(), e.second.second.end());
    }
    PutWord(b, 8, (uint32_t)b.size());
    PutWord(b, 12, (uint32_t)entries.size());
    // Each 80-byte entry holds its data offset, method, stored size and a second size, then the
    // name from byte 16, zero-filled.
    for (size_t i = 0; i < entries.size(); i++) {
        size_t at = b.size();
        b.resize(at + 80, 0);
        int method = entries[i].second.first;
        size_t stored = entries[i].second.second.size();
        PutWord(b, at, offsets[i]);
        PutWord(b, at + 4, (uint32_t)method);
        PutWord(b, at + 8, (uint32_t)stored);
        // For method 3 the second size drops the 4 leading bytes that Packed adds.
        PutWord(b, at + 12, (uint32_t)(method == 3 ? stored - 4 : stored));
        memcpy(&b[at + 16], entries[i].first.c_str(), entries[i].first.size());
    }
    return b;
}

// An LZRW3 block that holds its input unchanged.
Bytes Packed(const Bytes &content)
{
    // Four leading bytes, then the content byte for byte, so the stored size is the content's plus
    // 4.
    Bytes block = {1, 0, 0, 0};
    block.insert(block.end(), content.begin(), content.end());
    return block;
}

TEST_F(PictureTest, PicturesFromTheArchive)
{
    Bytes jpeg = ColourJpeg();
    Bytes bmp = MakeBmp(3, 2, 24, Pattern);
    // Width 3 rows are 9 pixel bytes and 3 padding bytes. Dropping 4 bytes removes the last stored
    // row's padding and one pixel byte, so this one must be refused.
    Bytes cut_bmp(bmp.begin(), bmp.end() - 4);
    ASSERT_EQ(mkdir("data", 0755), 0);
    Write("data/velq.dat", MakeArchive({{"stored.jpg", {0, jpeg}},
                                        {"packed.jpg", {3, Packed(jpeg)}},
                                        {"both.jpg", {0, jpeg}},
                                        {"stored.bmp", {0, bmp}},
                                        {"packed.bmp", {3, Packed(bmp)}},
                                        {"cut.bmp", {0, cut_bmp}}}));
    Write("both.jpg", GrayJpeg());  // a loose file wins over the archive entry
    // The archive is named with a backslash; the file the test made is data/velq.dat.
    SetArchive("data\\velq.dat");

    // BMP entries are read from the stream's memory, stored or packed alike.
    for (const char *name : {"stored.bmp", "packed.bmp"}) {
        int w, h;
        uint32_t *p = LoadBMP(name, &w, &h);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(w * h, 6);
        for (int i = 0; i < 6; i++) EXPECT_EQ(p[i], Pattern(i % 3, i / 3)) << name;
        MemFree(p);
    }
    int cw, ch;
    EXPECT_EQ(LoadBMP("cut.bmp", &cw, &ch), nullptr);

    int w, h;
    // The upper-case name still finds the entry "stored.jpg".
    uint32_t *p = LoadJPEG("STORED.JPG", &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 16);
    ExpectNear(p[0], kQuadrant[0], 3, "stored entry");
    ExpectNear(p[16 * 16 - 1], kQuadrant[3], 3, "stored entry");
    MemFree(p);

    // The entry itself opens (its content is the JPEG) but the decoder reads the
    // archive file at the entry's offset, where the block's flag byte stands.
    Stream *s = StreamOpen("packed.jpg", "rb");
    ASSERT_NE(s, nullptr);
    StreamClose(s);
    // The failure text shows 0x01 0x00, the first two bytes of Packed's block, where a JPEG would
    // begin.
    EXPECT_EQ(LoadJPEG("packed.jpg", &w, &h), nullptr);
    EXPECT_NE(std::string(PictureFailure()).find("Not a JPEG file: starts with 0x01 0x00"), std::string::npos)
        << PictureFailure();

    p = LoadJPEG("both.jpg", &w, &h);
    ASSERT_NE(p, nullptr);
    // A height of 8 can only come from GrayJpeg; the archived entry is 16 high.
    EXPECT_EQ(h, 8) << "the loose gray picture, not the archived colour one";
    MemFree(p);
}

TEST_F(PictureTest, PngOfEveryColourTypeAndDepth)
{
    const PngForm forms[] = {
        {"RGB 8", PNG_COLOR_TYPE_RGB, 8, 0, 0},
        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, 0, 0},
        {"RGB 8 with a colour key", PNG_COLOR_TYPE_RGB, 8, 0, 1},
        kRgba8,
        {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, 0},
        {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 0},
        {"gray 8", PNG_COLOR_TYPE_GRAY, 8, 0, 0},
        {"gray 16", PNG_COLOR_TYPE_GRAY, 16, 0, 0},
        {"gray and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, 0, 0},
        {"gray and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 0, 0},
        {"palette of 4 bits with alpha", PNG_COLOR_TYPE_PALETTE, 4, 0, 0},
    };
    for (const PngForm &form : forms) {
        SCOPED_TRACE(form.what);
        Write("form.png", EncodePng(form));
        // Gray types lack the colour bit, and their expected colour repeats red in all three
        // channels.
        int gray = !(form.color_type & PNG_COLOR_MASK_COLOR);
        // Palette forms count as having alpha because EncodePng gives them a tRNS with kTruth's
        // alphas.
        int has_alpha = (form.color_type & PNG_COLOR_MASK_ALPHA) || form.color_type == PNG_COLOR_TYPE_PALETTE;
        int w = 0, h = 0;
        uint32_t *plain = LoadPNGPicture("form.png", &w, &h);
        ASSERT_NE(plain, nullptr) << PictureFailure();
        ASSERT_EQ(w, 3);
        ASSERT_EQ(h, 2);
        bitmap_t keyed = LoadKeyedPicture("form.png");
        ASSERT_NE(keyed.pixels, nullptr) << PictureFailure();
        for (int i = 0; i < 6; i++) {
            const TruePixel &t = kTruth[i];
            uint32_t colour = gray ? t.r * 0x010101u : (uint32_t)t.r << 16 | (uint32_t)t.g << 8 | t.b;
            // Transparent in the file: alpha 0, or the RGB colour key's colour.
            int transparent = (has_alpha && t.a == 0) || (form.rgb_key && i == 1);
            // The plain load keeps every pixel's colour, even where alpha is 0.
            EXPECT_EQ(plain[i], colour) << "pixel " << i << ": alpha is dropped";
            // Only fully transparent pixels become TRANSPARENT_KEY. Pixel 2, at alpha 128, keeps
            // its colour.
            EXPECT_EQ(keyed.pixels[i], transparent ? TRANSPARENT_KEY : colour) << "pixel " << i << " keyed";
        }
        MemFree(plain);
        MemFree(keyed.pixels);
    }
    // BMP and JPEG pictures come out of the keyed load exactly as out of the plain one.
    Write("real.bmp", MakeBmp(2, 2, 24, [](int x, int) { return x ? TRANSPARENT_KEY : 0x123456u; }));
    bitmap_t bmp = LoadKeyedPicture("real.bmp");
    ASSERT_NE(bmp.pixels, nullptr);
    EXPECT_EQ(bmp.pixels[0], 0x123456u);
    EXPECT_EQ(bmp.pixels[1], TRANSPARENT_KEY);
    MemFree(bmp.pixels);
}

TEST_F(PictureTest, PngRefusalsNameTheFileAndPrintNothing)
{
    Bytes good = EncodePng(kRgba8);
    // The closing IEND chunk is 12 bytes, so cutting 20 reaches into the image data.
    Bytes cut(good.begin(), good.end() - 20);  // inside the image data
    Bytes bad_crc = good;
    bad_crc[33 + 8 + 4] ^= 0xFF;  // the first byte of the data after IHDR's CRC (IDAT's type or data)
    Bytes huge = good;
    // IHDR's width (bytes 16..19) beyond the side limit, with the chunk's CRC
    // (over type and data, bytes 12..28) made right again.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x40, huge[19] = 0x01;
    // The CRC covers the 4-byte type and 13 data bytes from byte 12. It is stored big-endian at
    // 29..32, just after them.
    uint32_t crc = ChunkCrc(&huge[12], 17);
    for (int i = 0; i < 4; i++) huge[29 + i] = (uint8_t)(crc >> (24 - 8 * i));
    Write("cut.png", cut);
    Write("bad.png", bad_crc);
    Write("huge.png", huge);
    // Five bytes, shorter than PNG's 8-byte signature.
    Write("signature.png", Bytes(good.begin(), good.begin() + 5));
    for (const char *name : {"cut.png", "bad.png", "huge.png", "signature.png"}) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        int w = -1, h = -1;
        uint32_t *p = LoadPNGPicture(name, &w, &h);
        // LoadPicture must refuse these files too, with nothing on standard error.
        bitmap_t any = LoadPicture(name);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(any.pixels, nullptr);
        EXPECT_EQ(w, -1);
        std::string why = PictureFailure();
        EXPECT_EQ(why.find(std::string("'") + name + "' "), 0u) << why;
        // The message must go on past the quoted name, so a name alone does not pass.
        EXPECT_GT(why.size(), strlen(name) + 10) << "a reason follows the name";
        if (std::string(name) == "huge.png") {
            EXPECT_NE(why.find("exceeds user limit"), std::string::npos) << why;
        }
    }
    // A missing PNG is refused, and accepts null outputs. It leaves the failure text empty.
    EXPECT_EQ(LoadPNGPicture("missing.png", nullptr, nullptr), nullptr);
    EXPECT_STREQ(PictureFailure(), "");
}

TEST_F(PictureTest, PngEntriesOfTheArchiveStoredOrPacked)
{
    Bytes png = EncodePng(kRgba8);
    ASSERT_EQ(mkdir("data", 0755), 0);
    // Both entries hold the same RGBA PNG, one stored and one behind Packed's 4-byte block.
    Write("data/velq.dat", MakeArchive({{"stored.png", {0, png}}, {"packed.png", {3, Packed(png)}}}));
    SetArchive("data\\velq.dat");
    for (const char *name : {"STORED.PNG", "packed.png"}) {
        bitmap_t picture = LoadKeyedPicture(name);
        ASSERT_NE(picture.pixels, nullptr) << name << ": " << PictureFailure();
        // 0x00C81E28 is kTruth[0] (200, 30, 40), with alpha dropped and a zero top byte.
        EXPECT_EQ(picture.pixels[0], 0x00C81E28u) << name;
        EXPECT_EQ(picture.pixels[1], TRANSPARENT_KEY) << name;
        MemFree(picture.pixels);
    }
}

// A 32-bit BMP whose fourth byte (or V5 alpha mask) holds real transparency loads
// opaque, with a warning; all-opaque and all-zero alpha (an unused byte) say nothing.
TEST_F(PictureTest, BmpAlphaThatIsIgnoredIsSaidOnce)
{
    // Static, so the hook lambda can reach it without capturing anything.
    static std::vector<std::string> heard;
    SetPictureWarningHook([](const char *file, const char *text) {
        EXPECT_STREQ(file, "alpha.bmp");
        heard.push_back(text);
    });
    auto bmp32 = [](int header, const std::function<uint8_t(int)> &alpha) {
        BmpForm f;
        f.header = header;
        f.depth = 32;
        if (header == 124) {
            // Only the V5 case uses BITFIELDS, so its alpha mask can be set.
            f.compression = 3;  // BITFIELDS, with the alpha mask after the colour masks
            f.masks[0] = 0x00FF0000u, f.masks[1] = 0x0000FF00u, f.masks[2] = 0x000000FFu;
        }
        Bytes b = MakeBmpForm(f, 2, 2);
        // Offset 66 is the word right after the three colour masks inside the 124-byte header; it
        // receives the alpha mask.
        if (header == 124) PutWord(b, 54 + 12, 0xFF000000u);
        // A 2 x 2 32-bit picture has two 8-byte rows with no padding, so its pixels are the last
        // 16 bytes. Byte 3 of each pixel, where MakeBmpForm put 0xAB, is overwritten. `i` counts
        // pixels in file order, bottom row first.
        size_t rows = b.size() - 16;
        for (int i = 0; i < 4; i++) b[rows + 4 * i + 3] = alpha(i);
        return b;
    };
    struct Case {
        const char *what;
        Bytes bytes;
        bool warned;
    } cases[] = {
        {"mixed alpha", bmp32(40, [](int i) { return (uint8_t)(i ? 255 : 0); }), true},
        {"half transparent", bmp32(40, [](int) { return (uint8_t)128; }), true},
        {"V5 alpha mask", bmp32(124, [](int i) { return (uint8_t)(i * 60); }), true},
        {"all opaque", bmp32(40, [](int) { return (uint8_t)255; }), false},
        {"all zero: unused", bmp32(40, [](int) { return (uint8_t)0; }), false},
        {"24-bit", MakeBmp(2, 2, 24, Pattern), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        Write("alpha.bmp", c.bytes);
        bitmap_t picture = LoadPicture("alpha.bmp");
        ASSERT_NE(picture.pixels, nullptr) << PictureFailure();
        // A zero top byte shows the alpha was not carried into the loaded pixel.
        EXPECT_EQ(picture.pixels[3] >> 24, 0u);
        MemFree(picture.pixels);
        // One warning per load at most, and none for all-255, all-0 or 24-bit files.
        ASSERT_EQ(heard.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(heard[0].find("'alpha.bmp' is a 32-bit BMP with an alpha channel"), 0u) << heard[0];
        }
    }
    // Removes the hook, so later loads do not reach the callback and its check for "alpha.bmp".
    SetPictureWarningHook(nullptr);
}

}  // namespace
