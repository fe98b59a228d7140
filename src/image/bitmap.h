// A picture in the frame-buffer pixel format (0x00RRGGBB), top row first, no gaps
// between rows. The pixels belong to whoever loaded the picture (free with MemFree).
#pragma once
#include <cstdint>

struct bitmap_t {
    uint32_t *pixels;
    int width;
    int height;
};
