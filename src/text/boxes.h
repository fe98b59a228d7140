// Picture boxes that text flows around, and the link areas of a page. All
// coordinates are relative to the text origin (origin_x, origin_y).
// Limits: 10 boxes and 40 link records per page; targets of up to 255 characters.
#pragma once

enum { MAX_BOXES = 10, MAX_LINKS = 40, LINK_TARGET_LENGTH = 256 };

struct ImageBox {
    int in_use;
    int x1, y1, x2, y2;
};

struct LinkArea {
    int in_use;
    int x1, y1, x2, y2;  // (-1, -1, -1, -1): opened by a link tag, covering nothing yet
    char target[LINK_TARGET_LENGTH];
};

// The areas of the page being laid out: pictures the text flows around and the
// link areas. The initial values are an empty page.
struct PageBoxes {
    ImageBox image_boxes[MAX_BOXES] = {};
    LinkArea link_areas[MAX_LINKS] = {};
    int current_link = -1;  // record new text and pictures belong to, -1 for none
    int link_open = 0;      // 1 between a link tag and its /link
};
extern PageBoxes page_boxes;

// Back to an empty page: no boxes, no link areas, no open link.
void ResetPageBoxes();

void ClearBoxes();
void ClearLinks();
void AddBox(int x1, int y1, int x2, int y2);
int RightEdgeAt(int x);
int NextFreeX(int x);
void PlaceImage(const char *file, int x, int y, int transparent);
// Installs a function PlaceImage calls with every picture name it is asked for,
// found or not, before loading it (the viewer's --watch watches those files);
// null, the default, calls nothing.
void SetPicturePlacedHook(void (*hook)(const char *file));
// Installs a function PlaceImage calls after drawing a picture, with its name and
// the rectangle it covers (x, y, width, height, relative to the text origin), so
// a checker can compare it with the frame and the text; null calls nothing.
void SetPictureDrawnHook(void (*hook)(const char *file, int x, int y, int width, int height));
int AddLinkArea(int x1, int y1, int x2, int y2, const char *target);
int BeginLink(const char *target);
void EndLink();
void RecordLinkSpan(int start_x, int end_x);
