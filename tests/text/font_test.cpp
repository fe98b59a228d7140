// Fonts, the glyph cache and glyph drawing.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "fixture.h"

using FontTest = TextTest;

static int SlotsInUse()
{
    int n = 0;
    for (const GlyphSlot &g : font_state.glyph_slots) n += g.in_use;
    return n;
}

// Every slot in use is listed in exactly one lookup chain, where FindGlyph looks
// for its key; every chain lists only slots in use; the byte count is the sum of
// their images.
static void ExpectCacheConsistent()
{
    std::vector<int> listed(GLYPH_SLOTS, 0);
    long bytes = 0;
    for (int chain : font_state.glyph_chains) {
        for (int slot = chain; slot >= 0; slot = font_state.glyph_slots[slot].next) {
            ASSERT_TRUE(font_state.glyph_slots[slot].in_use) << slot;
            ASSERT_LE(++listed[slot], 1) << slot;
        }
    }
    for (int slot = 0; slot < GLYPH_SLOTS; slot++) {
        const GlyphSlot &g = font_state.glyph_slots[slot];
        EXPECT_EQ(listed[slot], g.in_use) << slot;
        if (!g.in_use) continue;
        EXPECT_EQ(FindGlyph(g.code, g.size, g.key), slot);
        bytes += (long)g.width * g.height * 4;
    }
    EXPECT_EQ(bytes, font_state.glyph_cache_bytes);
}

TEST_F(FontTest, SelectFontOpensEachStyleFileOnce)
{
    const struct {
        int bold, italic;
        const char *file;
    } cases[] = {{0, 0, "verdana.TTF"}, {1, 0, "verdanaB.TTF"}, {0, 1, "verdanaI.TTF"}, {1, 1, "verdanaZ.TTF"}};
    for (const auto &c : cases) {
        SelectFont("verdana", c.bold, c.italic);
        EXPECT_STREQ(font_state.current_font_file, c.file);
        EXPECT_STREQ(font_state.current_font_name, "verdana");
        EXPECT_STREQ(font_state.font_table[font_state.font_count - 1].file_name, c.file);
    }
    EXPECT_EQ(font_state.font_count, 4);
    SelectFont("verdana", 1, 1);
    EXPECT_EQ(LoadFontFile("VERDANAZ.TTF"), 1);
    EXPECT_EQ(font_state.font_count, 4);
    EXPECT_EQ(font_state.current_font.face, font_state.font_table[3].record.face);
    EXPECT_TRUE(collected_errors.empty());
}

TEST_F(FontTest, FontFailuresAreReportedWithTheirTexts)
{
    SelectFont("nosuch", 1, 0);
    EXPECT_EQ(ErrorTexts(),
              (std::vector<std::string>{"Could not load font.\n",
                                        "can't load font 'nosuch' (bold=1, italic=0, file='nosuchB.TTF')!"}));
    ASSERT_EQ(collected_errors.size(), 2u);
    EXPECT_EQ(collected_errors[0].kind, TEXT_ERROR_FONT);
    EXPECT_EQ(collected_errors[0].message, "TTF ERROR: Could not load font.\n");
    EXPECT_EQ(collected_errors[1].kind, TEXT_ERROR_KLU);
    EXPECT_EQ(collected_errors[1].message,
              "*** KLU Exception: 'can't load font 'nosuch' (bold=1, italic=0, file='nosuchB.TTF')!'\n");
    EXPECT_EQ(collected_errors[1].position, -1);

    // Ten files fill the table (verdana was selected by the fixture); the eleventh is refused.
    collected_errors.clear();
    const char *families[] = {"verdana", "georgia", "courier"};
    for (const char *family : families)
        for (int style = 0; style < 4; style++) SelectFont(family, style & 1, style >> 1);
    EXPECT_EQ(font_state.font_count, MAX_FONTS);
    EXPECT_EQ(ErrorTexts(),
              (std::vector<std::string>{
                  "Too many fonts loaded!", "can't load font 'courier' (bold=0, italic=1, file='courierI.TTF')!",
                  "Too many fonts loaded!", "can't load font 'courier' (bold=1, italic=1, file='courierZ.TTF')!"}));
}

TEST_F(FontTest, ContentLookupAndPlainPaths)
{
    FontRecord record;
    std::string absolute = magazine_dir + "/DATA/georgia.TTF";
    EXPECT_EQ(OpenFontFace(absolute.c_str(), &record), 1);    // the dialog's own font, by absolute path
    EXPECT_EQ(OpenFontFace("data/GEORGIA.ttf", &record), 1);  // content name, case-insensitive
    EXPECT_TRUE(collected_errors.empty());
    // VELQ's own callers may name any file; an article's font name never leaves
    // the magazine's DATA folder.
    std::string around = "../" + magazine_dir.substr(magazine_dir.rfind('/') + 1) + "/DATA/georgia";
    EXPECT_EQ(OpenFontFace((around + ".TTF").c_str(), &record), 1);
    EXPECT_TRUE(collected_errors.empty());
    EXPECT_EQ(OpenFontFace("DATA\\..\\DATA\\georgia.TTF", &record), 0);
    EXPECT_EQ(LoadFontFile((around + ".TTF").c_str()), 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>(2, "Could not load font.\n"));
}

TEST_F(FontTest, GlyphsAreCachedBySizeAndFont)
{
    int key = FontKeyIndex(font_state.current_font_file);
    EXPECT_EQ(FontKeyIndex("VERDANA.ttf"), key);
    StringWidth("a", 10, &font_state.current_font, font_state.current_font_file);
    StringWidth("a", 12, &font_state.current_font, font_state.current_font_file);
    EXPECT_EQ(SlotsInUse(), 2);
    int at10 = FindGlyph('a', 10, key), at12 = FindGlyph('a', 12, key);
    ASSERT_GE(at10, 0);
    ASSERT_GE(at12, 0);
    EXPECT_NE(at10, at12);
    EXPECT_LT(font_state.glyph_slots[at10].advance, font_state.glyph_slots[at12].advance);
    StringWidth("aa", 12, &font_state.current_font, font_state.current_font_file);
    DrawString(page.data(), "a", 10, 20, 10, 0, 640, 480, 255, 255, 255, &font_state.current_font,
               font_state.current_font_file);
    EXPECT_EQ(SlotsInUse(), 2);
    EXPECT_EQ(FindGlyph('a', 10, key), at10);
    ExpectCacheConsistent();
}

TEST_F(FontTest, EveryCodePointAndSizeHasItsOwnGlyph)
{
    // Eleven sizes of one letter, and more than 256 characters of one size (Latin,
    // Greek, Cyrillic): all stay cached side by side.
    int key = FontKeyIndex(font_state.current_font_file);
    std::vector<int> codes;
    for (int code = 0x20; code < 0x7F; code++) codes.push_back(code);
    for (int code = 0x391; code <= 0x3C9; code++) codes.push_back(code);
    for (int code = 0x410; code <= 0x44F; code++) codes.push_back(code);
    std::string text;
    for (int code : codes) {
        char bytes[5];
        text.append(bytes, (size_t)EncodeUtf8((uint32_t)code, bytes));
    }
    EXPECT_GT(MeasureChars(text.data(), (int)text.size(), 10, &font_state.current_font, font_state.current_font_file,
                           TEXT_UTF8),
              0);
    for (int size = 5; size <= 15; size++)
        StringWidth("a", size, &font_state.current_font, font_state.current_font_file);
    EXPECT_EQ(SlotsInUse(), (int)codes.size() + 10);  // 'a' at size 10 was there already
    for (int size = 5; size <= 15; size++) EXPECT_GE(FindGlyph('a', size, key), 0) << size;
    for (int code : codes) EXPECT_GE(FindGlyph(code, 10, key), 0) << code;
    // A code point and its low byte are different characters.
    EXPECT_NE(FindGlyph(0x416, 10, key), FindGlyph(0x16, 10, key));
    ExpectCacheConsistent();
    EXPECT_TRUE(collected_errors.empty());
}

TEST_F(FontTest, AFullCacheEvictsAtRandom)
{
    int key = FontKeyIndex(font_state.current_font_file);
    for (int code = 0x100; SlotsInUse() < GLYPH_SLOTS; code++) RenderGlyph(code, 6, &font_state.current_font, key);
    StringWidth("b", 30, &font_state.current_font, font_state.current_font_file);
    EXPECT_EQ(SlotsInUse(), GLYPH_SLOTS);
    EXPECT_GE(FindGlyph('b', 30, key), 0);
    ExpectCacheConsistent();
    EXPECT_TRUE(collected_errors.empty());
}

TEST_F(FontTest, ImagesStayWithinTheirByteLimit)
{
    // Letters at the largest size an article may ask for take a few hundred
    // kilobytes each: the cache lets glyphs go before it passes its limit.
    int key = FontKeyIndex(font_state.current_font_file);
    std::vector<int> codes;
    for (int code = 'A'; code <= 'Z'; code++) codes.push_back(code);
    for (int code = 'a'; code <= 'z'; code++) codes.push_back(code);
    for (int code = 0x410; code <= 0x44F; code++) codes.push_back(code);
    for (int code = 0x391; code <= 0x3C9; code++) codes.push_back(code);
    for (int code : codes) {
        int slot = RenderGlyph(code, 256, &font_state.current_font, key);
        ASSERT_LE(font_state.glyph_cache_bytes, (long)GLYPH_CACHE_BYTES);
        ASSERT_EQ(FindGlyph(code, 256, key), slot);  // the glyph just rendered stays
    }
    EXPECT_LT(SlotsInUse(), (int)codes.size());
    EXPECT_GT(font_state.glyph_cache_bytes, (long)GLYPH_CACHE_BYTES / 2);
    ExpectCacheConsistent();
}

static std::vector<std::pair<int, std::string>> missing_seen;
static void RecordMissing(int code, const char *file) { missing_seen.push_back({code, file}); }

TEST_F(FontTest, ACharacterTheFontLacksShowsItsMissingGlyphBox)
{
    int key = FontKeyIndex(font_state.current_font_file);
    // DejaVu Sans has Cyrillic, not Japanese kana or CJK ideographs.
    const GlyphSlot &zhe = font_state.glyph_slots[RenderGlyph(0x416, 20, &font_state.current_font, key)];
    const GlyphSlot &kana = font_state.glyph_slots[RenderGlyph(0x3042, 20, &font_state.current_font, key)];
    const GlyphSlot &ideograph = font_state.glyph_slots[RenderGlyph(0x4E00, 20, &font_state.current_font, key)];
    EXPECT_EQ(zhe.missing, 0);
    ASSERT_EQ(kana.missing, 1);
    ASSERT_EQ(ideograph.missing, 1);
    // Both are glyph 0, the same box: drawn, with some coverage, not nothing.
    ASSERT_EQ(kana.width * kana.height, ideograph.width * ideograph.height);
    EXPECT_TRUE(std::equal(kana.image, kana.image + kana.width * kana.height, ideograph.image));
    EXPECT_EQ(kana.advance, ideograph.advance);
    EXPECT_GT(std::count_if(kana.image, kana.image + kana.width * kana.height, [](uint32_t p) { return p != 0; }), 8);

    // Measuring or drawing a missing glyph tells the hook, cached or not.
    SetMissingGlyphHook(RecordMissing);
    missing_seen.clear();
    const char text[] = "a\xD0\x96\xE3\x81\x82";  // a, Zhe, Hiragana A
    MeasureChars(text, 6, 20, &font_state.current_font, font_state.current_font_file, TEXT_UTF8);
    DrawChars(page.data(), text, 6, 10, 40, 20, 0, 640, 480, 255, 255, 255, &font_state.current_font,
              font_state.current_font_file, TEXT_UTF8);
    SetMissingGlyphHook(nullptr);
    EXPECT_EQ(missing_seen, (std::vector<std::pair<int, std::string>>(2, {0x3042, "verdana.TTF"})));
    EXPECT_TRUE(collected_errors.empty());
}

TEST_F(FontTest, TheEncodingSaysWhichCharactersTheBytesAre)
{
    int key = FontKeyIndex(font_state.current_font_file);
    auto advance = [&](int code) {
        return font_state.glyph_slots[RenderGlyph(code, 14, &font_state.current_font, key)].advance;
    };
    const char zhe_e[] = "\xD0\x96\xC3\xA9";  // U+0416 U+00E9 in UTF-8
    EXPECT_EQ(MeasureChars(zhe_e, 4, 14, &font_state.current_font, font_state.current_font_file, TEXT_UTF8),
              advance(0x416) + advance(0xE9));
    EXPECT_EQ(MeasureChars(zhe_e, 4, 14, &font_state.current_font, font_state.current_font_file, TEXT_LATIN1),
              advance(0xD0) + advance(0x96) + advance(0xC3) + advance(0xA9));
    // Drawn the same way: the pen ends where the measure says.
    EXPECT_EQ(DrawChars(page.data(), zhe_e, 4, 100, 50, 14, 0, 640, 480, 255, 255, 255, &font_state.current_font,
                        font_state.current_font_file, TEXT_UTF8),
              100 + advance(0x416) + advance(0xE9));
}

TEST_F(FontTest, CoverageHasFiveLevels)
{
    const struct {
        int in, out;
    } cases[] = {{0, 0},     {31, 0},    {32, 64},   {95, 64},   {96, 128},
                 {159, 128}, {160, 192}, {223, 192}, {224, 255}, {255, 255}};
    for (const auto &c : cases) EXPECT_EQ(QuantizeCoverage(c.in), c.out) << c.in;

    // A rendered glyph holds only those levels, all four bytes equal.
    int slot = RenderGlyph('@', 24, &font_state.current_font, FontKeyIndex(font_state.current_font_file));
    const GlyphSlot &g = font_state.glyph_slots[slot];
    ASSERT_NE(g.image, nullptr);
    std::set<uint32_t> seen;
    for (int i = 0; i < g.width * g.height; i++) seen.insert(g.image[i]);
    for (uint32_t v : seen) {
        uint32_t c = v & 255;
        EXPECT_TRUE(c == 0 || c == 64 || c == 128 || c == 192 || c == 255) << c;
        EXPECT_EQ(v, c * 0x01010101u);
    }
    EXPECT_GE(seen.size(), 4u);  // anti-aliased, not two-tone
}

TEST_F(FontTest, GlyphImageSitsOnTheBaseline)
{
    int key = FontKeyIndex(font_state.current_font_file);
    const GlyphSlot &h = font_state.glyph_slots[RenderGlyph('H', 30, &font_state.current_font, key)];
    // The grid-fitted box has one extra column and row; the bottom row of the
    // image is the row just above the baseline for a letter without descender.
    EXPECT_EQ(h.y_offset + h.height, 1);
    EXPECT_EQ(font_state.glyph_slots[RenderGlyph('H', 30, &font_state.current_font, key)].advance, h.advance);
    // A descender reaches below the baseline.
    const GlyphSlot &p = font_state.glyph_slots[RenderGlyph('p', 30, &font_state.current_font, key)];
    EXPECT_GT(p.y_offset + p.height, 1);
    // Latin-1 bytes are the Unicode characters U+0080-U+00FF: é differs from e.
    const GlyphSlot &e = font_state.glyph_slots[RenderGlyph('e', 30, &font_state.current_font, key)];
    const GlyphSlot &eacute = font_state.glyph_slots[RenderGlyph(0xE9, 30, &font_state.current_font, key)];
    EXPECT_EQ(e.advance, eacute.advance);
    EXPECT_LT(eacute.y_offset, e.y_offset);  // the accent stands higher
}

// One synthetic glyph of a single pixel with coverage c, blended at (5, 5).
TEST_F(FontTest, BlendDividesBy256)
{
    const struct {
        uint32_t page;
        int r, g, b, coverage;
        uint32_t expected;
    } cases[] = {
        {0xFFFFFF, 255, 255, 255, 255, 0xFFFFFF},  // white on white stays white
        {0x000000, 255, 255, 255, 128, 0x808080},  // white is added
        {0x102030, 255, 255, 255, 0, 0x102030},   {0xFFFFFF, 0, 0, 0, 255, 0x000000},
        {0xFFFFFF, 0, 0, 0, 128, 0x7E7E7E},        // 255 * 127 / 256 = 126
        {0x000000, 200, 200, 200, 255, 0xC7C7C7},  // 200 * 255 / 256 = 199
        {0x00FF00, 255, 0, 0, 64, 0x3FBE00},       // 255*64/256 = 63, 255*191/256 = 190
        {0x406080, 10, 20, 30, 0, 0x406080},       // no coverage, no change
    };
    uint32_t image = 0;
    GlyphSlot &g = font_state.glyph_slots[7];
    g = GlyphSlot{1, 0, 10, 'x', 3, &image, 1, 1, 0, 0, 0, -1};
    for (const auto &c : cases) {
        image = (uint32_t)c.coverage * 0x01010101u;
        page[5 * 640 + 5] = c.page;
        DrawGlyph(page.data(), 640, 480, 5, 5, 7, c.r, c.g, c.b);
        EXPECT_EQ(page[5 * 640 + 5] & 0xFFFFFF, c.expected) << std::hex << c.page << " " << c.coverage;
    }
    g.image = nullptr;
    DrawGlyph(page.data(), 640, 480, 5, 5, 7, 0, 0, 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"data NULL in Renderkvchar!"});
    g = GlyphSlot{};
}

TEST_F(FontTest, GlyphsOutsideThePageAreClipped)
{
    // Pen positions around and beyond every edge draw only what lies inside.
    const int positions[][2] = {{-30, 5}, {635, 470}, {-1000, -1000}, {700, 500}, {320, 2}};
    std::vector<uint32_t> small(20 * 10, 0);
    for (const auto &p : positions)
        DrawString(small.data(), "Wg", p[0], p[1], 40, 1, 20, 10, 100, 100, 100, &font_state.current_font,
                   font_state.current_font_file);
    EXPECT_TRUE(collected_errors.empty());
}

TEST_F(FontTest, UnderlineSkipsSpaces)
{
    int key = FontKeyIndex(font_state.current_font_file);
    int width = DrawString(page.data(), "a b", 100, 50, 10, 1, 640, 480, 10, 20, 30, &font_state.current_font,
                           font_state.current_font_file);
    int a = font_state.glyph_slots[FindGlyph('a', 10, key)].advance;
    int space = font_state.glyph_slots[FindGlyph(' ', 10, key)].advance;
    int b = font_state.glyph_slots[FindGlyph('b', 10, key)].advance;
    EXPECT_EQ(width, 100 + a + space + b);
    const uint32_t *row = page.data() + 52 * 640;  // two rows below the baseline
    for (int x = 95; x < 100 + a + space + b + 5; x++) {
        bool under_letter = (x >= 100 && x < 100 + a) || (x >= 100 + a + space && x < width);
        EXPECT_EQ(row[x], under_letter ? 0x0A141Eu : 0u) << x;
    }
}

// A copy of a font whose character maps are all relabelled Windows Symbol
// (platform 3, encoding 0): it opens, but has no Unicode map.
static void WriteFontWithoutUnicodeMap(const std::string &name)
{
    std::ifstream in(VELQ_FONT_DIR "/DejaVuSans.ttf", std::ios::binary);
    std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) { return (size_t)((unsigned char)font[at] << 8 | (unsigned char)font[at + 1]); };
    auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    size_t tables = u16(4), cmap = 0;
    for (size_t i = 0; i < tables; i++)
        if (font.compare(12 + 16 * i, 4, "cmap") == 0) cmap = u32(12 + 16 * i + 8);
    ASSERT_NE(cmap, 0u);
    for (size_t i = 0; i < u16(cmap + 2); i++) {
        size_t record = cmap + 4 + 8 * i;
        font[record] = 0, font[record + 1] = 3, font[record + 2] = 0, font[record + 3] = 0;
    }
    WriteFile(name, font);
}

TEST_F(FontTest, FontWithoutUnicodeMapIsReported)
{
    WriteFontWithoutUnicodeMap("DATA/symbol.TTF");
    SelectFont("symbol", 0, 0);
    ASSERT_TRUE(collected_errors.empty());
    int width = FontWidth("a");
    EXPECT_EQ(width, 0);
    EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"Font doesn't contain unicode table"});
    // The slot stays taken without an image; drawing it says so instead of crashing.
    DrawString(page.data(), "a", 10, 10, 10, 0, 640, 480, 255, 255, 255, &font_state.current_font,
               font_state.current_font_file);
    EXPECT_EQ(ErrorTexts().back(), "data NULL in Renderkvchar!");
}
