// Banded drawing, the rasteriser's side (see "drawing on several threads" in
// raster.h). Internal to src/raster.
//
// While a frame is open for bands, a polygon whose fill writes a buffer laid out
// like that frame (its width and origin: the frame, its depth buffer, a scratch
// page of its size) is not drawn at once: the front end (near plane, projection,
// back face, clipping) runs as always on the calling thread, and the clipped
// polygon is queued with a copy of its fill. The other draw threads draw the
// queue while it grows, and DrawQueuedFaces waits until it is all drawn: each band
// of rows is drawn by one thread at a time, walking every queued polygon in order
// and handing the drawer's spans only the rows of the band. A pixel belongs to
// one band, so it sees the same writes in the same order as on one thread, and
// the walk is the unchanged one, so its values are those of the whole polygon.
//
// Every other draw (a depth map, a texture) first draws what is queued, then runs
// at once on the calling thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "raster/drawpoly.h"
#include "raster/polygon.h"

// One queued polygon; its fill and then its vertices follow it in the queue.
struct QueuedPolygon {
    void (*draw)(const QueuedPolygon *polygon, int64_t first_row, int64_t last_row);
    int32_t top_row, bottom_row;  // no row outside these is drawn
    uint32_t bytes;               // the whole record, to the next one
    int32_t count;                // vertices
};

enum { QUEUE_ALIGN = 16 };

constexpr size_t QueueRounded(size_t bytes) { return (bytes + QUEUE_ALIGN - 1) & ~(size_t)(QUEUE_ALIGN - 1); }

// True when a fill writing through `layout` joins the queue: a frame is open for
// bands, and the layout has its width and origin.
bool QueueTakes(const SpanLayout &layout);
// Room for a record of `bytes` at the end of the queue, which is drawn first when
// full; null when no record that large fits an empty queue.
void *QueueRoom(size_t bytes);

template <typename Fill> const ScreenVertex *QueuedVertices(const QueuedPolygon *q)
{
    return (const ScreenVertex *)((const unsigned char *)q + QueueRounded(sizeof(QueuedPolygon)) +
                                  QueueRounded(sizeof(Fill)));
}

template <typename Fill> void DrawQueuedPolygon(const QueuedPolygon *q, int64_t first_row, int64_t last_row)
{
    Fill fill;
    memcpy((void *)&fill, (const unsigned char *)q + QueueRounded(sizeof(QueuedPolygon)), sizeof fill);
    DrawPolygon(fill, q->count, QueuedVertices<Fill>(q), first_row, last_row);
}

// The rows a polygon can reach: from the lowest vertex row to the highest (a
// vertex that is not a number converts to the lowest int, which only widens it).
inline void PolygonRows(const ScreenVertex *v, int n, int32_t *top, int32_t *bottom)
{
    int32_t lo = FloorToInt(v[0].y), hi = lo;
    for (int i = 1; i < n; i++) {
        int32_t row = FloorToInt(v[i].y);
        lo = row < lo ? row : lo;
        hi = row > hi ? row : hi;
    }
    *top = lo, *bottom = hi;
}

// Draws the polygon through `fill` now, or queues it when its frame is open for
// bands. The fill takes the viewport's layout as it is at this call.
template <typename Fill> void DrawOrQueue(Fill &fill, int n, const ScreenVertex *poly)
{
    static_assert(std::is_trivially_copyable_v<Fill>, "a queued fill is copied bytewise");
    fill.layout = CurrentLayout();
    if (QueueTakes(fill.layout)) {
        // The drawer's checks, and any report, once, here; the bands draw silently.
        if (FindTopVertex<false>(n, poly, false) < 0) return;
        size_t fill_at = QueueRounded(sizeof(QueuedPolygon)), vertices_at = fill_at + QueueRounded(sizeof(Fill));
        auto *q = (QueuedPolygon *)QueueRoom(vertices_at + (size_t)n * sizeof(ScreenVertex));
        if (q) {
            q->draw = DrawQueuedPolygon<Fill>;
            q->bytes = (uint32_t)QueueRounded(vertices_at + (size_t)n * sizeof(ScreenVertex));
            q->count = n;
            PolygonRows(poly, n, &q->top_row, &q->bottom_row);
            memcpy((unsigned char *)q + fill_at, (const void *)&fill, sizeof fill);
            memcpy((unsigned char *)q + vertices_at, poly, (size_t)n * sizeof(ScreenVertex));
            return;
        }
    }
    DrawQueuedFaces();
    DrawPolygon(fill, n, poly);
}
