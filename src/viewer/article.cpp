#include "viewer/article.h"

#include <cstdio>
#include <cstring>

#include "files/archive.h"
#include "files/names.h"
#include "image/pixels.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/boxes.h"
#include "text/font.h"
#include "text/layout.h"
#include "text/textstate.h"
#include "viewer/catalogue.h"
#include "viewer/clock.h"
#include "viewer/links.h"
#include "viewer/pageflip.h"

void DrawArticleBack(uint32_t *page)
{
    DrawBMP(page, screen_width, screen_height, 0, 0, pic_full);
    DrawBMP(page, screen_width, screen_height, 0, 400, pic_help2);
    DrawBMP(page, screen_width, screen_height, 0, 0, pic_topbar);
    DarkArea(page, screen_width, screen_height, 0, 20, 640, 420, 30, 30, 30);
}

static void SelectBarFont(uint32_t *page, int bold_on)
{
    InitText(page, screen_width, screen_height);
    underline = 0;  // InitText keeps it: the previous page's open <ul> must not mark the bars
    SelectFont("verdana", bold_on, 0);
    SetTextSize(10);
    SetTextColor(255, 255, 255);
}

void PrintPageNumber(uint32_t *page, int number, int count)
{
    char text[32];
    snprintf(text, sizeof text, "%i/%i", number, count);
    SelectBarFont(page, 0);
    SetTextCursor(580, 13);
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
    int i = 0;
    for (int r = 0; r < catalogue_count; r++) {
        if (!NamesEqualIgnoringCase(catalogue[r].group, topic_key)) continue;
        if (i >= current - 1 && i <= current + 1) {
            char left[TITLE_PART], right[TITLE_PART];
            SplitTitle(catalogue[r].text, left, right);
            SelectFont("verdana", i == current, 0);
            PrintTitle(left, right, 180, 470, 455 + 15 * (i - current));
            if (i == current) {
                SelectFont("verdana", 0, 0);
                PrintTitle(left, right, 60, 370, 13);
            }
        }
        i++;
    }
}

void PlaySfx(int kind)
{
    if (!sfx_on || !music_on) return;
    if (kind == SFX_PAGE) PlaySample(&sample_page);
    if (kind == SFX_ARTICLE) PlaySample(&sample_article);
    if (kind == SFX_BACK) PlaySample(&sample_back);
}

void RunPageFlip()
{
    size_t band_start = (size_t)screen_width * PAGE_FLIP_TOP;
    int band = screen_width * (screen_height - PAGE_FLIP_ROWS_LESS);
    unsigned start = GetTicks();
    int progress = 0;
    for (;;) {
        memcpy(back_page + band_start, work_page + band_start, (size_t)band * 4);
        PageFlipBlend(back_page + band_start, screen_page + band_start, progress, band);
        Present(back_page, screen_width * screen_height);
        // 256 steps over half a second of 1/50 s ticks: 10.24 steps per tick, so
        // the last blend is shown 25 ticks after the start.
        progress = (int)((double)(GetTicks() - start) * 256.0 / 50.0 / 0.5);
        PumpMessages();
        if (last_key || progress >= 256) break;
        if (quit_flag) break;  // window gone: nothing more will be shown
    }
}

void RefreshStandingClock(int hour, int minute, int *shown_time)
{
    FrameBuffer pages[3] = {screen_page, back_page, work_page};
    if (UpdateClock(pages, 3, screen_width, screen_height, hour, minute, shown_time))
        Present(screen_page, screen_width * screen_height);
}

// What one ViewTopic call keeps between its passes.
struct ViewerState {
    ArticleDocument document;
    char key[CATALOGUE_FIELD];
    int article, last_article, loaded_article, shown_page, leave;
    LinkArea *links;
    int link_count;
    int clock_time;  // hour * 60 + minute of the clock on screen
};

static void ComposePage(ViewerState *v)
{
    ArticleDocument *doc = &v->document;
    v->shown_page = doc->current_page;
    int hour = 0, minute = 0;
    GetLocalClock(&hour, &minute);
    v->clock_time = hour * 60 + minute;
    DrawArticleBack(work_page);
    DrawClockTime(work_page, screen_width, screen_height, CLOCK_X, CLOCK_Y, hour, minute);
    PrintPageNumber(work_page, doc->current_page + 1, doc->page_count);
    DrawTitleLines(work_page, v->article, v->key);
    LayoutPage(work_page, screen_width, screen_height, doc);
    v->links = GetLinks(&v->link_count);
    size_t bytes = (size_t)screen_width * (size_t)screen_height * 4;
    memcpy(back_page, work_page, bytes);
    RunPageFlip();
    Present(work_page, screen_width * screen_height);
    memcpy(screen_page, work_page, bytes);
    memcpy(back_page, work_page, bytes);
}

// Loads the article at position v->article. 0 after a fatal report.
static int LoadCurrentArticle(ViewerState *v)
{
    ArticleDocument *doc = &v->document;
    FreeArticle(doc);
    int record = GroupIndex(v->article, v->key);
    if (fatal_flag) return 0;  // no such article: reported, the run ends
    if (!LoadArticle(catalogue[record].name, doc)) {
        VelqExceptionBecause("Can't load KLU!", ArticleLoadFailure());  // names the article
        return 0;
    }
    v->loaded_article = v->article;
    doc->frame_left = ARTICLE_FRAME_LEFT;
    doc->frame_top = ARTICLE_FRAME_TOP;
    doc->frame_right = screen_width - ARTICLE_FRAME_RIGHT_GAP;
    doc->frame_bottom = screen_height - ARTICLE_FRAME_BOTTOM_GAP;
    return 1;
}

static void ActOnKey(ViewerState *v)
{
    ArticleDocument *doc = &v->document;
    switch (last_key) {
    case VK_LEFT:
        if (doc->current_page > 0) {
            PlaySfx(SFX_PAGE);
            doc->current_page--;
        }
        break;
    case VK_RIGHT:
        if (doc->current_page < doc->page_count - 1) {
            PlaySfx(SFX_PAGE);
            doc->current_page++;
        }
        break;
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
    case VK_X: exit_flag = 1; break;
    case VK_F1: StepVolume(); break;
    default: break;
    }
}

void ViewTopic(int topic_index)
{
    static ViewerState v;  // one topic is open at a time; the document is large
    memset(&v, 0, sizeof v);
    snprintf(v.key, sizeof v.key, "%s", catalogue[topic_index].name);
    v.last_article = CountGroup(v.key) - 1;
    v.loaded_article = -1;
    v.shown_page = -1;
    v.links = GetLinks(&v.link_count);
    v.link_count = 0;  // nothing composed yet
    hovered_link = -1;
    EndLinkPress();
    // A click made in the menu was aimed at no link: it must not open one here.
    click_x = click_y = -1;

    while (!quit_flag && !exit_flag && !v.leave) {
        int compose = 0;
        if (v.loaded_article != v.article) {
            if (!LoadCurrentArticle(&v)) break;
            compose = 1;
        } else if (v.shown_page != v.document.current_page) {
            compose = 1;
        }
        if (compose) {
            ComposePage(&v);
            PumpMessages();
        } else {
            // A standing page: keep its clock current, then sleep until input
            // comes or the clock's minute turns (nothing else on it changes).
            // A play run never waits: its clock is fixed and its input scripted.
            int hour = 0, minute = 0;
            GetLocalClock(&hour, &minute);
            RefreshStandingClock(hour, minute, &v.clock_time);
            PumpMessagesWaitTimeout(MillisecondsToNextMinute());
        }

        if (click_x != -1) {
            OpenLink(v.links, v.link_count, click_x, click_y);
            click_x = click_y = -1;
        }
        if (!mouse_button) EndLinkPress();  // the press is over: a new one may open again
        HoverLinks(screen_page, v.links, v.link_count, mouse_x, mouse_y);
        ActOnKey(&v);
        last_key = 0;
    }
    FreeArticle(&v.document);
}
