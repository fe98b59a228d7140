// The mixer's cost per device buffer (1024 stereo frames), against memcpy of the
// same 4 KiB buffer measured in this run. Each benchmark reports frames/s; the
// table after the run gives each as a fraction of memcpy's rate and as a multiple
// of real time at 44100 Hz (how many buffers could be mixed in one buffer's time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "../../tests/sound/sound_fixtures.h"

namespace {

const int kFrames = 1024;

void Count(benchmark::State &state) { state.SetItemsProcessed(state.iterations() * kFrames); }

void BM_Memcpy(benchmark::State &state) {
    std::vector<int16_t> from(kFrames * 2, 7), to(kFrames * 2);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), kFrames * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    Count(state);
}

// Mixes `voices` looping playbacks of a one-second sample, with the module
// playing when `music` is 1.
void BM_Mix(benchmark::State &state) {
    int voices = static_cast<int>(state.range(0)), music = static_cast<int>(state.range(1));
    AudioInit(AUDIO_DEVICE_NONE, 44100, 0, nullptr);
    std::vector<uint8_t> pcm(44100);
    for (size_t i = 0; i < pcm.size(); i++) pcm[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
    std::vector<uint8_t> wav = MakeWav8(pcm, 44100), module = MakeModule();
    uint32_t sample = AudioSampleLoad(1, wav.data(), 0, static_cast<int>(wav.size()), 8, 0);
    for (int v = 0; v < voices; v++) AudioSamplePlayEx(sample, v * 1000, -1, 50, 0, 1);
    if (music) AudioMusicPlay(AudioMusicLoad(1, module.data(), 0, static_cast<int>(module.size()), 5));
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

// Keeps each run's frames/s for the table after the console output.
struct FrameRateReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> frames_per_second;
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            auto rate = run.counters.find("items_per_second");
            if (rate != run.counters.end()) frames_per_second[run.benchmark_name()] = rate->second.value;
        }
    }
};

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FrameRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double memcpy_rate = reporter.frames_per_second["BM_Memcpy"];
    if (memcpy_rate > 0) {
        printf("\n%-20s %12s %12s\n", "mix (voices/music)", "x memcpy", "x realtime");
        for (const auto &[name, rate] : reporter.frames_per_second)
            printf("%-20s %12.4f %12.0f\n", name.c_str(), rate / memcpy_rate, rate / 44100.0);
    }
    benchmark::Shutdown();
    return 0;
}
