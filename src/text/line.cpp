// The pending line: words in their styles, placed by alignment when it is flushed.
#include "text/line.h"

#include <cstring>

#include "files/names.h"
#include "text/boxes.h"
#include "text/errors.h"
#include "text/textstate.h"

void ResetLine(LineState *line) { *line = LineState(); }

void SaveStyle(const LineState *line, StyleState *state)
{
    state->align = line->align;
    memcpy(state->font_name, font_state.current_font_name, sizeof state->font_name);
    memcpy(state->font_file, font_state.current_font_file, sizeof state->font_file);
    state->cursor_x = text_state.cursor_x;
    state->cursor_y = text_state.cursor_y;
    state->text_size = text_state.text_size;
    state->r = text_state.text_r;
    state->g = text_state.text_g;
    state->b = text_state.text_b;
    state->bold = text_state.bold;
    state->italic = text_state.italic;
    state->underline = text_state.underline;
    state->current_link = page_boxes.current_link;
    state->link_target[0] = 0;
    if (page_boxes.current_link >= 0 && page_boxes.current_link < MAX_LINKS)
        memcpy(state->link_target, page_boxes.link_areas[page_boxes.current_link].target, sizeof state->link_target);
}

void RestoreStyle(LineState *line, const StyleState *state)
{
    if (state->font_file[0] && !NamesEqualIgnoringCase(state->font_file, font_state.current_font_file))
        SelectFont(state->font_name, state->bold, state->italic);
    line->align = state->align;
    memcpy(font_state.current_font_name, state->font_name, sizeof font_state.current_font_name);
    memcpy(font_state.current_font_file, state->font_file, sizeof font_state.current_font_file);
    text_state.cursor_x = state->cursor_x;
    text_state.cursor_y = state->cursor_y;
    text_state.text_size = state->text_size;
    SetTextColor(state->r, state->g, state->b);
    text_state.bold = state->bold;
    text_state.italic = state->italic;
    text_state.underline = state->underline;
    page_boxes.current_link = state->current_link;
}

int AddWord(LineState *line, const char *text, int glued)
{
    if (line->line_word_count >= LINE_WORDS) {
        KluError("too many words in line!");
        return 0;
    }
    size_t length = strlen(text);
    if (length == 0) return 0;
    if (length >= WORD_LENGTH) {
        KluError("word too long!");
        return 0;
    }
    WordRecord &word = line->line_words[line->line_word_count];
    SaveStyle(line, &word.style);
    memcpy(word.text, text, length + 1);
    word.width = FontWidth(text);
    word.glued = glued;
    text_state.cursor_x += word.width;
    line->line_word_count++;
    return word.width;
}

// Trailing spaces of the line's last words do not count for its placement. Each
// word is measured in its own style, so a right-aligned line whose last word is
// in another size still ends at line_end. Words left with no width are dropped.
static void TrimTrailingSpaces(LineState *line)
{
    while (line->line_word_count > 0) {
        WordRecord &word = line->line_words[line->line_word_count - 1];
        size_t length = strlen(word.text);
        if (length == 0 || word.text[length - 1] != ' ') return;
        RestoreStyle(line, &word.style);
        while (length > 0 && word.text[length - 1] == ' ') {
            word.text[--length] = 0;
            word.width = FontWidth(word.text);
        }
        if (word.width > 0) return;
        line->line_word_count--;
    }
}

static void PrintWordAt(LineState *line, const WordRecord &word, float x)
{
    RestoreStyle(line, &word.style);
    text_state.cursor_x = (int)x;  // layout positions truncate toward zero
    PrintText(word.text);
}

// Each word where the one before it ended: natural spacing from x on.
static void PlaceNatural(LineState *line, float x)
{
    for (int i = 0; i < line->line_word_count; i++) {
        PrintWordAt(line, line->line_words[i], x);
        x = (float)text_state.cursor_x;
    }
}

// `end` is where the last word must end: justify_end, or for a line that ends
// where its words end, the end of its trimmed words.
static void PlaceJustified(LineState *line, int sum, int end)
{
    int n = line->line_word_count;
    int last = line->line_words[n - 1].width;
    float x = (float)line->line_start;
    if (n > 1 && sum - last > 0) {
        // Space grows in proportion to each word's width; a glued run keeps its
        // natural spacing and takes its share of the stretch after the run.
        float ratio = (float)(end - line->line_start - last) / (float)(sum - last);
        float carry = 0.0f;
        for (int i = 0; i < n - 1; i++) {
            const WordRecord &word = line->line_words[i];
            PrintWordAt(line, word, x);
            if (word.glued) {
                x += (float)word.width;
                carry += (float)word.width * (ratio - 1.0f);
            } else {
                x += (float)word.width * ratio + carry;
                carry = 0.0f;
            }
        }
        PrintWordAt(line, line->line_words[n - 1], (float)(end - last));
        return;
    }
    // One word, or words of no width before the last: natural spacing.
    PlaceNatural(line, x);
}

void FlushLine(LineState *line)
{
    if (line->line_word_count == 0) return;
    StyleState snapshot;
    SaveStyle(line, &snapshot);
    // A line ended by br, an alignment tag or a tab (justify_end set to the
    // cursor) keeps its natural spacing: its end moves back with the trailing
    // space trimmed below, or the last word would stand a space apart.
    int natural = line->justify_end == text_state.cursor_x;
    TrimTrailingSpaces(line);
    if (line->line_word_count > 0) {
        int sum = 0;
        for (int i = 0; i < line->line_word_count; i++) sum += line->line_words[i].width;
        if (line->align == ALIGN_JUSTIFY) {
            PlaceJustified(line, sum, natural ? line->line_start + sum : line->justify_end);
        } else {
            float x = (float)line->line_start;
            if (line->align == ALIGN_RIGHT) x = (float)(line->line_end - sum);
            if (line->align == ALIGN_CENTER)
                x = (float)(line->line_start + (line->line_end - line->line_start - sum) / 2);
            PlaceNatural(line, x);
        }
    }
    line->line_word_count = 0;
    RestoreStyle(line, &snapshot);
}

// A step of 0 or less flushes the line but does not move the cursor.
void TabTo(LineState *line, int step)
{
    line->line_end = line->justify_end = text_state.cursor_x;
    FlushLine(line);
    if (step > 0) {
        long long next = ((long long)text_state.cursor_x / step + 1) * step;
        const long long limit = 1 << 20;  // keeps later sums with widths in range
        text_state.cursor_x = (int)(next > limit ? limit : next < -limit ? -limit : next);
    }
    line->line_end = line->justify_end = RightEdgeAt(text_state.cursor_x);
    line->line_start = text_state.cursor_x;
}
