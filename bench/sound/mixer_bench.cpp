// The mixer's cost per device buffer (1024 stereo frames), against memcpy of the
// same 4 KiB buffer in the same run (bench/common's harness), on the demo
// magazine's own module and its three effect samples (build/demo must have been
// built). After the table, each mix is also given as a multiple of real time at
// 44100 Hz (how many buffers could be mixed in one buffer's time).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/harness.h"
#include "sound/mixer.h"

namespace {

const int kFrames = 1024;

void Count(benchmark::State &state) { state.SetItemsProcessed(state.iterations() * kFrames); }

void BM_Memcpy(benchmark::State &state)
{
    std::vector<int16_t> from(kFrames * 2, 7), to(kFrames * 2);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), kFrames * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

// Mixes `voices` looping playbacks of the demo's effect samples (article, page,
// back in turn), with the demo's module playing when `music` is 1. Reading the
// files from the magazine directory stays outside the timing.
void BM_Mix(benchmark::State &state)
{
    int voices = static_cast<int>(state.range(0)), music = static_cast<int>(state.range(1));
    AudioInit(AUDIO_DEVICE_NONE, 44100, 0, nullptr);
    const char *samples[] = {"sound/article.wav", "sound/page.wav", "sound/back.wav"};
    for (int v = 0; v < voices; v++) {
        uint32_t sample = AudioSampleLoad(0, samples[v % 3], 0, 0, 3, 0);
        if (!sample || !AudioSamplePlayEx(sample, 0, -1, 50, 0, 1)) {
            state.SkipWithError(AudioErrorText());
            AudioFree();
            return;
        }
    }
    if (music && !AudioMusicPlay(AudioMusicLoad(0, "sound/velq.mod", 0, 0, AUDIO_MUSIC_LOOP | AUDIO_MUSIC_RAMP))) {
        state.SkipWithError(AudioErrorText());
        AudioFree();
        return;
    }
    std::vector<int16_t> out(kFrames * 2);
    for (auto _ : state) {
        MixAudio(out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    AudioFree();
    Count(state);
}

}  // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_Mix)->Args({3, 0})->Args({0, 1})->Args({3, 1});

namespace {
const velqbench::Comparison kComparisons[] = {
    {"BM_Mix/3/0", "BM_Memcpy", "3 sample voices"},
    {"BM_Mix/0/1", "BM_Memcpy", "music"},
    {"BM_Mix/3/1", "BM_Memcpy", "music + 3 sample voices"},
};
}  // namespace

int main(int argc, char **argv)
{
    if (chdir(VELQ_DEMO_DIR) != 0) {
        fprintf(stderr, "bench_sound: no demo magazine at %s: build it first (cmake --build build)\n", VELQ_DEMO_DIR);
        return 1;
    }
    int status = velqbench::RunComparisons(
        argc, argv, "Mixing one 1024-frame buffer, speed as a multiple of memcpy of it:", kComparisons);
    printf("\n%-26s %12s\n", "mix", "x realtime");
    for (const velqbench::Comparison &c : kComparisons) {
        double seconds = velqbench::MedianSeconds(c.name);
        if (seconds > 0) printf("%-26s %12.0f\n", c.label, kFrames / 44100.0 / seconds);
    }
    return status;
}
