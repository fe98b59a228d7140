// The article viewer: loads a topic's articles one at a time, composes each page
// (backgrounds, clock, page number, title lines, laid-out text) in work_page,
// brings it on screen with the half-second page flip, plays the move sounds and
// hands mouse hovers and clicks to the link areas.
#pragma once
#include <cstdint>

// Where the viewer draws on its 640 x 480 screens (the README's table of a
// magazine's resources is taken from here and from clock.h and menu.h). The
// screen pictures are drawn at their own size, never scaled: _full.jpg at (0, 0)
// on both screens, the bottom bar (_help1.jpg in the menu, _help2.jpg in an
// article) at (0, BOTTOM_BAR_TOP), _topbar.jpg at (0, 0) over the article screen.
// The article screen darkens rows TOP_BAR_HEIGHT..PAGE_AREA_BOTTOM - 1, the page
// area (which takes in the bottom bar's first 20 rows), and the page flip blends
// the same rows.
enum {
    TOP_BAR_HEIGHT = 20,
    BOTTOM_BAR_TOP = 400,
    PAGE_AREA_BOTTOM = 420,
    BAR_TEXT_SIZE = 10,         // verdana, white, in both bars
    TOP_BAR_BASELINE = 13,      // the current title's two parts and the page number "N/M"
    TOP_TITLE_LEFT = 60,        // the title's left part starts here,
    TOP_TITLE_RIGHT_END = 370,  // its right part ends here
    PAGE_NUMBER_LEFT = 580,
    TITLE_LINES_LEFT = 180,  // the bottom bar's title lines: the current article's (bold) at
    TITLE_LINES_RIGHT_END = 470,
    TITLE_LINE_BASELINE = 455,  // this baseline, the one before it and the one after it
    TITLE_LINE_STEP = 15,       // this far above and below
};
// The text frame of every article: left 20, top 50, right width - 20, bottom height - 80.
enum { ARTICLE_FRAME_LEFT = 20, ARTICLE_FRAME_TOP = 50, ARTICLE_FRAME_RIGHT_GAP = 20, ARTICLE_FRAME_BOTTOM_GAP = 80 };
// The page flip blends height - 80 rows from row 20 (rows 20..419 on 640 x 480);
// the bars above and below switch at once.
enum { PAGE_FLIP_TOP = 20, PAGE_FLIP_ROWS_LESS = 80 };
enum SfxKind { SFX_PAGE = 1, SFX_ARTICLE = 2, SFX_BACK = 3 };

// --watch (authors' live preview, viewer_state.watch_mode): the shown article is
// laid out again when its file or a picture its page places changes, and markup
// errors do not end the run: the page shows what could be laid out, and a red bar
// above the bottom bar names the first report as velq-lint prints it,
// "FILE:LINE:COL: error: TEXT" (also written once to standard error).

// Runs the viewer for the topic record at catalogue index topic_index; returns
// when the reader leaves (Escape), on exit_flag (X) or quit_flag, or after a
// fatal load error. Beyond the arrows: Page Down and Page Up (and the mouse
// wheel) turn pages as Right and Left do, Home and End go to the first and last
// page, each with the page sample. Entering the topic of the remembered reading
// place (viewer/resume.h) opens its article at its page; leaving stores the
// place.
void ViewTopic(int topic_index);

// pic_full at (0, 0), pic_help2 at (0, 400), pic_topbar at (0, 0), then rows 20..419 darkened by 30.
void DrawArticleBack(uint32_t *page);
// "%i/%i" at cursor (580, 13), verdana regular 10, white.
void PrintPageNumber(uint32_t *page, int number, int count);
// The bottom bar's title lines of the articles current - 1 .. current + 1 that
// exist (the current one bold) and the current title in the top bar.
void DrawTitleLines(uint32_t *page, int current, const char *topic_key);
// 1 = page sample, 2 = article sample, 3 = back sample; only with sfx_on and music_on.
void PlaySfx(int kind);

// The page-flip transition from screen_page to the page composed in work_page,
// blended into back_page and presented frame by frame. Ends after 25 ticks, at
// the first key (which stays pending) or when the window is gone.
void RunPageFlip();

// Brings the clock of a standing article page up to date: when (hour, minute)
// differs from *shown_time (hour * 60 + minute of the last drawing), draws the
// digits into screen_page, back_page and work_page, leaving the page and any
// link light alone, and presents screen_page.
void RefreshStandingClock(int hour, int minute, int *shown_time);
