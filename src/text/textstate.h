// The one process-wide text state every piece of text is printed through: target
// page, origin and limits, cursor (y on the baseline), size, colour and style.
// A new line moves the baseline down by text_size + 5 pixels.
#pragma once
#include <cstdint>

#include "text/encoding.h"

// The initial values are the state before InitText.
struct TextState {
    uint32_t *text_page = nullptr;
    int text_page_width = 0, text_page_height = 0;
    int origin_x = 0, origin_y = 0;  // page position of cursor (0, 0)
    int right_limit = 0;             // page x beyond which PrintText wraps
    int bottom_limit = 0;            // bottom of the text frame (layout)
    int cursor_x = 0, cursor_y = 0;  // relative to the origin; y is the baseline
    int text_size = 10;              // points at 96 dpi
    int text_r = 255, text_g = 255, text_b = 255;
    int bold = 0, italic = 0, underline = 0;
    // How printed and measured bytes become characters (text/encoding.h): the
    // decision of the file the text comes from. InitText sets TEXT_LATIN1, one
    // byte a character; the layout sets its article's, the menu and the bars the
    // catalogue's.
    int text_encoding = TEXT_LATIN1;
    // Byte offset into the article text of the construct being handled, for the
    // error reports; set by the layout and the page splitter, -1 when no article
    // is being read.
    int text_error_position = -1;
};
extern TextState text_state;

// Back to the initial values, styles included (InitText keeps bold, italic and
// underline).
void ResetTextState();

void InitText(uint32_t *page, int width, int height);
void SetTextTarget(uint32_t *page, int width, int height);
void SetTextColor(int r, int g, int b);
void SetTextCursor(int x, int y);
void SetTextSize(int size);
int NewLine();                    // returns the line height text_size + 5
int FontWidth(const char *text);  // width in the current font at text_size
void PrintText(const char *text);
// Installs a function PrintText calls after printing, with the text and the x
// where it began (cursor_x, cursor_y and the style still as it drew), so a
// checker can see where text lands; null, the default, calls nothing.
void SetTextDrawnHook(void (*hook)(const char *text, int start_x));
