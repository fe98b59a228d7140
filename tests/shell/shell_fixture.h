// Shared set-up of the shell's unit tests: every test starts from the initial
// process-wide state, records message boxes instead of showing them, and puts
// the state back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "shell/playrun.h"
#include "shell/window.h"

struct RecordedBox {
    std::string caption, text;
};

// The boxes shown since the fixture started.
inline std::vector<RecordedBox> recorded_boxes;

inline void RecordBox(const char *caption, const char *text) { recorded_boxes.push_back({caption, text}); }

inline void ResetShellGlobals()
{
    ResetMainWindow();
    ResetWindowState();
    ResetShellInput();
    ResetScreenPages();
    ResetPlayState();
    setup_settings = SetupSettings();
    setup_settings.windowed = 1;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorded_boxes.clear();
        SetMessageBoxHook(RecordBox);
        ResetShellGlobals();
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        SetMillisecondClock(nullptr);
        SetDisplayStepRunner(nullptr);
        StopPlayRun();
        ResetShellGlobals();
    }
};
