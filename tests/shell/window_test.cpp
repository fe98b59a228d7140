// The window procedure's effects and the pumps' handling of the message queue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/memory.h"
#include "image/png.h"

#include "shell/globals.h"
#include "shell/window.h"
#include "shell_fixture.h"

using WindowProcedure = ShellTest;

static intptr_t MousePosition(int x, int y) { return (intptr_t)(((uint32_t)y << 16) | (uint32_t)x); }

TEST_F(WindowProcedure, MouseIsScaledToFramePixelsByTheClientSize)
{
    struct Case {
        WindowRect client;
        int x, y;  // client pixels
        int frame_x, frame_y;
    } cases[] = {
        {{0, 0, 1280, 960}, 640, 480, 320, 240},    // a doubled window halves
        {{100, 50, 740, 530}, 639, 479, 639, 479},  // 640 x 480 anywhere on screen: unchanged
        {{0, 0, 320, 240}, 100, 100, 200, 200},     // a small window doubles
        {{0, 0, 1000, 700}, 999, 699, 639, 479},    // truncated, never past the frame
    };
    for (const Case &c : cases) {
        main_window.client_rect = c.client;
        MainWndProc(WM_MOUSEMOVE, 0, MousePosition(c.x, c.y));
        EXPECT_EQ(shell_input.mouse_x, c.frame_x) << c.client.right;
        EXPECT_EQ(shell_input.mouse_y, c.frame_y) << c.client.right;
    }
}

TEST_F(WindowProcedure, MouseMessagesWithoutClientAreaAreIgnored)
{
    shell_input.mouse_x = 7;
    shell_input.mouse_y = 9;
    for (WindowRect client : {WindowRect{0, 0, 0, 480}, WindowRect{10, 10, 650, 10}}) {
        main_window.client_rect = client;
        MainWndProc(WM_LBUTTONDOWN, MK_LBUTTON, MousePosition(5, 5));
        EXPECT_EQ(shell_input.mouse_x, 7);
        EXPECT_EQ(shell_input.mouse_y, 9);
        EXPECT_EQ(shell_input.click_x, -1);
    }
}

TEST_F(WindowProcedure, LeftButtonSetsAClickAndDraggingSetsOneAtEveryMove)
{
    main_window.client_rect = {0, 0, 640, 480};
    MainWndProc(WM_MOUSEMOVE, 0, MousePosition(10, 20));
    EXPECT_EQ(shell_input.click_x, -1);  // a plain move is no click
    EXPECT_EQ(shell_input.mouse_button, 0);

    MainWndProc(WM_LBUTTONDOWN, MK_LBUTTON, MousePosition(30, 40));
    EXPECT_EQ(shell_input.click_x, 30);
    EXPECT_EQ(shell_input.click_y, 40);
    for (int x = 31; x < 34; x++) {
        MainWndProc(WM_MOUSEMOVE, MK_LBUTTON, MousePosition(x, 41));
        EXPECT_EQ(shell_input.click_x, x);
        EXPECT_EQ(shell_input.click_y, 41);
        EXPECT_EQ(shell_input.mouse_button, 1);
    }
    MainWndProc(WM_MOUSEMOVE, 0, MousePosition(50, 50));  // released: the last click stays pending
    EXPECT_EQ(shell_input.click_x, 33);
    EXPECT_EQ(shell_input.mouse_button, 0);
    EXPECT_EQ(shell_input.mouse_x, 50);
}

TEST_F(WindowProcedure, TheNewerOfTwoKeysBetweenPassesWins)
{
    PostWindowMessage(WM_KEYDOWN, VK_DOWN, 0);
    PostWindowMessage(WM_KEYDOWN, VK_RETURN, 0);
    PumpMessages();
    EXPECT_EQ(shell_input.last_key, VK_RETURN);
}

// The window's own keys never become the loops' keys: Enter would open a topic,
// and any key starts the exit sequence's fade. The wheel is Page Up and Down.
TEST_F(WindowProcedure, WindowKeysStayWithTheWindowAndTheWheelTurnsPages)
{
    MainWndProc(WM_SYSKEYDOWN, VK_RETURN, 0);  // Alt+Enter with no display open: nothing to switch
    EXPECT_EQ(shell_input.last_key, 0);
    EXPECT_EQ(setup_settings.windowed, 1);
    ::testing::internal::CaptureStderr();
    MainWndProc(WM_KEYDOWN, VK_F12, 0);  // nothing presented yet: no picture, a reason
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shell_input.last_key, 0);
    EXPECT_NE(said.find("no screenshot: nothing has been shown yet"), std::string::npos) << said;

    struct Case {
        int turn, key;
    } cases[] = {{120, VK_PRIOR}, {-120, VK_NEXT}, {360, VK_PRIOR}, {-1, VK_NEXT}, {0, 0}};
    for (const Case &c : cases) {
        shell_input.last_key = 0;
        MainWndProc(WM_MOUSEWHEEL, (uintptr_t)(uint16_t)(int16_t)c.turn << 16, 0);
        EXPECT_EQ(shell_input.last_key, c.key) << c.turn;
    }
    EXPECT_EQ(shell_input.content_changed, 0);
    MainWndProc(WM_CONTENTCHANGED, 0, 0);
    EXPECT_EQ(shell_input.content_changed, 1);
}

// F12 writes the page as it was presented, under a new name each time, and
// never over a file that is there.
TEST_F(WindowProcedure, ScreenshotsGoToThePicturesFolderUnderNewNames)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("velq-shots-" + std::to_string(getpid())) / "deep" / "Pictures";
    fs::remove_all(folder.parent_path().parent_path());
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    static uint32_t page[640 * 480];
    for (int i = 0; i < 640 * 480; i++) page[i] = (uint32_t)(i * 2654435761u) & 0xFFFFFF;

    ::testing::internal::CaptureStdout();
    ASSERT_EQ(SaveScreenshot(page), 1);
    ASSERT_EQ(SaveScreenshot(page), 1);  // within the same second, or the next
    std::string said = ::testing::internal::GetCapturedStdout();
    unsetenv("XDG_PICTURES_DIR");

    std::vector<fs::path> shots;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 2u);  // the folder was made, with its parents
    for (const fs::path &shot : shots) {
        std::string name = shot.filename().string();
        EXPECT_EQ(name.rfind("velq-", 0), 0u) << name;
        EXPECT_NE(said.find(shot.string()), std::string::npos) << said;  // one line names each
        int w = 0, h = 0;
        uint32_t *pixels = LoadPNG(shot.c_str(), &w, &h);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EXPECT_EQ(memcmp(pixels, page, sizeof page), 0);
        MemFree(pixels);
    }
    fs::remove_all(folder.parent_path().parent_path());
}

TEST_F(WindowProcedure, RedrawRequestAndActivationSetTheirFlags)
{
    MainWndProc(WM_PAINT, 0, 0);
    EXPECT_EQ(shell_input.redraw_flag, 1);
    MainWndProc(WM_ACTIVATEAPP, 0, 0);  // even a deactivation activates presenting
    EXPECT_EQ(main_window.app_active, 1);
}

TEST_F(WindowProcedure, CloseLeadsThroughDestroyToQuitAtTheNextPump)
{
    main_window.main_window_open = 1;
    PostWindowMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(shell_input.quit_flag, 0);
    PumpMessages();
    EXPECT_EQ(shell_input.quit_flag, 1);
    EXPECT_EQ(main_window.main_window_open, 0);
}

TEST_F(WindowProcedure, TheQuitMessageStopsThePumpBeforeLaterMessages)
{
    PostWindowMessage(WM_QUIT, 0, 0);
    PostWindowMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    PumpMessages();
    EXPECT_EQ(shell_input.quit_flag, 1);
    EXPECT_EQ(shell_input.last_key, 0);
    PumpMessagesWait();  // a message is waiting: no blocking
    EXPECT_EQ(shell_input.last_key, VK_ESCAPE);
}

TEST_F(WindowProcedure, DestroyingTwiceSendsOneQuit)
{
    main_window.main_window_open = 1;
    DestroyMainWindow();
    DestroyMainWindow();
    PumpMessages();
    EXPECT_EQ(shell_input.quit_flag, 1);
    shell_input.quit_flag = 0;
    PumpMessages();
    EXPECT_EQ(shell_input.quit_flag, 0);
}

static uint64_t fake_milliseconds = 0;
static uint64_t FakeClock() { return fake_milliseconds; }

TEST_F(WindowProcedure, TicksStepEveryTwentyMilliseconds)
{
    SetMillisecondClock(FakeClock);
    struct Case {
        uint64_t ms;
        unsigned ticks;
    } cases[] = {
        {0, 0},
        {19, 0},
        {20, 1},
        {39, 1},
        {40, 2},
        {1000, 50},
        // ms x 50 passes 2^32 after a day: the count must go on, not wrap.
        {86000000, 4300000},
        {90000000, 4500000},
    };
    for (const Case &c : cases) {
        fake_milliseconds = c.ms;
        EXPECT_EQ(GetTicks(), c.ticks) << c.ms;
    }
}

// A clock that moves one millisecond at every reading, with a mouse move arriving
// at each: the stream of input a moving mouse makes while a loop waits out its
// frame.
static int moves_sent = 0;
static uint64_t MouseStreamClock()
{
    PostWindowMessage(WM_MOUSEMOVE, 0, MousePosition(moves_sent % 600, 7));
    moves_sent++;
    return ++fake_milliseconds;
}

TEST_F(WindowProcedure, PumpingUntilATimeHandlesEveryMessageAndKeepsToTheTime)
{
    main_window.client_rect = {0, 0, 640, 480};
    SetMillisecondClock(MouseStreamClock);
    fake_milliseconds = 1000;
    moves_sent = 0;
    PumpMessagesUntil(1010);
    EXPECT_GE(fake_milliseconds, 1010u);                     // the moves did not end the wait early
    EXPECT_EQ(shell_input.mouse_x, (moves_sent - 1) % 600);  // each was handled, the last one too
    EXPECT_EQ(shell_input.mouse_y, 7);
    // A time already past pumps once; the quit message ends the wait.
    int before = moves_sent;
    PumpMessagesUntil(900);
    EXPECT_EQ(moves_sent, before + 1);
    PostWindowMessage(WM_QUIT, 0, 0);
    uint64_t quit_at = fake_milliseconds;
    PumpMessagesUntil(quit_at + 1000);
    EXPECT_EQ(shell_input.quit_flag, 1);
    EXPECT_LE(fake_milliseconds, quit_at + 2);
}
