// Page-sized pixel routines against memcpy of the same page. Every benchmark
// reports bytes/s (one 640 x 480 page of 32-bit pixels per iteration); after the
// run a table gives each one's speed as a fraction of BM_Memcpy's in this same
// run (1.00 = as fast as copying the page). Routines with a packed path run with
// argument 0 (plain) and 1 (packed). The page is restored outside the timing
// before each in-place pass, so saturation never settles into a page of
// all-black or all-white pixels.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/pixels.h"

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;
const double kPageBytes = kPixels * 4.0;

std::vector<uint32_t> RandomPage(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> page(kPixels);
    for (uint32_t &p : page) p = random() & 0x00FFFFFF;
    return page;
}

void Report(benchmark::State &state) { state.SetBytesProcessed((int64_t)(state.iterations() * kPageBytes)); }

// Runs `op` on a fresh copy of a random page each iteration; the copy is not timed.
template <typename Op>
void RunInPlace(benchmark::State &state, Op op)
{
    mmx_present = (int)state.range(0);
    std::vector<uint32_t> original = RandomPage(2), page(kPixels);
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(page.data(), original.data(), kPixels * 4);
        state.ResumeTiming();
        op(page.data());
        benchmark::DoNotOptimize(page.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}

// The baseline goes through the same harness as the routines it is compared with.
void BM_Memcpy(benchmark::State &state)
{
    static std::vector<uint32_t> from = RandomPage(1);
    RunInPlace(state, [](uint32_t *p) { memcpy(p, from.data(), kPixels * 4); });
}

void BM_DarkAll(benchmark::State &state) { RunInPlace(state, [](uint32_t *p) { DarkAll(p, kPixels, 40); }); }

void BM_BrightAll(benchmark::State &state) { RunInPlace(state, [](uint32_t *p) { BrightAll(p, kPixels, 40); }); }

void BM_AddImage(benchmark::State &state)
{
    static std::vector<uint32_t> image = RandomPage(3);
    RunInPlace(state, [](uint32_t *p) { AddImage(p, kWidth, kHeight, 0, 0, image.data(), kWidth, kHeight); });
}

void BM_MixArea(benchmark::State &state)
{
    RunInPlace(state, [](uint32_t *p) { MixArea(p, kWidth, kHeight, 0, 0, kWidth, kHeight, 20, 40, 60); });
}

void BM_DarkMask16(benchmark::State &state)
{
    static std::vector<uint16_t> map = [] {
        std::mt19937 random(4);
        std::vector<uint16_t> m(kPixels);
        for (uint16_t &q : m) q = (uint16_t)(random() % 3 == 0 ? 0 : random() % 400);
        return m;
    }();
    RunInPlace(state, [](uint32_t *p) { DarkMask16(p, map.data(), kWidth, kHeight); });
}

void BM_ConvertPixels16(benchmark::State &state)
{
    SetConverter(kWidth, kHeight, 16);
    static std::vector<uint16_t> out(kPixels);
    // Bytes counted are those of the 32-bit source page.
    RunInPlace(state, [](uint32_t *p) {
        ConvertPixels(out.data(), p, kPixels);
        benchmark::DoNotOptimize(out.data());
    });
}

}  // namespace

BENCHMARK(BM_Memcpy)->Arg(0);
BENCHMARK(BM_DarkAll)->Arg(0)->Arg(1);
BENCHMARK(BM_BrightAll)->Arg(0)->Arg(1);
BENCHMARK(BM_AddImage)->Arg(0)->Arg(1);
BENCHMARK(BM_MixArea)->Arg(0)->Arg(1);
BENCHMARK(BM_DarkMask16)->Arg(0)->Arg(1);
BENCHMARK(BM_ConvertPixels16)->Arg(0)->Arg(1);

// The console table, then the ratios to memcpy from the same run.
struct RatioReporter : benchmark::ConsoleReporter {
    std::vector<std::pair<std::string, double>> rates;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            if (run.run_type == Run::RT_Iteration && rate != run.counters.end())
                rates.push_back({run.benchmark_name(), rate->second.value});
        }
    }
};

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double baseline = 0;
    for (const auto &r : reporter.rates)
        if (r.first == "BM_Memcpy/0") baseline = r.second;
    if (baseline <= 0) return 0;
    printf("\n%-24s %10s %10s\n", "routine (0 plain, 1 packed)", "GB/s", "x memcpy");
    for (const auto &r : reporter.rates) printf("%-24s %10.2f %10.2f\n", r.first.c_str(), r.second / 1e9, r.second / baseline);
    benchmark::Shutdown();
    return 0;
}
