// The page layout engine: article loading, line filling and alignment.
#include "text/layout.h"

#include <cstdio>
#include <cstring>

#include "files/diskfile.h"
#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "text/boxes.h"
#include "text/encoding.h"
#include "text/errors.h"
#include "text/textstate.h"

LineState page_line;

// Read buffer for one word: longer than a word may be, so that an over-long word
// reaches AddWord whole enough to be reported.
enum { WORD_READ_LENGTH = 256 };

static char article_failure[FILE_REFUSAL_LENGTH];

const char *ArticleLoadFailure() { return article_failure; }

int LoadArticle(const char *name, ArticleDocument *doc)
{
    article_failure[0] = 0;
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) {
        if (ContentRefusal()[0])
            snprintf(article_failure, sizeof article_failure, "%s", ContentRefusal());
        else
            snprintf(article_failure, sizeof article_failure, "'%.100s' was not found", name);
        return 0;
    }
    snprintf(doc->name, sizeof doc->name, "%s", name);
    doc->frame_left = doc->frame_top = 0;
    doc->frame_right = text_state.text_page_width;
    doc->frame_bottom = text_state.text_page_height;
    StreamSeek(stream, 0, SEEK_END);
    int length = StreamTell(stream);
    if (length > ARTICLE_MAX_BYTES) {
        char limit[FILE_REFUSAL_LENGTH];
        DescribeSizeLimit(ARTICLE_MAX_BYTES, limit, sizeof limit);
        snprintf(article_failure, sizeof article_failure, "'%.60s' %.90s", name, limit);
        StreamClose(stream);
        return 0;
    }
    char *text = length >= 0 ? (char *)MemAlloc((size_t)length + 128) : nullptr;
    if (!text) {
        snprintf(article_failure, sizeof article_failure, "'%.100s' cannot be read into memory", name);
        StreamClose(stream);
        return 0;
    }
    StreamSeek(stream, 0, SEEK_SET);
    int got = StreamRead(text, 1, length, stream);
    StreamClose(stream);
    if (got < 0) got = 0;
    doc->encoding = DecideTextEncoding(text, got);
    // Editors that save UTF-8 may start the file with a byte-order mark: it is
    // no text, and would show as three characters in the first word.
    if (got >= 3 && memcmp(text, UTF8_BYTE_ORDER_MARK, 3) == 0) {
        memmove(text, text + 3, (size_t)got - 3);
        got -= 3;
    }
    // What could not be read counts as absent, so the text never holds stale bytes.
    memset(text + got, 0, (size_t)(length - got) + 128);
    doc->text = text;
    doc->length = got;
    doc->current_page = 0;
    doc->page_count = SplitPages(text, got, doc->page_starts);
    memset(doc->page_style_valid, 0, sizeof doc->page_style_valid);
    return 1;
}

void FreeArticle(ArticleDocument *doc)
{
    MemFree(doc->text);
    doc->text = nullptr;
}

// Fits one word into the pending line, breaking lines and jumping past pictures
// as needed. Returns 0 when the page must end at once ("Word too long!").
static int FitWord(const char *word, int glued)
{
    for (;;) {
        int width = FontWidth(word);
        if (text_state.cursor_x + width < page_line.line_end) {
            AddWord(&page_line, word, glued);
            if (text_state.cursor_y > text_state.bottom_limit) page_line.page_full = 1;
            return 1;
        }
        if (page_line.line_word_count == 0 && text_state.cursor_x == 0 &&
            page_line.line_end == text_state.right_limit - text_state.origin_x) {
            KluError("Word too long!");
            return 0;
        }
        FlushLine(&page_line);
        text_state.cursor_x = NextFreeX(text_state.cursor_x + width);
        int a;
        if (page_line.line_end + text_state.origin_x < text_state.right_limit) {
            a = width + text_state.cursor_x;  // the line had ended at a picture
        } else {
            // A line height of zero or less would never get past the pictures.
            if (NewLine() <= 0) {
                page_line.page_full = 1;
                return 1;
            }
            a = text_state.cursor_x;
        }
        page_line.line_end = page_line.justify_end = RightEdgeAt(a);
        page_line.line_start = text_state.cursor_x;
    }
}

// A link still open at the end of the previous page goes on here: its record of
// the emptied table is opened again with the same target.
static void ReopenCarriedLink(const StyleState *style)
{
    page_boxes.link_open = 0;
    page_boxes.current_link = -1;
    if (style && style->current_link != -1) {
        page_boxes.link_open = 1;
        page_boxes.current_link = AddLinkArea(-1, -1, -1, -1, style->link_target);
    }
}

// The text the page stop cut off (from pos to the page's end) is never shown,
// but its link tags still count: a link whose /link was cut off is closed at the
// page end, and one opened there goes on on the next page, as if the page had
// been read to its end. Without this a link cut by the page bottom stayed open,
// and the next page's first link tag ended the viewer with "Unfinished link!".
// Leaves link_open as the page's end has it and the open link's target in target.
static void FollowCutLinks(const ArticleDocument *doc, int pos, int page_end, char *target)
{
    target[0] = 0;
    if (page_boxes.current_link >= 0 && page_boxes.current_link < MAX_LINKS)
        memcpy(target, page_boxes.link_areas[page_boxes.current_link].target, LINK_TARGET_LENGTH);
    FollowLinkTags(doc->text, pos, page_end, &page_boxes.link_open, target);
}

// The end of a page the layout gives up on: the pending words are dropped and
// the page's pictures no longer reserve room.
static void AbandonPage()
{
    page_line.line_word_count = 0;
    ClearBoxes();
    page_boxes.current_link = -1;
    text_state.text_error_position = -1;
}

void LayoutPage(uint32_t *page, int width, int height, ArticleDocument *doc)
{
    page_line.line_word_count = 0;
    text_state.bold = text_state.italic = text_state.underline = 0;
    page_boxes.current_link = -1;
    page_line.page_full = 0;
    ClearBoxes();
    ClearLinks();
    if (doc->current_page >= doc->page_count) doc->current_page = doc->page_count - 1;
    if (doc->current_page < 0) doc->current_page = 0;
    if (doc->page_count <= 0 || !doc->text) return;
    int current = doc->current_page;
    int pos = doc->page_starts[current];

    InitText(page, width, height);
    text_state.origin_x = doc->frame_left;
    text_state.origin_y = doc->frame_top;
    text_state.right_limit = doc->frame_right;
    text_state.bottom_limit = doc->frame_bottom;
    page_line.align = ALIGN_LEFT;
    text_state.text_encoding = doc->encoding;
    const StyleState *style = doc->page_style_valid[current] ? &doc->page_styles[current] : nullptr;
    if (style) RestoreStyle(&page_line, style);
    ReopenCarriedLink(style);
    SetTextCursor(0, 0);
    page_line.line_end = page_line.justify_end = RightEdgeAt(text_state.cursor_x);
    page_line.line_start = text_state.cursor_x;

    while (pos < doc->length && !page_line.page_full) {
        // After a fatal report, or when the process is asked to end, the page is
        // left as it stands: no further tag, word or line.
        if (TextMustStop()) {
            AbandonPage();
            return;
        }
        text_state.text_error_position = pos;
        if (doc->text[pos] == '<') {
            pos += 1 + ParseTag(&page_line, doc->text + pos + 1) + 1;
            continue;
        }
        char word[WORD_READ_LENGTH];
        int glued;
        pos = ReadWord(doc->text, pos, doc->length, word, (int)sizeof word, &glued);
        if (word[0] && !FitWord(word, glued)) {
            text_state.text_error_position = -1;
            return;
        }
    }
    if (TextMustStop()) {
        AbandonPage();
        return;
    }
    text_state.text_error_position = pos < doc->length ? pos : doc->length;
    FlushLine(&page_line);
    int page_end = current < doc->page_count - 1 ? doc->page_starts[current + 1] : doc->length;
    char target[LINK_TARGET_LENGTH];
    int cut = pos < page_end;
    if (cut) FollowCutLinks(doc, pos, page_end, target);
    if (current < doc->page_count - 1 && !doc->page_style_valid[current + 1]) {
        doc->page_style_valid[current + 1] = 1;
        StyleState *next = &doc->page_styles[current + 1];
        SaveStyle(&page_line, next);
        if (cut) {
            // A page's starting style only tells whether a link goes on, and to
            // what; the link is opened again from its target.
            next->current_link = page_boxes.link_open ? 0 : -1;
            memcpy(next->link_target, target, sizeof next->link_target);
        }
    }
    ClearBoxes();
    page_boxes.current_link = -1;
    text_state.text_error_position = -1;
}
