// Test fixture of the rasteriser tests: a frame and a depth buffer for a viewport,
// each with guard words before and after it, drawn under a RoundDownScope.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/raster.h"

const uint32_t kGuardPixel = 0xA5A5A5A5;
const int16_t kGuardDepth = 0x5A5A;
const int kGuardWords = 64;

// A buffer with guard words on both sides.
template <typename T> struct Guarded {
    std::vector<T> store;
    T guard;
    Guarded(size_t count, T fill, T guard_value) : store(count + 2 * kGuardWords, guard_value), guard(guard_value)
    {
        std::fill(store.begin() + kGuardWords, store.end() - kGuardWords, fill);
    }
    T *data() { return store.data() + kGuardWords; }
    size_t size() const { return store.size() - 2 * kGuardWords; }
    bool GuardsIntact() const
    {
        for (int i = 0; i < kGuardWords; i++)
            if (store[i] != guard || store[store.size() - 1 - i] != guard) return false;
        return true;
    }
};

// A viewport of width x height with its frame and depth buffer; pixels are
// addressed in centred coordinates, as the rasteriser sees them.
struct Canvas {
    RoundDownScope round_down;
    int width, height;
    Guarded<uint32_t> frame;
    Guarded<int16_t> depth;

    Canvas(int w, int h, uint32_t background = 0, float projection = 0.0f)
        : width(w), height(h), frame((size_t)w * h, background, kGuardPixel), depth((size_t)w * h, 0, kGuardDepth)
    {
        ResetRasterState();  // no watcher, glow target or pixel-loop choice left by another test
        SetViewport(w, h);
        if (projection != 0.0f) SetProjectionScale(projection);
        SetDepthBuffer(depth.data());
    }
    ~Canvas() { SetDepthBuffer(nullptr); }

    uint32_t *pixels() { return frame.data(); }
    uint32_t &at(int column, int row) { return frame.data()[raster_state.viewport.centre + row * width + column]; }
    int16_t &z(int column, int row) { return depth.data()[raster_state.viewport.centre + row * width + column]; }
    bool GuardsIntact() const { return frame.GuardsIntact() && depth.GuardsIntact(); }
    // Every pixel differing from `background`, as (column, row) in centred coordinates.
    int CountNot(uint32_t background)
    {
        return (int)std::count_if(frame.data(), frame.data() + frame.size(),
                                  [&](uint32_t p) { return p != background; });
    }
};

// A texture filled with one colour, or with its own texel index.
struct TestTexture {
    std::vector<uint32_t> texels;
    int width, height;
    TestTexture(int w, int h, uint32_t colour) : texels((size_t)w * h, colour), width(w), height(h) {}
    static TestTexture Indexed(int w, int h)
    {
        TestTexture t(w, h, 0);
        for (size_t i = 0; i < t.texels.size(); i++) t.texels[i] = (uint32_t)i;
        return t;
    }
    RasterMap map() const { return {texels.data(), width, height, 4}; }
};
