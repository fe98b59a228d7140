/*
 * Formats the text engine's font and KLU error reports and hands each one, with the current
 * article position, to the installed handler, or writes it to standard error when none is
 * installed. Also holds the optional stop check the layout polls, and turns a byte offset into a
 * line and column for naming a report.
 */
#include "text/errors.h"

#include <cstdio>
#include <cstring>

#include "text/encoding.h"
#include "text/layout.h"
#include "text/textstate.h"

static TextErrorHandler error_handler = nullptr;
static int (*stop_check)() = nullptr;

TextErrorHandler SetTextErrorHandler(TextErrorHandler handler)
{
    TextErrorHandler previous = error_handler;
    error_handler = handler;
    return previous;
}

void SetTextStopCheck(int (*stop)()) { stop_check = stop; }

int TextMustStop() { return stop_check && stop_check(); }

// Without an installed handler the report only goes to standard error; the app
// installs one that ends the run through FatalError.
static void ReportTextError(int kind, const char *text, const char *message)
{
    // The position is read from text_state when the report is made, so it names where the layout
    // stood.
    TextError error = {kind, text, message, text_state.text_error_position};
    if (error_handler) {
        error_handler(error);
        return;
    }
    size_t length = strlen(message);
    fputs(message, stderr);
    // Adds a newline only when one is missing: the KLU format already ends in one, the font format
    // does not.
    if (length == 0 || message[length - 1] != '\n') fputc('\n', stderr);
}

void FontError(const char *text)
{
    char message[600];
    snprintf(message, sizeof message, "TTF ERROR: %s", text);
    ReportTextError(TEXT_ERROR_FONT, text, message);
}

void KluError(const char *text)
{
    char message[600];
    snprintf(message, sizeof message, "*** KLU Exception: '%s'\n", text);
    ReportTextError(TEXT_ERROR_KLU, text, message);
}

void TextLineColumn(const char *text, int length, int position, int encoding, int *line, int *column)
{
    if (position > length) position = length;
    int l = 1, line_start = 0;
    // A leading byte-order mark is skipped by the reader: columns start after it.
    if (length >= 3 && memcmp(text, UTF8_BYTE_ORDER_MARK, 3) == 0 && position >= 3) line_start = 3;
    for (int i = 0; i < position; i++) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n'))) {
            l++;
            line_start = i + 1;
        }
    }
    *line = l;
    *column = CountCharacters(text, line_start, position, encoding) + 1;
}
