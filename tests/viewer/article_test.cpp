// The clock of a standing article page follows the minute without touching the
// page or a link light.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "shell/globals.h"
#include "viewer/article.h"
#include "viewer/clock.h"

namespace {

TEST(StandingClock, NewMinuteRedrawsTheDigitsOnAllThreePagesOnly)
{
    ScratchDir dir;
    ASSERT_TRUE(
        WriteBMP24("_clkfont.bmp", 70, 11, [](int x, int) { return 0x010101u * (uint32_t)(20 * (x / 7 + 1)); }));
    ASSERT_EQ(LoadClockFont(), 1);
    std::vector<uint32_t> screen(640 * 480, 0x111111), back(640 * 480, 0x222222), work(640 * 480, 0x333333);
    screen_pages.screen_page = screen.data();
    screen_pages.back_page = back.data();
    screen_pages.work_page = work.data();
    screen[200 * 640 + 300] = 0x777777;  // a lit link area on screen

    int shown = 10 * 60 + 41;
    RefreshStandingClock(10, 41, &shown);  // same minute: nothing is drawn
    EXPECT_EQ(screen[427 * 640 + 611], 0x111111u);

    RefreshStandingClock(10, 42, &shown);
    EXPECT_EQ(shown, 10 * 60 + 42);
    const int lefts[4] = {611, 619, 628, 636};  // digits 1 0 4 2, 7 pixels wide
    const int digits[4] = {1, 0, 4, 2};
    for (std::vector<uint32_t> *page : {&screen, &back, &work})
        for (int i = 0; i < 4; i++)
            EXPECT_EQ((*page)[430 * 640 + lefts[i]], 0x010101u * (uint32_t)(20 * (digits[i] + 1))) << "digit " << i;
    EXPECT_EQ(screen[200 * 640 + 300], 0x777777u);
    EXPECT_EQ(back[200 * 640 + 300], 0x222222u);
    EXPECT_EQ(screen[427 * 640 + 610], 0x111111u);
    screen_pages.screen_page = screen_pages.back_page = screen_pages.work_page = nullptr;
}

}  // namespace
