// The glow wireframe's pieces below DrawGlowWire: clipped glowing lines made of
// additive dots. Internal to src/raster (and its tests).
#pragma once

#include <cstdint>

enum {
    GLOW_VALUE = 128,  // brightness added at a dot; a quarter of it on each of its four neighbours
    GLOW_MARGIN = 4,   // lines stay this many pixels inside the viewport's clip rectangle
};

// One glowing line between two points in centred screen coordinates, cut to the
// clip rectangle shrunk by GLOW_MARGIN, drawn with Bresenham's steps.
void DrawGlowLine(int x1, int y1, int x2, int y2);

// The glow pattern at buffer pixel (x, y) (top-left origin): `value` on the pixel,
// value / 4 on its four neighbours; nothing on rows 0, 1 and height - 1 (nor
// where a neighbour would leave the row, which a clipped line never reaches).
void AddGlowDot(int x, int y, int value);

// Blue, green and red each raised by `amount`, at most 255; the top byte becomes 0.
uint32_t AddBrightness(uint32_t pixel, int amount);
