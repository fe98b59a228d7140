// The page flip's cost per frame: the blend of the 640 x 400 band (packed and
// plain paths) and one whole transition frame (band copy, blend and conversion
// of the page to 16-bit pixels, as a 16-bit display gets it), each against
// memcpy of the band's bytes in the same run (bench/common's harness).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/harness.h"
#include "image/pixels.h"
#include "viewer/pageflip.h"

namespace {

const int kWidth = 640, kHeight = 480, kBandTop = 20, kBandRows = 400;
const int kBand = kWidth * kBandRows;

std::vector<uint32_t> Page(uint32_t seed)
{
    std::vector<uint32_t> page(kWidth * kHeight);
    for (uint32_t &p : page) p = (seed = seed * 1664525u + 1013904223u) >> 8;
    return page;
}

void BM_MemcpyBand(benchmark::State &state)
{
    std::vector<uint32_t> from = Page(1), to(kBand);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), kBand * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Progress steps through the transition's range so both fades are exercised.
void BM_BlendBand(benchmark::State &state)
{
    void (*blend)(uint32_t *, const uint32_t *, int, int) = state.range(0) ? PageFlipBlendPacked : PageFlipBlendPlain;
    std::vector<uint32_t> now = Page(1), old = Page(2);
    int progress = 0;
    for (auto _ : state) {
        blend(now.data(), old.data(), progress, kBand);
        progress = (progress + 10) & 255;
        benchmark::DoNotOptimize(now.data());
        benchmark::ClobberMemory();
    }
}

// What one pass of the transition costs before presenting: copy the new band,
// blend it with the page on screen, convert the whole page for a 16-bit display.
void BM_TransitionFrame16(benchmark::State &state)
{
    std::vector<uint32_t> work = Page(1), screen = Page(2), back = Page(3);
    std::vector<uint16_t> surface(kWidth * kHeight);
    SetConverter(kWidth, kHeight, 16);
    DetectMMX();
    size_t start = (size_t)kWidth * kBandTop;
    int progress = 0;
    for (auto _ : state) {
        memcpy(back.data() + start, work.data() + start, kBand * 4);
        PageFlipBlend(back.data() + start, screen.data() + start, progress, kBand);
        ConvertPixels(surface.data(), back.data(), kWidth * kHeight);
        progress = (progress + 10) & 255;
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_MemcpyBand);
BENCHMARK(BM_BlendBand)->Arg(1)->Arg(0)->ArgName("packed");
BENCHMARK(BM_TransitionFrame16);

namespace {
const velqbench::Comparison kComparisons[] = {
    {"BM_BlendBand/packed:1", "BM_MemcpyBand", "blend of the band, packed"},
    {"BM_BlendBand/packed:0", "BM_MemcpyBand", "blend of the band, plain"},
    {"BM_TransitionFrame16", "BM_MemcpyBand", "whole transition frame, 16-bit"},
};
}  // namespace

int main(int argc, char **argv)
{
    return velqbench::RunComparisons(argc, argv,
                                     "Page flip per 640x400 band, against memcpy of the band:", kComparisons);
}
