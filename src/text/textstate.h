// The one process-wide text state every piece of text is printed through: target
// page, origin and limits, cursor (y on the baseline), size, colour and style.
// A new line moves the baseline down by text_size + 5 pixels.
#pragma once
#include <cstdint>

extern uint32_t *text_page;
extern int text_page_width, text_page_height;
extern int origin_x, origin_y;  // page position of cursor (0, 0)
extern int right_limit;         // page x beyond which PrintText wraps
extern int bottom_limit;        // bottom of the text frame (layout)
extern int cursor_x, cursor_y;  // relative to the origin; y is the baseline
extern int text_size;           // points at 96 dpi
extern int text_r, text_g, text_b;
extern int bold, italic, underline;
// How printed and measured bytes become characters (text/encoding.h): the
// decision of the file the text comes from. InitText sets TEXT_LATIN1, one byte
// a character; the layout sets its article's, the menu and the bars the
// catalogue's.
extern int text_encoding;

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
