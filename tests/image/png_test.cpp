// PNG round trips, byte-for-byte determinism, other stored formats and refusals.
#include "image/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "files/memory.h"

namespace {

// Fixture that gives each test a new temporary directory and deletes it afterwards, so the file
// counts and byte comparisons see only that test's files.
struct PngTest : testing::Test {
    std::string dir;
    void SetUp() override
    {
        // mkdtemp rewrites the trailing XXXXXX in place and creates the directory. On failure it
        // returns null, and the fatal assertion keeps the test body from running.
        char name[] = "/tmp/velq-png-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
    }
    // Deletes the directory and everything in it. The single quotes keep the shell from splitting
    // the path.
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string Path(const char *leaf) const { return dir + "/" + leaf; }
    // Returns the directory's entries, skipping every name that starts with a dot. That drops "."
    // and "..", so only files the test made are counted.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        DIR *d = opendir(dir.c_str());
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
        return names;
    }
};

// Reads the whole file byte by byte. A file that cannot be opened gives an empty vector, so
// comparing it against a real file's bytes fails instead of crashing.
std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return bytes;
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
    fclose(f);
    return bytes;
}

// Writes a PNG in a format SavePNG never produces, with libpng directly.
void WriteOtherPNG(const std::string &path, int color_type, int depth, int width, int height,
                   const std::vector<uint8_t> &samples)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, depth, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Each row's byte length is the sample count divided by the height. For the 16-bit RGBA case,
    // 16 bytes over 2 rows gives 8 bytes: one pixel of four two-byte samples.
    size_t row_bytes = samples.size() / height;
    for (int y = 0; y < height; y++) png_write_row(png, (png_bytep)samples.data() + y * row_bytes);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

TEST_F(PngTest, RoundTripKeepsColoursAndIsDeterministic)
{
    const int w = 7, h = 5;  // odd width: rows are not 4-byte aligned in RGB
    std::vector<uint32_t> pixels(w * h);
    // Multiplying by a large odd constant spreads consecutive indices across all bits. The mask
    // then keeps only the three colour bytes, so every top byte is zero except the one set below.
    for (int i = 0; i < w * h; i++) pixels[i] = (uint32_t)(i * 2654435761u) & 0x00FFFFFF;
    pixels[3] |= 0xAB000000;  // the top byte carries no colour and is not stored

    ASSERT_EQ(SavePNG(Path("a.png").c_str(), pixels.data(), w, h), 1);
    ASSERT_EQ(SavePNG(Path("b.png").c_str(), pixels.data(), w, h), 1);
    // Saving the same pixels twice must give identical files, byte for byte.
    EXPECT_EQ(ReadAll(Path("a.png")), ReadAll(Path("b.png")));
    struct stat st;
    ASSERT_EQ(stat(Path("a.png").c_str(), &st), 0);
    // Masking with 0777 drops the file-type bits, leaving the permission bits, which must be
    // exactly owner read-write and read-only for everyone else.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    int rw = 0, rh = 0;
    uint32_t *back = LoadPNG(Path("a.png").c_str(), &rw, &rh);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    // Pixel 3 was saved with top byte 0xAB and must still load with a zero top byte.
    for (int i = 0; i < w * h; i++) EXPECT_EQ(back[i], pixels[i] & 0x00FFFFFF) << i;
    MemFree(back);
}

// The desktop icons keep their alpha: read back by libpng itself, every channel of
// every pixel (alpha 0, partial and opaque) is what was given; the colours alone
// read through LoadPNG as from any RGBA file.
TEST_F(PngTest, AlphaFilesKeepEveryChannel)
{
    const int w = 3, h = 2;
    // The alphas cover 0, 1, a half, 0x7F, 0xFE and fully opaque, with colours both present and
    // absent.
    const std::vector<uint32_t> pixels = {0x00000000, 0x80FF8040, 0xFF123456, 0x01ABCDEF, 0xFE000000, 0x7F7F7F7F};
    ASSERT_EQ(SavePNGWithAlpha(Path("icon.png").c_str(), pixels.data(), w, h), 1);

    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, Path("icon.png").c_str()), 0);
    EXPECT_EQ(image.width, (png_uint_32)w);
    EXPECT_EQ(image.height, (png_uint_32)h);
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_ALPHA, 0u) << "no alpha channel stored";
    // Requesting ARGB makes libpng lay out each pixel as alpha, red, green, blue bytes. The loop
    // below joins them back into the same 0xAARRGGBB order as the input.
    image.format = PNG_FORMAT_ARGB;
    std::vector<uint8_t> argb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, argb.data(), 0, nullptr), 0);
    for (int i = 0; i < w * h; i++) {
        uint32_t back = (uint32_t)argb[i * 4] << 24 | (uint32_t)argb[i * 4 + 1] << 16 | (uint32_t)argb[i * 4 + 2] << 8 |
                        argb[i * 4 + 3];
        EXPECT_EQ(back, pixels[i]) << i;
    }

    int rw = 0, rh = 0;
    uint32_t *colours = LoadPNG(Path("icon.png").c_str(), &rw, &rh);
    ASSERT_NE(colours, nullptr);
    for (int i = 0; i < w * h; i++) EXPECT_EQ(colours[i], pixels[i] & 0x00FFFFFF) << i;
    MemFree(colours);
}

TEST_F(PngTest, ReadsGrayAnd16BitAlphaFiles)
{
    // 2 x 2 gray, 8 bits: each value becomes gray RGB.
    WriteOtherPNG(Path("gray.png"), PNG_COLOR_TYPE_GRAY, 8, 2, 2, {0, 85, 170, 255});
    // 1 x 2 RGBA, 16 bits big-endian: high bytes kept, alpha dropped.
    WriteOtherPNG(Path("rgba16.png"), PNG_COLOR_TYPE_RGB_ALPHA, 16, 1, 2,
                  {0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x7F, 0xFF, 0xFF});
    struct Case {
        const char *file;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"gray.png", {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}},
        {"rgba16.png", {0x123456, 0xFF0080}},
    };
    // In the 16-bit file, the high bytes 0x12, 0x34, 0x56 give 0x123456, and 0xFF, 0x00, 0x80 give
    // 0xFF0080. Each alpha sample is ignored.
    for (const Case &c : cases) {
        int w, h;
        uint32_t *p = LoadPNG(Path(c.file).c_str(), &w, &h);
        ASSERT_NE(p, nullptr) << c.file;
        // The size is checked first, so the comparison never reads past the returned buffer.
        ASSERT_EQ((size_t)w * h, c.expected.size()) << c.file;
        EXPECT_EQ(std::vector<uint32_t>(p, p + w * h), c.expected) << c.file;
        MemFree(p);
    }
}

TEST_F(PngTest, RefusesBadFilesAndArguments)
{
    uint32_t one = 0xFFFFFF;
    ASSERT_EQ(SavePNG(Path("good.png").c_str(), &one, 1, 1), 1);
    std::vector<uint8_t> good = ReadAll(Path("good.png"));
    FILE *f = fopen(Path("cut.png").c_str(), "wb");
    fwrite(good.data(), 1, good.size() - 20, f);  // IDAT cut short
    fclose(f);
    f = fopen(Path("text.png").c_str(), "wb");
    fputs("not a picture at all", f);
    fclose(f);

    // Three kinds of refusal: a file that does not exist, a truncated file, and bytes that are not
    // a PNG at all.
    const char *bad[] = {"missing.png", "cut.png", "text.png"};
    for (const char *name : bad) {
        int w = -1, h = -1;
        EXPECT_EQ(LoadPNG(Path(name).c_str(), &w, &h), nullptr) << name;
    }
    // Zero width, null pixels and a missing parent directory must each make SavePNG return 0.
    EXPECT_EQ(SavePNG(Path("zero.png").c_str(), &one, 0, 1), 0);
    EXPECT_EQ(SavePNG(Path("null.png").c_str(), nullptr, 1, 1), 0);
    EXPECT_EQ(SavePNG(Path("no/such/dir.png").c_str(), &one, 1, 1), 0);
    // Nothing but the three files made above: no temporary left behind.
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(PngTest, FailedWriteKeepsTheOldFile)
{
    uint32_t one = 0x123456;
    ASSERT_EQ(SavePNG(Path("shot.png").c_str(), &one, 1, 1), 1);
    std::vector<uint8_t> before = ReadAll(Path("shot.png"));
    // A height one past PNG_MAX_SIDE is refused, and the shot.png written just before must still
    // hold the same bytes.
    EXPECT_EQ(SavePNG(Path("shot.png").c_str(), &one, 1, PNG_MAX_SIDE + 1), 0);
    EXPECT_EQ(ReadAll(Path("shot.png")), before);
}

}  // namespace
