// Whole laid-out pages compared to the pixel with golden PNGs in
// tests/text/golden/. After a deliberate change to the drawing, regenerate them
// with VELQ_UPDATE_GOLDEN=1 ./build/tests/test_text --gtest_filter='Golden*'
// and look at every changed PNG before committing it.
#include <cstdlib>

#include "fixture.h"
#include "image/png.h"

using GoldenTest = TextTest;

// The article has three pages separated by two newpage tags. The high bytes on the last page are
// single Latin-1 characters, and the char tags put the literal angle brackets and x into the text.
static const char *const kArticle =
    "<rem three pages: every alignment, fonts, pictures, links>"
    "<font verdana><size 18><color FFCC00><center><b>The Quiet Harbour</b><br>"
    "<size 10><color 255 255 255><aj>Morning comes late to the harbour. The boats lie still, their ropes "
    "slack, and the water holds the grey of the sky. <i>Nobody hurries here;</i> the nets are mended "
    "by hand, the coffee is strong, and the gulls know every name. "
    "<font georgia><color C0E0FF>A line in another family, justified to the frame, runs on past the "
    "edge of its first line and keeps going.<font verdana> "
    "<color 255 255 255>Read <ul><link harbour.txt>the whole story</link></ul> in the next issue.<br>"
    "<left><font courier>tab<tab 100>100<tab 100>200<ctab 4>ctab<br>"
    "<font verdana><right>Right-aligned closing line <br>"
    "<newpage>"
    "<imagexy box.bmp 400 20>"
    "<left><size 12>Text flows around the picture on the right. It wraps at the picture's margin and "
    "returns to the full width once the picture lies above the line. More words follow so that "
    "several lines pass the picture and the frame's right side.<br>"
    "<image dot.bmp> after an inline picture <imagetrans sprite.bmp> and a transparent one.<br>"
    "<center><size 14><color 80FF80>Centred green line<br>"
    "<newpage>"
    "<size 16>Caf\xe9 cr\xe8me, na\xefve, \xa9 \xbd \xfc<br>"
    "<char <>tag<char >> and <char x>glued<br>"
    "<b><i>bold italic</i></b> <font georgia><b>serif bold</b> <i>serif italic</i>";

// The pictures the article names: a 60 by 80 gradient with red rising along x and green down y, a
// solid 10 by 10 red dot, and a 16 by 16 magenta sprite crossed by two white diagonals.
static void WritePictures()
{
    std::vector<uint32_t> box(60 * 80);
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 60; x++) box[y * 60 + x] = (uint32_t)((x * 4) << 16 | (y * 3) << 8 | 0x40);
    WriteFile("box.bmp", MakeBMP(60, 80, box));
    WriteFile("dot.bmp", MakeBMP(10, 10, std::vector<uint32_t>(100, 0xFF4040)));
    std::vector<uint32_t> sprite(16 * 16, 0xFF00FF);
    for (int i = 0; i < 16; i++) sprite[i * 16 + i] = sprite[i * 16 + 15 - i] = 0xFFFFFF;
    WriteFile("sprite.bmp", MakeBMP(16, 16, sprite));
}

TEST_F(GoldenTest, LaidOutPagesMatchTheirGoldens)
{
    WritePictures();
    ArticleDocument doc;
    LoadArticleText(&doc, kArticle);
    ASSERT_EQ(doc.page_count, 3);
    // The frame is set after loading, so these values are the ones LayoutPage uses.
    doc.frame_left = 20;
    doc.frame_top = 50;
    doc.frame_right = 620;
    doc.frame_bottom = 400;
    // Update mode is on only when the variable is set and begins with '1'.
    const bool update = getenv("VELQ_UPDATE_GOLDEN") && getenv("VELQ_UPDATE_GOLDEN")[0] == '1';
    for (int number = 0; number < doc.page_count; number++) {
        // Each page starts from the same background, so pixels the layout leaves alone also match.
        for (uint32_t &p : page) p = 0x203040;
        doc.current_page = number;
        LayoutPage(page.data(), 640, 480, &doc);
        // The streamed message is evaluated only on failure, when the vector holds at least one
        // error.
        EXPECT_TRUE(collected_errors.empty()) << collected_errors[0].text;
        std::string path =
            std::string(VELQ_SOURCE_DIR) + "/tests/text/golden/page" + std::to_string(number + 1) + ".png";
        if (update) {
            ASSERT_EQ(SavePNG(path.c_str(), page.data(), 640, 480), 1);
            // In update mode the page is written as the new golden and the comparison is skipped.
            continue;
        }
        int width = 0, height = 0;
        uint32_t *golden = LoadPNG(path.c_str(), &width, &height);
        ASSERT_NE(golden, nullptr) << path;
        ASSERT_EQ(width, 640);
        ASSERT_EQ(height, 480);
        int differing = 0;
        // Only the low 24 bits are compared, so the top byte of either image is ignored.
        for (int i = 0; i < 640 * 480; i++) differing += (golden[i] & 0xFFFFFF) != (page[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0) << path;
        // LoadPNG's buffer is released with free.
        free(golden);
    }
    FreeArticle(&doc);
}
