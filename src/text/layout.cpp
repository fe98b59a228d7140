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

WordRecord line_words[LINE_WORDS];
int line_word_count = 0;
int align = ALIGN_LEFT;
int line_start = 0, line_end = 0, justify_end = 0;
int page_full = 0;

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
    doc->frame_right = text_page_width;
    doc->frame_bottom = text_page_height;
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

void SaveStyle(StyleState *state)
{
    state->align = align;
    memcpy(state->font_name, current_font_name, sizeof state->font_name);
    memcpy(state->font_file, current_font_file, sizeof state->font_file);
    state->cursor_x = cursor_x;
    state->cursor_y = cursor_y;
    state->text_size = text_size;
    state->r = text_r;
    state->g = text_g;
    state->b = text_b;
    state->bold = bold;
    state->italic = italic;
    state->underline = underline;
    state->current_link = current_link;
    state->link_target[0] = 0;
    if (current_link >= 0 && current_link < MAX_LINKS)
        memcpy(state->link_target, link_areas[current_link].target, sizeof state->link_target);
}

void RestoreStyle(const StyleState *state)
{
    if (state->font_file[0] && !NamesEqualIgnoringCase(state->font_file, current_font_file))
        SelectFont(state->font_name, state->bold, state->italic);
    align = state->align;
    memcpy(current_font_name, state->font_name, sizeof current_font_name);
    memcpy(current_font_file, state->font_file, sizeof current_font_file);
    cursor_x = state->cursor_x;
    cursor_y = state->cursor_y;
    text_size = state->text_size;
    SetTextColor(state->r, state->g, state->b);
    bold = state->bold;
    italic = state->italic;
    underline = state->underline;
    current_link = state->current_link;
}

int AddWord(const char *text, int glued)
{
    if (line_word_count >= LINE_WORDS) {
        KluError("too many words in line!");
        return 0;
    }
    size_t length = strlen(text);
    if (length == 0) return 0;
    if (length >= WORD_LENGTH) {
        KluError("word too long!");
        return 0;
    }
    WordRecord &word = line_words[line_word_count];
    SaveStyle(&word.style);
    memcpy(word.text, text, length + 1);
    word.width = FontWidth(text);
    word.glued = glued;
    cursor_x += word.width;
    line_word_count++;
    return word.width;
}

// Trailing spaces of the line's last words do not count for its placement. Each
// word is measured in its own style, so a right-aligned line whose last word is
// in another size still ends at line_end. Words left with no width are dropped.
static void TrimTrailingSpaces()
{
    while (line_word_count > 0) {
        WordRecord &word = line_words[line_word_count - 1];
        size_t length = strlen(word.text);
        if (length == 0 || word.text[length - 1] != ' ') return;
        RestoreStyle(&word.style);
        while (length > 0 && word.text[length - 1] == ' ') {
            word.text[--length] = 0;
            word.width = FontWidth(word.text);
        }
        if (word.width > 0) return;
        line_word_count--;
    }
}

static void PrintWordAt(const WordRecord &word, float x)
{
    RestoreStyle(&word.style);
    cursor_x = (int)x;  // layout positions truncate toward zero
    PrintText(word.text);
}

// `end` is where the last word must end: justify_end, or for a line that ends
// where its words end, the end of its trimmed words.
static void PlaceJustified(int sum, int end)
{
    int n = line_word_count;
    int last = line_words[n - 1].width;
    float x = (float)line_start;
    if (n > 1 && sum - last > 0) {
        // Space grows in proportion to each word's width; a glued run keeps its
        // natural spacing and takes its share of the stretch after the run.
        float ratio = (float)(end - line_start - last) / (float)(sum - last);
        float carry = 0.0f;
        for (int i = 0; i < n - 1; i++) {
            const WordRecord &word = line_words[i];
            PrintWordAt(word, x);
            if (word.glued) {
                x += (float)word.width;
                carry += (float)word.width * (ratio - 1.0f);
            } else {
                x += (float)word.width * ratio + carry;
                carry = 0.0f;
            }
        }
        PrintWordAt(line_words[n - 1], (float)(end - last));
        return;
    }
    // One word, or words of no width before the last: natural spacing.
    for (int i = 0; i < n; i++) {
        PrintWordAt(line_words[i], x);
        x = (float)cursor_x;
    }
}

void FlushLine()
{
    if (line_word_count == 0) return;
    StyleState snapshot;
    SaveStyle(&snapshot);
    // A line ended by br, an alignment tag or a tab (justify_end set to the
    // cursor) keeps its natural spacing: its end moves back with the trailing
    // space trimmed below, or the last word would stand a space apart.
    int natural = justify_end == cursor_x;
    TrimTrailingSpaces();
    if (line_word_count > 0) {
        int sum = 0;
        for (int i = 0; i < line_word_count; i++) sum += line_words[i].width;
        if (align == ALIGN_JUSTIFY) {
            PlaceJustified(sum, natural ? line_start + sum : justify_end);
        } else {
            float x = (float)line_start;
            if (align == ALIGN_RIGHT) x = (float)(line_end - sum);
            if (align == ALIGN_CENTER) x = (float)(line_start + (line_end - line_start - sum) / 2);
            for (int i = 0; i < line_word_count; i++) {
                PrintWordAt(line_words[i], x);
                x = (float)cursor_x;
            }
        }
    }
    line_word_count = 0;
    RestoreStyle(&snapshot);
}

// A step of 0 or less flushes the line but does not move the cursor.
void TabTo(int step)
{
    line_end = justify_end = cursor_x;
    FlushLine();
    if (step > 0) {
        long long next = ((long long)cursor_x / step + 1) * step;
        const long long limit = 1 << 20;  // keeps later sums with widths in range
        cursor_x = (int)(next > limit ? limit : next < -limit ? -limit : next);
    }
    line_end = justify_end = RightEdgeAt(cursor_x);
    line_start = cursor_x;
}

// Fits one word into the pending line, breaking lines and jumping past pictures
// as needed. Returns 0 when the page must end at once ("Word too long!").
static int FitWord(const char *word, int glued)
{
    for (;;) {
        int width = FontWidth(word);
        if (cursor_x + width < line_end) {
            AddWord(word, glued);
            if (cursor_y > bottom_limit) page_full = 1;
            return 1;
        }
        if (line_word_count == 0 && cursor_x == 0 && line_end == right_limit - origin_x) {
            KluError("Word too long!");
            return 0;
        }
        FlushLine();
        cursor_x = NextFreeX(cursor_x + width);
        int a;
        if (line_end + origin_x < right_limit) {
            a = width + cursor_x;  // the line had ended at a picture
        } else {
            // A line height of zero or less would never get past the pictures.
            if (NewLine() <= 0) {
                page_full = 1;
                return 1;
            }
            a = cursor_x;
        }
        line_end = justify_end = RightEdgeAt(a);
        line_start = cursor_x;
    }
}

// A link still open at the end of the previous page goes on here: its record of
// the emptied table is opened again with the same target.
static void ReopenCarriedLink(const StyleState *style)
{
    link_open = 0;
    current_link = -1;
    if (style && style->current_link != -1) {
        link_open = 1;
        current_link = AddLinkArea(-1, -1, -1, -1, style->link_target);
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
    if (current_link >= 0 && current_link < MAX_LINKS)
        memcpy(target, link_areas[current_link].target, LINK_TARGET_LENGTH);
    FollowLinkTags(doc->text, pos, page_end, &link_open, target);
}

// The end of a page the layout gives up on: the pending words are dropped and
// the page's pictures no longer reserve room.
static void AbandonPage()
{
    line_word_count = 0;
    ClearBoxes();
    current_link = -1;
    text_error_position = -1;
}

void LayoutPage(uint32_t *page, int width, int height, ArticleDocument *doc)
{
    line_word_count = 0;
    bold = italic = underline = 0;
    current_link = -1;
    page_full = 0;
    ClearBoxes();
    ClearLinks();
    if (doc->current_page >= doc->page_count) doc->current_page = doc->page_count - 1;
    if (doc->current_page < 0) doc->current_page = 0;
    if (doc->page_count <= 0 || !doc->text) return;
    int current = doc->current_page;
    int pos = doc->page_starts[current];

    InitText(page, width, height);
    origin_x = doc->frame_left;
    origin_y = doc->frame_top;
    right_limit = doc->frame_right;
    bottom_limit = doc->frame_bottom;
    align = ALIGN_LEFT;
    text_encoding = doc->encoding;
    const StyleState *style = doc->page_style_valid[current] ? &doc->page_styles[current] : nullptr;
    if (style) RestoreStyle(style);
    ReopenCarriedLink(style);
    SetTextCursor(0, 0);
    line_end = justify_end = RightEdgeAt(cursor_x);
    line_start = cursor_x;

    while (pos < doc->length && !page_full) {
        // After a fatal report, or when the process is asked to end, the page is
        // left as it stands: no further tag, word or line.
        if (TextMustStop()) {
            AbandonPage();
            return;
        }
        text_error_position = pos;
        if (doc->text[pos] == '<') {
            pos += 1 + ParseTag(doc->text + pos + 1) + 1;
            continue;
        }
        char word[WORD_READ_LENGTH];
        int glued;
        pos = ReadWord(doc->text, pos, doc->length, word, (int)sizeof word, &glued);
        if (word[0] && !FitWord(word, glued)) {
            text_error_position = -1;
            return;
        }
    }
    if (TextMustStop()) {
        AbandonPage();
        return;
    }
    text_error_position = pos < doc->length ? pos : doc->length;
    FlushLine();
    int page_end = current < doc->page_count - 1 ? doc->page_starts[current + 1] : doc->length;
    char target[LINK_TARGET_LENGTH];
    int cut = pos < page_end;
    if (cut) FollowCutLinks(doc, pos, page_end, target);
    if (current < doc->page_count - 1 && !doc->page_style_valid[current + 1]) {
        doc->page_style_valid[current + 1] = 1;
        StyleState *next = &doc->page_styles[current + 1];
        SaveStyle(next);
        if (cut) {
            // A page's starting style only tells whether a link goes on, and to
            // what; the link is opened again from its target.
            next->current_link = link_open ? 0 : -1;
            memcpy(next->link_target, target, sizeof next->link_target);
        }
    }
    ClearBoxes();
    current_link = -1;
    text_error_position = -1;
}
