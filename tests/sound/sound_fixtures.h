// Small sound files made in code for the sound tests: an 8-bit mono WAV and a
// one-pattern ProTracker module whose looping square-wave sample sounds for as
// long as the module plays.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline void PutLE(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutBE16(std::vector<uint8_t> &out, int value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

// A PCM WAV of unsigned 8-bit mono bytes (128 = silence) at `rate` Hz.
inline std::vector<uint8_t> MakeWav8(const std::vector<uint8_t> &pcm, int rate)
{
    std::vector<uint8_t> wav;
    wav.reserve(44 + pcm.size() + 1);
    auto tag = [&](const char *t) {
        for (int i = 0; i < 4; i++) wav.push_back(static_cast<uint8_t>(t[i]));
    };
    uint32_t data_size = static_cast<uint32_t>(pcm.size());
    tag("RIFF");
    PutLE(wav, 36 + data_size + (data_size & 1), 4);
    tag("WAVE");
    tag("fmt ");
    PutLE(wav, 16, 4);
    PutLE(wav, 1, 2);     // PCM
    PutLE(wav, 1, 2);     // mono
    PutLE(wav, rate, 4);  // frames per second
    PutLE(wav, rate, 4);  // bytes per second
    PutLE(wav, 1, 2);     // bytes per frame
    PutLE(wav, 8, 2);     // bits per sample
    tag("data");
    PutLE(wav, data_size, 4);
    wav.insert(wav.end(), pcm.begin(), pcm.end());
    if (data_size & 1) wav.push_back(0);
    return wav;
}

// A 4-channel "M.K." module: one pattern that starts a looping 64-byte square
// wave (amplitude +-100 of 127) at C-2 on channel 1 and holds it to the end.
inline std::vector<uint8_t> MakeModule()
{
    std::vector<uint8_t> mod(20, 0);  // title
    const int words = 32;             // sample length in 16-bit words
    for (int s = 0; s < 31; s++) {
        mod.insert(mod.end(), 22, 0);  // sample name
        PutBE16(mod, s == 0 ? words : 0);
        mod.push_back(0);                  // finetune
        mod.push_back(s == 0 ? 64 : 0);    // volume
        PutBE16(mod, 0);                   // loop start
        PutBE16(mod, s == 0 ? words : 1);  // loop length (1 = no loop)
    }
    mod.push_back(1);               // song length: one position
    mod.push_back(127);             // restart byte
    mod.insert(mod.end(), 128, 0);  // order table: pattern 0
    for (char c : {'M', '.', 'K', '.'}) mod.push_back(static_cast<uint8_t>(c));
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    const int period = 428;                          // C-2
    pattern[0] = static_cast<uint8_t>(period >> 8);  // sample 1: high nibble 0
    pattern[1] = static_cast<uint8_t>(period & 0xff);
    pattern[2] = 0x10;  // sample 1 low nibble, no effect
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < words * 2; i++) mod.push_back(static_cast<uint8_t>(i < words ? 100 : -100));
    return mod;
}

inline void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline std::vector<uint8_t> ReadWholeFile(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    uint8_t buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    fclose(file);
    return bytes;
}

// A fresh directory that becomes the working directory (the magazine directory
// content names resolve in) for the life of the object.
struct MagazineDir {
    std::string path;
    std::string previous;
    MagazineDir()
    {
        char templ[] = "/tmp/velq-sound-XXXXXX";
        path = mkdtemp(templ);
        char cwd[4096];
        previous = getcwd(cwd, sizeof cwd) ? cwd : "/";
        if (chdir(path.c_str()) != 0) path.clear();
    }
    ~MagazineDir()
    {
        if (chdir(previous.c_str()) != 0) return;
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};
