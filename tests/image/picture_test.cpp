// Picture loaders: BMP rows and padding, refused headers, 8-bit indices,
// nearest-neighbour resizing, JPEG colour/gray/CMYK/corrupt, and JPEG entries of
// the archive (stored decodes in place, packed fails).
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

#include "files/memory.h"
#include "files/stream.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void PutWord(Bytes &b, size_t at, uint32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4);
    for (int i = 0; i < 4; i++) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A bottom-up BMP; padding bytes are 0xEE so that a loader which forgets to skip
// them shows it.
Bytes MakeBmp(int width, int height, int depth, const std::function<uint32_t(int, int)> &pixel)
{
    int data = depth == 8 ? 1078 : 54;
    int row = depth == 8 ? width : width * 3;
    int stride = (row + 3) & ~3;
    Bytes b(data, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutWord(b, 2, data + stride * height);
    PutWord(b, 10, data);
    PutWord(b, 14, 40);
    PutWord(b, 18, (uint32_t)width);
    PutWord(b, 22, (uint32_t)height);
    b[26] = 1;
    b[28] = (uint8_t)depth;
    for (int i = 54; i < data; i++) b[i] = 0x77;  // palette: skipped by the loader
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            uint32_t p = pixel(x, y);
            if (depth == 8) {
                b.push_back((uint8_t)p);
            } else {
                b.push_back((uint8_t)p);
                b.push_back((uint8_t)(p >> 8));
                b.push_back((uint8_t)(p >> 16));
            }
        }
        for (int i = row; i < stride; i++) b.push_back(0xEE);
    }
    return b;
}

uint32_t Pattern(int x, int y) { return (uint32_t)((x * 40 + 3) << 16 | (y * 50 + 7) << 8 | (x * 7 + y * 11 + 1)); }

// Encodes a picture with libjpeg's compressor: quality 100, no chroma
// subsampling, so solid 8 x 8 blocks come back within a step or two.
Bytes EncodeJpeg(int width, int height, int components, J_COLOR_SPACE space,
                 const std::function<uint8_t(int, int, int)> &sample)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    FILE *f = tmpfile();
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    for (int c = 0; c < info.num_components; c++) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(width * components);
    while (info.next_scanline < info.image_height) {
        for (int x = 0; x < width; x++)
            for (int c = 0; c < components; c++) row[x * components + c] = sample(x, info.next_scanline, c);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out;
    rewind(f);
    int ch;
    while ((ch = fgetc(f)) != EOF) out.push_back((uint8_t)ch);
    fclose(f);
    return out;
}

// Four solid 8 x 8 quadrants.
const uint8_t kQuadrant[4][3] = {{200, 30, 40}, {20, 180, 60}, {10, 20, 230}, {250, 250, 250}};

Bytes ColourJpeg()
{
    return EncodeJpeg(16, 16, 3, JCS_RGB, [](int x, int y, int c) { return kQuadrant[(y / 8) * 2 + x / 8][c]; });
}

Bytes GrayJpeg()
{
    return EncodeJpeg(16, 8, 1, JCS_GRAYSCALE, [](int x, int, int) { return (uint8_t)(x < 8 ? 40 : 210); });
}

struct PictureTest : testing::Test {
    std::string dir, previous;
    void SetUp() override
    {
        char name[] = "/tmp/velq-picture-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        previous = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        SetArchive("no-archive.dat");
    }
    void TearDown() override
    {
        SetArchive("no-archive.dat");
        ASSERT_EQ(chdir(previous.c_str()), 0);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    static void Write(const char *name, const Bytes &bytes)
    {
        FILE *f = fopen(name, "wb");
        ASSERT_NE(f, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

void ExpectNear(uint32_t got, const uint8_t rgb[3], int tolerance, const char *what)
{
    EXPECT_EQ(got >> 24, 0u) << what;
    for (int c = 0; c < 3; c++)
        EXPECT_NEAR((int)((got >> (16 - 8 * c)) & 255), rgb[c], tolerance) << what << " channel " << c;
}

TEST_F(PictureTest, Bmp24RowsPaddingAndOrder)
{
    for (int width : {1, 2, 3, 4, 5}) {  // padding 1, 2, 3, 0, 1 bytes
        SCOPED_TRACE(width);
        Write("pic.bmp", MakeBmp(width, 3, 24, Pattern));
        int w = 0, h = 0;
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
    auto with = [](Bytes b, size_t at, uint32_t v) {
        PutWord(b, at, v);
        return b;
    };
    Bytes good = MakeBmp(4, 4, 24, Pattern);
    Bytes lower = good;
    lower[0] = 'b';
    lower[1] = 'm';
    Bytes short_rows(good.begin(), good.end() - 1);
    struct Case {
        const char *what;
        Bytes bytes;
        bool eight_bit_only = false;  // LoadBMP reads any file as 24-bit from offset 54
    } cases[] = {
        {"lower-case bm", lower},
        {"zero width", with(good, 18, 0)},
        {"zero height", with(good, 22, 0)},
        {"negative width", with(good, 18, (uint32_t)-4)},
        {"negative (top-down) height", with(good, 22, (uint32_t)-4)},
        {"width over the limit", with(good, 18, BMP_MAX_SIDE + 1)},
        {"huge sides in a tiny file", with(with(good, 18, BMP_MAX_SIDE), 22, BMP_MAX_SIDE)},
        {"one byte short of its rows", short_rows},
        {"header only", Bytes(good.begin(), good.begin() + 54)},
        {"shorter than a header", Bytes(good.begin(), good.begin() + 20)},
        {"empty", Bytes()},
        {"8-bit, rows missing", Bytes(), true},
    };
    cases[11].bytes = MakeBmp(4, 4, 8, Pattern);
    cases[11].bytes.resize(1078 + 8);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Write("bad.bmp", c.bytes);
        int w = -1, h = -1;
        if (!c.eight_bit_only) {
            EXPECT_EQ(LoadBMP("bad.bmp", &w, &h), nullptr);
            EXPECT_EQ(LoadBMPScaled("bad.bmp", 2, 2), nullptr);
        }
        EXPECT_EQ(LoadBMP8("bad.bmp", &w, &h), nullptr);
        EXPECT_EQ(LoadBMP8Scaled("bad.bmp", 2, 2), nullptr);
        EXPECT_EQ(w, -1);
    }
    int w, h;
    EXPECT_EQ(LoadBMP("missing.bmp", &w, &h), nullptr);
    EXPECT_EQ(LoadBMP8("missing.bmp", &w, &h), nullptr);
}

TEST_F(PictureTest, Bmp8IndicesAnd24BitFallback)
{
    for (int width : {4, 5}) {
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
    uint32_t *p = (uint32_t *)LoadBMP8("rgb.bmp", &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 3);
    for (int i = 0; i < 6; i++) EXPECT_EQ(p[i], Pattern(i % 3, i / 3));
    MemFree(p);
}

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
        uint32_t v = p[3 * 16 + x] & 255;
        EXPECT_EQ(p[3 * 16 + x], v * 0x010101u) << "gray pixels have equal channels";
        EXPECT_NEAR((int)v, x < 8 ? 40 : 210, 2);
    }
    MemFree(p);
}

TEST_F(PictureTest, JpegRefusals)
{
    Write("cmyk.jpg", EncodeJpeg(8, 8, 4, JCS_CMYK, [](int, int, int c) { return (uint8_t)(c * 60); }));
    Write("text.jpg", Bytes{'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
    Bytes cut = ColourJpeg();
    cut.resize(40);  // inside the header tables
    Write("cut.jpg", cut);
    Write("empty.jpg", Bytes());
    struct Case {
        const char *file;
        const char *message;
    } cases[] = {
        {"cmyk.jpg", "CMYK"},
        {"text.jpg", "Not a JPEG file: starts with 0x6e 0x6f"},
        {"cut.jpg", "Premature end of JPEG file"},
        {"empty.jpg", "Empty input file"},
        {"missing.jpg", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        testing::internal::CaptureStderr();
        int w, h;
        uint32_t *p = LoadJPEG(c.file, &w, &h);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p, nullptr);
        MemFree(p);
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
    }
}

TEST_F(PictureTest, PictureTriesBmpThenJpeg)
{
    Write("real.bmp", MakeBmp(2, 2, 24, Pattern));
    Write("photo.bmp", ColourJpeg());  // a JPEG named .bmp
    Bytes lower = MakeBmp(2, 2, 24, Pattern);
    lower[0] = 'b';
    lower[1] = 'm';
    Write("lower.bmp", lower);

    bitmap_t a = LoadPicture("real.bmp");
    ASSERT_NE(a.pixels, nullptr);
    EXPECT_EQ(a.width, 2);
    EXPECT_EQ(a.pixels[3], Pattern(1, 1));
    MemFree(a.pixels);

    int w, h;
    EXPECT_EQ(LoadBMP("photo.bmp", &w, &h), nullptr);
    bitmap_t b = LoadPicture("photo.bmp");
    ASSERT_NE(b.pixels, nullptr);
    EXPECT_EQ(b.width, 16);
    EXPECT_EQ(b.height, 16);
    MemFree(b.pixels);

    testing::internal::CaptureStderr();
    for (const char *name : {"lower.bmp", "missing.bmp"}) {
        bitmap_t c = LoadPicture(name);
        EXPECT_EQ(c.pixels, nullptr) << name;
        EXPECT_EQ(c.width, 0);
    }
    testing::internal::GetCapturedStderr();
}

// An archive written by hand: 16-byte header, entry data, then 80-byte entries.
Bytes MakeArchive(const std::vector<std::pair<std::string, std::pair<int, Bytes>>> &entries)
{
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
    for (size_t i = 0; i < entries.size(); i++) {
        size_t at = b.size();
        b.resize(at + 80, 0);
        int method = entries[i].second.first;
        size_t stored = entries[i].second.second.size();
        PutWord(b, at, offsets[i]);
        PutWord(b, at + 4, (uint32_t)method);
        PutWord(b, at + 8, (uint32_t)stored);
        PutWord(b, at + 12, (uint32_t)(method == 3 ? stored - 4 : stored));
        memcpy(&b[at + 16], entries[i].first.c_str(), entries[i].first.size());
    }
    return b;
}

// An LZRW3 block that holds its input unchanged.
Bytes Packed(const Bytes &content)
{
    Bytes block = {1, 0, 0, 0};
    block.insert(block.end(), content.begin(), content.end());
    return block;
}

TEST_F(PictureTest, PicturesFromTheArchive)
{
    Bytes jpeg = ColourJpeg();
    Bytes bmp = MakeBmp(3, 2, 24, Pattern);
    Bytes cut_bmp(bmp.begin(), bmp.end() - 4);
    ASSERT_EQ(mkdir("data", 0755), 0);
    Write("data/velq.dat", MakeArchive({{"stored.jpg", {0, jpeg}},
                                        {"packed.jpg", {3, Packed(jpeg)}},
                                        {"both.jpg", {0, jpeg}},
                                        {"stored.bmp", {0, bmp}},
                                        {"packed.bmp", {3, Packed(bmp)}},
                                        {"cut.bmp", {0, cut_bmp}}}));
    Write("both.jpg", GrayJpeg());  // a loose file wins over the archive entry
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
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadJPEG("packed.jpg", &w, &h), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Not a JPEG file: starts with 0x01 0x00"), std::string::npos);

    p = LoadJPEG("both.jpg", &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(h, 8) << "the loose gray picture, not the archived colour one";
    MemFree(p);
}

}  // namespace
