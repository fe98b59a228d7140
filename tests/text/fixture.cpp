/*
 * Support shared by the text tests. A global gtest environment runs before any test: it creates a
 * temporary magazine directory, copies DejaVu fonts into DATA under the names articles ask for,
 * and changes into that directory. TextTest::SetUp then restarts the font engine and text state
 * before each test and routes every reported text error into collected_errors. The remaining
 * helpers write files there, including hand-built BMPs and solid JPEGs, so they depend on the
 * environment having set magazine_dir first.
 */
#include "fixture.h"

#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Filled by CollectError in report order and cleared at the start of every test.
std::vector<CollectedError> collected_errors;
std::string magazine_dir;

static void CollectError(const TextError &error)
{
    collected_errors.push_back({error.kind, error.text, error.message, error.position});
}

namespace {
// Builds the magazine directory once for the whole test program.
class MagazineEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place, so after the call pattern holds the created path.
        char pattern[] = "/tmp/velq-text-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        magazine_dir = pattern;
        std::filesystem::create_directory(magazine_dir + "/DATA");
        const char *dejavu = VELQ_FONT_DIR "/";
        const struct {
            const char *from, *to;
        } fonts[] = {
            {"DejaVuSans.ttf", "verdana.TTF"},
            {"DejaVuSans-Bold.ttf", "verdanaB.TTF"},
            {"DejaVuSans-Oblique.ttf", "verdanaI.TTF"},
            {"DejaVuSans-BoldOblique.ttf", "verdanaZ.TTF"},
            {"DejaVuSerif.ttf", "georgia.TTF"},
            {"DejaVuSerif-Bold.ttf", "georgiaB.TTF"},
            {"DejaVuSerif-Italic.ttf", "georgiaI.TTF"},
            {"DejaVuSerif-BoldItalic.ttf", "georgiaZ.TTF"},
            {"DejaVuSansMono.ttf", "courier.TTF"},
            {"DejaVuSansMono-Bold.ttf", "courierB.TTF"},
            {"DejaVuSansMono-Oblique.ttf", "courierI.TTF"},
            {"DejaVuSansMono-BoldOblique.ttf", "courierZ.TTF"},
        };
        // copy_file throws if a DejaVu file is missing, which fails the environment setup.
        for (const auto &f : fonts)
            std::filesystem::copy_file(std::string(dejavu) + f.from, magazine_dir + "/DATA/" + f.to);
        // Relative names such as DATA/verdana.TTF and article.txt now resolve inside the temporary
        // directory.
        ASSERT_EQ(chdir(magazine_dir.c_str()), 0);
    }
    void TearDown() override
    {
        // The font engine is shut down before its font files are deleted.
        DoneFontEngine();
        std::filesystem::remove_all(magazine_dir);
    }
};
// Registering during static initialisation makes the environment run before the first test; gtest
// owns the object.
[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new MagazineEnvironment);
}  // namespace

void WriteFile(const std::string &name, const std::string &bytes)
{
    std::ofstream out(magazine_dir + "/" + name, std::ios::binary);
    out << bytes;
}

static void PutLE(std::string &s, uint32_t v, int bytes)
{
    // Appends the low bytes of v, least significant first.
    for (int i = 0; i < bytes; i++) s += (char)((v >> (8 * i)) & 255);
}

std::string MakeBMP(int width, int height, const std::vector<uint32_t> &pixels)
{
    // Each BMP row is padded to a multiple of 4 bytes. For example, width 10 gives 30 bytes,
    // padded to 32.
    int row = (width * 3 + 3) & ~3;
    std::string s = "BM";
    // The file size is the 14-byte file header plus the 40-byte info header, 54 in all, plus the
    // pixel rows.
    PutLE(s, 54 + row * height, 4);
    PutLE(s, 0, 4);
    PutLE(s, 54, 4);
    PutLE(s, 40, 4);
    PutLE(s, width, 4);
    PutLE(s, height, 4);
    PutLE(s, 1, 2);
    PutLE(s, 24, 2);
    PutLE(s, 0, 4);
    PutLE(s, row * height, 4);
    // This is the resolution in pixels per metre, both horizontal and vertical.
    PutLE(s, 2835, 4);
    PutLE(s, 2835, 4);
    PutLE(s, 0, 4);
    PutLE(s, 0, 4);
    // Writing the low three bytes of 0x00RRGGBB little-endian gives the blue, green, red order BMP
    // expects.
    for (int y = height - 1; y >= 0; y--) {  // rows bottom-up, blue green red
        std::string line;
        for (int x = 0; x < width; x++) PutLE(line, pixels[y * width + x], 3);
        line.resize(row, 0);
        s += line;
    }
    return s;
}

void WriteJPEG(const std::string &name, int width, int height, uint32_t colour)
{
    std::string path = magazine_dir + "/" + name;
    FILE *file = fopen(path.c_str(), "wb");
    // ASSERT in a void helper only returns from it; the calling test still sees the failure.
    ASSERT_NE(file, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(width * 3);
    for (int x = 0; x < width; x++) {
        row[x * 3] = (colour >> 16) & 255;
        row[x * 3 + 1] = (colour >> 8) & 255;
        row[x * 3 + 2] = colour & 255;
    }
    // Every row has the same colour, so the single row buffer is written until libjpeg's
    // next_scanline reaches the height.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    fclose(file);
}

std::vector<std::string> ErrorTexts()
{
    std::vector<std::string> texts;
    for (const auto &e : collected_errors) texts.push_back(e.text);
    return texts;
}

// DoneFontEngine before InitFontEngine discards fonts and cached glyphs from the previous test.
// The handler is installed before SelectFont so its errors are captured, and srand(1) makes any
// use of rand repeatable from test to test.
void TextTest::SetUp()
{
    DoneFontEngine();
    InitFontEngine();
    SetTextErrorHandler(CollectError);
    collected_errors.clear();
    srand(1);
    page.assign(640 * 480, 0);
    ResetTextState();
    ResetPageBoxes();
    ResetLine(&page_line);
    InitText(page.data(), 640, 480);
    SelectFont("verdana", 0, 0);
    ASSERT_TRUE(collected_errors.empty());
}

// Without this, errors reported after the test would keep filling the vector.
void TextTest::TearDown() { SetTextErrorHandler(nullptr); }

void LoadArticleText(ArticleDocument *doc, const std::string &text, const char *name)
{
    WriteFile(name, text);
    *doc = ArticleDocument{};
    ASSERT_EQ(LoadArticle(name, doc), 1);
}
