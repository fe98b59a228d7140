// Expansion speed of archive entries: LZRW3 against memcpy (the floor) and zlib
// inflate of the same data at level 6, on article text and on 24-bit picture
// rows of about 1 MB each. Throughput is counted in bytes of output; the run
// ends with the ratios against the baselines measured in the same run
// (bench/common's harness).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/harness.h"
#include "files/lzrw3.h"
#include "files/memory.h"

namespace {

using Bytes = std::vector<unsigned char>;

const size_t kSize = 1 << 20;

Bytes ArticleText()
{
    static const char *words[] = {"the ", "magazine ", "article ", "page ", "of ", "music ", "and ", "a ",
                                  "picture ", "reader ", "<b>", "</b> ", "flips ", "menu ", "topic\n", "in ",
                                  "with ", "3D ", "hand ", "scene ", "light ", "sound ", "link ", "<i>news</i> "};
    std::mt19937 random(11);
    Bytes data;
    while (data.size() < kSize) {
        const char *word = words[random() % (sizeof words / sizeof *words)];
        data.insert(data.end(), word, word + strlen(word));
    }
    data.resize(kSize);
    return data;
}

// Blue-green-red rows of a picture: soft gradients, a few flat panels and a
// little sensor noise, the mix a magazine's screen pictures have.
Bytes PictureRows()
{
    const int width = 640, height = static_cast<int>(kSize / (width * 3)) + 1;
    std::mt19937 random(5);
    Bytes data;
    data.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            bool panel = (x / 160 + y / 120) % 3 == 0;
            int noise = panel ? 0 : static_cast<int>(random() % 4);
            data.push_back(static_cast<unsigned char>(panel ? 40 : (x / 3 + noise) & 0xFF));
            data.push_back(static_cast<unsigned char>(panel ? 90 : (y / 2 + noise) & 0xFF));
            data.push_back(static_cast<unsigned char>(panel ? 200 : ((x + y) / 5 + noise) & 0xFF));
        }
    data.resize(kSize);
    return data;
}

const Bytes &Data(int which)
{
    static const Bytes text = ArticleText(), picture = PictureRows();
    return which == 0 ? text : picture;
}

const char *DataName(int which) { return which == 0 ? "text" : "picture"; }

void Memcpy(benchmark::State &state)
{
    const Bytes &data = Data(static_cast<int>(state.range(0)));
    Bytes out(data.size());
    for (auto _ : state) {
        memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

void ZlibInflate(benchmark::State &state)
{
    const Bytes &data = Data(static_cast<int>(state.range(0)));
    uLongf packed_size = compressBound(data.size());
    Bytes packed(packed_size);
    if (compress2(packed.data(), &packed_size, data.data(), data.size(), 6) != Z_OK) {
        state.SkipWithError("zlib compress failed");
        return;
    }
    Bytes out(data.size());
    for (auto _ : state) {
        uLongf length = out.size();
        if (uncompress(out.data(), &length, packed.data(), packed_size) != Z_OK || length != data.size()) {
            state.SkipWithError("zlib inflate failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["ratio_packed"] = static_cast<double>(packed_size) / data.size();
    state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

void Lzrw3Expand(benchmark::State &state)
{
    const Bytes &data = Data(static_cast<int>(state.range(0)));
    size_t packed_size = 0;
    unsigned char *packed = PackBlock(data.data(), data.size(), &packed_size);
    if (!packed || packed[0] != LZRW3_FLAG_COMPRESS) {
        state.SkipWithError("the data did not compress");
        MemFree(packed);
        return;
    }
    for (auto _ : state) {
        unsigned char *out = UnpackBlock(packed, packed_size, data.size());
        if (!out) {
            state.SkipWithError("expansion failed");
            break;
        }
        benchmark::DoNotOptimize(out);
        MemFree(out);
    }
    MemFree(packed);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.counters["ratio_packed"] = static_cast<double>(packed_size) / data.size();
    state.SetLabel(DataName(static_cast<int>(state.range(0))));
}

BENCHMARK(Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZlibInflate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lzrw3Expand)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const velqbench::Comparison kComparisons[] = {
    {"Lzrw3Expand/0", "ZlibInflate/0", "LZRW3 expand, text"},
    {"Lzrw3Expand/1", "ZlibInflate/1", "LZRW3 expand, picture"},
    {"Lzrw3Expand/0", "Memcpy/0", "LZRW3 expand, text"},
    {"Lzrw3Expand/1", "Memcpy/1", "LZRW3 expand, picture"},
};

}  // namespace

int main(int argc, char **argv)
{
    return velqbench::RunComparisons(argc, argv, "Expanding about 1 MB of archive data:", kComparisons);
}
