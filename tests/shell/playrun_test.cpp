// Play scripts: parsing with its errors, and the player behind the pump.
#include <gtest/gtest.h>

#include <string>

#include "shell/globals.h"
#include "shell/playrun.h"
#include "shell/window.h"
#include "shell_fixture.h"

static PlayScript script;

TEST(PlayScriptParsing, EveryStepAndItsArguments)
{
    char error[256] = "";
    ASSERT_EQ(
        ParsePlayScript("key Enter; key escape;key UP ; key Down;key left;key RIGHT;key f1;key x;key 65\n"
                        "key PageUp; key pagedown; key Home; key END; key F12\n"
                        "# a comment line\n"
                        "move 0 0; click 639 479;;  wait 25 ; sleep 5; shot out/a.png; quit; wheel up; wheel down",
                        &script, error, sizeof error),
        1)
        << error;
    const int keys[] = {13, 27, 38, 40, 37, 39, 112, 88, 65, 33, 34, 36, 35, 123};
    ASSERT_EQ(script.count, 14 + 8);
    for (int i = 0; i < 14; i++) {
        EXPECT_EQ(script.steps[i].kind, PLAY_KEY);
        EXPECT_EQ(script.steps[i].a, keys[i]) << i;
    }
    const PlayStep *s = script.steps + 14;
    EXPECT_EQ(s[0].kind, PLAY_MOVE);
    EXPECT_EQ(s[1].kind, PLAY_CLICK);
    EXPECT_EQ(s[1].a, 639);
    EXPECT_EQ(s[1].b, 479);
    EXPECT_EQ(s[2].kind, PLAY_WAIT);
    EXPECT_EQ(s[2].a, 25);
    EXPECT_EQ(s[3].kind, PLAY_SLEEP);
    EXPECT_EQ(s[4].kind, PLAY_SHOT);
    EXPECT_STREQ(s[4].path, "out/a.png");
    EXPECT_EQ(s[5].kind, PLAY_QUIT);
    EXPECT_EQ(s[6].kind, PLAY_WHEEL);
    EXPECT_EQ(s[6].a, 120);  // a notch away from the reader
    EXPECT_EQ(s[7].a, -120);
}

TEST(PlayScriptParsing, ErrorsNameTheStepAndTheProblem)
{
    struct Case {
        const char *text, *message;
    } cases[] = {
        {"jump 3", "step 1: unknown step 'jump'"},
        {"key Enter; key Foo", "step 2: unknown key 'Foo'"},
        {"key 0", "unknown key '0'"},
        {"key 256", "unknown key '256'"},
        {"key", "step 1: expected 'key NAME'"},
        {"move 1", "expected 'move X Y'"},
        {"click 640 0", "X must be a pixel column 0..639, not '640'"},
        {"click 0 -1", "Y must be a pixel row 0..479, not '-1'"},
        {"wait soon", "wait takes ticks"},
        {"sleep 100000", "sleep takes milliseconds"},
        {"shot", "expected 'shot FILE.png'"},
        {"quit now", "expected 'quit'"},
        {"key a b c d e", "too many words"},
        {"wheel", "expected 'wheel up|down'"},
        {"wheel left", "wheel turns up or down, not 'left'"},
    };
    for (const Case &c : cases) {
        char error[256] = "";
        EXPECT_EQ(ParsePlayScript(c.text, &script, error, sizeof error), 0) << c.text;
        EXPECT_NE(std::string(error).find(c.message), std::string::npos) << c.text << " -> " << error;
    }
}

using PlayRun = ShellTest;

// The player behind the pump: one input per pump, idle passes count ticks, the
// end of the script closes the window.
TEST_F(PlayRun, InputsArriveOnePerPumpAndTheEndCloses)
{
    char error[256];
    ASSERT_EQ(ParsePlayScript("key Down; key Up; wait 3; click 320 240", &script, error, sizeof error), 1);
    StartPlayRun(&script);
    main_window.main_window_open = 1;
    main_window.app_active = 1;
    main_window.client_rect = {0, 0, 1280, 960};
    uint32_t page[4] = {1, 2, 3, 4};
    RecordPresentedFrame(page, 2, 2);  // the script starts with the first frame: tick 1

    PumpMessages();
    EXPECT_EQ(shell_input.last_key, VK_DOWN);
    shell_input.last_key = 0;
    PumpMessages();
    EXPECT_EQ(shell_input.last_key, VK_UP);
    EXPECT_EQ(play_state.play_ticks, 1u);
    for (unsigned i = 1; i <= 3; i++) {  // three idle passes of the wait
        PumpMessages();
        EXPECT_EQ(play_state.play_ticks, 1 + i);
        EXPECT_EQ(shell_input.click_x, -1);
    }
    PumpMessagesWait();                   // never blocks in a play run
    EXPECT_EQ(shell_input.click_x, 320);  // through the window procedure's scaling of a 1280 x 960 client
    EXPECT_EQ(shell_input.click_y, 240);
    EXPECT_EQ(shell_input.quit_flag, 0);
    PumpMessages();
    EXPECT_EQ(shell_input.quit_flag, 1);
    EXPECT_EQ(main_window.main_window_open, 0);
}

TEST_F(PlayRun, TheScriptWaitsForTheFirstFrameAndPresentsCountTicks)
{
    char error[256];
    ASSERT_EQ(ParsePlayScript("key Escape", &script, error, sizeof error), 1);
    StartPlayRun(&script);
    PumpMessages();  // before the main window: nothing is delivered, no tick passes
    EXPECT_EQ(shell_input.last_key, 0);
    EXPECT_EQ(play_state.play_ticks, 0u);
    main_window.main_window_open = 1;
    main_window.app_active = 1;
    PumpMessages();  // shown, but nothing presented yet: still nothing
    EXPECT_EQ(shell_input.last_key, 0);
    EXPECT_EQ(play_state.play_ticks, 0u);

    uint32_t page[4] = {1, 2, 3, 4};
    RecordPresentedFrame(page, 2, 2);
    RecordPresentedFrame(page, 2, 2);
    EXPECT_EQ(play_state.play_ticks, 2u);
    EXPECT_EQ(GetTicks(), 2u);  // the virtual clock replaces the real one
    PumpMessages();
    EXPECT_EQ(shell_input.last_key, VK_ESCAPE);
}

// After the program ended: the first step never reached is named by its number
// in the script (blank steps and comments counted, as parse errors count them);
// a wait under way and a script run to its end are no error.
TEST_F(PlayRun, StepsNeverReachedAreNamed)
{
    struct Case {
        const char *text;
        int pumps;             // scripted inputs delivered before the program ends
        const char *expected;  // "" when nothing is left
    };
    const Case cases[] = {
        {"key A; key A;; # note\nwait  5; shot x.png", 2,
         "play script, step 5: 'wait 5' cannot run: the program has ended"},
        {"key A; wait 5", 2, ""},  // the wait began
        {"key A", 2, ""},          // the second pump is the end's close
        {"quit; key B", 1, "play script, step 2: 'key B' cannot run: the program has ended"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        char error[256] = "";
        ASSERT_EQ(ParsePlayScript(c.text, &script, error, sizeof error), 1) << error;
        StartPlayRun(&script);
        main_window.main_window_open = 1;
        main_window.app_active = 1;
        uint32_t page[4] = {1, 2, 3, 4};
        RecordPresentedFrame(page, 2, 2);
        WindowMessage message;
        for (int i = 0; i < c.pumps; i++) NextPlayMessage(&message);
        error[0] = 0;
        EXPECT_EQ(UnreachedPlayStep(error, sizeof error), c.expected[0] != 0);
        EXPECT_STREQ(error, c.expected);
        StopPlayRun();
    }
}
