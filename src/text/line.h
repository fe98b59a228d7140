// The pending line of the page layout: the words waiting to be placed, each in
// the style it was read in, the line's alignment and the x range it fills. The
// layout and the markup both change a line, each through the LineState it is
// given; placing the words draws them with the text state (text/textstate.h).
#pragma once

#include "text/font.h"

enum {
    LINE_WORDS = 128,   // words a line holds
    WORD_LENGTH = 128,  // a word holds at most 127 bytes
};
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

// A line being filled. x positions are relative to the text origin; the initial
// values are the state before the first page.
struct LineState {
    WordRecord line_words[LINE_WORDS];
    int line_word_count = 0;
    int align = ALIGN_LEFT;
    int line_start = 0;   // where the line's first word goes
    int line_end = 0;     // where its words must end: the frame's right edge or a picture
    int justify_end = 0;  // where justified text ends; the cursor for a line ended by a tag
    int page_full = 0;    // the page must end: the frame is full or a newpage tag was read
};

// Back to the state before the first page: no words, left-aligned.
void ResetLine(LineState *line);

// The text state's style with the line's alignment, and back.
void SaveStyle(const LineState *line, StyleState *state);
void RestoreStyle(LineState *line, const StyleState *state);
// Adds a word in the current style at the cursor and moves the cursor past it;
// returns its width, or 0 when it is empty or refused ("too many words in
// line!", "word too long!").
int AddWord(LineState *line, const char *text, int glued);
// Draws the pending words, aligned, and empties the line; the style comes back
// as it was.
void FlushLine(LineState *line);
// Flushes the line and moves the cursor to the next multiple of step (a step of
// 0 or less does not move it), where the next piece of line starts.
void TabTo(LineState *line, int step);
