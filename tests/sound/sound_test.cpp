// The sound layer over the audio library: the calls that reach the library and
// their values (through the library's call log), the F1 steps, the switches,
// and what a real output device plays (SDL's disk driver records it to a file).
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/memory.h"
#include "files/stream.h"
#include "sound/mixer.h"
#include "sound_fixtures.h"

namespace {

struct SoundTest : ::testing::Test {
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ResetSoundState();
        AudioRecordCalls(1);
    }
    void TearDown() override
    {
        AudioRecordCalls(0);
        AudioFree();
        ResetSoundState();
    }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        for (int i = 0; i < AudioCallCount(); i++) calls.push_back(AudioCallText(i));
        return calls;
    }
};

TEST_F(SoundTest, F1StepsHalveTheVolumeAndWrapToFull)
{
    ASSERT_EQ(InitSound(), 1);
    AudioRecordCalls(1);
    const int steps[] = {32, 16, 8, 4, 2, 1, 64, 32};
    const int library[] = {50, 25, 12, 6, 3, 1, 100, 50};
    for (int press = 0; press < 8; press++) {
        StepVolume();
        EXPECT_EQ(sound_state.music_volume, steps[press]) << "press " << press + 1;
        ASSERT_EQ(AudioCallCount(), press + 1);
        EXPECT_EQ(Calls()[press], "AudioSlideVolume(" + std::to_string(library[press]) + ", 0, 1)");
    }
}

TEST_F(SoundTest, NothingReachesTheLibraryWhenSoundIsOff)
{
    sound_state.music_on = 0;
    EXPECT_EQ(InitSound(), 0);
    EXPECT_EQ(LoadSample(&sound_state.sample_page, "page.wav"), 0);
    EXPECT_EQ(StartMusic(), 0);
    SetMusicVolume(32);
    StepVolume();
    EXPECT_EQ(sound_state.music_volume, 32);  // F1 still moves the step
    PlaySample(&sound_state.sample_page);
    StopMusic();
    FreeSample(&sound_state.sample_page);
    FreeSound();
    EXPECT_EQ(AudioCallCount(), 0) << "first call: " << AudioCallText(0);
}

TEST_F(SoundTest, NoAudioDeviceMeansNoSoundNotAFailure)
{
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_EQ(InitSound(), 0);
    // The library is left unstarted: a later start with a device works.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(InitSound(), 1);
}

TEST_F(SoundTest, CallOrderAndValuesOfARun)
{
    MagazineDir dir;
    WriteFile("tune.mod", MakeModule());
    WriteFile("page.wav", MakeWav8(std::vector<uint8_t>(2000, 200), 22050));
    snprintf(sound_state.music_file, sizeof sound_state.music_file, "tune.mod");

    ASSERT_EQ(InitSound(), 1);
    ASSERT_EQ(LoadSample(&sound_state.sample_page, "page.wav"), 1);
    ASSERT_EQ(StartMusic(), 1);
    EXPECT_EQ(StartMusic(), 1);  // already started: nothing is loaded twice
    PlaySample(&sound_state.sample_page);
    sound_state.sfx_on = 0;
    PlaySample(&sound_state.sample_page);  // effects off: not played
    sound_state.sfx_on = 1;
    StopMusic();
    EXPECT_EQ(sound_state.music_started, 0);
    std::string music = std::to_string(sound_state.music_handle), page = std::to_string(sound_state.sample_page.handle);
    FreeSample(&sound_state.sample_page);
    EXPECT_EQ(sound_state.sample_page.handle, 0u);
    FreeSound();

    std::vector<std::string> expected = {
        "AudioGetVersion()",
        "AudioInit(-1, 44100, 0, 0)",
        "AudioSampleLoad(0, page.wav, 0, 0, 3, 0x20000)",
        "AudioStart()",
        "AudioMusicLoad(0, tune.mod, 0, 0, 5)",
        "AudioMusicPlay(" + music + ")",
        "AudioSamplePlayEx(" + page + ", 0, -1, 50, 0, -1)",
        "AudioSampleFree(" + page + ")",
        "AudioFree()",
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(SoundTest, MissingFilesFailToLoad)
{
    MagazineDir dir;
    ASSERT_EQ(InitSound(), 1);
    snprintf(sound_state.music_file, sizeof sound_state.music_file, "absent.mod");
    EXPECT_EQ(StartMusic(), 0);
    EXPECT_EQ(sound_state.music_handle, 0u);
    EXPECT_EQ(LoadSample(&sound_state.sample_page, "absent.wav"), 0);
    EXPECT_EQ(sound_state.sample_page.handle, 0u);
    // Names outside the magazine directory are not looked up.
    WriteFile("inside.wav", MakeWav8(std::vector<uint8_t>(100, 200), 22050));
    EXPECT_EQ(LoadSample(&sound_state.sample_page, (dir.path + "/inside.wav").c_str()), 0);
    EXPECT_EQ(LoadSample(&sound_state.sample_page, "../inside.wav"), 0);
    EXPECT_EQ(LoadSample(&sound_state.sample_page, "INSIDE.WAV"), 1);  // letter case does not matter
    FreeSample(&sound_state.sample_page);

    // A module packed in the archive only is not found: sound files are loose files.
    std::vector<uint8_t> module = MakeModule();
    ArchiveSource entry = {"packed.mod", module.data(), module.size(), 1};
    size_t size = 0;
    char error[128];
    unsigned char *image = BuildArchive(&entry, 1, &size, error, sizeof error);
    ASSERT_NE(image, nullptr) << error;
    WriteFile("velq.dat", std::vector<uint8_t>(image, image + size));
    MemFree(image);
    SetArchive("velq.dat");
    Stream *stream = StreamOpen("packed.mod", "rb");
    ASSERT_NE(stream, nullptr);  // the archive does hold it
    StreamClose(stream);
    snprintf(sound_state.music_file, sizeof sound_state.music_file, "packed.mod");
    sound_state.music_started = 0;
    EXPECT_EQ(StartMusic(), 0);
    SetArchive("");
}

// Peak absolute value of 16-bit stereo frames in a recording.
int PeakOf(const std::vector<uint8_t> &raw)
{
    int peak = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        int value = static_cast<int16_t>(raw[i] | raw[i + 1] << 8);
        peak = std::max(peak, std::abs(value));
    }
    return peak;
}

TEST_F(SoundTest, DeviceRecordingHoldsTheMusic)
{
    MagazineDir dir;
    WriteFile("tune.mod", MakeModule());
    snprintf(sound_state.music_file, sizeof sound_state.music_file, "tune.mod");
    std::string recording = dir.path + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);

    ASSERT_EQ(InitSound(), 1);
    ASSERT_EQ(StartMusic(), 1);
    usleep(400 * 1000);
    FreeSound();

    std::vector<uint8_t> raw = ReadWholeFile(recording);
    ASSERT_GT(raw.size(), 44100u * 4 / 10) << "less than 0.1 s was recorded";
    EXPECT_GT(PeakOf(raw), 1000) << "the recording is silent";
}

TEST_F(SoundTest, DeviceRecordingHoldsAnEffectAtHalfVolume)
{
    MagazineDir dir;
    // 0.2 s of a constant level 64 above the middle: 16384 at full volume.
    WriteFile("page.wav", MakeWav8(std::vector<uint8_t>(8820, 128 + 64), 44100));
    std::string recording = dir.path + "/out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);

    ASSERT_EQ(InitSound(), 1);
    ASSERT_EQ(LoadSample(&sound_state.sample_page, "page.wav"), 1);
    AudioStart();
    PlaySample(&sound_state.sample_page);
    usleep(400 * 1000);
    FreeSample(&sound_state.sample_page);
    FreeSound();

    EXPECT_NEAR(PeakOf(ReadWholeFile(recording)), 8192, 1);
}

}  // namespace
