// Link areas on the article screen: the areas of the link under the mouse light
// up, and a click on an area hands its target to the system's opener.
// Limits: the page's 40 link records (text/boxes.h).
#pragma once
#include <cstdint>

#include "text/boxes.h"

// Index into the link list of the link whose areas are lit on screen, -1 for none.
// Reset when the article viewer is entered; a page change leaves it alone.
extern int hovered_link;

// Copies the layout engine's records in use, in table order, into the viewer's
// own list in page coordinates (the text frame's corner origin_x, origin_y added).
// Returns the list; its length goes to *count_out.
LinkArea *GetLinks(int *count_out);

// Opens the target of every used area that strictly contains (x, y) (an area's
// right and bottom edges are outside). One press of the button opens a given
// target at most once, however often a drag reports the press again.
void OpenLink(const LinkArea *list, int count, int x, int y);

// Ends the current press: the next OpenLink belongs to a new press.
void EndLinkPress();

// Lights the link under (x, y) on `page` (screen_page) and presents it, or
// removes the light by copying back_page over it. The right and bottom edges of
// an area belong to it here. Every area with the same target (ignoring A-Z case)
// lights together; moving between areas of one lit link redraws nothing.
void HoverLinks(uint32_t *page, const LinkArea *list, int count, int x, int y);

// What OpenLink calls for a target; the platform opener unless a test replaces it.
extern int (*link_opener)(const char *target);
