// The page layout engine: loads articles, lays out and draws one page at a time
// inside the document's text frame, flowing words into aligned lines around
// pictures. Page styles carry the style of a page's end to the next page.
#pragma once
#include <cstdint>

#include "text/font.h"
#include "text/markup.h"

enum { LINE_WORDS = 128, ARTICLE_NAME_LENGTH = 64 };
enum { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_CENTER = 2, ALIGN_JUSTIFY = 3 };

struct StyleState {
    int align;
    char font_name[FONT_NAME_LENGTH];
    char font_file[FONT_NAME_LENGTH];
    int cursor_x, cursor_y;
    int text_size;
    int r, g, b;
    int bold, italic, underline;
    int current_link;
    char link_target[256];  // target of current_link, so an open link goes on on the next page
};

struct WordRecord {
    StyleState style;
    char text[WORD_LENGTH];
    int width;
    int glued;
};

struct ArticleDocument {
    char name[ARTICLE_NAME_LENGTH];
    char *text;  // length bytes + 128 zero bytes; owned
    int length;
    int page_count;
    int current_page;
    int page_starts[MAX_PAGES];
    StyleState page_styles[MAX_PAGES];
    int page_style_valid[MAX_PAGES];
    int frame_left, frame_top, frame_right, frame_bottom;  // page pixels
    int encoding;  // how the text's bytes become characters: DecideTextEncoding of the file
};

// Line state, valid from one LayoutPage to the next.
extern WordRecord line_words[LINE_WORDS];
extern int line_word_count;
extern int align;
extern int line_start, line_end, justify_end;
extern int page_full;

// Articles larger than this are refused: a page is laid out again each time it
// is shown, and no reader pages through more.
enum { ARTICLE_MAX_BYTES = 16 << 20 };

// The UTF-8 byte-order mark some editors put at the start of a text file.
#define UTF8_BYTE_ORDER_MARK "\xEF\xBB\xBF"

// Reads the article into doc, decides how its bytes are read (text/encoding.h)
// and finds its pages (a leading UTF-8 byte-order mark is skipped); 0 when it
// cannot be opened, is
// larger than ARTICLE_MAX_BYTES or does not fit in memory (ArticleLoadFailure
// then says which, naming the file).
int LoadArticle(const char *name, ArticleDocument *doc);
const char *ArticleLoadFailure();
void FreeArticle(ArticleDocument *doc);
// Lays out and draws the document's current page. Gives the page up at once,
// pending words undrawn, when TextMustStop (text/errors.h) says so.
void LayoutPage(uint32_t *page, int width, int height, ArticleDocument *doc);
void SaveStyle(StyleState *state);
void RestoreStyle(const StyleState *state);
int AddWord(const char *text, int glued);
void FlushLine();
void TabTo(int step);
