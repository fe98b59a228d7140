// Cutting a polygon face into triangles by ear clipping: convex or concave,
// also a "keyhole" polygon (a ring or a face with a hole drawn as one outline
// that runs in to the hole and back along the same edge).
#pragma once
#include <vector>

#include "engine3d/scene.h"

// Cuts the polygon `corners[0..count)` (count >= 3, in the order the face gives
// them) into triangles, appended to `triangles` as index triples into `corners`.
// Each triangle keeps the polygon's turn, so a face seen from the front gives
// triangles seen from the front. Corners that add no area (a repeated corner, one
// in the middle of a straight edge) are left out of the triangles, and a polygon
// whose corners all lie on one line gives none. A convex polygon becomes the fan
// round its last corner, (n-1 0 1) (n-1 1 2) ..., and a triangle keeps its
// corners' order. Returns
// 1, or 0 when the outline crosses itself (edges that only touch or run along each
// other do not cross) or no ear can be cut.
int TriangulatePolygon(const Vec3 *corners, int count, std::vector<int> *triangles);
