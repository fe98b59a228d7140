// Per-page picture boxes and link areas.
#include "text/boxes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "files/memory.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "text/errors.h"
#include "text/font.h"
#include "text/textstate.h"

PageBoxes page_boxes;

void ResetPageBoxes() { page_boxes = PageBoxes(); }

void ClearBoxes()
{
    for (ImageBox &box : page_boxes.image_boxes) box.in_use = 0;
}

void ClearLinks()
{
    for (LinkArea &link : page_boxes.link_areas) link.in_use = 0;
}

void AddBox(int x1, int y1, int x2, int y2)
{
    for (ImageBox &box : page_boxes.image_boxes) {
        if (!box.in_use) {
            box = {1, x1, y1, x2, y2};
            return;
        }
    }
    KluError("too many boxes (images)!");
}

static int StrictlyInside(int v, int a, int b) { return v > a && v < b; }

// Intervals (a, b) and (c, d) overlap when an end of one lies strictly inside
// the other: identical intervals, or intervals that only touch, do not.
static int Overlap(int a, int b, int c, int d)
{
    return StrictlyInside(c, a, b) || StrictlyInside(d, a, b) || StrictlyInside(a, c, d) || StrictlyInside(b, c, d);
}

// The boxes that reach into the current line band, cursor_y - text_size - 5 to
// cursor_y; `pick_right` selects their x2 edge instead of x1. Returns the
// smallest such edge beyond x, or the frame width.
static int NearestEdge(int x, int pick_right)
{
    int edge = text_state.right_limit - text_state.origin_x;
    int found = 0;
    for (const ImageBox &box : page_boxes.image_boxes) {
        if (!box.in_use ||
            !Overlap(text_state.cursor_y - text_state.text_size - 5, text_state.cursor_y, box.y1, box.y2))
            continue;
        int v = pick_right ? box.x2 : box.x1;
        if (v > x && (!found || v < edge)) {
            edge = v;
            found = 1;
        }
    }
    return edge;
}

int RightEdgeAt(int x) { return NearestEdge(x, 0); }

int NextFreeX(int x) { return NearestEdge(x, 1); }

// Copies every pixel that is not the key colour (pure magenta), inside the page only.
static void PutImageTransparent(const uint32_t *image, int width, int height, int x, int y)
{
    for (int row = 0; row < height; row++) {
        int py = y + row;
        if (py < 0 || py >= text_state.text_page_height) continue;
        for (int col = 0; col < width; col++) {
            int px = x + col;
            uint32_t p = image[(size_t)row * (size_t)width + (size_t)col];
            if (px >= 0 && px < text_state.text_page_width && p != TRANSPARENT_KEY)
                text_state.text_page[(size_t)py * (size_t)text_state.text_page_width + (size_t)px] = p;
        }
    }
}

static int ClampToInt(long long v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int)v; }

static void (*picture_placed_hook)(const char *file) = nullptr;

void SetPicturePlacedHook(void (*hook)(const char *file)) { picture_placed_hook = hook; }

static void (*picture_drawn_hook)(const char *file, int x, int y, int width, int height) = nullptr;

void SetPictureDrawnHook(void (*hook)(const char *file, int x, int y, int width, int height))
{
    picture_drawn_hook = hook;
}

void PlaceImage(const char *file, int x, int y, int transparent)
{
    if (picture_placed_hook) picture_placed_hook(file);
    // The decoder follows the file's first bytes, not its name; a transparent
    // drawing also skips a PNG's fully transparent pixels.
    bitmap_t picture = transparent ? LoadKeyedPicture(file) : LoadPicture(file);
    uint32_t *pixels = picture.pixels;
    int width = picture.width, height = picture.height;
    if (!pixels) {
        // "not found" only when nothing stands under the name; otherwise why not.
        char text[600];
        if (PictureFailure()[0])
            snprintf(text, sizeof text, "Image: file '%s' cannot be used: %s!", file, PictureFailure());
        else
            snprintf(text, sizeof text, "Image: file '%s' not found!", file);
        KluError(text);
        return;
    }
    // Page positions in 64 bits: x and y come from article tags unchecked.
    long long page_x = (long long)text_state.origin_x + x, page_y = (long long)text_state.origin_y + y;
    if (text_state.text_page && page_x > INT32_MIN && page_x < INT32_MAX && page_y > INT32_MIN && page_y < INT32_MAX) {
        if (transparent)
            PutImageTransparent(pixels, width, height, (int)page_x, (int)page_y);
        else
            PutImage(text_state.text_page, text_state.text_page_width, text_state.text_page_height, (int)page_x,
                     (int)page_y, pixels, width, height);
    }
    if (picture_drawn_hook) picture_drawn_hook(file, x, y, width, height);
    // A 5-pixel margin around the picture, kept inside the frame across. Up and
    // down the box keeps the picture's rows: text runs above the frame's top
    // (the first line's baseline is the frame's top) and below its bottom (until
    // a baseline passes the frame's bottom value, counted from the top), so a
    // box held to the frame's rows missed the first line and the last ones,
    // which then ran over the picture.
    long long x1 = (long long)x - 5, y1 = (long long)y - 5;
    long long x2 = (long long)x + width + 5, y2 = (long long)y + height + 5;
    long long right = (long long)text_state.right_limit - text_state.origin_x - 1;
    AddBox(ClampToInt(x1 < 1 ? 1 : x1), ClampToInt(y1), ClampToInt(x2 < right ? x2 : right), ClampToInt(y2));
    if (page_boxes.current_link >= 0 && page_boxes.current_link < MAX_LINKS) {
        char target[LINK_TARGET_LENGTH];
        memcpy(target, page_boxes.link_areas[page_boxes.current_link].target, sizeof target);
        AddLinkArea(x, y, ClampToInt((long long)x + width), ClampToInt((long long)y + height), target);
    }
    MemFree(pixels);
}

int AddLinkArea(int x1, int y1, int x2, int y2, const char *target)
{
    for (int i = 0; i < MAX_LINKS; i++) {
        LinkArea &link = page_boxes.link_areas[i];
        if (link.in_use) continue;
        link.in_use = 1;
        link.x1 = x1;
        link.y1 = y1;
        link.x2 = x2;
        link.y2 = y2;
        link.target[0] = 0;
        if (strlen(target) >= LINK_TARGET_LENGTH) {
            KluError("link-string too long!");
            return -1;
        }
        memcpy(link.target, target, strlen(target) + 1);
        return i;
    }
    KluError("too many links on page!");
    return -1;
}

int BeginLink(const char *target)
{
    if (page_boxes.link_open) {
        KluError("Unfinished link!");
        return -1;
    }
    page_boxes.link_open = 1;
    return AddLinkArea(-1, -1, -1, -1, target);
}

void EndLink()
{
    if (!page_boxes.link_open)
        KluError("</link> without <link>!");
    else
        page_boxes.link_open = 0;
}

// The first span printed inside a link fills the link's own record; every later
// span adds a record with the same target.
void RecordLinkSpan(int start_x, int end_x)
{
    if (page_boxes.current_link < 0 || page_boxes.current_link >= MAX_LINKS ||
        !page_boxes.link_areas[page_boxes.current_link].in_use)
        return;
    LinkArea &link = page_boxes.link_areas[page_boxes.current_link];
    int y1 = text_state.cursor_y - text_state.text_size, y2 = text_state.cursor_y + 5;
    if (link.x1 == -1) {
        link.x1 = start_x;
        link.y1 = y1;
        link.x2 = end_x;
        link.y2 = y2;
        return;
    }
    char target[LINK_TARGET_LENGTH];
    memcpy(target, link.target, sizeof target);
    AddLinkArea(start_x, y1, end_x, y2, target);
}
