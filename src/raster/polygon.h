// The pieces every front end of the rasteriser shares: working vertices, near
// and screen clipping, the back-face test, the trivial decisions, and the report
// line of the polygon drawers. Internal to src/raster (and its tests).
#pragma once

#include <cstdint>

#include "raster/raster.h"

enum {
    MAX_ATTRIBUTES = 6,  // U, V, U2, V2, depth, light depth (the receiver's layout)
    // Clipping passes write into arrays of this size: a pass over at most
    // MAX_POLY_VERTICES vertices emits at most two per edge.
    CLIP_CAPACITY = 2 * MAX_POLY_VERTICES,
};

// A vertex in camera space with the attributes its layout clips along with it
// (texel coordinates in texels, second coordinates, light depth).
struct CameraVertex {
    float x, y, z;
    float a[MAX_ATTRIBUTES];
};

// A vertex after projection, in centred screen coordinates (or a buffer's own for
// the stamp), with the attributes the drawer interpolates.
struct ScreenVertex {
    float x, y;
    float a[MAX_ATTRIBUTES];
};

struct ClipRect {
    int xmin, xmax, ymin, ymax;
};

enum ClipSide { CLIP_LEFT, CLIP_RIGHT, CLIP_TOP, CLIP_BOTTOM };

// Projected vertices against a clip rectangle: how many are inside, and how many
// lie beyond each side. A NaN coordinate is neither inside nor beyond.
struct ClipCounts {
    int inside;
    int beyond[4];  // by ClipSide
};

inline ClipRect ViewportClip()
{
    return {raster_state.viewport.xmin, raster_state.viewport.xmax, raster_state.viewport.ymin,
            raster_state.viewport.ymax};
}

// Where a fill writes, as the viewport said when the face was submitted: a face
// queued for banded drawing is drawn after the viewport may have changed.
struct SpanLayout {
    int width, centre;  // row pitch; element index of the centred origin
    int xmin, xmax;     // clip columns: spans exclude xmin, include xmax
};

inline SpanLayout CurrentLayout()
{
    return {raster_state.viewport.width, raster_state.viewport.centre, raster_state.viewport.xmin,
            raster_state.viewport.xmax};
}

// Writes "TRI-Exception: [message]", a BEL and a new line to standard output.
void RasterError(const char *message);

// True when the face as handed in faces the viewer: (q0 x q1) . q2 >= 0 on its
// first three positions (counter-clockwise on the screen).
bool FacesViewer(const RasterVertex *q);

// Number of vertices with z < NEAR_Z.
int CountBehindNear(const RasterVertex *positions, int n);

// Sutherland-Hodgman against z = NEAR_Z; the first `attributes` entries of a[]
// are interpolated. `out` holds CLIP_CAPACITY vertices. Returns the new count.
int ClipNear(const CameraVertex *in, int n, int attributes, CameraVertex *out);

// One side of the clip rectangle, by the same rule; the cut vertex lies exactly
// on the bound.
int ClipScreenEdge(ClipSide side, const ClipRect &rect, const ScreenVertex *in, int n, int attributes,
                   ScreenVertex *out);

ClipCounts ClassifyVertices(const ScreenVertex *v, int n, const ClipRect &rect);

// The trivial decisions and clipping passes of every front end, on vertices
// already classified: returns the polygon to draw (v itself, or one of the two
// work arrays, each CLIP_CAPACITY long) with its count in *count, or null when
// nothing is to be drawn (all beyond one side, or fewer than 3 left). Passes run
// for the sides with a vertex beyond them, left, right, top, bottom; with
// `every_side` all four run whenever a vertex is not inside (the stamp). A pass
// that leaves more than MAX_POLY_VERTICES vertices ends the clipping there: the
// drawer then refuses the polygon.
const ScreenVertex *ClipToRect(const ScreenVertex *v, int n, int attributes, const ClipRect &rect,
                               const ClipCounts &counts, ScreenVertex *work_a, ScreenVertex *work_b, int *count,
                               bool every_side = false);

// Debug builds check that the caller holds a RoundDownScope.
#ifdef NDEBUG
#define RASTER_CHECK_ROUNDING() ((void)0)
#else
void CheckRoundingMode(const char *caller);
#define RASTER_CHECK_ROUNDING() CheckRoundingMode(__func__)
#endif
