/*
 * Turns the mouse's position and presses over the page's link areas into lit areas and opened
 * targets. GetLinks copies the layout's areas in use into page_links in screen coordinates, and
 * OpenLink and HoverLinks work on that list. Within one press, pressed_targets remembers which
 * targets were already opened, until EndLinkPress empties it. Failures come either from preparing
 * or starting an opener here or, later, from TakeOpenerFailure in CheckOpeners. Both kinds go
 * through ReportLinkFailure to standard error and link_message.
 */
#include "viewer/links.h"

#include <cstdio>
#include <cstring>

#include "files/linktarget.h"
#include "files/names.h"
#include "image/pixels.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "text/textstate.h"
#include "viewer/viewerstate.h"

// Rewritten by every GetLinks call. Only its first count entries are current, so a list returned
// earlier changes under its holder.
static LinkArea page_links[MAX_LINKS];

// Targets already opened during the current press of the button.
static char pressed_targets[MAX_LINKS][LINK_TARGET_LENGTH];
static int pressed_count = 0;

LinkArea *GetLinks(int *count_out)
{
    int count = 0;
    for (int i = 0; i < MAX_LINKS; i++) {
        if (!page_boxes.link_areas[i].in_use) continue;
        LinkArea *area = &page_links[count++];
        *area = page_boxes.link_areas[i];
        area->x1 += text_state.origin_x;
        area->x2 += text_state.origin_x;
        area->y1 += text_state.origin_y;
        area->y2 += text_state.origin_y;
    }
    if (count_out) *count_out = count;
    return page_links;
}

static int OpenedThisPress(const char *target)
{
    for (int i = 0; i < pressed_count; i++)
        if (NamesEqualIgnoringCase(pressed_targets[i], target)) return 1;
    return 0;
}

// `sentence` follows the target's name: "was not found ...", "could not be opened: ...".
static void ReportLinkFailure(const char *target, const char *sentence)
{
    fprintf(stderr, "velq: link '%s' %s\n", target, sentence);
    // The precisions cap the target at 250 bytes and the sentence at 370, so a long target cannot
    // push the reason out of the message.
    snprintf(viewer_state.link_message, sizeof viewer_state.link_message, "Link '%.250s' %.370s", target, sentence);
    // Counts every report, even one whose text repeats the previous message.
    viewer_state.link_message_count++;
}

static void OpenLinkTarget(const char *target)
{
    char argument[LINK_PATH_LENGTH], why[LINK_PATH_LENGTH + 128];
    // On failure, why already holds the whole sentence, such as "was not found ...".
    if (!PrepareLinkTarget(target, argument, sizeof argument, why, sizeof why)) {
        ReportLinkFailure(target, why);
        return;
    }
    char opener_why[LINK_PATH_LENGTH];
    // Only the start is checked here; an opener that fails after starting is reported later
    // through CheckOpeners.
    if (!viewer_state.link_opener(argument, target, opener_why, sizeof opener_why)) {
        snprintf(why, sizeof why, "could not be opened: %s", opener_why);
        ReportLinkFailure(target, why);
    }
}

void CheckOpeners()
{
    char label[OPENER_LABEL_LENGTH], why[LINK_PATH_LENGTH], sentence[LINK_PATH_LENGTH + 32];
    // Drains every queued failure in one call; each report overwrites link_message, so the last
    // one stays shown.
    while (TakeOpenerFailure(label, sizeof label, why, sizeof why)) {
        snprintf(sentence, sizeof sentence, "could not be opened: %s", why);
        ReportLinkFailure(label, sentence);
    }
}

int OpenerWaitLimit(int milliseconds)
{
    enum { OPENER_CHECK_MS = 100 };
    // With an opener running, 60000 becomes 100 while 50 stays 50; with none running, the value is
    // returned unchanged.
    return OpenersRunning() && milliseconds > OPENER_CHECK_MS ? OPENER_CHECK_MS : milliseconds;
}

void OpenLink(const LinkArea *list, int count, int x, int y)
{
    for (int i = 0; i < count; i++) {
        const LinkArea *area = &list[i];
        if (!area->in_use || !(area->x1 < x && x < area->x2 && area->y1 < y && y < area->y2)) continue;
        if (OpenedThisPress(area->target)) continue;
        // The target is recorded before it is opened, so a failing target is not retried, nor
        // reported again, during the same press.
        if (pressed_count < MAX_LINKS) {
            memcpy(pressed_targets[pressed_count], area->target, LINK_TARGET_LENGTH);
            // Terminates the copy even when the source fills all LINK_TARGET_LENGTH bytes.
            pressed_targets[pressed_count][LINK_TARGET_LENGTH - 1] = 0;
            pressed_count++;
        }
        OpenLinkTarget(area->target);
    }
}

void EndLinkPress() { pressed_count = 0; }

static void RestoreUnlitPage(uint32_t *page)
{
    memcpy(page, screen_pages.back_page, (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4);
}

void HoverLinks(uint32_t *page, const LinkArea *list, int count, int x, int y)
{
    int found = -1;
    // Stops at the first containing area in list order; later overlapping areas are ignored.
    for (int i = 0; i < count && found < 0; i++) {
        const LinkArea *area = &list[i];
        if (area->in_use && area->x1 < x && x <= area->x2 && area->y1 < y && y <= area->y2) found = i;
    }
    int pixel_count = screen_pages.screen_width * screen_pages.screen_height;
    if (found < 0) {
        // Already unlit: nothing is copied or presented.
        if (viewer_state.hovered_link == -1) return;
        RestoreUnlitPage(page);
        Present(page, pixel_count);
        viewer_state.hovered_link = -1;
        return;
    }
    // After a page change hovered_link may point past the new list: nothing there
    // can be the same link.
    if (viewer_state.hovered_link >= 0 && viewer_state.hovered_link < count &&
        NamesEqualIgnoringCase(list[viewer_state.hovered_link].target, list[found].target))
        return;
    RestoreUnlitPage(page);
    // A link broken over two lines has two areas with one target, and both brighten.
    for (int i = 0; i < count; i++) {
        const LinkArea *area = &list[i];
        // A picture link may reach past the page; only its visible part is lit.
        if (area->in_use && NamesEqualIgnoringCase(area->target, list[found].target))
            BrightArea(page, screen_pages.screen_width, screen_pages.screen_height, area->x1, area->y1, area->x2,
                       area->y2, 40, 50, 70);
    }
    Present(page, pixel_count);
    viewer_state.hovered_link = found;
}
