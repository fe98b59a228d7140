// Error reports of the text engine. The viewer treats every report as fatal (its
// handler calls the shell's FatalError); the magazine checker installs a handler
// that collects the reports and lets the layout carry on. After a report the
// reporting routine returns its failure value, so layout never stops the process;
// the layout itself stops at once when the stop check says so (after a fatal
// report, or when the process is asked to end).
#pragma once

enum TextErrorKind {
    TEXT_ERROR_FONT = 0,  // FontError: "TTF ERROR: %s"
    TEXT_ERROR_KLU = 1,   // KluError:  "*** KLU Exception: '%s'\n"
};

struct TextError {
    int kind;             // TextErrorKind
    const char *text;     // the inner text, e.g. "unknown tag 'foo'!"
    const char *message;  // the fully formatted message
    int position;         // byte offset into the article text, -1 outside an article
};

typedef void (*TextErrorHandler)(const TextError &error);

// Installs the report function and returns the one it replaces; null restores the
// default, which writes the formatted message to standard error and returns.
TextErrorHandler SetTextErrorHandler(TextErrorHandler handler);

// Installs the check the layout makes before every word and tag: when it returns
// 1 the page is abandoned at once (nothing more is drawn, no line is flushed).
// Null, the default, never stops.
void SetTextStopCheck(int (*stop)());
// 1 when the installed check says the text engine must stop now.
int TextMustStop();

void FontError(const char *text);  // formats "TTF ERROR: %s"
void KluError(const char *text);   // formats "*** KLU Exception: '%s'\n"

// The line and column (both from 1) of byte `position` of a text file's bytes,
// as the magazine checker and the viewer's --watch bar name a report. A line
// ends at CR LF, LF or a lone CR; columns count the characters the file's
// decision (`encoding`, text/encoding.h) makes of its bytes, after a leading UTF-8
// byte-order mark, which the readers skip; a position past the end counts as
// the end.
void TextLineColumn(const char *text, int length, int position, int encoding, int *line, int *column);
