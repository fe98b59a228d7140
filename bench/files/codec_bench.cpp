// Expansion speed of archive entries on real inputs: LZRW3 beside LZ4
// (LZ4_decompress_safe of LZ4_compress_default's output) and zlib inflate (level
// 6), with memcpy of the same output as the floor. Inputs:
//   articles  every article of the demo magazine's archive, one after another
//   picture   the demo's largest BMP picture entry (diagram.bmp), as stored
//   screen    the demo's screen picture _full.jpg decoded into the 24-bit rows a
//             BMP of it would hold (what an author who keeps screens as BMP packs)
//   licence   a real English text, the GPL version 3 as Debian ships it
// The demo magazine must have been built (build/demo). Throughput counts bytes of
// output; ratios come from bench/common's harness.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>
#ifdef VELQ_HAVE_LZ4
#include <lz4.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/harness.h"
#include "files/lzrw3.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One named input; its place in inputs is the benchmark's range(0), and its name becomes the row's
// label.
struct Input {
    const char *name;
    Bytes data;
};
// Filled once by LoadInputs from main before any benchmark runs, in the order articles, picture,
// screen, licence; that order must match the /0 to /3 suffixes in kComparisons and the
// DenseRange(0, 3) registrations.
std::vector<Input> inputs;

// Reads an archive entry through the stream layer in 4096-byte chunks until StreamRead returns
// zero or less; a name that does not open gives an empty result, which LoadInputs' size check then
// rejects.
Bytes ReadEntry(const char *name)
{
    Bytes data;
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) return data;
    unsigned char chunk[4096];
    int got;
    while ((got = StreamRead(chunk, 1, sizeof chunk, stream)) > 0) data.insert(data.end(), chunk, chunk + got);
    StreamClose(stream);
    return data;
}

// Reads a file outside the archive one byte at a time; a file that does not open gives an empty
// result.
Bytes ReadFile(const char *path)
{
    Bytes data;
    if (FILE *file = fopen(path, "rb")) {
        int c;
        while ((c = fgetc(file)) != EOF) data.push_back((unsigned char)c);
        fclose(file);
    }
    return data;
}

// Blue-green-red rows, bottom row first, each padded to four bytes, as in a BMP.
Bytes DecodedRows(const char *name)
{
    int width = 0, height = 0;
    uint32_t *pixels = LoadJPEG(name, &width, &height);
    Bytes rows;
    if (!pixels) return rows;
    // Each row is rounded up to a multiple of four bytes: 640 pixels give 1920, already a
    // multiple; 101 pixels give 303 + 3 = 306, masked down to 304.
    int stride = (width * 3 + 3) & ~3;
    rows.resize((size_t)stride * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // Output row y takes source row height - 1 - y, so the bottom row is written first;
            // the pixel's lowest byte goes first in each triple.
            uint32_t p = pixels[(size_t)(height - 1 - y) * width + x];
            unsigned char *out = &rows[(size_t)y * stride + x * 3];
            out[0] = (unsigned char)p, out[1] = (unsigned char)(p >> 8), out[2] = (unsigned char)(p >> 16);
        }
    // The decoded pixels are released with the engine's own allocator.
    MemFree(pixels);
    return rows;
}

bool LoadInputs()
{
    // The archive path and every entry name below are relative, so the working folder has to be
    // the demo magazine's.
    if (chdir(VELQ_DEMO_DIR) != 0) {
        fprintf(stderr, "bench_files: no demo magazine at %s: build it first (cmake --build build)\n", VELQ_DEMO_DIR);
        return false;
    }
    SetArchive("data\\velq.dat");
    static const char *articles[] = {"welcome.txt", "tour.txt",    "keys.txt",      "settings.txt", "cmdline.txt",
                                     "markup.txt",  "align.txt",   "styles.txt",    "pictures.txt", "layout.txt",
                                     "pixels.txt",  "archive.txt", "catalogue.txt", "tools.txt",    "credits.txt"};
    Bytes text;
    for (const char *name : articles) {
        Bytes article = ReadEntry(name);
        text.insert(text.end(), article.begin(), article.end());
    }
    // An article that fails to read adds nothing and is not reported on its own; only the total is
    // checked below.
    inputs.push_back({"articles", text});
    inputs.push_back({"picture", ReadEntry("diagram.bmp")});
    inputs.push_back({"screen", DecodedRows("_full.jpg")});
    inputs.push_back({"licence", ReadFile("/usr/share/common-licenses/GPL-3")});
    // Any input under 1000 bytes counts as unread and stops the run before benchmarking.
    for (const Input &input : inputs)
        if (input.data.size() < 1000) {
            fprintf(stderr, "bench_files: input '%s' could not be read (%zu bytes)\n", input.name, input.data.size());
            return false;
        }
    return true;
}

// range(0) indexes inputs without a bounds check; the registrations keep it between 0 and 3.
const Input &InputOf(benchmark::State &state)
{
    const Input &input = inputs[(size_t)state.range(0)];
    state.SetLabel(input.name);
    return input;
}

// Throughput counts output bytes, iterations times the input's size; "packed" is compressed over
// original size, so 400 packed bytes of 1000 read 0.4, and memcpy always reads 1.
void Count(benchmark::State &state, const Bytes &data, size_t packed_size)
{
    state.SetBytesProcessed((int64_t)(state.iterations() * data.size()));
    state.counters["packed"] = (double)packed_size / data.size();
}

void Memcpy(benchmark::State &state)
{
    const Bytes &data = InputOf(state).data;
    Bytes out(data.size());
    for (auto _ : state) {
        memcpy(out.data(), data.data(), data.size());
        benchmark::DoNotOptimize(out.data());
        // Makes the copy count as written on every iteration, so the loop cannot drop it.
        benchmark::ClobberMemory();
    }
    Count(state, data, data.size());
}

void ZlibInflate(benchmark::State &state)
{
    const Bytes &data = InputOf(state).data;
    // compressBound is the worst-case size; compress2 then overwrites packed_size with the real
    // compressed length, which is what uncompress is given.
    uLongf packed_size = compressBound(data.size());
    Bytes packed(packed_size), out(data.size());
    if (compress2(packed.data(), &packed_size, data.data(), data.size(), 6) != Z_OK) {
        state.SkipWithError("zlib compress failed");
        return;
    }
    for (auto _ : state) {
        uLongf length = out.size();
        // A short output counts as a failure too, so every timed pass rebuilds the whole input.
        if (uncompress(out.data(), &length, packed.data(), packed_size) != Z_OK || length != data.size()) {
            state.SkipWithError("zlib inflate failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Count(state, data, packed_size);
}

#ifdef VELQ_HAVE_LZ4
void Lz4Decompress(benchmark::State &state)
{
    const Bytes &data = InputOf(state).data;
    std::vector<char> packed(LZ4_compressBound((int)data.size()));
    // LZ4_compress_default returns 0 on failure, hence the check for zero or less.
    int packed_size =
        LZ4_compress_default((const char *)data.data(), packed.data(), (int)data.size(), (int)packed.size());
    if (packed_size <= 0) {
        state.SkipWithError("LZ4 compress failed");
        return;
    }
    std::vector<char> out(data.size());
    for (auto _ : state) {
        // LZ4_decompress_safe returns the number of bytes written, which must equal the original
        // size.
        if (LZ4_decompress_safe(packed.data(), out.data(), packed_size, (int)out.size()) != (int)data.size()) {
            state.SkipWithError("LZ4 decompress failed");
            return;
        }
        benchmark::DoNotOptimize(out.data());
    }
    Count(state, data, (size_t)packed_size);
}
BENCHMARK(Lz4Decompress)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
#endif

// The expander itself, into a buffer made once, as the other decoders are
// measured (the archive's UnpackBlock adds one allocation per entry).
void Lzrw3Expand(benchmark::State &state)
{
    const Bytes &data = InputOf(state).data;
    size_t packed_size = 0;
    unsigned char *packed = PackBlock(data.data(), data.size(), &packed_size);
    // Unless the block's first byte is LZRW3_FLAG_COMPRESS the row is skipped, because the
    // expander would not be exercised on it.
    if (!packed || packed[0] != LZRW3_FLAG_COMPRESS) {
        state.SkipWithError("the data did not compress");
        MemFree(packed);
        return;
    }
    std::vector<unsigned char> work(LZRW3_MEMORY_REQUIRED), out(data.size() + 128);
    auto expand = [&] {
        size_t produced = data.size();
        return Lzrw3Codec(LZRW3_ACTION_EXPAND, work.data(), packed, packed_size, out.data(), &produced) &&
               produced == data.size();
    };
    // One untimed expansion is checked byte for byte against the input, so the timed loop only
    // repeats a known-good expansion.
    if (!expand() || memcmp(out.data(), data.data(), data.size()) != 0) {
        state.SkipWithError("the block did not expand to its input");
        MemFree(packed);
        return;
    }
    for (auto _ : state) {
        if (!expand()) {
            state.SkipWithError("expansion failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Freed only after the loop, since each iteration expands from this same buffer.
    MemFree(packed);
    Count(state, data, packed_size);
}

BENCHMARK(Memcpy)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(ZlibInflate)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(Lzrw3Expand)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Each row divides LZRW3's result by a baseline's on the same input index: LZ4, zlib, then memcpy.
const velqbench::Comparison kComparisons[] = {
    {"Lzrw3Expand/0", "Lz4Decompress/0", "LZRW3, articles"}, {"Lzrw3Expand/1", "Lz4Decompress/1", "LZRW3, picture"},
    {"Lzrw3Expand/2", "Lz4Decompress/2", "LZRW3, screen"},   {"Lzrw3Expand/3", "Lz4Decompress/3", "LZRW3, licence"},
    {"Lzrw3Expand/0", "ZlibInflate/0", "LZRW3, articles"},   {"Lzrw3Expand/1", "ZlibInflate/1", "LZRW3, picture"},
    {"Lzrw3Expand/2", "ZlibInflate/2", "LZRW3, screen"},     {"Lzrw3Expand/3", "ZlibInflate/3", "LZRW3, licence"},
    {"Lzrw3Expand/0", "Memcpy/0", "LZRW3, articles"},        {"Lzrw3Expand/1", "Memcpy/1", "LZRW3, picture"},
    {"Lzrw3Expand/2", "Memcpy/2", "LZRW3, screen"},          {"Lzrw3Expand/3", "Memcpy/3", "LZRW3, licence"},
};

}  // namespace

int main(int argc, char **argv)
{
    if (!LoadInputs()) return 1;
    // Prints each input's size, so the packed ratios can be read against the real byte counts.
    for (const Input &input : inputs) printf("input %-9s %8zu bytes\n", input.name, input.data.size());
    return velqbench::RunComparisons(argc, argv,
                                     "Expanding archive entries, LZRW3's speed against each baseline:", kComparisons);
}
