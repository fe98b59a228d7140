// Link areas on the article screen: the areas of the link under the mouse light
// up, and a click on an area hands its target to the system's opener: a URL as
// written, a file of the magazine as its absolute path, an archive entry
// extracted to the cache first (files/linktarget.h). A target that cannot be
// opened is reported on standard error and in link_message, which the article
// screen shows in a bar.
// Limits: the page's 40 link records (text/boxes.h).
#pragma once
#include <cstdint>

#include "text/boxes.h"

// Copies the layout engine's records in use, in table order, into the viewer's
// own list in page coordinates (the text frame's corner origin_x, origin_y added).
// Returns the list; its length goes to *count_out.
LinkArea *GetLinks(int *count_out);

// Opens the target of every used area that strictly contains (x, y) (an area's
// right and bottom edges are outside). One press of the button opens a given
// target at most once, however often a drag reports the press again. A target
// that is not found, or whose opener cannot be started, is reported at once.
void OpenLink(const LinkArea *list, int count, int x, int y);

// Ends the current press: the next OpenLink belongs to a new press.
void EndLinkPress();

// Lights the link under (x, y) on `page` (screen_page) and presents it, or
// removes the light by copying back_page over it. The right and bottom edges of
// an area belong to it here. Every area with the same target (ignoring A-Z case)
// lights together; moving between areas of one lit link redraws nothing.
void HoverLinks(uint32_t *page, const LinkArea *list, int count, int x, int y);

// What OpenLink calls with the opener's argument and the link's own target (the
// label of a later failure report): viewer_state.link_opener, the platform
// opener unless a test replaces it. Returns 1 when started, else 0 with the
// reason in why.
typedef int (*LinkOpener)(const char *argument, const char *label, char *why, int why_size);

enum { LINK_MESSAGE_LENGTH = 640 };

// Reports the openers that ended with a failure since the last call (never
// waits): one line on standard error each, and the last in link_message.
void CheckOpeners();
// How long a loop may sleep before it calls CheckOpeners again: `milliseconds`,
// or at most 100 while an opener runs, so that its failure shows promptly.
int OpenerWaitLimit(int milliseconds);
