// The process-wide text state and its print and measure operations.
#include "text/textstate.h"

#include <cstring>

#include "text/boxes.h"
#include "text/font.h"

TextState text_state;

// Replaces every field with its default, bold, italic and underline included, unlike InitText.
void ResetTextState() { text_state = TextState(); }

void SetTextTarget(uint32_t *page, int width, int height)
{
    text_state.text_page = page;
    text_state.text_page_width = width;
    text_state.text_page_height = height;
}

// Bold, italic, underline and the current font keep their values.
void InitText(uint32_t *page, int width, int height)
{
    SetTextTarget(page, width, height);
    text_state.origin_x = text_state.origin_y = 0;
    // Limits are in page pixels, so right after InitText the whole page is the frame, with the
    // origin at its corner.
    text_state.right_limit = width;
    text_state.bottom_limit = height;
    text_state.cursor_x = text_state.cursor_y = 0;
    text_state.text_size = 10;
    SetTextColor(255, 255, 255);
    text_state.text_encoding = TEXT_LATIN1;
}

void SetTextColor(int r, int g, int b)
{
    text_state.text_r = r;
    text_state.text_g = g;
    text_state.text_b = b;
}

void SetTextCursor(int x, int y)
{
    text_state.cursor_x = x;
    text_state.cursor_y = y;
}

void SetTextSize(int size) { text_state.text_size = size; }

int NewLine()
{
    text_state.cursor_x = 0;
    // The line step is the text size plus 5 pixels (size 10 moves down 15) and is returned to the
    // caller; x goes back to the origin, not to a line's start.
    text_state.cursor_y += text_state.text_size + 5;
    return text_state.text_size + 5;
}

int FontWidth(const char *text)
{
    return MeasureChars(text, (int)strlen(text), text_state.text_size, &font_state.current_font,
                        font_state.current_font_file, text_state.text_encoding);
}

static int DrawAtCursor(const char *text, int count, int with_underline)
{
    // DrawChars works in page coordinates, so the origin is added on the way in and origin_x taken
    // off its result, keeping the cursor origin-relative.
    return DrawChars(text_state.text_page, text, count, text_state.origin_x + text_state.cursor_x,
                     text_state.origin_y + text_state.cursor_y, text_state.text_size, with_underline,
                     text_state.text_page_width, text_state.text_page_height, text_state.text_r, text_state.text_g,
                     text_state.text_b, &font_state.current_font, font_state.current_font_file,
                     text_state.text_encoding) -
           text_state.origin_x;
}

// Null unless SetTextDrawnHook installs one; PrintText calls it after each printed run.
static void (*text_drawn_hook)(const char *text, int start_x) = nullptr;

void SetTextDrawnHook(void (*hook)(const char *text, int start_x)) { text_drawn_hook = hook; }

// Words (runs up to a space, CR or LF) are moved whole to a new line when they
// would pass right_limit; CR and LF each start a new line; spaces are drawn
// without underline.
void PrintText(const char *text)
{
    int start_x = text_state.cursor_x;
    int i = 0;
    while (text[i]) {
        int word = i;
        while (text[i] && text[i] != '\r' && text[i] != '\n' && text[i] != ' ') i++;
        int count = i - word;
        int width = MeasureChars(text + word, count, text_state.text_size, &font_state.current_font,
                                 font_state.current_font_file, text_state.text_encoding);
        // cursor_x is origin-relative and right_limit absolute, hence origin_x here: with origin
        // 20, cursor 500 and a word 90 wide, 610 passes a limit of 600 and the word starts a new
        // line.
        if (text_state.cursor_x + width + text_state.origin_x > text_state.right_limit) NewLine();
        text_state.cursor_x = DrawAtCursor(text + word, count, text_state.underline);
        if (text[i] == '\r' || text[i] == '\n') {
            NewLine();
            i++;
        } else if (text[i] == ' ') {
            text_state.cursor_x = DrawAtCursor(" ", 1, 0);
            i++;
        }
    }
    // The run's span, from its start x to where the cursor ends, goes to the link that is open.
    if (page_boxes.current_link != -1) RecordLinkSpan(start_x, text_state.cursor_x);
    if (text_drawn_hook) text_drawn_hook(text, start_x);
}
