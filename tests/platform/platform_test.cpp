// The SDL side of the main window: keys become virtual-key codes, events become
// window messages with client coordinates, full screen keeps the frame's aspect.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl_state.h"

TEST(KeyTranslation, KeysBecomeTheVirtualKeyCodesTheViewerUses)
{
    struct Case {
        int32_t sdl_key;
        int code;
    } cases[] = {
        {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_ESCAPE, 27}, {SDLK_LEFT, 37}, {SDLK_UP, 38},
        {SDLK_RIGHT, 39},  {SDLK_DOWN, 40},     {SDLK_x, 88},      {SDLK_a, 65},    {SDLK_z, 90},
        {SDLK_0, 48},      {SDLK_9, 57},        {SDLK_F1, 112},    {SDLK_F2, 0},    {SDLK_SPACE, 32},
        {SDLK_PAGEUP, 33}, {SDLK_PAGEDOWN, 34}, {SDLK_END, 35},    {SDLK_HOME, 36}, {SDLK_F12, 123},
    };
    for (const Case &c : cases) EXPECT_EQ(TranslateKeyCode(c.sdl_key), c.code) << SDL_GetKeyName(c.sdl_key);
}

// The dialogs take their keys from the same table: Tab and Space too, no letters.
TEST(KeyTranslation, DialogsTakeTheirOwnKeysFromTheSameTable)
{
    struct Case {
        int32_t sdl_key;
        int code;
    } cases[] = {
        {SDLK_TAB, VK_TAB},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_a, 0},
        {SDLK_1, 0},
        {SDLK_F1, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(TranslateDialogKeyCode(c.sdl_key), c.code) << SDL_GetKeyName(c.sdl_key);
}

TEST(LocalClock, AFixedTimeReplacesTheWallClockUntilReleased)
{
    SetFixedClock(9, 5);
    int hour = -1, minute = -1;
    GetLocalClock(&hour, &minute);
    EXPECT_EQ(hour, 9);
    EXPECT_EQ(minute, 5);
    SetFixedClock(-1, 0);
    GetLocalClock(&hour, &minute);
    EXPECT_GE(hour, 0);
    EXPECT_LE(hour, 23);
    EXPECT_GE(minute, 0);
    EXPECT_LE(minute, 59);
}

// An idle page sleeps this long: it counts down with the wall clock and ends just
// past the turn of the minute, never before it.
TEST(LocalClock, TheWaitForTheNextMinuteEndsJustPastItsTurn)
{
    auto into_minute = [] {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        struct tm local;
        localtime_r(&now.tv_sec, &local);
        return local.tm_sec * 1000 + (int)(now.tv_nsec / 1000000);
    };
    int before = into_minute(), wait = MillisecondsToNextMinute(), after = into_minute();
    EXPECT_GE(wait, 1);
    if (after >= before) {  // the minute did not turn between the readings
        EXPECT_GE(before + wait, 60000);
        EXPECT_LE(after + wait, 60000 + 50);
    }
    int first = MillisecondsToNextMinute();
    SDL_Delay(200);
    int second = MillisecondsToNextMinute();
    if (second < first) {
        EXPECT_NEAR(first - second, 200, 100);
    }
}

class MainWindowEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PlatformInit(1), 1) << PlatformError();
        WindowMessage ignored;
        while (PlatformNextMessage(&ignored, 0)) {}
    }
    void TearDown() override { PlatformShutdown(); }

    static std::vector<WindowMessage> Take()
    {
        std::vector<WindowMessage> messages;
        WindowMessage message;
        while (PlatformNextMessage(&message, 0)) messages.push_back(message);
        return messages;
    }
    static void PushMotion(int x, int y, uint32_t buttons)
    {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = SDL_GetWindowID(sdl_window.main_sdl_window);
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = buttons;
        SDL_PushEvent(&event);
    }
};

TEST_F(MainWindowEvents, KeysMouseAndCloseBecomeWindowMessages)
{
    ASSERT_EQ(PlatformOpenWindow("VELQ", 640, 480, 1), 1) << PlatformError();
    Take();  // creation events
    uint32_t id = SDL_GetWindowID(sdl_window.main_sdl_window);

    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.sym = SDLK_DOWN;
    SDL_PushEvent(&key);
    key.key.keysym.sym = SDLK_F2;  // no virtual key VELQ uses: dropped
    SDL_PushEvent(&key);
    key.key.windowID = id + 100;  // another window's key: dropped
    key.key.keysym.sym = SDLK_UP;
    SDL_PushEvent(&key);
    PushMotion(100, 200, SDL_BUTTON_LMASK);
    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = id;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 700;  // beyond the client area: kept inside it
    press.button.y = 5;
    SDL_PushEvent(&press);
    SDL_Event release = press;  // the press is over: a move with the button bit clear
    release.type = SDL_MOUSEBUTTONUP;
    release.button.x = 30;
    SDL_PushEvent(&release);
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = id;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);

    std::vector<WindowMessage> messages = Take();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0].message, 256u);
    EXPECT_EQ(messages[0].wparam, 40u);
    EXPECT_EQ(messages[1].message, 32u);  // set cursor before every move
    EXPECT_EQ(messages[2].message, 512u);
    EXPECT_EQ(messages[2].wparam, 1u);
    EXPECT_EQ(messages[2].lparam, (200 << 16) | 100);
    EXPECT_EQ(messages[3].message, 513u);
    EXPECT_EQ(messages[3].lparam, (5 << 16) | 639);
    EXPECT_EQ(messages[4].message, 512u);
    EXPECT_EQ(messages[4].wparam, 0u);
    EXPECT_EQ(messages[4].lparam, (5 << 16) | 30);
    EXPECT_EQ(messages[5].message, 16u);
    PlatformCloseWindow();
    EXPECT_EQ(PlatformWindowIsOpen(), 0);
}

// A signal while loading (before the main window exists) must still end the run.
TEST_F(MainWindowEvents, AQuitRequestBeforeTheMainWindowClosesItOnceItIsOpen)
{
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(Take().empty());  // no window to close yet
    ASSERT_EQ(PlatformOpenWindow("VELQ", 640, 480, 1), 1) << PlatformError();
    int closes = 0;
    for (const WindowMessage &message : Take()) closes += message.message == 16u;
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(Take().empty());  // handed out once
    PlatformCloseWindow();
}

TEST_F(MainWindowEvents, FullScreenFillsTheLargestCentredAreaOfTheFramesAspect)
{
    ASSERT_EQ(PlatformOpenWindow("VELQ", 640, 480, 0), 1) << PlatformError();
    SDL_SetWindowSize(sdl_window.main_sdl_window, 1000, 600);  // a wide screen: bars left and right
    Take();
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl_window.main_sdl_window, &x, &y);
    WindowRect area = PlatformClientRect();
    EXPECT_EQ(area.left - x, 100);
    EXPECT_EQ(area.top - y, 0);
    EXPECT_EQ(area.right - area.left, 800);
    EXPECT_EQ(area.bottom - area.top, 600);

    PushMotion(500, 300, 0);  // the screen's centre is the frame area's centre
    PushMotion(20, 300, 0);   // on the left bar: the area's left edge
    std::vector<WindowMessage> messages = Take();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[1].lparam, (300 << 16) | 400);
    EXPECT_EQ(messages[1].wparam, 0u);
    EXPECT_EQ(messages[3].lparam, (300 << 16) | 0);
}

// SIGINT, SIGTERM and SIGHUP only note a request to end; every wait of the
// platform layer sees it: the main window's pump as one close, even in the
// middle of a wait without limit, and it is forgotten when the platform stops.
TEST_F(MainWindowEvents, ASignalIsOneCloseOfTheMainWindow)
{
    PlatformShutdown();  // taken over from the defaults, whatever this test inherited
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, SIG_DFL);
    ASSERT_EQ(PlatformInit(1), 1) << PlatformError();
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        ASSERT_EQ(PlatformQuitRequested(), 0);
        raise(signal_number);  // the process goes on: only the flag is set
        EXPECT_EQ(PlatformQuitRequested(), 1) << signal_number;
        EXPECT_TRUE(Take().empty());  // no window to close yet
        ASSERT_EQ(PlatformOpenWindow("VELQ", 640, 480, 1), 1) << PlatformError();
        int closes = 0;
        for (const WindowMessage &message : Take()) closes += message.message == 16u;
        EXPECT_EQ(closes, 1) << signal_number;
        PlatformCloseWindow();
        PlatformShutdown();
        EXPECT_EQ(PlatformQuitRequested(), 0);
        ASSERT_EQ(PlatformInit(1), 1) << PlatformError();
    }
}

// A signal the process was started ignoring (nohup's SIGHUP) stays ignored.
TEST_F(MainWindowEvents, AnIgnoredSignalStaysIgnored)
{
    PlatformShutdown();
    signal(SIGHUP, SIG_IGN);
    ASSERT_EQ(PlatformInit(1), 1) << PlatformError();
    raise(SIGHUP);
    EXPECT_EQ(PlatformQuitRequested(), 0);
    PlatformShutdown();
    struct sigaction action;
    sigaction(SIGHUP, nullptr, &action);
    EXPECT_TRUE(action.sa_handler == SIG_IGN);
    signal(SIGHUP, SIG_DFL);
    ASSERT_EQ(PlatformInit(1), 1) << PlatformError();
}

TEST_F(MainWindowEvents, ASignalEndsAWaitWithoutLimit)
{
    ASSERT_EQ(PlatformOpenWindow("VELQ", 640, 480, 1), 1) << PlatformError();
    Take();
    std::thread sender([] {
        SDL_Delay(300);
        kill(getpid(), SIGTERM);
    });
    WindowMessage message = {0, 0, 0};
    uint64_t start = SDL_GetTicks64();
    ASSERT_EQ(PlatformNextMessage(&message, -1), 1);
    sender.join();
    EXPECT_EQ(message.message, 16u);
    EXPECT_LT(SDL_GetTicks64() - start, 5000u);
    PlatformCloseWindow();
}

// Outside play runs a display that shows nothing is no display: a run that
// would go on invisibly until killed ends at once instead.
TEST(PlatformStart, ADriverThatShowsNoWindowsIsNoDisplay)
{
    const char *saved = getenv("SDL_VIDEODRIVER");
    std::string previous = saved ? saved : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_EQ(PlatformInit(0), 0);
    EXPECT_NE(std::string(PlatformError()).find("\"offscreen\", which shows no windows"), std::string::npos)
        << PlatformError();
    EXPECT_EQ(PlatformHasDisplay(), 0);
    if (saved)
        setenv("SDL_VIDEODRIVER", previous.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(PlatformInit(1), 1) << PlatformError();  // a play run needs none
    PlatformShutdown();
}
