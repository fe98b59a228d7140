// The polygon drawer of every fill mode (the KvDrawPoly family): walks the left
// and right edges of a counter-clockwise polygon row by row and hands each row to
// the mode's span filler. Internal to src/raster.
//
// A Fill type supplies:
//   static constexpr int kFloats;  // attributes 0..kFloats-1 stepped as floats on the left edge
//   static constexpr int kInts;    // the next kInts attributes (depths) stepped as int32 on the edge:
//                                  // FloorToInt of the vertex value, + FloorToInt(slope * f) at each
//                                  // new edge, + FloorToInt(slope) per row
//   static constexpr bool kStamp;  // the planar stamp's variant of the walk (see below)
//   void Prepare(const float *dadx);   // span gradients of every attribute, once per polygon
//   void Span(int row, float x_left, float x_right, const float *a, const int32_t *ia);
// x_left carries the +1 of the fill convention (the first column is
// floor(x_left)); Span is called for every row between the top and bottom, drawn
// or not, and must keep its own writes inside the clip rectangle.
//
// The stamp's walk: the top vertex is searched from index 0 with no bound, an edge
// ending above the current row is not passed over, a new edge's slope is taken
// only when its height is positive, and no report is made.
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/polygon.h"

// The vertex the walk starts from, or -1 for a polygon the drawer refuses (too
// many vertices, or no vertex above row 10000), which is reported unless
// `quiet`. Fewer than 3 vertices give -1 silently.
template <bool kStamp> int FindTopVertex(int n, const ScreenVertex *in, bool quiet)
{
    if (n > MAX_POLY_VERTICES) {
        if (!kStamp && !quiet) RasterError("Wrong number of vertexes in KvDrawPoly!");
        return -1;
    }
    if (n < 3) return -1;
    // Top vertex: the first whose y is below every y before it, ties to the lower
    // index; a drawer counts only rows above 10000 (NaN never qualifies).
    int top = kStamp ? 0 : -1;
    float best = kStamp ? in[0].y : 10000.0f;
    for (int i = kStamp ? 1 : 0; i < n; i++)
        if (in[i].y < best) best = in[i].y, top = i;
    if (top < 0 && !quiet) RasterError("strange error in KvDrawPoly, find first");
    return top;
}

// Rows first_row .. last_row only (centred rows) are handed to Span: the walk
// itself is the same whatever the band, so the rows inside it get exactly the
// values they get when the whole polygon is drawn. A banded draw is silent: its
// polygon was checked (and any report made) when it was queued.
template <typename Fill>
void DrawPolygon(Fill &fill, int n, const ScreenVertex *in, int64_t first_row = INT64_MIN, int64_t last_row = INT64_MAX)
{
    constexpr int kF = Fill::kFloats, kI = Fill::kInts, kA = kF + kI;
    const bool banded = first_row != INT64_MIN || last_row != INT64_MAX;
    int top = FindTopVertex<Fill::kStamp>(n, in, banded);
    if (top < 0) return;
    ScreenVertex v[MAX_POLY_VERTICES];
    for (int i = 0; i < n; i++) v[i] = in[top + i < n ? top + i : top + i - n];

    // The left chain runs through increasing indices, the right one through
    // decreasing ones; vertices on the top row are skipped (exact equality).
    int l = 1, r = n - 1;
    while (l < n && v[l].y == v[0].y) l++;
    if (l == n) return;
    while (r >= 0 && v[r].y == v[0].y) r--;
    if (r < 0) return;
    int t = r + 1 == n ? 0 : r + 1;

    float dxl, dal[kA > 0 ? kA : 1];
    int32_t dil[kI > 0 ? kI : 1];
    auto left_slopes = [&] {
        float dy = v[l].y - v[l - 1].y;
        dxl = (v[l].x - v[l - 1].x) / dy;
        for (int k = 0; k < kA; k++) dal[k] = (v[l].a[k] - v[l - 1].a[k]) / dy;
        for (int k = 0; k < kI; k++) dil[k] = FloorToInt(dal[kF + k]);
    };
    left_slopes();
    float dxr = (v[r].x - v[t].x) / (v[r].y - v[t].y);

    // Span gradients, constant for the polygon: across the flat top when the two
    // edges start apart, else from the difference of the two edges' slopes.
    float dadx[kA > 0 ? kA : 1];
    if (v[l - 1].x != v[t].x) {
        float dx = v[t].x - v[l - 1].x;
        for (int k = 0; k < kA; k++) dadx[k] = (v[t].a[k] - v[l - 1].a[k]) / dx;
    } else {
        float dyr = v[r].y - v[t].y;
        for (int k = 0; k < kA; k++) dadx[k] = ((v[r].a[k] - v[t].a[k]) / dyr - dal[k]) / (dxr - dxl);
    }
    fill.Prepare(dadx);

    // Vertical start: the first row is the first at or below the top (an integer
    // top row is drawn); f is the distance from the top down to that row.
    float y0 = v[0].y;
    int64_t row = (int64_t)FloorToInt(y0) + 1;
    float f = (float)row - y0;
    if (f == 1.0f) f = 0.0f, row--;

    float xl = v[l - 1].x + dxl * f + 1.0f, xr = v[t].x + dxr * f;
    float al[kF > 0 ? kF : 1];
    int32_t il[kI > 0 ? kI : 1];
    for (int k = 0; k < kF; k++) al[k] = v[l - 1].a[k] + dal[k] * f;
    for (int k = 0; k < kI; k++)
        il[k] = (int32_t)((uint32_t)FloorToInt(v[l - 1].a[kF + k]) + (uint32_t)FloorToInt(dal[kF + k] * f));
    int64_t el = FloorToInt(v[l].y), er = FloorToInt(v[r].y);

    while (l <= r) {
        for (int64_t rows = std::min(el, er) - row + 1; rows > 0; rows--, row++) {
            if (row > last_row) return;  // rows only grow: the band is done
            if (row >= first_row) fill.Span((int)row, xl, xr, al, il);
            xl += dxl;
            xr += dxr;
            for (int k = 0; k < kF; k++) al[k] += dal[k];
            for (int k = 0; k < kI; k++) il[k] = (int32_t)((uint32_t)il[k] + (uint32_t)dil[k]);
        }
        // Replace the edge that ends first (the left one on a tie). The vertex one
        // past the chain ends the loop before it is read.
        if (el <= er) {
            xl = v[l].x;
            for (int k = 0; k < kF; k++) al[k] = v[l].a[k];
            for (int k = 0; k < kI; k++) il[k] = FloorToInt(v[l].a[kF + k]);
            f = (float)((int64_t)FloorToInt(v[l].y) + 1) - v[l].y;
            if (++l > r) break;
            el = FloorToInt(v[l].y);
            if (!Fill::kStamp && std::min(el, er) - row < -1) continue;
            float dy = v[l].y - v[l - 1].y;
            if (Fill::kStamp ? dy > 0.0f : dy != 0.0f) left_slopes();
            xl = xl + dxl * f + 1.0f;
            for (int k = 0; k < kF; k++) al[k] = al[k] + dal[k] * f;
            for (int k = 0; k < kI; k++) il[k] = (int32_t)((uint32_t)il[k] + (uint32_t)FloorToInt(dal[kF + k] * f));
        } else {
            xr = v[r].x;
            f = (float)((int64_t)FloorToInt(v[r].y) + 1) - v[r].y;
            if (--r < l) break;
            er = FloorToInt(v[r].y);
            if (!Fill::kStamp && std::min(el, er) - row < -1) continue;
            float dy = v[r].y - v[r + 1].y;
            if (Fill::kStamp ? dy > 0.0f : dy != 0.0f) dxr = (v[r].x - v[r + 1].x) / dy;
            xr = xr + dxr * f;
        }
    }
}
