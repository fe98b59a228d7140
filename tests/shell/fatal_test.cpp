// The fatal-error path: one box, the flag, the window gone and the quit that
// unwinds the loops.
#include <gtest/gtest.h>

#include <string>

#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/window.h"
#include "shell_fixture.h"

using Fatal = ShellTest;

TEST_F(Fatal, FatalErrorShowsOneBoxAndEndsTheLoops)
{
    main_window.main_window_open = 1;
    testing::internal::CaptureStderr();
    VelqException("- config not loaded!");
    // Only the first report opens a box, but both reports reach stderr with the "Error: " prefix.
    VelqException("second report");  // a layout error reporting again before the loops unwind
    std::string err = testing::internal::GetCapturedStderr();

    ASSERT_EQ(recorded_boxes.size(), 1u);
    EXPECT_EQ(recorded_boxes[0].caption, "Error");
    EXPECT_EQ(recorded_boxes[0].text, "VELQ EXCEPTION: '- config not loaded!'\n");
    EXPECT_EQ(err, "Error: VELQ EXCEPTION: '- config not loaded!'\n"
                   "Error: VELQ EXCEPTION: 'second report'\n");
    EXPECT_EQ(shell_input.fatal_flag, 1);
    EXPECT_EQ(main_window.main_window_open, 0);
    // VelqException sets the fatal flag and closes the window, but quit_flag is set only by the
    // next pump.
    PumpMessages();
    EXPECT_EQ(shell_input.quit_flag, 1);
}

TEST_F(Fatal, ANullTextShowsNothingButStillEnds)
{
    // A null text shows no box but still sets the fatal flag.
    FatalError(nullptr);
    EXPECT_TRUE(recorded_boxes.empty());
    EXPECT_EQ(shell_input.fatal_flag, 1);
}

TEST_F(Fatal, AnOverlongTextIsCutToTheMessageBuffer)
{
    std::string text(3000, 'x');
    testing::internal::CaptureStderr();
    VelqException(text.c_str());
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorded_boxes.size(), 1u);
    // The 17-character prefix plus 1006 of the 3000 x's make 1023 characters, so the end of the
    // text, with its closing quote and newline, is lost.
    EXPECT_EQ(recorded_boxes[0].text.size(), 1023u);
    EXPECT_EQ(recorded_boxes[0].text.substr(0, 17), "VELQ EXCEPTION: '");
}
