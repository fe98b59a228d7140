/*
 * Test fixture for the shell: process-wide globals are reset before and after each test, and
 * message boxes are routed into recorded_boxes instead of being shown.
 */
#include "shell_fixture.h"

#include "app/display.h"
#include "app/fatal.h"
#include "app/globals.h"
#include "app/playrun.h"
#include "app/window.h"

std::vector<RecordedBox> recorded_boxes;

// Hook target: each box becomes one caption/text pair in order.
static void RecordBox(const char *caption, const char *text) { recorded_boxes.push_back({caption, text}); }

static void ResetGlobals() {
    ResetWindowState();
    quit_flag = exit_flag = last_key = redraw_flag = fatal_flag = 0;
    mouse_x = mouse_y = 0;
    click_x = click_y = -1;
    windowed = 1;
    display_width = 640;
    display_height = 480;
    display_depth = 32;
    play_run = 0;
    play_ticks = 0;
}

void ShellTest::SetUp() {
    recorded_boxes.clear();
    SetMessageBoxHook(RecordBox);
    ResetGlobals();
}

void ShellTest::TearDown() {
    // Hooks are cleared and any play run stopped before the globals are reset, so nothing carries
    // into the next test.
    SetMessageBoxHook(nullptr);
    SetMillisecondClock(nullptr);
    SetDisplayStepRunner(nullptr);
    StopPlayRun();
    ResetGlobals();
}
