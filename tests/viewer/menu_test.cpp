// The main menu's box: inside, bevels and the highlight of the selected row,
// at the geometry the menu's size gives, over a plain grey page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "fixtures.h"
#include "shell/globals.h"
#include "text/font.h"
#include "text/textstate.h"
#include "viewer/article.h"
#include "viewer/catalogue.h"
#include "viewer/clock.h"
#include "viewer/menu.h"
#include "viewer/viewerstate.h"

namespace {

// Packs the channels as 0xRRGGBB, the layout the page pixels are compared in; Rgb(128, 128, 128)
// is 0x808080.
uint32_t Rgb(int r, int g, int b) { return (uint32_t)(r << 16 | g << 8 | b); }

// Every test starts with DATA/verdana.TTF copied from DejaVuSans, a 640x480 grey page and a
// catalogue of seven records: five in the "topic" group (one spelled "TOPIC"), one in "!music" and
// one article in group "a".
class MenuTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::vector<uint32_t> page;
    void SetUp() override
    {
        // DATA is made relative to the current directory, and the copy finishes before
        // InitFontEngine runs.
        mkdir("DATA", 0755);
        std::string copy = "cp " VELQ_FONT_DIR "/DejaVuSans.ttf DATA/verdana.TTF";
        ASSERT_EQ(system(copy.c_str()), 0);
        InitFontEngine();
        // The screen size matches the page vector, so At's y * 640 + x indexing and the menu's
        // centring agree.
        screen_pages.screen_width = 640;
        screen_pages.screen_height = 480;
        page.assign(640 * 480, Rgb(128, 128, 128));
        ResetCatalogue();
        const char *records[][3] = {
            {"topic", "a", "i"}, {"!music", "main", "x.mod"}, {"TOPIC", "b", "i"}, {"a", "one.txt", "not a topic"},
            {"topic", "c", "i"}, {"topic", "d", "i"},         {"topic", "e", "i"}};
        // The strings are copied with strcpy, so each must fit the catalogue's group, name and
        // text fields.
        catalogue_state.catalogue_count = 7;
        for (int i = 0; i < 7; i++) {
            strcpy(catalogue_state.catalogue[i].group, records[i][0]);
            strcpy(catalogue_state.catalogue[i].name, records[i][1]);
            strcpy(catalogue_state.catalogue[i].text, records[i][2]);
        }
    }
    // The font engine and catalogue are global, so they are cleared for the next test.
    void TearDown() override
    {
        DoneFontEngine();
        ResetCatalogue();
    }
    uint32_t At(int x, int y) const { return page[(size_t)y * 640 + x]; }
};

// InitMenu counts "TOPIC" as a topic but not the music or article records, so there are 5 rows of
// 14 pixels, giving a menuh of 70.
TEST_F(MenuTest, MeasuresTheTopicsOnly)
{
    InitMenu(nullptr);
    EXPECT_EQ(viewer_state.n_topics, 5);
    EXPECT_EQ(viewer_state.menuh, 70);
    EXPECT_GT(viewer_state.menuw, 0);
    EXPECT_LT(viewer_state.menuw, 14);  // one narrow letter
}

TEST_F(MenuTest, BoxBevelsAndHighlightFollowTheMenuSize)
{
    InitMenu(nullptr);
    // The box is menuw + 40 by menuh + 40, centred on 320, 240: 320 - 240 / 2 = 200 and 240 - 110
    // / 2 = 185, with exclusive ends at 440 and 295.
    viewer_state.menuw = 200;  // the box of a 200-pixel-wide menu of five rows: 200, 185 .. 440, 295
    // Row 2 is highlighted; rows start 20 below the box top and are 14 high, so its band is 185 +
    // 20 + 2 * 14 = 233 to 246.
    DrawMenu(page.data(), 2);
    // Each channel is (128 + c) / 2, for example (128 + 20) / 2 = 74.
    const uint32_t inside = Rgb(74, 84, 94);  // grey averaged with (20, 40, 60)
    // One pixel to check, the colour it must have, and a label printed when it differs.
    struct Probe {
        int x, y;
        uint32_t colour;
        const char *what;
    };
    const Probe probes[] = {
        {200, 185, inside, "box top-left"},
        {439, 294, inside, "box bottom-right"},
        {198, 183, Rgb(148, 158, 158), "top bevel starts two left of the box"},
        {439, 184, Rgb(148, 158, 158), "top bevel ends with the box"},
        {199, 186, Rgb(158, 168, 178), "left bevel"},
        {440, 183, Rgb(108, 108, 98), "right bevel reaches the top bevel's rows"},
        {441, 294, Rgb(108, 108, 98), "right bevel"},
        {198, 296, Rgb(98, 98, 88), "bottom bevel"},
        {441, 295, Rgb(98, 98, 88), "bottom bevel ends two right of the box"},
        {197, 200, Rgb(128, 128, 128), "outside left"},
        {442, 200, Rgb(128, 128, 128), "outside right"},
        {300, 182, Rgb(128, 128, 128), "outside above"},
        {300, 297, Rgb(128, 128, 128), "outside below"},
        {201, 233, Rgb(134, 154, 174), "highlight of row 2: 233 .. 246"},
        {438, 246, Rgb(134, 154, 174), "highlight's last row"},
        {201, 232, inside, "row 1"},
        {201, 247, inside, "row 3"},
    };
    // Every probe is checked and reported on its own, so one failure names the exact part of the
    // frame that is off.
    for (const Probe &p : probes) EXPECT_EQ(At(p.x, p.y), p.colour) << p.what;
}

TEST_F(MenuTest, TitlesAreCentredOnTheirRows)
{
    InitMenu(nullptr);
    // The measured menuw is kept, so top = 240 - 70 / 2 = 205; each row is compared against the
    // pixel at x = 250 on its middle line.
    DrawMenu(page.data(), 0);
    // Every row's letter lies on the centre column, inside its 14-pixel row.
    int top = 240 - viewer_state.menuh / 2;
    for (int row = 0; row < 5; row++) {
        int lit = 0;
        for (int y = top + 14 * row; y < top + 14 * row + 14; y++)
            for (int x = 316; x <= 324; x++) lit += At(x, y) != At(250, top + 14 * row + 7);
        EXPECT_GT(lit, 0) << "row " << row;
    }
}

// An article page that ends inside <ul> leaves the text state underlined; the
// menu and the article's bars are drawn the same whatever a page left behind.
TEST_F(MenuTest, UnderlineLeftByAnArticleMarksNeitherTheMenuNorTheBars)
{
    ASSERT_EQ(system("cp " VELQ_FONT_DIR "/DejaVuSans-Bold.ttf DATA/verdanaB.TTF"), 0);
    InitMenu(nullptr);
    // Each case draws on two fresh grey pages, with underline off and then on, and the two pages
    // must match pixel for pixel.
    struct Case {
        const char *what;
        void (*draw)(uint32_t *page);
    } cases[] = {
        {"menu", [](uint32_t *p) { DrawMenu(p, 1); }},
        {"page number", [](uint32_t *p) { PrintPageNumber(p, 2, 3); }},
        {"title lines", [](uint32_t *p) { DrawTitleLines(p, 0, "a"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint32_t> plain(640 * 480, Rgb(128, 128, 128)), after(plain);
        text_state.underline = 0;
        c.draw(plain.data());
        text_state.underline = 1;
        c.draw(after.data());
        // This stops a call that draws nothing from passing, since its two untouched pages would
        // also be equal.
        EXPECT_NE(plain, std::vector<uint32_t>(640 * 480, Rgb(128, 128, 128))) << "nothing was drawn";
        EXPECT_EQ(after, plain);
    }
    // text_state is global, so the flag is cleared for the tests that follow.
    text_state.underline = 0;
}

// The standing menu's clock follows the minute: only its digits are drawn again,
// on the screen page, over the menu as it stands.
TEST_F(MenuTest, StandingMenuRedrawsOnlyTheClockOnANewMinute)
{
    // Column x belongs to glyph x / 7, whose cells are all grey 20 * (index + 1); glyph 2 is
    // therefore 60 in every channel.
    ASSERT_TRUE(
        WriteBMP24("_clkfont.bmp", 70, 11, [](int x, int) { return 0x010101u * (uint32_t)(20 * (x / 7 + 1)); }));
    ASSERT_EQ(LoadClockFont(), 1);
    InitMenu(nullptr);
    DrawMenu(page.data(), 0);
    DrawClockTime(page.data(), 640, 480, CLOCK_X, CLOCK_Y, 10, 41);
    // RefreshMenuClock draws on the screen page, so that page is pointed at the test page.
    screen_pages.screen_page = page.data();
    const std::vector<uint32_t> before = page;

    // The minute is kept as minutes since midnight: 10 * 60 + 41 = 641.
    int shown = 10 * 60 + 41;
    RefreshMenuClock(10, 41, &shown);  // the same minute: nothing is drawn
    EXPECT_EQ(page, before);

    RefreshMenuClock(10, 42, &shown);
    EXPECT_EQ(shown, 10 * 60 + 42);
    for (int y = 0; y < 480; y++) {
        for (int x = 0; x < 640; x++) {
            // Only the fourth glyph's 7x11 cell, starting 3 * 7 + 4 = 25 pixels right of CLOCK_X,
            // may change from 1 to 2.
            bool last_digit = x >= CLOCK_X + 3 * 7 + 4 && x < CLOCK_X + 4 * 7 + 4 && y >= CLOCK_Y && y < CLOCK_Y + 11;
            if (last_digit)
                ASSERT_EQ(At(x, y), 0x010101u * (uint32_t)(20 * (2 + 1))) << x << "," << y;
            else
                ASSERT_EQ(At(x, y), before[(size_t)y * 640 + x]) << x << "," << y;
        }
    }
    // The pointer refers to this test's vector, so it is cleared before the vector is freed.
    screen_pages.screen_page = nullptr;
}

}  // namespace
