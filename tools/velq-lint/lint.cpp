#include "lint.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "catalogue_scan.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "image/png.h"
#include "text/boxes.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/textstate.h"

LintCounts lint_counts;
const char *preview_dir = nullptr;

// The article screen: a 640 x 480 page with the text frame the viewer sets.
static const int PAGE_W = 640, PAGE_H = 480, FRAME_LEFT = 20, FRAME_TOP = 50, FRAME_RIGHT = 620, FRAME_BOTTOM = 400;
// The article screen's bottom bar starts at this page row; its title lines
// would be drawn over by anything the layout puts there.
static const int BAR_TOP = 420;
enum { PREVIEW_BACKGROUND = 0x1C222A, PREVIEW_BAR = 0x30363E };

static uint32_t scratch_page[PAGE_W * PAGE_H];

// What the collecting handler attributes a report to.
static const char *report_file = "";
static const ArticleDocument *report_doc = nullptr;

void ReportFault(const char *file, int line, int column, int is_warning, const char *text)
{
    // Some of the engine's texts end in a line break of their own.
    int length = (int)strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) length--;
    printf("%s:%d:%d: %s: %.*s\n", file, line, column, is_warning ? "warning" : "error", length, text);
    if (is_warning)
        lint_counts.warnings++;
    else
        lint_counts.errors++;
}

void PositionToLineColumn(const char *text, int length, int position, int *line, int *column)
{
    if (position > length) position = length;
    int l = 1, line_start = 0;
    for (int i = 0; i < position; i++) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= length || text[i + 1] != '\n'))) {
            l++;
            line_start = i + 1;
        }
    }
    *line = l;
    *column = position - line_start + 1;
}

static void ReportAt(const char *file, const ArticleDocument *doc, int position, int is_warning, const char *text)
{
    int line = 1, column = 1;
    if (doc && doc->text && position >= 0) PositionToLineColumn(doc->text, doc->length, position, &line, &column);
    ReportFault(file, line, column, is_warning, text);
}

// A font that cannot be loaded is reported again wherever a word written in it
// is restyled; one report per article says it all.
enum { FONT_REPORTS = 16 };
static char font_reports[FONT_REPORTS][256];
static int font_report_count;

static int IsRepeatedFontReport(const TextError &error)
{
    int about_font = error.kind == TEXT_ERROR_FONT || strncmp(error.text, "can't load font", 15) == 0;
    if (!about_font) return 0;
    for (int i = 0; i < font_report_count; i++)
        if (strcmp(font_reports[i], error.text) == 0) return 1;
    if (font_report_count < FONT_REPORTS) snprintf(font_reports[font_report_count++], 256, "%s", error.text);
    return 0;
}

// Reports of the page being laid out. Past LINT_PAGE_REPORTS the page is given
// up: a hostile article (a line of a million spaces: "too many words in line!" for
// each) would otherwise print as many lines and take minutes.
static int page_reports;

// Collects the text engine's reports instead of ending the run.
static void CollectTextError(const TextError &error)
{
    if (IsRepeatedFontReport(error)) return;
    ReportAt(report_file, report_doc, error.position, 0, error.text);
    page_reports++;
}

static int PageHasTooManyReports() { return page_reports >= LINT_PAGE_REPORTS; }

void StartLint()
{
    SetTextErrorHandler(CollectTextError);
    SetTextStopCheck(PageHasTooManyReports);
    InitFontEngine();
}

void StopLint() { DoneFontEngine(); }

// Lays out one page as the viewer composes it: the title lines leave the
// regular "verdana" selected just before the layout runs.
// A preview shows the page on a plain dark screen, the article frame outlined.
// The page is laid out on a plain dark screen with a lighter bar at the bottom,
// which the preview shows and the bar check compares against.
static void ClearPage()
{
    for (int i = 0; i < PAGE_W * BAR_TOP; i++) scratch_page[i] = PREVIEW_BACKGROUND;
    for (int i = PAGE_W * BAR_TOP; i < PAGE_W * PAGE_H; i++) scratch_page[i] = PREVIEW_BAR;
}

static int DrawnIntoBar()
{
    for (int y = BAR_TOP; y < PAGE_H; y++)
        for (int x = 0; x < PAGE_W; x++)
            if (scratch_page[y * PAGE_W + x] != PREVIEW_BAR) return 1;
    return 0;
}

static void SavePreview(const char *name, int page)
{
    char path[1024];
    snprintf(path, sizeof path, "%s/%s-p%d.png", preview_dir, name, page + 1);
    if (SavePNG(path, scratch_page, PAGE_W, PAGE_H)) return;
    fprintf(stderr, "velq-lint: the preview %s could not be written\n", path);
    lint_counts.errors++;  // asked for and not delivered: the run fails
}

static void LintPage(ArticleDocument *doc, int page, const char *name)
{
    ClearPage();
    InitText(scratch_page, PAGE_W, PAGE_H);
    SelectFont("verdana", 0, 0);
    doc->current_page = page;
    text_error_position = -1;
    page_reports = 0;
    LayoutPage(scratch_page, PAGE_W, PAGE_H, doc);
    if (PageHasTooManyReports()) {
        char text[160];
        snprintf(text, sizeof text, "%d errors on page %d: the rest of the page is not checked", LINT_PAGE_REPORTS,
                 page + 1);
        ReportAt(name, doc, doc->page_starts[page], 0, text);
    }
    if (preview_dir) SavePreview(name, page);
    // The layout stops a page once a word lands on a line below the frame's
    // bottom: the rest of that page's text is never shown.
    int cut = page_full && cursor_y > bottom_limit;
    if (!cut && !DrawnIntoBar()) return;
    char text[160];
    if (cut)
        snprintf(text, sizeof text, "text past the bottom of page %d is not shown", page + 1);
    else
        snprintf(text, sizeof text, "text on page %d runs into the bottom bar", page + 1);
    ReportAt(name, doc, doc->page_starts[page], 1, text);
}

int LintArticle(const char *name, const char *where_file, int where_line, int where_column)
{
    static ArticleDocument doc;
    memset(&doc, 0, sizeof doc);
    report_file = name;
    report_doc = &doc;
    font_report_count = 0;
    InitText(scratch_page, PAGE_W, PAGE_H);
    if (!LoadArticle(name, &doc)) {
        char text[300];
        snprintf(text, sizeof text, "Can't load KLU! (%s)", ArticleLoadFailure());
        if (where_file)
            ReportFault(where_file, where_line, where_column, 0, text);
        else
            ReportFault(name, 1, 1, 0, text);
        report_doc = nullptr;
        return 0;
    }
    doc.frame_left = FRAME_LEFT;
    doc.frame_top = FRAME_TOP;
    doc.frame_right = FRAME_RIGHT;
    doc.frame_bottom = FRAME_BOTTOM;
    for (int page = 0; page < doc.page_count; page++) LintPage(&doc, page, name);
    // An open link carries over into the next article the reader opens, where
    // its next link tag would be refused: report it here, where it was left open.
    if (link_open) {
        ReportAt(name, &doc, doc.length, 0, "Unfinished link! (the article ends inside a link)");
        EndLink();
    }
    FreeArticle(&doc);
    report_doc = nullptr;
    return 1;
}

int CountArticlePages(const char *name)
{
    static ArticleDocument doc;
    memset(&doc, 0, sizeof doc);
    report_file = name;
    report_doc = &doc;
    int pages = LoadArticle(name, &doc) ? doc.page_count : 0;
    FreeArticle(&doc);
    report_doc = nullptr;
    return pages;
}
