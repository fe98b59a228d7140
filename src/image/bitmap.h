// A picture in the frame-buffer pixel format (0x00RRGGBB), top row first, no gaps
// between rows. The pixels belong to whoever loaded the picture (free with MemFree).
#pragma once
#include <cstdint>

struct bitmap_t {
    uint32_t *pixels;
    int width;
    int height;
};

// The colour a transparent drawing of a picture skips (pure magenta). A PNG's fully
// transparent pixels are given this colour when it is loaded for such a drawing.
constexpr uint32_t TRANSPARENT_KEY = 0x00FF00FFu;
