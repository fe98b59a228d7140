// velq-lint: checks a magazine the way the viewer reads it. The catalogue is read
// by the viewer's own reader, the start-up resources are loaded by the viewer's
// own start-up steps, and every page of every article is laid out with the
// viewer's markup and layout code, with the text engine's reports collected
// instead of ending the run.
#pragma once

enum {
    LINT_FILE_LENGTH = 256,
    LINT_PAGE_REPORTS = 100,  // reports on one page before the rest of it is given up
};

struct LintCounts {
    int errors;
    int warnings;
    int files;  // the catalogue and the articles checked
};

// What one velq-lint run keeps; the initial values are the state at start.
struct LintState {
    LintCounts lint_counts = {0, 0, 0};
    // --strict: warnings fail the run, and a tag that runs over a line end or into the next tag is an error.
    int lint_strict = 0;
    // When set, every laid-out page is also written as DIR/FILE-pN.png.
    const char *preview_dir = nullptr;
    // Put before every reported file name: "DIR/" when the magazine was named as a
    // folder, so the names lead from where velq-lint was started.
    const char *report_prefix = "";
    // Where a missing character is searched from outside a layout (BeginGlyphChecks).
    int glyph_check_from = 0;
};
extern LintState lint_state;

// What a report is: the kinds of ReportFault. Notes say how velq-lint read a
// file; they are not faults and count for nothing, not even under --strict.
enum { LINT_ERROR = 0, LINT_WARNING = 1, LINT_NOTE = 2 };

// Prints "FILE:LINE:COL: error: TEXT" (warning:, note: by `kind`) and counts
// errors and warnings.
void ReportFault(const char *file, int line, int column, int kind, const char *text);

// Line and column (1-based; CR LF and lone CR or LF end a line) of byte `position`
// of a file's bytes read by `encoding` (text/encoding.h): columns count
// characters. A UTF-8 byte-order mark at the start takes no column.
void PositionToLineColumn(const char *text, int length, int position, int encoding, int *line, int *column);

// The note on how a file was read, for a file with bytes above 127 besides a
// leading byte-order mark (its bytes as read, the mark included or not): 1 with
// the note's text and the byte position it names, 0 for a file of ASCII. A file
// read as UTF-8 is named by its first character above 127, or the first whose
// bytes Latin-1 would read as letters too (what it would have shown as Latin-1 is
// said); a file read as Latin-1 by its first byte that is not UTF-8.
int DescribeEncoding(const char *bytes, int length, int encoding, int *position, char *text, int size);

// From BeginGlyphChecks to EndGlyphChecks every character a font lacks is warned
// about ("U+0416 'Ж' is not in serif.TTF"), once per character and font, at its
// place in the file's bytes: searched from where the text engine is reading, or
// from `lint_state.glyph_check_from` outside a layout.
void BeginGlyphChecks(const char *file, const char *bytes, int length, int encoding);
void EndGlyphChecks();

// The viewer's loaders print progress and warning lines on standard output, where
// velq-lint prints its reports. Between BeginCapture and EndCapture standard
// output goes to a scratch file; TakeCaptured hands over what was printed since
// its last call (cut to size, line ends as "; ").
void BeginCapture();
void TakeCaptured(char *text, int size);
void EndCapture();

// Installs the collecting error handler and the picture warnings, and starts the
// font engine.
void StartLint();

// Reports what the picture loaders warn about (a 32-bit BMP's ignored alpha) at
// the picture's file, once per file.
void WatchPictureWarnings();

// Checks the sizes of the pictures start-up loads against the places the viewer
// draws them (screen pictures, clock digits, flare sprite, spotlight mask), and
// the optional exit-scene pictures the engine would replace when refused. A size
// the viewer cannot draw correctly is an error, another size a warning.
void CheckResourcePictures();
void StopLint();

// Text reports outside an article (font selections) are attributed to this file.
void SetReportFile(const char *file);

// Loads `name` and lays out every page with the article frame (20, 50, 620, 400).
// `where_file`/`where_line`/`where_column` name the catalogue record that asks for
// it (null when the article was given on the command line). Returns 1 when the
// article could be opened. The article's reports are printed in the order of
// their place in the file, each once.
int LintArticle(const char *name, const char *where_file, int where_line, int where_column);

// Checks the catalogue and everything it names; 1 when the catalogue was read.
int LintMagazine();

// Prints the run's last line, "velq-lint: N errors, M warnings in K files", on
// standard error.
void PrintSummary();

// Prints "TOPIC FILE PAGES" for every article of the catalogue, in reading order
// (the order play-run previews walk a magazine in); 1 when the catalogue was read.
int ListArticles();

// The number of pages of an article, 0 when it cannot be loaded.
int CountArticlePages(const char *name);
