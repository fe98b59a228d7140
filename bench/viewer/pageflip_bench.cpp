// The page flip's cost per frame: the blend of the 640 x 400 band (packed and
// plain paths) and one whole transition frame (band copy, blend and conversion
// of the page to 16-bit pixels, as a 16-bit display gets it), each against
// memcpy of the band's bytes measured in this run. The table after the run
// gives each one's time as a multiple of that memcpy's time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image/pixels.h"
#include "viewer/pageflip.h"

namespace {

const int kWidth = 640, kHeight = 480, kBandTop = 20, kBandRows = 400;
const int kBand = kWidth * kBandRows;

std::vector<uint32_t> Page(uint32_t seed) {
    std::vector<uint32_t> page(kWidth * kHeight);
    for (uint32_t &p : page) p = (seed = seed * 1664525u + 1013904223u) >> 8;
    return page;
}

void BM_MemcpyBand(benchmark::State &state) {
    std::vector<uint32_t> from = Page(1), to(kBand);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), kBand * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// Progress steps through the transition's range so both fades are exercised.
void BM_BlendBand(benchmark::State &state) {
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
void BM_TransitionFrame16(benchmark::State &state) {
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

// Keeps each run's CPU time per iteration (steadier than wall time on a busy machine) for the table after the console output.
struct TimeReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.iterations > 0) seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
};

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double base = reporter.seconds["BM_MemcpyBand"];
    if (base > 0) {
        printf("\n%-28s %10s\n", "per 640x400 band", "x memcpy");
        for (const auto &[name, time] : reporter.seconds) printf("%-28s %10.2f\n", name.c_str(), time / base);
    }
    benchmark::Shutdown();
    return 0;
}
