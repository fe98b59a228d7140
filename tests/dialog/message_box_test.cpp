// VELQ's own message box, which stands in when the system's box cannot be shown:
// the text broken into lines that fit, the box sized to it, one OK button, and
// every way out (Enter, Space, Escape, the close box, a request to end) closing it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "ui/dialog.h"

namespace {

// Adds a dialog font opened per test to the fresh-directory fixture, and helpers to read the
// wrapped text and find controls.
class MessageBoxTest : public DialogTest {
protected:
    Dialog dialog;
    // Receives the message as CreateMessageDialog breaks it into lines.
    char wrapped[MESSAGE_TEXT_LENGTH];
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_EQ(OpenDialogFont(), 1);
    }
    void TearDown() override
    {
        CloseDialogFont();
        DialogTest::TearDown();
    }
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        std::stringstream in(wrapped);
        // getline drops a trailing newline without an empty last entry.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    const DialogControl &Control(int kind)
    {
        for (int i = 0; i < dialog.control_count; i++)
            if (dialog.controls[i].kind == kind) return dialog.controls[i];
        // When no control of the kind exists, a static empty control is returned after the
        // failure, so the test goes on without a dangling reference.
        static DialogControl none = {};
        ADD_FAILURE() << "no control of kind " << kind;
        return none;
    }
};

TEST_F(MessageBoxTest, AShortReportIsOneLineOverACentredOkButton)
{
    CreateMessageDialog(&dialog, "Error", "VELQ EXCEPTION: '- config not loaded!'\n", wrapped);
    EXPECT_STREQ(dialog.caption, "Error");
    // The trailing newline of the report does not produce a second line.
    EXPECT_EQ(Lines(), std::vector<std::string>{"VELQ EXCEPTION: '- config not loaded!'"});
    const DialogControl &ok = Control(CONTROL_DEFAULT_BUTTON);
    EXPECT_STREQ(ok.text, "OK");
    EXPECT_EQ(ok.id, ID_OK);
    // Centred means equal margins: x + width + x equals the dialog width.
    EXPECT_EQ(ok.x * 2 + ok.width, dialog.width);  // centred
    const DialogControl &text = Control(CONTROL_TEXT);
    // The text control, converted from dialog units to pixels, must be at least as wide as the
    // line drawn at size 8.
    EXPECT_GE(DialogUnitsToPixelsX(text.width), DialogTextWidth("VELQ EXCEPTION: '- config not loaded!'", 8));
    EXPECT_GT(ok.y, text.y + text.height - 1);  // the button below the text
    EXPECT_GE(dialog.height, ok.y + ok.height);
}

TEST_F(MessageBoxTest, LongTextsBreakAtSpacesAndAtTheirLineEnds)
{
    std::string word_run;
    // 40 repeats of "settings " make 360 characters, far wider than one line.
    for (int i = 0; i < 40; i++) word_run += "settings ";
    std::string text = "Videomode not supported!\nPlease switch to a 16 or 32 BPP mode.\n" + word_run;
    CreateMessageDialog(&dialog, "ERROR", text.c_str(), wrapped);
    std::vector<std::string> lines = Lines();
    // The two given lines plus at least two lines from the run.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Videomode not supported!");
    EXPECT_EQ(lines[1], "Please switch to a 16 or 32 BPP mode.");
    std::string rejoined;
    for (size_t i = 2; i < lines.size(); i++) {
        EXPECT_LE(DialogTextWidth(lines[i].c_str(), 8), MESSAGE_MAX_TEXT_WIDTH) << lines[i];
        // rfind with position 0 tests that the line begins with "settings", so no word was split.
        EXPECT_EQ(lines[i].rfind("settings", 0), 0u) << "broken inside a word: " << lines[i];
        std::string line = lines[i];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        rejoined += line + " ";
    }
    EXPECT_EQ(rejoined, word_run);  // nothing lost, nothing doubled
    EXPECT_LE(DialogUnitsToPixelsX(dialog.width), 640);

    // A text longer than the box holds ends in "..." on its last line.
    std::string endless;
    for (int i = 0; i < 100; i++) endless += "line " + std::to_string(i) + "\n";
    CreateMessageDialog(&dialog, "Error", endless.c_str(), wrapped);
    lines = Lines();
    // 100 lines are cut to MESSAGE_LINES, the last of them replaced by "...".
    ASSERT_EQ(lines.size(), (size_t)MESSAGE_LINES);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "...");
    EXPECT_LE(DialogUnitsToPixelsY(dialog.height), 480);
}

TEST_F(MessageBoxTest, EveryWayOutClosesTheBox)
{
    const DialogInput inputs[] = {
        {DIALOG_INPUT_KEY, 13, 0, 0, 0},  // Enter
        {DIALOG_INPUT_KEY, 32, 0, 0, 0},  // Space on the focused OK
        {DIALOG_INPUT_KEY, 27, 0, 0, 0},  // Escape
        {DIALOG_INPUT_CLOSE, 0, 0, 0, 0}, {DIALOG_INPUT_QUIT, 0, 0, 0, 0},
    };
    for (const DialogInput &input : inputs) {
        CreateMessageDialog(&dialog, "Error", "text", wrapped);
        HandleDialogInput(&dialog, &input);
        EXPECT_EQ(dialog.destroyed, 1) << input.kind << " " << input.key;
        // Every way out ends with the same DIALOG_STARTED result.
        EXPECT_EQ(dialog.result, DIALOG_STARTED);
    }
    CreateMessageDialog(&dialog, "Error", "text", wrapped);
    const DialogControl &ok = Control(CONTROL_DEFAULT_BUTTON);
    // The centre of the OK button, converted to pixels.
    int x = DialogUnitsToPixelsX(ok.x + ok.width / 2), y = DialogUnitsToPixelsY(ok.y + ok.height / 2);
    DialogInput down = {DIALOG_INPUT_MOUSE_DOWN, 0, 0, x, y}, up = {DIALOG_INPUT_MOUSE_UP, 0, 0, x, y};
    HandleDialogInput(&dialog, &down);
    // A press alone does not close the box; the release over the button does.
    EXPECT_EQ(dialog.destroyed, 0);
    HandleDialogInput(&dialog, &up);
    EXPECT_EQ(dialog.destroyed, 1);
    // Pixel (12, 12) lies on the text, which is not a control, so nothing is pressed.
    DialogInput text_click = {DIALOG_INPUT_MOUSE_DOWN, 0, 0, 12, 12};
    CreateMessageDialog(&dialog, "Error", "text", wrapped);
    HandleDialogInput(&dialog, &text_click);
    EXPECT_EQ(dialog.pressed, -1);  // the text is no control to press
}

TEST_F(MessageBoxTest, TheTextIsDrawnLineByLine)
{
    CreateMessageDialog(&dialog, "Error", "first line\nsecond line", wrapped);
    int width = DialogUnitsToPixelsX(dialog.width), height = DialogUnitsToPixelsY(dialog.height);
    // The fill's low byte is 0x56, above the 0x40 cut, so only drawn text counts as dark.
    std::vector<uint32_t> pixels(width * height, 0x123456);
    ASSERT_EQ(DrawDialog(&dialog, pixels.data(), width, height), 1);
    const DialogControl &text = Control(CONTROL_TEXT);
    int top = DialogUnitsToPixelsY(text.y), left = DialogUnitsToPixelsX(text.x);
    int button_top = DialogUnitsToPixelsY(Control(CONTROL_DEFAULT_BUTTON).y);
    auto dark_rows = [&](int y0, int y1) {
        int dark = 0;
        for (int y = y0; y < y1; y++)
            for (int x = left; x < width; x++) dark += (pixels[y * width + x] & 0xFF) < 0x40;
        return dark;
    };
    // Dark text pixels in each 13-pixel line band, none between the text and the button.
    EXPECT_GT(dark_rows(top, top + 13), 20);
    EXPECT_GT(dark_rows(top + 13, top + 26), 20);
    EXPECT_EQ(dark_rows(top + 26, button_top), 0);
}

}  // namespace
