// The page layout engine: loads articles, lays out and draws one page at a time
// inside the document's text frame, flowing words into aligned lines around
// pictures. Page styles carry the style of a page's end to the next page.
#pragma once
#include <cstdint>

#include "text/font.h"
#include "text/line.h"
#include "text/markup.h"

enum { ARTICLE_NAME_LENGTH = 64 };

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

// The line LayoutPage fills, valid from one LayoutPage to the next.
extern LineState page_line;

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
