// The clock overlay: digits cut from "_clkfont.bmp" and placed with their gaps.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.h"
#include "viewer/clock.h"
#include "viewer/viewerstate.h"

namespace {

// Digit d of the test picture is filled with colour 0x10 * (d + 1) in every
// channel; the columns past the tenth digit are magenta and must never be used.
uint32_t DigitColour(int d) { return 0x10101u * (uint32_t)(0x10 * (d + 1)); }

bool MakeClockPicture(int width, int height)
{
    int w = width / 10 > 0 ? width / 10 : 1;
    return WriteBMP24("_clkfont.bmp", width, height, [w](int x, int) {
        int d = x / w;
        return d > 9 ? 0x00FF00FFu : DigitColour(d);
    });
}

struct ClockCase {
    int hour, minute;
    int digits[4];
};

class ClockTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(ClockTest, PictureOf105ColumnsGivesTenDigitsOf10Pixels)
{
    ASSERT_TRUE(MakeClockPicture(105, 12));
    ASSERT_EQ(LoadClockFont(), 1);
    EXPECT_EQ(viewer_state.digit_width, 10);
    EXPECT_EQ(viewer_state.digit_height, 12);
}

TEST_F(ClockTest, DrawsHourAndMinuteDigitsWithTheirGaps)
{
    ASSERT_TRUE(MakeClockPicture(105, 12));
    ASSERT_EQ(LoadClockFont(), 1);
    const ClockCase cases[] = {{9, 5, {0, 9, 0, 5}}, {0, 0, {0, 0, 0, 0}}, {23, 59, {2, 3, 5, 9}}};
    const int W = 80, H = 20, X = 5, Y = 4;
    const int lefts[4] = {X, X + 11, X + 23, X + 34};  // x, x+w+1, x+2w+3, x+3w+4 with w 10
    for (const ClockCase &c : cases) {
        std::vector<uint32_t> page(W * H, 0xABCDEFu);
        DrawClockTime(page.data(), W, H, X, Y, c.hour, c.minute);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " digit " << i);
            EXPECT_EQ(page[Y * W + lefts[i]], DigitColour(c.digits[i]));
            EXPECT_EQ(page[(Y + 11) * W + lefts[i] + 9], DigitColour(c.digits[i]));
            EXPECT_EQ(page[Y * W + lefts[i] + 10], 0xABCDEFu);  // the gap after each digit stays
        }
        EXPECT_EQ(page[(Y - 1) * W + X], 0xABCDEFu);
        EXPECT_EQ(page[(Y + 12) * W + X], 0xABCDEFu);
        EXPECT_EQ(page[Y * W + lefts[1] + 10], 0xABCDEFu);  // two pixels between the pairs
        EXPECT_EQ(page[Y * W + lefts[1] + 11], 0xABCDEFu);
    }
}

TEST_F(ClockTest, ClockAtThePageEdgeIsCutThere)
{
    ASSERT_TRUE(MakeClockPicture(100, 10));
    ASSERT_EQ(LoadClockFont(), 1);
    const int W = 40, H = 12;
    std::vector<uint32_t> page(W * (H + 2), 0x123456u);  // two guard rows after the page
    DrawClockTime(page.data(), W, H, 20, 6, 12, 34);
    EXPECT_EQ(page[6 * W + 20], DigitColour(1));
    EXPECT_EQ(page[11 * W + 39], DigitColour(2));  // last column of the page, second digit
    for (int i = H * W; i < (H + 2) * W; i++) ASSERT_EQ(page[i], 0x123456u) << "written below the page at " << i;
    for (int y = 6; y < H; y++) EXPECT_EQ(page[y * W + 19], 0x123456u);
}

TEST_F(ClockTest, MissingOrTooNarrowPictureFails)
{
    EXPECT_EQ(LoadClockFont(), 0);  // no file at all
    ASSERT_TRUE(MakeClockPicture(9, 10));
    EXPECT_EQ(LoadClockFont(), 0);  // narrower than ten digits
}

}  // namespace
