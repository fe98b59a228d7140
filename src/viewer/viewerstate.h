// What the viewer keeps between its loops: the menu's measures, the clock's
// digit size, the --watch switch, the link under the pointer and the last link
// failure, and the reading place. One thread: the menu, the article view and
// the start-up read and write it between two passes of the message pump.
#pragma once

#include "platform/platform.h"
#include "viewer/links.h"
#include "viewer/resume.h"

// The initial values are the state at start.
struct ViewerState {
    // ---- the menu (menu.cpp), measured by InitMenu
    int n_topics = 0;  // records of group "topic"
    int menuw = 0;     // width of the widest topic title (verdana regular, size 10)
    int menuh = 0;     // n_topics x 14: the list's height

    // ---- the clock's digits (clock.cpp)
    int digit_width = 0;   // picture width / 10 (truncating); the last columns stay unused
    int digit_height = 0;  // picture height

    // ---- the article view (article.h)
    int watch_mode = 0;  // --watch: lay the page out again on a change, keep going on errors

    // ---- links (links.h)
    // Index into the link list of the link whose areas are lit on screen, -1 for
    // none. Reset when the article viewer is entered; a page change leaves it alone.
    int hovered_link = -1;
    LinkOpener link_opener = OpenTarget;
    // The last link that could not be opened, as the screen shows it ("Link
    // 'notes.txt' was not found in the magazine folder or its archive"), and a
    // count that grows with every new report ("" and 0 before the first).
    char link_message[LINK_MESSAGE_LENGTH] = "";
    unsigned link_message_count = 0;

    // ---- the reading place (resume.h)
    ResumePlace resume_place = {};  // the place the menu and the viewer start from
    // 1: the reading place is kept (in memory and in its file). Start-up sets it
    // outside play runs, which neither read nor write it.
    int resume_on = 0;
};
extern ViewerState viewer_state;

// Back to the state at start.
void ResetViewerState();
