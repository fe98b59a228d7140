// Pixel-format decisions, conversion into a surface of any pitch, the set-up
// failure reports, and when frames are presented.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/pixels.h"
#include "platform/sdl_state.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "shell/window.h"
#include "shell_fixture.h"

using Display = ShellTest;

// Each case feeds one pixel format to CheckPixelFormat: an accepted format must set display_depth
// and show no box, and a refused one must show exactly one box with the "ERROR" caption and the
// video-mode text.
TEST_F(Display, PixelFormatDecidesTheDepth)
{
    // ok is the return expected from CheckPixelFormat, and depth is the display_depth expected
    // after an accepted format.
    struct Case {
        PixelFormat format;
        int ok, depth;
    } cases[] = {
        {{4, 0xFF0000, 0xFF00, 0xFF}, 1, 32},
        {{2, 0x7C00, 0x3E0, 0x1F}, 1, 15},    // 5-5-5
        {{2, 0xF800, 0x7E0, 0x1F}, 1, 16},    // 5-6-5
        {{2, 0x1F, 0x7E0, 0xF800}, 1, 16},    // other 16-bit masks count as 5-6-5
        {{3, 0xFF0000, 0xFF00, 0xFF}, 0, 0},  // 24 bits: refused
        {{1, 0, 0, 0}, 0, 0},
    };
    for (const Case &c : cases) {
        recorded_boxes.clear();
        // Zeroing the depth and clearing the boxes before each case keeps a value left by an
        // earlier case from passing for this one.
        main_window.display_depth = 0;
        EXPECT_EQ(CheckPixelFormat(&c.format), c.ok) << c.format.bytes_per_pixel;
        if (c.ok) {
            EXPECT_EQ(main_window.display_depth, c.depth);
            EXPECT_TRUE(recorded_boxes.empty());
        } else {
            ASSERT_EQ(recorded_boxes.size(), 1u);
            EXPECT_EQ(recorded_boxes[0].caption, "ERROR");
            EXPECT_EQ(recorded_boxes[0].text, "Videomode not supported!\nPlease switch to a 16 or 32 BPP mode.");
        }
    }
}

// A 5 x 3 frame converted into surfaces of exact and of wider pitch.
TEST_F(Display, ConversionFollowsTheSurfacePitch)
{
    screen_pages.screen_width = 5;
    screen_pages.screen_height = 3;
    uint32_t page[15];
    // Each pixel is 0x080808 darker than the one before, from 0xFFFFFF down to 0x8F8F8F at pixel
    // 14, so every row converts to different bytes and a row written at the wrong offset shows up.
    for (int i = 0; i < 15; i++) page[i] = 0x00FFFFFFu - (uint32_t)i * 0x00080808u;
    for (int depth : {15, 16, 32}) {
        main_window.display_depth = depth;
        SetConverter(5, 3, depth);
        // A pixel takes four bytes at depth 32 and two at depths 15 and 16.
        int bytes = depth == 32 ? 4 : 2;
        // The pitches are an exact row, a row with six bytes of padding and one with 64, so the
        // surface rows must be placed by the pitch and not by the row width.
        for (int pitch : {5 * bytes, 5 * bytes + 6, 5 * bytes + 64}) {
            // Filling the surface with 0xAB lets padding that was never written be told apart from
            // converted bytes.
            std::vector<unsigned char> surface((size_t)pitch * 3, 0xAB);
            ConvertIntoSurface(surface.data(), pitch, page, 15);
            for (int y = 0; y < 3; y++) {
                unsigned char expected[20];
                // ConvertPixels on one row of the page is the reference, and the row in the
                // surface must match it byte for byte.
                ConvertPixels(expected, page + y * 5, 5);
                EXPECT_EQ(memcmp(surface.data() + (size_t)y * pitch, expected, (size_t)(5 * bytes)), 0)
                    << "depth " << depth << " pitch " << pitch << " row " << y;
                for (int x = 5 * bytes; x < pitch; x++)  // padding is not written
                    EXPECT_EQ(surface[(size_t)y * pitch + (size_t)x], 0xAB) << depth << " " << pitch;
            }
        }
    }
    // Pure white shows as 0xFFDF at 16 bits and 0x7FFF at 15 bits.
    uint32_t white = 0xFFFFFF;
    uint16_t converted;
    screen_pages.screen_width = 1;
    screen_pages.screen_height = 1;
    main_window.display_depth = 16;
    SetConverter(1, 1, 16);
    // A pitch of 2 holds exactly one 16-bit pixel.
    ConvertIntoSurface(&converted, 2, &white, 1);
    // 0xFFDF differs from 0xFFFF only in bit 0x20, which is the lowest bit of the 5-6-5 green mask
    // 0x7E0.
    EXPECT_EQ(converted, 0xFFDF);
    main_window.display_depth = 15;
    SetConverter(1, 1, 15);
    ConvertIntoSurface(&converted, 2, &white, 1);
    // 0x7FFF is every bit of the three 5-5-5 masks 0x7C00, 0x3E0 and 0x1F together.
    EXPECT_EQ(converted, 0x7FFF);
}

// Set-up steps over the real (offscreen) window with one step made to fail.
static int failing_step = -1;
// The step named by failing_step returns a fixed code, and every other step goes to the real
// PlatformDisplayStep, so a failing_step of -1 lets every step run.
static long FailOneStep(int step, int depth, int width, int height)
{
    // The summary box must show this code in lowercase hex, as "(887601c2)".
    if (step == failing_step) return 0x887601C2;
    return PlatformDisplayStep(step, depth, width, height);
}

class DisplaySetUp : public ShellTest {
protected:
    // The platform is set up once for the whole suite and shut down after it, and every test in
    // the suite relies on that set-up.
    static void SetUpTestSuite() { ASSERT_EQ(PlatformInit(1), 1) << PlatformError(); }
    static void TearDownTestSuite() { PlatformShutdown(); }
};

static std::vector<std::string> BoxTexts()
{
    // Every collected box must carry the "ERROR" caption, so a test compares only the texts.
    std::vector<std::string> texts;
    for (const RecordedBox &box : recorded_boxes) {
        EXPECT_EQ(box.caption, "ERROR");
        texts.push_back(box.text);
    }
    return texts;
}

TEST_F(DisplaySetUp, AWindowReportsTheFailingStepAndEveryEarlierOne)
{
    SetDisplayStepRunner(FailOneStep);
    failing_step = DISPLAY_BACK_BUFFER;
    // In a window with the back buffer failing, the failing step is reported first, then each
    // earlier step back to the first, then one summary with the code.
    EXPECT_EQ(InitDisplay(nullptr, 640, 480, 32, 1, "VELQ"), 0);
    std::vector<std::string> expected = {
        "-> Generating BackBuffer",
        "-> SetClipper",
        "-> SetHwnd",
        "-> CreateClipper",
        "-> CreateSurface",
        "-> SetCooperativeLevel",
        "-> DirectDrawCreate",
        "Direct Draw Init Failed (887601c2)\n",
    };
    EXPECT_EQ(BoxTexts(), expected);
    EXPECT_EQ(main_window.main_window_open, 0);
    // After a failure, both the shell's flag and the platform must report the window closed.
    EXPECT_EQ(PlatformWindowIsOpen(), 0);

    recorded_boxes.clear();
    // When the very first step fails, there is no earlier step to list, so only that step and the
    // summary are shown.
    failing_step = DISPLAY_CREATE;
    EXPECT_EQ(InitDisplay(nullptr, 640, 480, 32, 1, "VELQ"), 0);
    expected = {"-> DirectDrawCreate", "Direct Draw Init Failed (887601c2)\n"};
    EXPECT_EQ(BoxTexts(), expected);
}

// Records each box with whether the main window was on screen when it opened:
// the full-screen window stays on top, so a box under it could not be reached.
static std::vector<bool> shown_under_box;
static void RecordBoxAndWindow(const char *caption, const char *text)
{
    recorded_boxes.push_back({caption, text});
    // The window counts as showing only if it exists and SDL reports it shown.
    shown_under_box.push_back(sdl_window.main_sdl_window &&
                              (SDL_GetWindowFlags(sdl_window.main_sdl_window) & SDL_WINDOW_SHOWN));
}

TEST_F(DisplaySetUp, FullScreenReportsOneSummaryAndRefusesOtherDepths)
{
    SetDisplayStepRunner(FailOneStep);
    SetMessageBoxHook(RecordBoxAndWindow);
    setup_settings.windowed = 0;
    struct Case {
        int failing_step, depth;
        const char *text;
    } cases[] = {
        {DISPLAY_MODE, 32, "Direct Draw Init Failed (887601c2)\n"},
        {DISPLAY_BACK_BUFFER, 16, "Direct Draw Init Failed (887601c2)\n"},
        {-1, 24, "Videomode not supported!\nPlease switch to a 16 or 32 BPP mode."},
    };
    for (const Case &c : cases) {
        recorded_boxes.clear();
        shown_under_box.clear();
        failing_step = c.failing_step;
        EXPECT_EQ(InitDisplay(nullptr, 640, 480, c.depth, 0, "VELQ"), 0) << c.text;
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.text});
        // Exactly one box is expected in each case, and it must open with the main window hidden
        // or gone.
        EXPECT_EQ(shown_under_box, std::vector<bool>{false}) << "the box opened under the full-screen window";
        EXPECT_EQ(PlatformWindowIsOpen(), 0);
    }

    recorded_boxes.clear();
    failing_step = -1;
    ASSERT_EQ(InitDisplay(nullptr, 640, 480, 16, 0, "VELQ"), 1);
    // Full screen keeps the requested depth of 16.
    EXPECT_EQ(main_window.display_depth, 16);  // the depth asked for, whatever the desktop runs at
    EXPECT_TRUE(recorded_boxes.empty());
    DestroyMainWindow();
}

TEST_F(DisplaySetUp, NothingIsPresentedBeforeActivationOrAfterAFatalError)
{
    ASSERT_EQ(InitDisplay(nullptr, 640, 480, 32, 1, "VELQ"), 1);
    std::vector<uint32_t> first(640 * 480, 0x123456), second(640 * 480, 0x654321);
    // Before activation, Present records nothing.
    Present(first.data(), 640 * 480);
    EXPECT_EQ(main_window.last_presented, nullptr);  // not active yet

    PumpMessages();  // showing the window delivers activation and a redraw request
    EXPECT_EQ(main_window.app_active, 1);
    EXPECT_EQ(shell_input.redraw_flag, 1);
    // The pump must also leave a client area wider than zero.
    EXPECT_GT(main_window.client_rect.right - main_window.client_rect.left, 0);
    Present(first.data(), 640 * 480);
    EXPECT_EQ(main_window.last_presented, first.data());

    shell_input.fatal_flag = 1;
    // Once fatal_flag is set, Present keeps the earlier frame as the last one presented.
    Present(second.data(), 640 * 480);
    EXPECT_EQ(main_window.last_presented, first.data());
    DestroyMainWindow();
}

TEST_F(DisplaySetUp, TheCursorIsHiddenInFullScreenAndTheArrowShownInAWindow)
{
    setup_settings.windowed = 0;
    // In full screen, the message counts as handled (returns 1) and the cursor is hidden; in a
    // window it is passed on (returns 0) and the cursor is shown.
    EXPECT_EQ(MainWndProc(WM_SETCURSOR, 0, 0), 1);  // handled: no default cursor
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    setup_settings.windowed = 1;
    EXPECT_EQ(MainWndProc(WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}
