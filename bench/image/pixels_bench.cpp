// Page-sized pixel routines against memcpy of the same bytes. Every routine and
// its baseline run in the same harness (bench/common): repeated, randomly
// interleaved, each pass on a fresh copy of the same random page (restored
// outside the timing, so saturation never settles into an all-black or all-white
// page and every pass starts from the same cache state). Routines with a packed
// path run with argument 0 (plain), 1 (packed, SSE2) and 2 (packed, AVX2; left
// out when the processor has no AVX2).
//
// Baselines, each moving the bytes its routines move over the same buffers:
//   MemcpyInPlace  the page's two halves copied over each other: reads and
//                  writes the 1.2 MB page once, like the in-place routines;
//   MemcpyImage    a second page copied onto the page (AddImage reads one);
//   MemcpyConvert  the page copied into the 16-bit output buffer's memory
//                  (ConvertPixels reads the page and writes the buffer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/harness.h"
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
template <typename Op> void RunInPlace(benchmark::State &state, Op op)
{
    cpu_features.mmx_present = state.range(0) >= 1;
    cpu_features.avx2_present = state.range(0) == 2;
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

void BM_MemcpyInPlace(benchmark::State &state)
{
    RunInPlace(state, [](uint32_t *p) {
        const int half = kPixels / 2;
        memcpy(p + half, p, half * 4);
        memcpy(p, p + half, half * 4);
    });
}

void BM_MemcpyImage(benchmark::State &state)
{
    static std::vector<uint32_t> image = RandomPage(3);
    RunInPlace(state, [](uint32_t *p) { memcpy(p, image.data(), kPixels * 4); });
}

// The 16-bit output buffer is allocated page-sized so the baseline can write the
// same memory ConvertPixels writes (and as many bytes as it reads).
std::vector<uint32_t> converted(kPixels);

void BM_MemcpyConvert(benchmark::State &state)
{
    RunInPlace(state, [](uint32_t *p) {
        memcpy(converted.data(), p, kPixels * 4);
        benchmark::DoNotOptimize(converted.data());
    });
}

void BM_DarkAll(benchmark::State &state)
{
    RunInPlace(state, [](uint32_t *p) { DarkAll(p, kPixels, 40); });
}

void BM_BrightAll(benchmark::State &state)
{
    RunInPlace(state, [](uint32_t *p) { BrightAll(p, kPixels, 40); });
}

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
    RunInPlace(state, [](uint32_t *p) {
        ConvertPixels(reinterpret_cast<uint16_t *>(converted.data()), p, kPixels);
        benchmark::DoNotOptimize(converted.data());
    });
}

// Plain, SSE2, and AVX2 where the processor has it.
void Paths(benchmark::internal::Benchmark *b)
{
    b->Arg(0)->Arg(1);
    DetectMMX();
    if (cpu_features.avx2_present) b->Arg(2);
}

}  // namespace

BENCHMARK(BM_MemcpyInPlace)->Arg(0);
BENCHMARK(BM_MemcpyImage)->Arg(0);
BENCHMARK(BM_MemcpyConvert)->Arg(0);
BENCHMARK(BM_DarkAll)->Apply(Paths);
BENCHMARK(BM_BrightAll)->Apply(Paths);
BENCHMARK(BM_AddImage)->Apply(Paths);
BENCHMARK(BM_MixArea)->Apply(Paths);
BENCHMARK(BM_DarkMask16)->Apply(Paths);
BENCHMARK(BM_ConvertPixels16)->Apply(Paths);

namespace {
const velqbench::Comparison kComparisons[] = {
    {"BM_DarkAll/0", "BM_MemcpyInPlace/0", "DarkAll plain"},
    {"BM_DarkAll/1", "BM_MemcpyInPlace/0", "DarkAll SSE2"},
    {"BM_DarkAll/2", "BM_MemcpyInPlace/0", "DarkAll AVX2"},
    {"BM_BrightAll/0", "BM_MemcpyInPlace/0", "BrightAll plain"},
    {"BM_BrightAll/1", "BM_MemcpyInPlace/0", "BrightAll SSE2"},
    {"BM_BrightAll/2", "BM_MemcpyInPlace/0", "BrightAll AVX2"},
    {"BM_AddImage/0", "BM_MemcpyImage/0", "AddImage plain"},
    {"BM_AddImage/1", "BM_MemcpyImage/0", "AddImage SSE2"},
    {"BM_AddImage/2", "BM_MemcpyImage/0", "AddImage AVX2"},
    {"BM_MixArea/0", "BM_MemcpyInPlace/0", "MixArea plain"},
    {"BM_MixArea/1", "BM_MemcpyInPlace/0", "MixArea SSE2"},
    {"BM_MixArea/2", "BM_MemcpyInPlace/0", "MixArea AVX2"},
    {"BM_DarkMask16/0", "BM_MemcpyInPlace/0", "DarkMask16 plain"},
    {"BM_DarkMask16/1", "BM_MemcpyInPlace/0", "DarkMask16 SSE2"},
    {"BM_DarkMask16/2", "BM_MemcpyInPlace/0", "DarkMask16 AVX2"},
    {"BM_ConvertPixels16/0", "BM_MemcpyConvert/0", "ConvertPixels 16-bit plain"},
    {"BM_ConvertPixels16/1", "BM_MemcpyConvert/0", "ConvertPixels 16-bit SSE2"},
    {"BM_ConvertPixels16/2", "BM_MemcpyConvert/0", "ConvertPixels 16-bit AVX2"},
};
}  // namespace

int main(int argc, char **argv)
{
    return velqbench::RunComparisons(
        argc, argv,
        "Pixel routines on one 640x480 page, speed as a multiple of memcpy of the same bytes:", kComparisons);
}
