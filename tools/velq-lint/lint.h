// velq-lint: checks a magazine the way the viewer reads it. Articles are loaded
// and every page is laid out with the viewer's own markup and layout code, with
// the text engine's reports collected instead of ending the run.
#pragma once

enum {
    LINT_FILE_LENGTH = 256,
    LINT_PAGE_REPORTS = 100,  // reports on one page before the rest of it is given up
};

struct LintCounts {
    int errors;
    int warnings;
};

extern LintCounts lint_counts;

// When set, every laid-out page is also written as DIR/FILE-pN.png.
extern const char *preview_dir;

// Prints "FILE:LINE:COL: error: TEXT" (or warning) and counts it.
void ReportFault(const char *file, int line, int column, int is_warning, const char *text);

// Line and column (1-based; CR LF and lone CR or LF end a line) of byte `position`.
void PositionToLineColumn(const char *text, int length, int position, int *line, int *column);

// Installs the collecting error handler and starts the font engine.
void StartLint();
void StopLint();

// Loads `name` and lays out every page with the article frame (20, 50, 620, 400).
// `where_file`/`where_line`/`where_column` name the catalogue record that asks for
// it (null when the article was given on the command line). Returns 1 when the
// article could be opened.
int LintArticle(const char *name, const char *where_file, int where_line, int where_column);

// Checks the catalogue and everything it names; 1 when the catalogue was read.
int LintMagazine();

// Prints "TOPIC FILE PAGES" for every article of the catalogue, in reading order
// (the order play-run previews walk a magazine in); 1 when the catalogue was read.
int ListArticles();

// The number of pages of an article, 0 when it cannot be loaded.
int CountArticlePages(const char *name);
