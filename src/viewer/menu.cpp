#include "viewer/menu.h"

#include "files/archive.h"
#include "files/names.h"
#include "image/pixels.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/window.h"
#include "sound/sound.h"
#include "text/font.h"
#include "text/textstate.h"
#include "viewer/article.h"
#include "viewer/catalogue.h"
#include "viewer/clock.h"
#include "viewer/links.h"
#include "viewer/resume.h"
#include "viewer/viewerstate.h"

enum { MENU_ROW = 14, MENU_MARGIN = 20 };

static int IsTopic(const CatalogueEntry *entry) { return NamesEqualIgnoringCase(entry->group, "topic"); }

static void SelectMenuFont(uint32_t *page)
{
    InitText(page, screen_pages.screen_width, screen_pages.screen_height);
    text_state.underline = 0;  // InitText keeps it: an article page left inside <ul> must not mark the titles
    SelectFont("verdana", 0, 0);
    SetTextSize(10);
    SetTextColor(255, 255, 255);
    text_state.text_encoding = catalogue_state.catalogue_encoding;  // the titles are the catalogue's
}

void InitMenu(uint32_t *page)
{
    SelectMenuFont(page);
    viewer_state.n_topics = 0;
    viewer_state.menuw = 0;
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        if (!IsTopic(&catalogue_state.catalogue[i])) continue;
        int w = FontWidth(catalogue_state.catalogue[i].text);
        if (w > viewer_state.menuw) viewer_state.menuw = w;
        viewer_state.n_topics++;
    }
    viewer_state.menuh = viewer_state.n_topics * MENU_ROW;
}

void DrawMenuBack(uint32_t *page)
{
    DrawBMP(page, screen_pages.screen_width, screen_pages.screen_height, 0, 0, screen_pages.pic_full);
    DrawBMP(page, screen_pages.screen_width, screen_pages.screen_height, 0, BOTTOM_BAR_TOP, screen_pages.pic_help1);
}

void DrawMenu(uint32_t *page, int selection)
{
    // Every halving truncates toward zero, as the geometry is defined.
    int cx = screen_pages.screen_width / 2, cy = screen_pages.screen_height / 2;
    int left = cx - viewer_state.menuw / 2 - MENU_MARGIN, right = cx + viewer_state.menuw / 2 + MENU_MARGIN;
    int top = cy - viewer_state.menuh / 2 - MENU_MARGIN, bottom = cy + viewer_state.menuh / 2 + MENU_MARGIN;
    MixArea(page, screen_pages.screen_width, screen_pages.screen_height, left, top, right, bottom, 20, 40, 60);
    BrightArea(page, screen_pages.screen_width, screen_pages.screen_height, left - 2, top - 2, right, top, 20, 30, 30);
    BrightArea(page, screen_pages.screen_width, screen_pages.screen_height, left - 2, top, left, bottom, 30, 40, 50);
    DarkArea(page, screen_pages.screen_width, screen_pages.screen_height, right, top - 2, right + 2, bottom, 20, 20,
             30);
    DarkArea(page, screen_pages.screen_width, screen_pages.screen_height, left - 2, bottom, right + 2, bottom + 2, 30,
             30, 40);

    SelectMenuFont(page);
    int row = 0;
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        if (!IsTopic(&catalogue_state.catalogue[i])) continue;
        int row_top = cy - viewer_state.menuh / 2 + MENU_ROW * row;
        SetTextCursor(cx - FontWidth(catalogue_state.catalogue[i].text) / 2, row_top + 10);
        PrintText(catalogue_state.catalogue[i].text);
        // The highlight comes after the title, so it brightens the letters too.
        if (row == selection)
            BrightArea(page, screen_pages.screen_width, screen_pages.screen_height, left, row_top, right,
                       row_top + MENU_ROW, 60, 70, 80);
        row++;
    }
}

void RefreshMenuClock(int hour, int minute, int *shown_time)
{
    if (UpdateClock(&screen_pages.screen_page, 1, screen_pages.screen_width, screen_pages.screen_height, hour, minute,
                    shown_time))
        Present(screen_pages.screen_page, screen_pages.screen_width * screen_pages.screen_height);
}

void MainMenu()
{
    int selection = ResumeMenuPosition(), leave = 0;  // 0 unless a reading place is remembered
    int clock_time = -1;                              // hour * 60 + minute on screen; -1 before the first drawing
    while (!shell_input.quit_flag && !shell_input.exit_flag && !leave) {
        int hour = 0, minute = 0;
        if (shell_input.redraw_flag) {
            GetLocalClock(&hour, &minute);
            DrawMenuBack(screen_pages.screen_page);
            DrawMenu(screen_pages.screen_page, selection);
            DrawClockTime(screen_pages.screen_page, screen_pages.screen_width, screen_pages.screen_height, CLOCK_X,
                          CLOCK_Y, hour, minute);
            clock_time = hour * 60 + minute;
            Present(screen_pages.screen_page, screen_pages.screen_width * screen_pages.screen_height);
            shell_input.redraw_flag = 0;
        }
        // Sleeps until a message arrives or the clock's minute turns.
        PumpMessagesWaitTimeout(OpenerWaitLimit(MillisecondsToNextMinute()));
        CheckOpeners();  // a link opened from an article may fail after the reader left it
        int key = ReadKey(KEY_TAKE);
        if (!key) {
            // Standing still: only the clock's digits follow the time.
            if (clock_time >= 0 && !shell_input.redraw_flag && !shell_input.quit_flag) {
                GetLocalClock(&hour, &minute);
                RefreshMenuClock(hour, minute, &clock_time);
            }
            continue;
        }
        shell_input.redraw_flag = 1;  // any key, used or not, redraws the menu
        switch (key) {
        case VK_RETURN: {
            int index = Menu2Index(selection);
            if (!shell_input.fatal_flag) ViewTopic(index);  // no topic there: the report ends the run
            ReadKey(KEY_TAKE);                              // a key the topic left unread is not the menu's
            break;
        }
        case VK_ESCAPE: leave = 1; break;
        case VK_UP:
            if (selection > 0) selection--;
            break;
        case VK_DOWN:
            if (selection < viewer_state.n_topics - 1) selection++;
            break;
        case VK_F1: StepVolume(); break;
        default: break;
        }
    }
}
