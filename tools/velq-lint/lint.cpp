#include "lint.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/linktarget.h"
#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "image/png.h"
#include "text/boxes.h"
#include "text/encoding.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/textstate.h"

LintState lint_state;

// The article screen: a 640 x 480 page with the text frame the viewer sets.
static const int PAGE_W = 640, PAGE_H = 480, FRAME_LEFT = 20, FRAME_TOP = 50, FRAME_RIGHT = 620, FRAME_BOTTOM = 400;
// The article screen's bottom bar starts at this page row; its title lines
// would be drawn over by anything the layout puts there.
static const int BAR_TOP = 420;
enum { PREVIEW_BACKGROUND = 0x1C222A, PREVIEW_BAR = 0x30363E };

static uint32_t scratch_page[PAGE_W * PAGE_H];

static FILE *capture_file = nullptr;
static int saved_stdout = -1;  // the real standard output while a capture runs
static long capture_taken = 0;

void ReportFault(const char *file, int line, int column, int kind, const char *text)
{
    // Some of the engine's texts end in a line break of their own.
    int length = (int)strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) length--;
    const char *kind_name = kind == LINT_NOTE ? "note" : kind == LINT_WARNING ? "warning" : "error";
    // During a capture the report goes past it, to where standard output was
    // (flushed when the capture began, so the order holds).
    if (capture_file)
        dprintf(saved_stdout, "%s%s:%d:%d: %s: %.*s\n", lint_state.report_prefix, file, line, column, kind_name, length,
                text);
    else
        printf("%s%s:%d:%d: %s: %.*s\n", lint_state.report_prefix, file, line, column, kind_name, length, text);
    if (kind == LINT_WARNING)
        lint_state.lint_counts.warnings++;
    else if (kind == LINT_ERROR)
        lint_state.lint_counts.errors++;
}

void PositionToLineColumn(const char *text, int length, int position, int encoding, int *line, int *column)
{
    TextLineColumn(text, length, position, encoding, line, column);
}

// ---- how a file was read -------------------------------------------------------------

// Appends printf-formatted text to the text in `text` (`size` bytes).
static void Append(char *text, int size, const char *format, ...)
{
    size_t used = strlen(text);
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text + used, (size_t)size - used, format, arguments);
    va_end(arguments);
}

// Appends one character as UTF-8, velq-lint's own output: `code` itself, or a
// question mark for the control characters, which have no letter to show.
static void AppendCharacter(char *text, int size, uint32_t code)
{
    char bytes[5];
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
        snprintf(bytes, sizeof bytes, "?");
    else
        EncodeUtf8(code, bytes);
    Append(text, size, "%s", bytes);
}

// 1 when every byte of the sequence is a letter or sign in Latin-1 (A0-FF): text
// a Latin-1 editor could have written, which UTF-8 reads as another character.
static int ReadsAsLatin1Letters(const char *bytes, int length)
{
    for (int i = 0; i < length; i++)
        if ((unsigned char)bytes[i] < 0xA0) return 0;
    return 1;
}

int DescribeEncoding(const char *bytes, int length, int encoding, int *position, char *text, int size)
{
    int start = length >= 3 && memcmp(bytes, UTF8_BYTE_ORDER_MARK, 3) == 0 ? 3 : 0;
    // Walks the bytes as UTF-8 sequences. Read as Latin-1, the first byte that
    // starts none says why; read as UTF-8, the first sequence above 127 and the
    // first that Latin-1 would read as letters are named.
    int first = -1, first_letters = -1;
    for (int pos = start; pos < length && first_letters < 0;) {
        int at = pos;
        int sequence = Utf8SequenceLength((const unsigned char *)bytes + at, length - at);
        pos += sequence > 0 ? sequence : 1;
        if ((unsigned char)bytes[at] < 0x80) continue;
        if (encoding != TEXT_UTF8) {
            if (sequence > 0) continue;
            first = at;
            break;
        }
        if (first < 0) first = at;
        if (ReadsAsLatin1Letters(bytes + at, pos - at)) first_letters = at;
    }
    if (first < 0) return 0;  // ASCII after a byte-order mark, if any: read alike either way
    text[0] = 0;
    if (encoding != TEXT_UTF8) {
        uint32_t byte = (unsigned char)bytes[first];
        Append(text, size, "read as Latin-1, one byte a character (it is not UTF-8: byte 0x%02X here, '", byte);
        AppendCharacter(text, size, byte);
        Append(text, size, "', starts no UTF-8 sequence)");
        *position = first;
        return 1;
    }
    int at = first_letters >= 0 ? first_letters : first;
    int next = at;
    uint32_t code = NextCharacter(bytes, length, &next, encoding);
    Append(text, size, "read as UTF-8 (%s: '",
           first_letters >= 0 ? "the first of its characters that Latin-1 would read as letters"
                              : "its first character above 127");
    AppendCharacter(text, size, code);
    Append(text, size, "' U+%04X here", code);
    if (first_letters >= 0) {
        Append(text, size, ", '");
        for (int i = at; i < next; i++) AppendCharacter(text, size, (unsigned char)bytes[i]);
        Append(text, size, "' in Latin-1");
    }
    Append(text, size, ")");
    *position = at;
    return 1;
}

// ---- standard output of the viewer's loaders ---------------------------------------

void BeginCapture()
{
    fflush(stdout);
    capture_file = tmpfile();
    saved_stdout = capture_file ? dup(STDOUT_FILENO) : -1;
    if (saved_stdout < 0 || dup2(fileno(capture_file), STDOUT_FILENO) < 0) {
        // Without a scratch file the lines stay on standard output.
        if (saved_stdout >= 0) close(saved_stdout);
        if (capture_file) fclose(capture_file);
        capture_file = nullptr;
        saved_stdout = -1;
    }
    capture_taken = 0;
}

void TakeCaptured(char *text, int size)
{
    text[0] = 0;
    if (!capture_file) return;
    fflush(stdout);
    char bytes[512];
    ssize_t got = pread(fileno(capture_file), bytes, sizeof bytes - 1, capture_taken);
    if (got <= 0) return;
    capture_taken = lseek(fileno(capture_file), 0, SEEK_END);  // the rest is dropped
    int n = 0;
    for (ssize_t i = 0; i < got && n < size - 3; i++) {
        if (bytes[i] != '\n') {
            text[n++] = bytes[i];
        } else if (i + 1 < got) {
            text[n++] = ';';
            text[n++] = ' ';
        }
    }
    text[n] = 0;
}

void EndCapture()
{
    if (!capture_file) return;
    fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    fclose(capture_file);
    capture_file = nullptr;
    saved_stdout = -1;
}

// ---- an article's reports ----------------------------------------------------------
// Collected while the article is loaded and laid out, then printed in the order
// of their place in the file, each once: the page split and the layout both meet
// an unclosed tag, and the split's report comes before the layout's of the text
// in front of it.

enum { ARTICLE_REPORTS = 2048, REPORT_TEXT = 300 };

struct ArticleReport {
    int position;
    int line, column;
    int kind;  // LINT_ERROR, LINT_WARNING or LINT_NOTE
    char text[REPORT_TEXT];
};

static ArticleReport article_reports[ARTICLE_REPORTS];
static int article_report_count;

// What the collecting handler attributes a report to.
static const char *report_file = "";
static const ArticleDocument *report_doc = nullptr;

void SetReportFile(const char *file) { report_file = file; }

static void PrintArticleReports()
{
    // A stable insertion sort by position: at most a few thousand reports.
    for (int i = 1; i < article_report_count; i++) {
        ArticleReport moving = article_reports[i];
        int j = i;
        for (; j > 0 && article_reports[j - 1].position > moving.position; j--)
            article_reports[j] = article_reports[j - 1];
        article_reports[j] = moving;
    }
    for (int i = 0; i < article_report_count; i++) {
        const ArticleReport &r = article_reports[i];
        int repeated = 0;
        for (int j = i - 1; j >= 0 && article_reports[j].position == r.position && !repeated; j--)
            repeated = strcmp(article_reports[j].text, r.text) == 0;
        if (!repeated) ReportFault(report_file, r.line, r.column, r.kind, r.text);
    }
    article_report_count = 0;
}

// A report inside the article being checked is kept for PrintArticleReports;
// any other is printed at once.
static void ReportAt(int position, int kind, const char *text)
{
    int line = 1, column = 1;
    const ArticleDocument *doc = report_doc;
    if (doc && doc->text && position >= 0)
        PositionToLineColumn(doc->text, doc->length, position, doc->encoding, &line, &column);
    if (!doc) {
        ReportFault(report_file, line, column, kind, text);
        return;
    }
    if (article_report_count == ARTICLE_REPORTS) PrintArticleReports();
    ArticleReport &r = article_reports[article_report_count++];
    r.position = position < 0 ? 0 : position;
    r.line = line;
    r.column = column;
    r.kind = kind;
    snprintf(r.text, sizeof r.text, "%s", text);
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
    ReportAt(error.position, LINT_ERROR, error.text);
    page_reports++;
}

static int PageHasTooManyReports() { return page_reports >= LINT_PAGE_REPORTS; }

void StartLint()
{
    SetTextErrorHandler(CollectTextError);
    SetTextStopCheck(PageHasTooManyReports);
    WatchPictureWarnings();
    InitFontEngine();
}

void StopLint() { DoneFontEngine(); }

// A preview shows the page on a plain dark screen with a lighter bar at the
// bottom, which the bar check compares against.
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
    snprintf(path, sizeof path, "%s/%s-p%d.png", lint_state.preview_dir, name, page + 1);
    if (SavePNG(path, scratch_page, PAGE_W, PAGE_H)) return;
    fprintf(stderr, "velq-lint: the preview %s could not be written\n", path);
    lint_state.lint_counts.errors++;  // asked for and not delivered: the run fails
}

// ---- pictures and text of a page ---------------------------------------------------
// What the layout drew, recorded through the text engine's hooks: each picture's
// rectangle and tag, and the ink of each printed word (its text without trailing
// spaces, from the top of its size to its baseline), relative to the text frame.

enum { PAGE_PICTURES = 32, PAGE_SPANS = 8192 };

struct DrawnPicture {
    char file[LINK_TARGET_LENGTH];
    int x, y, width, height;
    int position;     // of the tag that placed it
    int frame_width;  // of the text frame when it was placed
};

struct DrawnSpan {
    int x1, y1, x2, y2;
};

static DrawnPicture page_pictures[PAGE_PICTURES];
static int page_picture_count;
static DrawnSpan page_spans[PAGE_SPANS];
static int page_span_count;

static void NotePicture(const char *file, int x, int y, int width, int height)
{
    if (page_picture_count == PAGE_PICTURES) return;
    DrawnPicture &p = page_pictures[page_picture_count++];
    snprintf(p.file, sizeof p.file, "%s", file);
    p.x = x;
    p.y = y;
    p.width = width;
    p.height = height;
    p.position = text_state.text_error_position;
    p.frame_width = text_state.right_limit - text_state.origin_x;
}

static void NoteText(const char *text, int start_x)
{
    if (page_span_count == PAGE_SPANS) return;
    char ink[WORD_LENGTH];
    snprintf(ink, sizeof ink, "%s", text);
    size_t length = strlen(ink);
    while (length > 0 && ink[length - 1] == ' ') ink[--length] = 0;
    if (!length) return;
    page_spans[page_span_count++] = {start_x, text_state.cursor_y - text_state.text_size, start_x + FontWidth(ink),
                                     text_state.cursor_y};
}

// In 64 bits: a picture's position comes from its tag unchecked.
static int Overlaps(const DrawnPicture &p, const DrawnSpan &s)
{
    return s.x1 < (long long)p.x + p.width && p.x < s.x2 && s.y1 < (long long)p.y + p.height && p.y < s.y2;
}

// Text and a picture drawn over each other (a picture placed at a position keeps
// out only what is laid out after its tag), and a picture reaching past the
// frame's right edge (the layout's limit; past the screen's it is cut off).
static void CheckPagePictures()
{
    for (int i = 0; i < page_picture_count; i++) {
        const DrawnPicture &p = page_pictures[i];
        int words = 0;
        for (int k = 0; k < page_span_count; k++) words += Overlaps(p, page_spans[k]);
        char text[600];
        if (words) {
            snprintf(
                text, sizeof text,
                "text is laid over the picture '%.127s' (%d word%s): a picture placed at a position keeps out only "
                "the lines laid out after its tag",
                p.file, words, words == 1 ? "" : "s");
            ReportAt(p.position, 1, text);
        }
        long long past = (long long)p.x + p.width - p.frame_width;
        if (past <= 0) continue;
        long long cut = (long long)FRAME_LEFT + p.x + p.width - PAGE_W;
        if (cut > 0)
            snprintf(
                text, sizeof text,
                "the picture '%.127s' reaches %lld pixels past the right edge of the text frame: the screen's edge "
                "cuts off %lld of them",
                p.file, past, cut);
        else
            snprintf(text, sizeof text,
                     "the picture '%.127s' reaches %lld pixels past the right edge of the text frame", p.file, past);
        ReportAt(p.position, 1, text);
    }
}

// Lays out one page as the viewer composes it: the title lines leave the
// regular "verdana" selected just before the layout runs.
static void LintPage(ArticleDocument *doc, int page)
{
    ClearPage();
    InitText(scratch_page, PAGE_W, PAGE_H);
    SelectFont("verdana", 0, 0);
    doc->current_page = page;
    text_state.text_error_position = -1;
    page_reports = 0;
    page_picture_count = page_span_count = 0;
    SetPictureDrawnHook(NotePicture);
    SetTextDrawnHook(NoteText);
    LayoutPage(scratch_page, PAGE_W, PAGE_H, doc);
    SetPictureDrawnHook(nullptr);
    SetTextDrawnHook(nullptr);
    CheckPagePictures();
    if (PageHasTooManyReports()) {
        char text[160];
        snprintf(text, sizeof text, "%d errors on page %d: the rest of the page is not checked", LINT_PAGE_REPORTS,
                 page + 1);
        ReportAt(doc->page_starts[page], LINT_ERROR, text);
    }
    if (lint_state.preview_dir) SavePreview(doc->name, page);
    // The layout stops a page once a word lands on a line below the frame's
    // bottom: the rest of that page's text is never shown.
    int cut = page_line.page_full && text_state.cursor_y > text_state.bottom_limit;
    if (!cut && !DrawnIntoBar()) return;
    char text[160];
    if (cut)
        snprintf(text, sizeof text, "text past the bottom of page %d is not shown", page + 1);
    else
        snprintf(text, sizeof text, "text on page %d runs into the bottom bar", page + 1);
    ReportAt(doc->page_starts[page], LINT_WARNING, text);
}

// ---- characters a font lacks --------------------------------------------------------

enum { GLYPH_WARNINGS = 64 };  // characters warned about in one file; more say nothing new

static struct {
    const char *file, *bytes;
    int length, encoding;
    int seen_count;
    int seen_code[GLYPH_WARNINGS];
    char seen_font[GLYPH_WARNINGS][FONT_NAME_LENGTH];
} glyph_check;

// Where `code` stands in the file from `from` on: the text engine measures a
// copy of a word (or the character of a char tag) that starts there. `from`
// itself when it is not found (a text of the engine's own, as ctab's "X").
static int FindCharacter(int from, int code)
{
    char encoded[5];
    int n = 1;
    if (glyph_check.encoding == TEXT_UTF8)
        n = EncodeUtf8((uint32_t)code, encoded);
    else
        encoded[0] = (char)code;
    // A word is read from at most 256 bytes, a tag from 129.
    int end = from + 512 < glyph_check.length ? from + 512 : glyph_check.length;
    for (int pos = from; pos >= 0 && pos + n <= end; pos++)
        if (memcmp(glyph_check.bytes + pos, encoded, (size_t)n) == 0) return pos;
    return from;
}

static void WarnMissingGlyph(int code, const char *font_file)
{
    for (int i = 0; i < glyph_check.seen_count; i++)
        if (glyph_check.seen_code[i] == code && strcmp(glyph_check.seen_font[i], font_file) == 0) return;
    if (glyph_check.seen_count == GLYPH_WARNINGS) return;
    glyph_check.seen_code[glyph_check.seen_count] = code;
    snprintf(glyph_check.seen_font[glyph_check.seen_count++], FONT_NAME_LENGTH, "%s", font_file);
    char text[REPORT_TEXT] = "";
    Append(text, sizeof text, "U+%04X '", code);
    AppendCharacter(text, sizeof text, (uint32_t)code);
    Append(text, sizeof text, "' is not in %s", font_file);
    int position = FindCharacter(
        text_state.text_error_position >= 0 ? text_state.text_error_position : lint_state.glyph_check_from, code);
    if (report_doc) {
        ReportAt(position, LINT_WARNING, text);
        return;
    }
    int line, column;
    PositionToLineColumn(glyph_check.bytes, glyph_check.length, position, glyph_check.encoding, &line, &column);
    ReportFault(glyph_check.file, line, column, LINT_WARNING, text);
}

void BeginGlyphChecks(const char *file, const char *bytes, int length, int encoding)
{
    glyph_check.file = file;
    glyph_check.bytes = bytes;
    glyph_check.length = length;
    glyph_check.encoding = encoding;
    glyph_check.seen_count = 0;
    lint_state.glyph_check_from = 0;
    SetMissingGlyphHook(WarnMissingGlyph);
}

void EndGlyphChecks() { SetMissingGlyphHook(nullptr); }

// The note on how the article's bytes were read.
static void NoteEncoding(const ArticleDocument *doc)
{
    int position;
    char text[REPORT_TEXT];
    if (DescribeEncoding(doc->text, doc->length, doc->encoding, &position, text, sizeof text))
        ReportAt(position, LINT_NOTE, text);
}

static void ReportRunawayTag(int position, const char *what) { ReportAt(position, !lint_state.lint_strict, what); }

// Every link target is a URL or a file the viewer finds: loose inside the
// magazine folder, else in the archive.
static void CheckLinkTargets(const ArticleDocument *doc)
{
    TagSight tag;
    static LinkTargetPlace place;
    for (int pos = 0; NextTag(doc->text, pos, doc->length, &tag); pos = tag.end + 1) {
        if (!NamesEqualIgnoringCase(tag.name, "link") || ResolveLinkTarget(tag.argument, &place)) continue;
        char text[600];
        snprintf(text, sizeof text, "the link target '%.127s' %.400s", tag.argument, place.why);
        ReportAt(tag.position, 0, text);
    }
}

int LintArticle(const char *name, const char *where_file, int where_line, int where_column)
{
    lint_state.lint_counts.files++;
    static ArticleDocument doc;
    memset(&doc, 0, sizeof doc);
    report_file = name;
    report_doc = &doc;
    font_report_count = 0;
    page_reports = 0;
    InitText(scratch_page, PAGE_W, PAGE_H);
    if (!LoadArticle(name, &doc)) {
        report_doc = nullptr;
        char text[300];
        snprintf(text, sizeof text, "Can't load KLU! (%s)", ArticleLoadFailure());
        if (where_file)
            ReportFault(where_file, where_line, where_column, 0, text);
        else
            ReportFault(name, 1, 1, 0, text);
        return 0;
    }
    doc.frame_left = FRAME_LEFT;
    doc.frame_top = FRAME_TOP;
    doc.frame_right = FRAME_RIGHT;
    doc.frame_bottom = FRAME_BOTTOM;
    NoteEncoding(&doc);
    FindRunawayTags(doc.text, 0, doc.length, ReportRunawayTag);
    CheckLinkTargets(&doc);
    BeginGlyphChecks(name, doc.text, doc.length, doc.encoding);
    for (int page = 0; page < doc.page_count; page++) LintPage(&doc, page);
    EndGlyphChecks();
    // A link still open at the article's end (text the page stop cut off
    // counted, as the viewer counts it) links everything after its tag: an
    // author's slip, reported where the article ends.
    if (page_boxes.link_open) {
        ReportAt(doc.length, LINT_ERROR, "Unfinished link! (the article ends inside a link)");
        EndLink();
    }
    PrintArticleReports();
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
    article_report_count = 0;  // the pages are counted, not checked
    FreeArticle(&doc);
    report_doc = nullptr;
    return pages;
}

void PrintSummary()
{
    fflush(stdout);
    const LintCounts &c = lint_state.lint_counts;
    fprintf(stderr, "velq-lint: %d error%s, %d warning%s in %d file%s\n", c.errors, c.errors == 1 ? "" : "s",
            c.warnings, c.warnings == 1 ? "" : "s", c.files, c.files == 1 ? "" : "s");
}
