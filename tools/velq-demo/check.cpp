// Asset checks of a built demo magazine (see check.h).
#include "check.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.h>

#include "files/archive.h"
#include "files/memory.h"
#include "files/stream.h"
#include "fonts.h"
#include "image/picture.h"
#include "pictures.h"
#include "scene.h"
#include "text/font.h"
#include "writers.h"

// The module must last at least this long before it loops, and stay well clear
// of full scale: it plays under the reader for the whole session.
static const double kMinimumSeconds = 30.0;
// Peak and RMS limits are on libopenmpt's float scale, where full scale is 1.0.
static const float kPeakLimit = 0.9f;
static const float kLoudestRms = 0.30f;
static const float kQuietestRms = 0.02f;
// Sound samples must be strictly shorter than this many seconds, and longer than 0.05 s.
static const double kLongestSample = 0.4;
static const double kBalanceLow = 0.6;  // left/right energy ratio allowed: 0.6 .. 1/0.6

// The fault count for one run. Report adds to it, and CheckDemo resets it at the start and returns
// it.
static int faults = 0;

static void Report(bool ok, const std::string &what)
{
    printf("%s: %s\n", ok ? "ok" : "FAULT", what.c_str());
    if (!ok) faults++;
}

// Walks the RIFF chunks from offset 12 until the first "data" chunk. A "fmt " chunk must come
// before it. Only the format tag, channel count, bits per sample and rate are read. Peak is the
// largest |byte − 128| over the data bytes.
int ReadWavFacts(const unsigned char *data, long size, WavFacts *facts, const char **reason)
{
    // Little-endian 32-bit read. The loop's bounds checks keep every call inside the buffer.
    auto word = [&](long at) {
        return (uint32_t)data[at] | (uint32_t)data[at + 1] << 8 | (uint32_t)data[at + 2] << 16 |
               (uint32_t)data[at + 3] << 24;
    };
    auto half = [&](long at) { return (uint32_t)data[at] | (uint32_t)data[at + 1] << 8; };
    if (size < 12 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) {
        *reason = "not a RIFF WAVE file";
        return 0;
    }
    bool have_format = false;
    long at = 12;
    while (at + 8 <= size) {
        uint32_t length = word(at + 4);
        long body = at + 8;
        // The sum is taken in 64 bits so that a huge chunk length cannot wrap round and slip past
        // the check.
        if ((uint64_t)body + length > (uint64_t)size) {
            *reason = "a chunk runs past the end of the file";
            return 0;
        }
        if (memcmp(data + at, "fmt ", 4) == 0) {
            // Format tag 1 is plain PCM. A fmt chunk shorter than 16 bytes cannot hold the fields
            // read below.
            if (length < 16 || half(body) != 1) {
                *reason = "not PCM";
                return 0;
            }
            // The channel count is at body+2 and bits per sample at body+14. Both must be exactly
            // 1 and 8.
            if (half(body + 2) != 1 || half(body + 14) != 8) {
                *reason = "not 8-bit mono";
                return 0;
            }
            // A rate of 2^31 or more turns negative in this cast, so the data branch rejects it
            // along with zero.
            facts->rate = (int)word(body + 4);
            have_format = true;
        } else if (memcmp(data + at, "data", 4) == 0) {
            if (!have_format || facts->rate <= 0) {
                *reason = "no usable format before the data";
                return 0;
            }
            facts->frames = (int)length;
            facts->peak = 0;
            for (uint32_t i = 0; i < length; i++)
                facts->peak = std::max(facts->peak, std::abs((int)data[body + i] - 128));
            return 1;
        }
        // Chunks are padded to even length. For example, a 5-byte body puts the next chunk header
        // at body+6.
        at = body + length + (length & 1);
    }
    *reason = "no data chunk";
    return 0;
}

static void CheckArchive()
{
    FILE *file = fopen("data/velq.dat", "rb");
    Report(file != nullptr, "archive data/velq.dat present");
    if (!file) return;
    ArchiveDirectory directory;
    int readable = ReadArchiveDirectory(file, &directory);
    Report(readable, "archive directory readable");
    if (readable) {
        for (int i = 0; i < directory.count; i++) {
            const ArchiveEntry &entry = directory.entries[i];
            // A name counts as a JPEG when it contains ".jpg" anywhere, not only at the end.
            bool jpeg = strstr(entry.name, ".jpg") != nullptr;
            if (jpeg)
                Report(entry.method == ARCHIVE_STORED, std::string(entry.name) + " stored, so it is read in place");
        }
        // The catalogue counts as present when FindArchiveEntry returns a non-negative value.
        Report(FindArchiveEntry(&directory, "velq.cfg") >= 0, "catalogue velq.cfg in the archive");
        FreeArchiveDirectory(&directory);
    }
    fclose(file);
}

static void CheckPicture(const PicturePlan &plan)
{
    int width = 0, height = 0;
    uint32_t *pixels = nullptr;
    // For a map, the depth is reported as a finding of its own, and the load and size check below
    // still runs.
    if (plan.format == PICTURE_BMP8) {
        // A map: one byte per texel, which LoadBMP8 gives only for an 8-bit file.
        Report(BmpPixelDepth(plan.name) == 8, std::string(plan.name) + " is an 8-bit BMP (a map)");
        pixels = (uint32_t *)LoadBMP8(plan.name, &width, &height);
    } else {
        pixels =
            plan.format == PICTURE_BMP ? LoadBMP(plan.name, &width, &height) : LoadJPEG(plan.name, &width, &height);
    }
    char what[160];
    snprintf(what, sizeof what, "%s loads at %dx%d (found %dx%d)", plan.name, plan.width, plan.height, width, height);
    // A single finding covers both a failed load and a size other than the planned one.
    Report(pixels && width == plan.width && height == plan.height, what);
    if (pixels && plan.keyed) {
        int keyed = 0;
        for (int i = 0; i < width * height; i++) keyed += pixels[i] == 0xFF00FF;
        // The top-left pixel must be the key, and at least one pixel must not be, so an
        // all-magenta picture fails too.
        Report(pixels[0] == 0xFF00FF && keyed < width * height,
               std::string(plan.name) + " has a magenta background around its picture");
    }
    MemFree(pixels);
}

static void CheckFonts()
{
    InitFontEngine();
    for (const auto &font : magazine_fonts) {
        char name[64], path[512];
        // Each font is looked up as "DATA\" plus the first field of its magazine_fonts entry.
        // OpenFontFace is tried only after FindContentFile has found the file.
        snprintf(name, sizeof name, "DATA\\%s", font[0]);
        FontRecord record;
        int found = FindContentFile(name, path, sizeof path);
        Report(found && OpenFontFace(path, &record), std::string("font ") + name + " opens");
    }
    // The engine is started and stopped around the loop. The DejaVu licence is checked as a plain
    // file afterwards.
    DoneFontEngine();
    Report(access("data/LICENSE-DejaVu.txt", R_OK) == 0, "font licence data/LICENSE-DejaVu.txt present");
}

static void CheckModule()
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes("sound/velq.mod", bytes)) {
        Report(false, "music sound/velq.mod readable");
        return;
    }
    int error = 0;
    const char *message = nullptr;
    openmpt_module *module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                                nullptr, &error, &message, nullptr);
    Report(module != nullptr,
           std::string("music loads in libopenmpt") + (message ? std::string(" (") + message + ")" : ""));
    openmpt_free_string(message);
    if (!module) return;
    const char *type = openmpt_module_get_metadata(module, "type");
    // Both the tracker type "mod" and exactly four channels are needed for this finding to pass.
    Report(strcmp(type, "mod") == 0 && openmpt_module_get_num_channels(module) == 4, "music is a four-channel MOD");
    openmpt_free_string(type);
    double seconds = openmpt_module_get_duration_seconds(module);
    char what[160];
    snprintf(what, sizeof what, "music lasts %.1f s before it loops (at least %.0f s)", seconds, kMinimumSeconds);
    Report(seconds >= kMinimumSeconds, what);
    // Loudness over the whole first pass at the player's rate.
    const int rate = 44100;
    std::vector<float> left(4096), right(4096);
    double sum = 0, left_energy = 0, right_energy = 0;
    long frames = 0;
    float peak = 0;
    size_t got;
    // Renders until libopenmpt returns 0 frames, that is, one pass to the end of the song. Blocks
    // are 4096 frames.
    while ((got = openmpt_module_read_float_stereo(module, rate, left.size(), left.data(), right.data())) > 0) {
        for (size_t i = 0; i < got; i++) {
            peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
            left_energy += (double)left[i] * left[i];
            right_energy += (double)right[i] * right[i];
        }
        frames += (long)got;
    }
    sum = left_energy + right_energy;
    // RMS over both channels together. For example, a constant 0.1 on each channel for N frames
    // gives sum 0.02·N and rms 0.1.
    float rms = frames ? (float)std::sqrt(sum / (2.0 * (double)frames)) : 0;
    snprintf(what, sizeof what, "music level: peak %.2f (at most %.2f), rms %.3f (%.2f..%.2f)", peak, kPeakLimit, rms,
             kQuietestRms, kLoudestRms);
    Report(peak <= kPeakLimit && rms >= kQuietestRms && rms <= kLoudestRms, what);
    // Both ears get about the same: no instrument group hard on one side.
    double balance = right_energy > 0 ? left_energy / right_energy : 0;
    snprintf(what, sizeof what, "music balance left/right %.2f (%.2f..%.2f)", balance, kBalanceLow, 1 / kBalanceLow);
    Report(balance >= kBalanceLow && balance <= 1 / kBalanceLow, what);
    openmpt_module_destroy(module);
}

static void CheckSample(const char *path)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, bytes)) {
        Report(false, std::string(path) + " readable");
        return;
    }
    WavFacts facts{};
    const char *reason = "";
    int ok = ReadWavFacts(bytes.data(), (long)bytes.size(), &facts, &reason);
    Report(ok, std::string(path) + " is 8-bit mono WAV" + (ok ? "" : std::string(" (") + reason + ")"));
    if (!ok) return;
    // For example, 8820 frames at 22050 Hz is 0.40 s, which fails because the limit is strictly
    // below 0.4. The peak must also be at least 16 out of 128.
    double seconds = (double)facts.frames / facts.rate;
    char what[160];
    snprintf(what, sizeof what, "%s lasts %.2f s (under %.1f s) and is audible (peak %d)", path, seconds,
             kLongestSample, facts.peak);
    Report(seconds > 0.05 && seconds < kLongestSample && facts.peak >= 16, what);
}

int CheckDemo(const char *demo_dir, const char *res_dir)
{
    // Reset so that repeated calls each count their own faults.
    faults = 0;
    char start[4096];
    // An empty start folder means getcwd failed. The later return to it is then skipped, so
    // res_dir is taken relative to demo_dir.
    if (!getcwd(start, sizeof start)) start[0] = 0;
    // Without the magazine folder no check runs at all, and the result is 1.
    if (chdir(demo_dir) != 0) {
        fprintf(stderr, "velq-demo: cannot enter %s\n", demo_dir);
        return 1;
    }
    CheckArchive();
    // The archive is opened for VELQ's loaders only after its own check, so the pictures and the
    // exit scene load through it.
    SetArchive("data\\velq.dat");
    for (int i = 0; i < magazine_picture_count; i++) CheckPicture(magazine_pictures[i]);
    for (int i = 0; i < scene_picture_count; i++) CheckPicture(scene_pictures[i]);
    std::string problem;
    Report(CheckExitScene(&problem), std::string("exit scene handp.p3d and handp.pkf load with their pictures") +
                                         (problem.empty() ? "" : " (" + problem + ")"));
    CheckFonts();
    CheckModule();
    for (const char *sample : {"sound/article.wav", "sound/page.wav", "sound/back.wav"}) CheckSample(sample);
    // The shell's pictures are loose files in their own folder.
    if (res_dir) {
        // res_dir is relative to the starting folder. If the way back fails, the result is at
        // least 1.
        if (start[0] && chdir(start) != 0) return faults + 1;
        if (chdir(res_dir) != 0) {
            Report(false, std::string("resource folder ") + res_dir + " exists");
        } else {
            for (int i = 0; i < shell_picture_count; i++) CheckPicture(shell_pictures[i]);
        }
    }
    // The summary line, with "fault" made plural for any count other than one.
    printf("%d fault%s\n", faults, faults == 1 ? "" : "s");
    return faults;
}
