// The text state: defaults, line breaks and PrintText's wrapping.
#include <algorithm>

#include "fixture.h"

using TextStateTest = TextTest;

// InitText is called after every field has been moved away from its default, so each expectation
// below shows a real reset; only bold, italic and underline are expected to keep their values.
TEST_F(TextStateTest, InitTextResetsAllButStyleFlags)
{
    text_state.origin_x = text_state.origin_y = 7;
    text_state.cursor_x = text_state.cursor_y = 9;
    text_state.right_limit = text_state.bottom_limit = 3;
    SetTextSize(30);
    SetTextColor(1, 2, 3);
    text_state.bold = text_state.italic = text_state.underline = 1;
    std::vector<uint32_t> other(100 * 50);
    InitText(other.data(), 100, 50);
    EXPECT_EQ(text_state.text_page, other.data());
    EXPECT_EQ(text_state.text_page_width, 100);
    EXPECT_EQ(text_state.text_page_height, 50);
    // Checked as one sum: left at the values set above (7, 7, 9, 9) it would be 32, not 0.
    EXPECT_EQ(text_state.origin_x + text_state.origin_y + text_state.cursor_x + text_state.cursor_y, 0);
    EXPECT_EQ(text_state.right_limit, 100);
    EXPECT_EQ(text_state.bottom_limit, 50);
    EXPECT_EQ(text_state.text_size, 10);
    EXPECT_EQ(text_state.text_r + text_state.text_g + text_state.text_b, 3 * 255);
    EXPECT_EQ(text_state.bold + text_state.italic + text_state.underline, 3);
    EXPECT_STREQ(font_state.current_font_file, "verdana.TTF");
}

TEST_F(TextStateTest, NewLineMovesByTheLineHeight)
{
    const struct {
        int size, height;
    } cases[] = {{10, 15}, {12, 17}, {1, 6}};
    for (const auto &c : cases) {
        SetTextSize(c.size);
        SetTextCursor(40, 100);
        EXPECT_EQ(NewLine(), c.height);
        // NewLine returns the height it moved and puts the cursor back at column 0.
        EXPECT_EQ(text_state.cursor_x, 0);
        EXPECT_EQ(text_state.cursor_y, 100 + c.height);
    }
}

TEST_F(TextStateTest, PrintTextWrapsWholeWordsAtTheRightLimit)
{
    text_state.right_limit = 100;
    int w = FontWidth("word");
    ASSERT_GT(w, 10);
    ASSERT_LT(w, 90);
    // At x 90 with the limit at 100, a word more than 10 pixels wide does not fit, so it goes to
    // the next line: y becomes 20 + 15 and x ends at w from column 0.
    SetTextCursor(90, 20);
    PrintText("word");
    EXPECT_EQ(text_state.cursor_x, w);
    EXPECT_EQ(text_state.cursor_y, 35);

    // A word wider than the whole line still moves first, leaving an empty line.
    SetTextCursor(0, 20);
    std::string wide(40, 'M');
    PrintText(wide.c_str());
    EXPECT_EQ(text_state.cursor_y, 35);
    // The over-wide word is not split; x ends at its full width, past the limit.
    EXPECT_EQ(text_state.cursor_x, FontWidth(wide.c_str()));

    // A fitting word stays on its line.
    SetTextCursor(10, 20);
    PrintText("word");
    // It fits because w is under 90, so 10 + w stays within the limit of 100.
    EXPECT_EQ(text_state.cursor_x, 10 + w);
    EXPECT_EQ(text_state.cursor_y, 20);
}

TEST_F(TextStateTest, LineEndsAndSpaces)
{
    const struct {
        const char *text;
        int lines;
    } cases[] = {{"a\r\nb", 2}, {"a\nb", 1}, {"a\rb", 1}, {"a\n\n\nb", 3}, {"a b", 0}};
    for (const auto &c : cases) {
        SetTextCursor(0, 50);
        PrintText(c.text);
        EXPECT_EQ(text_state.cursor_y, 50 + 15 * c.lines) << c.text;
        // After a break x is the width of "b" alone; with no break the space belongs to the line
        // and x is the width of "a b".
        EXPECT_EQ(text_state.cursor_x, c.lines ? FontWidth("b") : FontWidth("a b")) << c.text;
    }
}

TEST_F(TextStateTest, PrintDrawsAtTheOriginInTheColour)
{
    // The expected page is drawn at 130, 90, the origin (100, 60) plus the cursor (30, 30), with
    // the same size and colour.
    std::vector<uint32_t> expected(640 * 480, 0);
    DrawString(expected.data(), "Hi", 130, 90, 14, 0, 640, 480, 200, 100, 50, &font_state.current_font,
               font_state.current_font_file);
    text_state.origin_x = 100;
    text_state.origin_y = 60;
    SetTextSize(14);
    SetTextColor(200, 100, 50);
    SetTextCursor(30, 30);
    PrintText("Hi");
    EXPECT_EQ(page, expected);
    // Guards against both pages being blank, which would make the equality above pass with nothing
    // drawn.
    EXPECT_NE(std::count(page.begin(), page.end(), 0u), (long)page.size());
}
