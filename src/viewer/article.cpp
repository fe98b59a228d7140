#include "viewer/article.h"

#include <cstdio>
#include <cstring>

#include "files/archive.h"
#include "files/names.h"
#include "files/stream.h"
#include "image/pixels.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/boxes.h"
#include "text/encoding.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/textstate.h"
#include "viewer/catalogue.h"
#include "viewer/clock.h"
#include "viewer/links.h"
#include "viewer/pageflip.h"
#include "viewer/resume.h"
#include "viewer/viewerstate.h"

void DrawArticleBack(uint32_t *page)
{
    DrawBMP(page, screen_pages.screen_width, screen_pages.screen_height, 0, 0, screen_pages.pic_full);
    DrawBMP(page, screen_pages.screen_width, screen_pages.screen_height, 0, BOTTOM_BAR_TOP, screen_pages.pic_help2);
    DrawBMP(page, screen_pages.screen_width, screen_pages.screen_height, 0, 0, screen_pages.pic_topbar);
    DarkArea(page, screen_pages.screen_width, screen_pages.screen_height, 0, TOP_BAR_HEIGHT, 640, PAGE_AREA_BOTTOM, 30,
             30, 30);
}

static void SelectBarFont(uint32_t *page, int bold_on)
{
    InitText(page, screen_pages.screen_width, screen_pages.screen_height);
    text_state.underline = 0;  // InitText keeps it: the previous page's open <ul> must not mark the bars
    SelectFont("verdana", bold_on, 0);
    SetTextSize(BAR_TEXT_SIZE);
    SetTextColor(255, 255, 255);
}

void PrintPageNumber(uint32_t *page, int number, int count)
{
    char text[32];
    snprintf(text, sizeof text, "%i/%i", number, count);
    SelectBarFont(page, 0);
    SetTextCursor(PAGE_NUMBER_LEFT, TOP_BAR_BASELINE);
    PrintText(text);
}

// Prints left at (left_x, y) and right so that it ends at right_end, measured in
// the font selected now.
static void PrintTitle(const char *left, const char *right, int left_x, int right_end, int y)
{
    SetTextCursor(left_x, y);
    PrintText(left);
    SetTextCursor(right_end - FontWidth(right), y);
    PrintText(right);
}

void DrawTitleLines(uint32_t *page, int current, const char *topic_key)
{
    SelectBarFont(page, 0);
    text_state.text_encoding = catalogue_state.catalogue_encoding;
    int i = 0;
    for (int r = 0; r < catalogue_state.catalogue_count; r++) {
        if (!NamesEqualIgnoringCase(catalogue_state.catalogue[r].group, topic_key)) continue;
        if (i >= current - 1 && i <= current + 1) {
            char left[TITLE_PART], right[TITLE_PART];
            SplitTitle(catalogue_state.catalogue[r].text, left, right);
            SelectFont("verdana", i == current, 0);
            PrintTitle(left, right, TITLE_LINES_LEFT, TITLE_LINES_RIGHT_END,
                       TITLE_LINE_BASELINE + TITLE_LINE_STEP * (i - current));
            if (i == current) {
                SelectFont("verdana", 0, 0);
                PrintTitle(left, right, TOP_TITLE_LEFT, TOP_TITLE_RIGHT_END, TOP_BAR_BASELINE);
            }
        }
        i++;
    }
}

void PlaySfx(int kind)
{
    if (!sound_state.sfx_on || !sound_state.music_on) return;
    if (kind == SFX_PAGE) PlaySample(&sound_state.sample_page);
    if (kind == SFX_ARTICLE) PlaySample(&sound_state.sample_article);
    if (kind == SFX_BACK) PlaySample(&sound_state.sample_back);
}

void RunPageFlip()
{
    size_t band_start = (size_t)screen_pages.screen_width * PAGE_FLIP_TOP;
    int band = screen_pages.screen_width * (screen_pages.screen_height - PAGE_FLIP_ROWS_LESS);
    unsigned start = GetTicks();
    int progress = 0;
    for (;;) {
        memcpy(screen_pages.back_page + band_start, screen_pages.work_page + band_start, (size_t)band * 4);
        PageFlipBlend(screen_pages.back_page + band_start, screen_pages.screen_page + band_start, progress, band);
        Present(screen_pages.back_page, screen_pages.screen_width * screen_pages.screen_height);
        // 256 steps over half a second of 1/50 s ticks: 10.24 steps per tick, so
        // the last blend is shown 25 ticks after the start.
        progress = (int)((double)(GetTicks() - start) * 256.0 / 50.0 / 0.5);
        PumpMessages();
        if (ReadKey(KEY_PEEK) || progress >= 256) break;  // the key stays for the article view
        if (shell_input.quit_flag) break;                 // window gone: nothing more will be shown
    }
}

void RefreshStandingClock(int hour, int minute, int *shown_time)
{
    FrameBuffer pages[3] = {screen_pages.screen_page, screen_pages.back_page, screen_pages.work_page};
    if (UpdateClock(pages, 3, screen_pages.screen_width, screen_pages.screen_height, hour, minute, shown_time))
        Present(screen_pages.screen_page, screen_pages.screen_width * screen_pages.screen_height);
}

// ---- --watch: the first report of the article, shown in a red bar ------------------

enum { WATCH_PICTURES = 16, WATCH_REPORT = 512 };

// What the layout of the shown page reported in --watch mode: the report
// earliest in the file, as velq-lint prints it.
struct WatchReport {
    int count;
    int position;
    int is_warning;
    char text[300];
    char line[WATCH_REPORT];   // "FILE:LINE:COL: error: TEXT", or "" when the page is clean
    char shown[WATCH_REPORT];  // the line last written to standard error
};
static WatchReport watch_report;

static char watched_pictures[WATCH_PICTURES][LINK_TARGET_LENGTH];
static int watched_picture_count;

static void KeepEarliest(int position, int is_warning, const char *text)
{
    if (position < 0) position = 0;
    if (watch_report.count++ && position >= watch_report.position) return;
    watch_report.position = position;
    watch_report.is_warning = is_warning;
    snprintf(watch_report.text, sizeof watch_report.text, "%s", text);
}

static void CollectReport(const TextError &error) { KeepEarliest(error.position, 0, error.text); }

static void CollectRunawayTag(int position, const char *what) { KeepEarliest(position, 1, what); }

// The warnings velq-lint gives about the shown page's markup: a tag whose '>'
// is missing swallows the words up to the next one without an error.
static void CheckShownPageTags(const ArticleDocument *doc)
{
    int page = doc->current_page;
    if (!doc->text || page < 0 || page >= doc->page_count) return;
    int end = page + 1 < doc->page_count ? doc->page_starts[page + 1] : doc->length;
    FindRunawayTags(doc->text, doc->page_starts[page], end, CollectRunawayTag);
}

static void RecordPicture(const char *file)
{
    for (int i = 0; i < watched_picture_count; i++)
        if (!strcmp(watched_pictures[i], file)) return;
    if (watched_picture_count < WATCH_PICTURES)
        snprintf(watched_pictures[watched_picture_count++], LINK_TARGET_LENGTH, "%s", file);
}

static TextErrorHandler fatal_handler;

// From here to EndCollecting the text engine's reports are collected, not fatal.
static void BeginCollecting()
{
    fatal_handler = SetTextErrorHandler(CollectReport);
    SetPicturePlacedHook(RecordPicture);
}

static void EndCollecting()
{
    SetTextErrorHandler(fatal_handler);
    SetPicturePlacedHook(nullptr);
}

// Turns the collected report into the bar's line (and says it once on standard
// error, for an author's terminal).
static void FormatReport(const ArticleDocument *doc)
{
    watch_report.line[0] = 0;
    if (watch_report.count) {
        int line = 1, column = 1;
        if (doc->text) TextLineColumn(doc->text, doc->length, watch_report.position, doc->encoding, &line, &column);
        int length = (int)strlen(watch_report.text);
        while (length > 0 && (watch_report.text[length - 1] == '\n' || watch_report.text[length - 1] == '\r')) length--;
        snprintf(watch_report.line, sizeof watch_report.line, "%s:%d:%d: %s: %.*s", doc->name, line, column,
                 watch_report.is_warning ? "warning" : "error", length, watch_report.text);
    }
    if (watch_report.line[0] && strcmp(watch_report.line, watch_report.shown))
        fprintf(stderr, "velq: %s\n", watch_report.line);
    snprintf(watch_report.shown, sizeof watch_report.shown, "%s", watch_report.line);
}

// A red bar above the bottom bar, with `line` cut to its width: the --watch
// report and a link that could not be opened use it.
static void DrawMessageBar(uint32_t *page, const char *line)
{
    enum { BAR_TOP = 380, BAR_BOTTOM = 400, BAR_COLOR = 0xB01010, TEXT_LEFT = 8, TEXT_RIGHT = 632 };
    for (int y = BAR_TOP; y < BAR_BOTTOM && y < screen_pages.screen_height; y++)
        for (int x = 0; x < screen_pages.screen_width; x++) page[(size_t)y * screen_pages.screen_width + x] = BAR_COLOR;
    SelectBarFont(page, 0);
    char text[(int)LINK_MESSAGE_LENGTH + (int)WATCH_REPORT + 4];
    snprintf(text, sizeof text, "%s", line);
    int length = (int)strlen(text);
    // The line joins names from the catalogue with a report or a link target
    // from the article: it is read as a text file of its own would be.
    text_state.text_encoding = DecideTextEncoding(text, length);
    while (length > 0 && FontWidth(text) > TEXT_RIGHT - TEXT_LEFT) {
        length = CharacterBoundaryBefore(text, length - 1, text_state.text_encoding);  // whole characters go
        snprintf(text + length, sizeof text - (size_t)length, "...");
    }
    SetTextCursor(TEXT_LEFT, BAR_BOTTOM - 6);
    PrintText(text);
}

static void DrawReportBar(uint32_t *page)
{
    if (watch_report.line[0]) DrawMessageBar(page, watch_report.line);
}

// ---- a link that could not be opened: the bar for a few seconds ------------------
// The bar stands on back_page and screen_page while work_page keeps the page
// without it, so lighting a link keeps the bar and taking the bar away restores
// the page. It goes after LINK_BAR_TICKS, or with the next page composed.

enum { LINK_BAR_TICKS = 200 };  // 4 seconds of 1/50 s ticks

static struct {
    unsigned shown_count;  // link_message_count when the bar last changed
    int on;
    unsigned since;  // GetTicks() when it was drawn
} link_bar;

static void PresentWithoutLight()
{
    memcpy(screen_pages.screen_page, screen_pages.back_page,
           (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4);
    viewer_state.hovered_link = -1;  // HoverLinks lights the link under the mouse again
    Present(screen_pages.screen_page, screen_pages.screen_width * screen_pages.screen_height);
}

static void TakeLinkBarAway()
{
    if (!link_bar.on) return;
    link_bar.on = 0;
    memcpy(screen_pages.back_page, screen_pages.work_page,
           (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4);
    PresentWithoutLight();
}

// Reports openers that failed, shows a new link message, takes an old one away.
static void UpdateLinkBar()
{
    CheckOpeners();
    if (viewer_state.link_message_count != link_bar.shown_count) {
        link_bar.shown_count = viewer_state.link_message_count;
        link_bar.on = 1;
        link_bar.since = GetTicks();
        memcpy(screen_pages.back_page, screen_pages.work_page,
               (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4);
        DrawMessageBar(screen_pages.back_page, viewer_state.link_message);
        PresentWithoutLight();
    } else if (link_bar.on && GetTicks() - link_bar.since >= LINK_BAR_TICKS) {
        TakeLinkBarAway();
    }
}

// How long a standing page may sleep: until `milliseconds`, the bar's end, or
// the next look at the running openers, whichever comes first.
static int StandingWait(int milliseconds)
{
    if (link_bar.on) {
        unsigned shown = GetTicks() - link_bar.since;
        int left = shown >= LINK_BAR_TICKS ? 0 : (int)(LINK_BAR_TICKS - shown) * 20 + 20;  // a tick is 20 ms
        if (left < milliseconds) milliseconds = left;
    }
    return OpenerWaitLimit(milliseconds);
}

// A content name as a path to watch: the loose file it resolves to, or where
// one would stand inside the magazine (a file still missing may be made; an
// archived one may be shadowed by a loose copy).
static void WatchContent(const char *name)
{
    char path[1024];
    if (FindContentFile(name, path, sizeof path)) {
        PlatformWatchFile(path);
        return;
    }
    snprintf(path, sizeof path, "%s", name);
    for (char *p = path; *p; p++)
        if (*p == '\\') *p = '/';
    if (path[0] == '/' || strstr(path, "..")) return;  // never a folder outside the magazine
    PlatformWatchFile(path);
}

// The article's file, the pictures its page placed, and the archive they may come from.
static void WatchShownFiles(const ArticleDocument *doc)
{
    PlatformClearWatches();
    WatchContent(doc->name);
    for (int i = 0; i < watched_picture_count; i++) WatchContent(watched_pictures[i]);
    WatchContent("data\\velq.dat");
}

// What one ViewTopic call keeps between its passes.
struct ArticleView {
    ArticleDocument document;
    char key[CATALOGUE_FIELD];
    int article, last_article, loaded_article, shown_page, leave;
    LinkArea *links;
    int link_count;
    int clock_time;   // hour * 60 + minute of the clock on screen
    int resume_page;  // the page the first article opens at
};

// A page's starting style is what the page before it left; pages reached by a
// jump (End, a remembered place, a reload) lay out the pages before them first,
// into work_page, which is composed afresh right after.
static void PreparePageStyles(ArticleDocument *doc)
{
    int target = doc->current_page;
    for (int p = 0; p < target && !shell_input.fatal_flag; p++) {
        if (doc->page_style_valid[p + 1]) continue;
        doc->current_page = p;
        SelectBarFont(screen_pages.work_page, 0);  // the state the bars leave before a page's layout
        LayoutPage(screen_pages.work_page, screen_pages.screen_width, screen_pages.screen_height, doc);
    }
    doc->current_page = target;
}

// flip = 0: the page replaces the screen at once (a --watch reload).
static void ComposePage(ArticleView *v, int flip)
{
    ArticleDocument *doc = &v->document;
    if (viewer_state.watch_mode) BeginCollecting();
    PreparePageStyles(doc);
    watched_picture_count = 0;  // only the shown page's pictures are watched
    v->shown_page = doc->current_page;
    int hour = 0, minute = 0;
    GetLocalClock(&hour, &minute);
    v->clock_time = hour * 60 + minute;
    DrawArticleBack(screen_pages.work_page);
    DrawClockTime(screen_pages.work_page, screen_pages.screen_width, screen_pages.screen_height, CLOCK_X, CLOCK_Y, hour,
                  minute);
    PrintPageNumber(screen_pages.work_page, doc->current_page + 1, doc->page_count);
    DrawTitleLines(screen_pages.work_page, v->article, v->key);
    LayoutPage(screen_pages.work_page, screen_pages.screen_width, screen_pages.screen_height, doc);
    if (viewer_state.watch_mode) {
        CheckShownPageTags(doc);
        EndCollecting();
        FormatReport(doc);
        DrawReportBar(screen_pages.work_page);
        WatchShownFiles(doc);
    }
    v->links = GetLinks(&v->link_count);
    link_bar.on = 0;  // a new page comes without the bar
    size_t bytes = (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4;
    memcpy(screen_pages.back_page, screen_pages.work_page, bytes);
    if (flip) RunPageFlip();
    Present(screen_pages.work_page, screen_pages.screen_width * screen_pages.screen_height);
    memcpy(screen_pages.screen_page, screen_pages.work_page, bytes);
    memcpy(screen_pages.back_page, screen_pages.work_page, bytes);
}

// Loads the article at position v->article. 0 after a fatal report.
static int LoadCurrentArticle(ArticleView *v)
{
    ArticleDocument *doc = &v->document;
    FreeArticle(doc);
    int record = GroupIndex(v->article, v->key);
    if (shell_input.fatal_flag) return 0;  // no such article: reported, the run ends
    if (viewer_state.watch_mode) BeginCollecting();
    watch_report.count = 0;
    int loaded = LoadArticle(catalogue_state.catalogue[record].name, doc);
    if (viewer_state.watch_mode) EndCollecting();
    if (!loaded) {
        VelqExceptionBecause("Can't load KLU!", ArticleLoadFailure());  // names the article
        return 0;
    }
    if (v->loaded_article < 0 && v->resume_page > 0)  // the remembered page of the first article
        doc->current_page = v->resume_page < doc->page_count ? v->resume_page : doc->page_count - 1;
    v->loaded_article = v->article;
    doc->frame_left = ARTICLE_FRAME_LEFT;
    doc->frame_top = ARTICLE_FRAME_TOP;
    doc->frame_right = screen_pages.screen_width - ARTICLE_FRAME_RIGHT_GAP;
    doc->frame_bottom = screen_pages.screen_height - ARTICLE_FRAME_BOTTOM_GAP;
    return 1;
}

// --watch: the article's file (or a picture it places) changed. The article is
// read again and the page shown again at once, at the same page number while
// the article still has it (else its last page). A file that cannot be read now
// (an editor between writing and renaming) leaves the page as it is, the reason
// in the bar.
static void ReloadArticle(ArticleView *v)
{
    static ArticleDocument fresh;
    ArticleDocument *doc = &v->document;
    memset(&fresh, 0, sizeof fresh);
    TakeLinkBarAway();  // back_page is the page again, for the report bar below
    BeginCollecting();
    watch_report.count = 0;
    int loaded = LoadArticle(doc->name, &fresh);
    EndCollecting();
    if (!loaded) {
        snprintf(watch_report.line, sizeof watch_report.line, "%s: error: Can't load KLU! %s", doc->name,
                 ArticleLoadFailure());
        if (strcmp(watch_report.line, watch_report.shown)) fprintf(stderr, "velq: %s\n", watch_report.line);
        snprintf(watch_report.shown, sizeof watch_report.shown, "%s", watch_report.line);
        memcpy(screen_pages.work_page, screen_pages.back_page,
               (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4);
        DrawReportBar(screen_pages.work_page);
        Present(screen_pages.work_page, screen_pages.screen_width * screen_pages.screen_height);
        memcpy(screen_pages.screen_page, screen_pages.work_page,
               (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4);
        return;
    }
    int page = doc->current_page;
    FreeArticle(doc);
    *doc = fresh;
    doc->frame_left = ARTICLE_FRAME_LEFT;
    doc->frame_top = ARTICLE_FRAME_TOP;
    doc->frame_right = screen_pages.screen_width - ARTICLE_FRAME_RIGHT_GAP;
    doc->frame_bottom = screen_pages.screen_height - ARTICLE_FRAME_BOTTOM_GAP;
    doc->current_page = page < doc->page_count ? page : doc->page_count - 1;
    if (doc->current_page < 0) doc->current_page = 0;
    viewer_state.hovered_link = -1;  // the composed page has no light
    ComposePage(v, 0);
}

// Turns to `page` with the page sample; a page out of the article, or the one
// shown, does nothing.
static void TurnTo(ArticleDocument *doc, int page)
{
    if (page < 0 || page >= doc->page_count || page == doc->current_page) return;
    PlaySfx(SFX_PAGE);
    doc->current_page = page;
}

static void ActOnKey(ArticleView *v, int key)
{
    ArticleDocument *doc = &v->document;
    switch (key) {
    case VK_LEFT:
    case VK_PRIOR: TurnTo(doc, doc->current_page - 1); break;
    case VK_RIGHT:
    case VK_NEXT: TurnTo(doc, doc->current_page + 1); break;
    case VK_HOME: TurnTo(doc, 0); break;
    case VK_END: TurnTo(doc, doc->page_count - 1); break;
    case VK_UP:
        if (v->article > 0) {
            PlaySfx(SFX_ARTICLE);
            v->article--;
        }
        break;
    case VK_DOWN:
        if (v->article < v->last_article) {
            PlaySfx(SFX_ARTICLE);
            v->article++;
        }
        break;
    case VK_ESCAPE:
        PlaySfx(SFX_BACK);
        v->leave = 1;
        break;
    case VK_X: shell_input.exit_flag = 1; break;
    case VK_F1: StepVolume(); break;
    default: break;
    }
}

void ViewTopic(int topic_index)
{
    static ArticleView v;  // one topic is open at a time; the document is large
    memset(&v, 0, sizeof v);
    snprintf(v.key, sizeof v.key, "%s", catalogue_state.catalogue[topic_index].name);
    v.last_article = CountGroup(v.key) - 1;
    v.loaded_article = -1;
    v.shown_page = -1;
    if (viewer_state.resume_place.valid && NamesEqualIgnoringCase(viewer_state.resume_place.topic, v.key)) {
        v.article = viewer_state.resume_place.article <= v.last_article ? viewer_state.resume_place.article : 0;
        v.resume_page = v.article == viewer_state.resume_place.article ? viewer_state.resume_place.page : 0;
    }
    shell_input.content_changed = 0;  // what changed while the menu was shown is read with the article
    v.links = GetLinks(&v.link_count);
    v.link_count = 0;  // nothing composed yet
    viewer_state.hovered_link = -1;
    EndLinkPress();
    // A click made in the menu was aimed at no link: it must not open one here.
    shell_input.click_x = shell_input.click_y = -1;
    link_bar.on = 0;
    link_bar.shown_count = viewer_state.link_message_count;  // reports made in the menu went to standard error

    while (!shell_input.quit_flag && !shell_input.exit_flag && !v.leave) {
        int compose = 0;
        if (v.loaded_article != v.article) {
            if (!LoadCurrentArticle(&v)) break;
            compose = 1;
        } else if (v.shown_page != v.document.current_page) {
            compose = 1;
        }
        if (compose) {
            ComposePage(&v, 1);
            PumpMessages();
        } else {
            // A standing page: keep its clock current, then sleep until input
            // comes or the clock's minute turns (nothing else on it changes).
            // A play run never waits: its clock is fixed and its input scripted.
            int hour = 0, minute = 0;
            GetLocalClock(&hour, &minute);
            RefreshStandingClock(hour, minute, &v.clock_time);
            PumpMessagesWaitTimeout(StandingWait(MillisecondsToNextMinute()));
        }

        if (shell_input.click_x != -1) {
            OpenLink(v.links, v.link_count, shell_input.click_x, shell_input.click_y);
            shell_input.click_x = shell_input.click_y = -1;
        }
        if (!shell_input.quit_flag) UpdateLinkBar();
        if (!shell_input.mouse_button) EndLinkPress();  // the press is over: a new one may open again
        HoverLinks(screen_pages.screen_page, v.links, v.link_count, shell_input.mouse_x, shell_input.mouse_y);
        ActOnKey(&v, ReadKey(KEY_TAKE));
        if (viewer_state.watch_mode && shell_input.content_changed && !shell_input.quit_flag &&
            !shell_input.fatal_flag) {
            shell_input.content_changed = 0;
            ReloadArticle(&v);
        }
    }
    if (v.loaded_article >= 0 && !shell_input.fatal_flag) {
        ResumePlace place = {1, "", v.article, v.document.current_page};
        snprintf(place.topic, sizeof place.topic, "%s", v.key);
        SaveResumePlace(&place);
    }
    if (viewer_state.watch_mode) PlatformClearWatches();
    FreeArticle(&v.document);
}
