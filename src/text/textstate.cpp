// The process-wide text state and its print and measure operations.
#include "text/textstate.h"

#include <cstring>

#include "text/boxes.h"
#include "text/font.h"

uint32_t *text_page = nullptr;
int text_page_width = 0, text_page_height = 0;
int origin_x = 0, origin_y = 0;
int right_limit = 0;
int bottom_limit = 0;
int cursor_x = 0, cursor_y = 0;
int text_size = 10;
int text_r = 255, text_g = 255, text_b = 255;
int bold = 0, italic = 0, underline = 0;
int text_encoding = TEXT_LATIN1;

void SetTextTarget(uint32_t *page, int width, int height)
{
    text_page = page;
    text_page_width = width;
    text_page_height = height;
}

// Bold, italic, underline and the current font keep their values.
void InitText(uint32_t *page, int width, int height)
{
    SetTextTarget(page, width, height);
    origin_x = origin_y = 0;
    right_limit = width;
    bottom_limit = height;
    cursor_x = cursor_y = 0;
    text_size = 10;
    SetTextColor(255, 255, 255);
    text_encoding = TEXT_LATIN1;
}

void SetTextColor(int r, int g, int b)
{
    text_r = r;
    text_g = g;
    text_b = b;
}

void SetTextCursor(int x, int y)
{
    cursor_x = x;
    cursor_y = y;
}

void SetTextSize(int size) { text_size = size; }

int NewLine()
{
    cursor_x = 0;
    cursor_y += text_size + 5;
    return text_size + 5;
}

int FontWidth(const char *text)
{
    return MeasureChars(text, (int)strlen(text), text_size, &current_font, current_font_file, text_encoding);
}

static int DrawAtCursor(const char *text, int count, int with_underline)
{
    return DrawChars(text_page, text, count, origin_x + cursor_x, origin_y + cursor_y, text_size, with_underline,
                     text_page_width, text_page_height, text_r, text_g, text_b, &current_font, current_font_file,
                     text_encoding) -
           origin_x;
}

static void (*text_drawn_hook)(const char *text, int start_x) = nullptr;

void SetTextDrawnHook(void (*hook)(const char *text, int start_x)) { text_drawn_hook = hook; }

// Words (runs up to a space, CR or LF) are moved whole to a new line when they
// would pass right_limit; CR and LF each start a new line; spaces are drawn
// without underline.
void PrintText(const char *text)
{
    int start_x = cursor_x;
    int i = 0;
    while (text[i]) {
        int word = i;
        while (text[i] && text[i] != '\r' && text[i] != '\n' && text[i] != ' ') i++;
        int count = i - word;
        int width = MeasureChars(text + word, count, text_size, &current_font, current_font_file, text_encoding);
        if (cursor_x + width + origin_x > right_limit) NewLine();
        cursor_x = DrawAtCursor(text + word, count, underline);
        if (text[i] == '\r' || text[i] == '\n') {
            NewLine();
            i++;
        } else if (text[i] == ' ') {
            cursor_x = DrawAtCursor(" ", 1, 0);
            i++;
        }
    }
    if (current_link != -1) RecordLinkSpan(start_x, cursor_x);
    if (text_drawn_hook) text_drawn_hook(text, start_x);
}
