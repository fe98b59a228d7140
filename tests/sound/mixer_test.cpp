// The mixer alone: no device is opened (AUDIO_DEVICE_NONE), the tests call
// MixAudio and look at the frames it writes.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "sound_fixtures.h"

namespace {

struct MixerTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(AudioInit(AUDIO_DEVICE_NONE, 44100, 0, nullptr), 1); }
    void TearDown() override { AudioFree(); }

    // Loads 8-bit mono bytes at 44100 Hz (no rate change: values stay exact).
    uint32_t LoadBytes(const std::vector<uint8_t> &pcm, int max, int flags)
    {
        wav = MakeWav8(pcm, 44100);
        return AudioSampleLoad(1, wav.data(), 0, static_cast<int>(wav.size()), max, flags);
    }
    std::vector<int16_t> Mix(int frames)
    {
        std::vector<int16_t> out(frames * 2, 12345);  // MixAudio must overwrite, not add
        MixAudio(out.data(), frames);
        return out;
    }
    std::vector<uint8_t> wav;
};

// 8-bit byte b plays as (b - 128) * 256 in 16-bit; SDL's conversion may round a
// value one step lower, so sample levels are compared within one step per voice.
TEST_F(MixerTest, VolumeAndPanScaleEachSide)
{
    struct Case {
        int volume, pan, left, right;
    } cases[] = {
        {50, 0, 8192, 8192},                         // the effects' volume: half of 16384 on both sides
        {100, 0, 16384, 16384},                      // full volume leaves the sample as it is
        {0, 0, 0, 0},           {50, 100, 0, 8192},  // far right
        {50, -100, 8192, 0},                         // far left
        {100, 50, 8192, 16384},                      // half right: the left side halves
    };
    uint32_t sample = LoadBytes(std::vector<uint8_t>(100, 128 + 64), 3, 0);
    ASSERT_NE(sample, 0u) << AudioErrorText();
    for (const Case &c : cases) {
        ASSERT_EQ(AudioSamplePlayEx(sample, 0, -1, c.volume, c.pan, -1), 1);
        std::vector<int16_t> out = Mix(100);
        EXPECT_NEAR(out[0], c.left, 1) << "volume " << c.volume << " pan " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1) << "volume " << c.volume << " pan " << c.pan;
        EXPECT_NEAR(out[198], c.left, 1);
        EXPECT_NEAR(out[199], c.right, 1);
    }
}

TEST_F(MixerTest, SampleEndsAfterItsLastFrameUnlessLooped)
{
    uint32_t sample = LoadBytes(std::vector<uint8_t>(10, 128 + 64), 3, 0);
    ASSERT_NE(sample, 0u);
    ASSERT_EQ(AudioSamplePlayEx(sample, 0, -1, 100, 0, -1), 1);
    std::vector<int16_t> once = Mix(20);
    EXPECT_NEAR(once[2 * 9], 16384, 1);
    EXPECT_EQ(once[2 * 10], 0);
    EXPECT_EQ(Mix(5)[0], 0);  // and stays over

    ASSERT_EQ(AudioSamplePlayEx(sample, 0, -1, 100, 0, 1), 1);
    std::vector<int16_t> looped = Mix(25);
    EXPECT_NEAR(looped[2 * 10], 16384, 1);
    EXPECT_NEAR(looped[2 * 24], 16384, 1);
}

TEST_F(MixerTest, RateAndFrequencySetHowLongASamplePlays)
{
    // 100 frames of a constant level; how many output frames at 44100 Hz sound.
    struct Case {
        int file_rate, frequency, frames;
    } cases[] = {
        {44100, -1, 100},
        {22050, -1, 200},     // converted to the output rate at load
        {22050, 44100, 100},  // played twice as fast as recorded
        {44100, 22050, 200},
    };
    for (const Case &c : cases) {
        wav = MakeWav8(std::vector<uint8_t>(100, 128 + 64), c.file_rate);
        uint32_t sample = AudioSampleLoad(1, wav.data(), 0, static_cast<int>(wav.size()), 3, 0);
        ASSERT_NE(sample, 0u) << AudioErrorText();
        ASSERT_EQ(AudioSamplePlayEx(sample, 0, c.frequency, 100, 0, -1), 1);
        std::vector<int16_t> out = Mix(400);
        int sounding = 0;
        for (int i = 0; i < 400; i++) sounding += out[i * 2] > 8000;
        EXPECT_NEAR(sounding, c.frames, 4) << c.file_rate << " Hz file at " << c.frequency;
        ASSERT_EQ(AudioSampleFree(sample), 1);
    }
}

TEST_F(MixerTest, FourthPlayReplacesTheOldestPlayback)
{
    // A ramp: frame i plays as i * 256, so the sum of the playing voices tells
    // which positions are sounding.
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 100; i++) ramp.push_back(static_cast<uint8_t>(128 + i));
    for (int flags : {static_cast<int>(AUDIO_SAMPLE_OVERRIDE_OLDEST), 0}) {
        uint32_t sample = LoadBytes(ramp, 3, flags);
        ASSERT_NE(sample, 0u);
        for (int play = 0; play < 3; play++) {
            ASSERT_EQ(AudioSamplePlayEx(sample, 0, -1, 100, 0, -1), 1);
            Mix(10);
        }
        // Three voices now at frames 30, 20 and 10.
        int fourth = AudioSamplePlayEx(sample, 0, -1, 100, 0, -1);
        int left = Mix(1)[0];
        if (flags) {
            EXPECT_EQ(fourth, 1);
            EXPECT_NEAR(left, (0 + 20 + 10) * 256, 3);  // the first play gave way
        } else {
            EXPECT_EQ(fourth, 0);  // without the flag a fourth play is refused
            EXPECT_NEAR(left, (30 + 20 + 10) * 256, 3);
        }
        ASSERT_EQ(AudioSampleFree(sample), 1);
    }
}

TEST_F(MixerTest, MusicVolumeSlideRampsInsteadOfJumping)
{
    std::vector<uint8_t> module = MakeModule();
    uint32_t music = AudioMusicLoad(1, module.data(), 0, static_cast<int>(module.size()), 5);
    ASSERT_NE(music, 0u) << AudioErrorText();
    ASSERT_EQ(AudioMusicPlay(music), 1);
    Mix(4410);  // past the start of the note

    auto peak = [](const std::vector<int16_t> &frames, int from, int to) {
        int p = 0;
        for (int i = from * 2; i < to * 2; i++) p = std::max(p, std::abs(static_cast<int>(frames[i])));
        return p;
    };
    int full = peak(Mix(2000), 0, 2000);
    ASSERT_GT(full, 1000);

    ASSERT_EQ(AudioSlideVolume(0, 0, AUDIO_SLIDE_MUSIC), 1);
    const int ramp = 44100 * AUDIO_DEFAULT_RAMP_MS / 1000;
    std::vector<int16_t> sliding = Mix(ramp + 400);
    EXPECT_GT(peak(sliding, 0, 40), full / 2);          // not cut at once
    EXPECT_EQ(peak(sliding, ramp + 1, ramp + 400), 0);  // silent once the ramp is over

    ASSERT_EQ(AudioSlideVolume(100, 0, AUDIO_SLIDE_MUSIC), 1);
    Mix(ramp + 1);
    EXPECT_GT(peak(Mix(2000), 0, 2000), full / 2);
}

TEST_F(MixerTest, LoopingModuleKeepsPlayingPastItsEnd)
{
    std::vector<uint8_t> module = MakeModule();
    uint32_t music = AudioMusicLoad(1, module.data(), 0, static_cast<int>(module.size()), AUDIO_MUSIC_LOOP);
    ASSERT_NE(music, 0u);
    ASSERT_EQ(AudioMusicPlay(music), 1);
    // One pattern of 64 rows at speed 6, 125 BPM lasts 7.68 s; listen at 20 s.
    for (int second = 0; second < 20; second++) Mix(44100);
    std::vector<int16_t> later = Mix(4410);
    int peak = 0;
    for (int16_t v : later) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 1000);
}

TEST_F(MixerTest, BadInputIsRefusedWithAReason)
{
    std::vector<uint8_t> junk(200, 0x5a);
    EXPECT_EQ(AudioSampleLoad(1, junk.data(), 0, 200, 3, 0), 0u);
    EXPECT_NE(std::string(AudioErrorText()), "");
    EXPECT_EQ(AudioMusicLoad(1, junk.data(), 0, 200, 5), 0u);
    EXPECT_EQ(AudioSampleLoad(0, "no-such.wav", 0, 0, 3, 0), 0u);
    EXPECT_NE(std::string(AudioErrorText()).find("no-such.wav"), std::string::npos);

    uint32_t sample = LoadBytes(std::vector<uint8_t>(10, 200), 3, 0);
    ASSERT_NE(sample, 0u);
    EXPECT_EQ(AudioSamplePlayEx(sample, 10, -1, 50, 0, -1), 0);               // start past the end
    EXPECT_EQ(AudioSamplePlayEx(sample, 0, -1, 101, 0, -1), 0);               // volume over 100
    EXPECT_EQ(AudioSampleLoad(1, wav.data(), 0, (int)wav.size(), 0, 0), 0u);  // no playbacks
    ASSERT_EQ(AudioSampleFree(sample), 1);
    // A freed handle stays dead even when its slot is used again.
    uint32_t next = LoadBytes(std::vector<uint8_t>(10, 200), 3, 0);
    ASSERT_NE(next, 0u);
    EXPECT_NE(next, sample);
    EXPECT_EQ(AudioSamplePlayEx(sample, 0, -1, 50, 0, -1), 0);
    EXPECT_EQ(AudioSampleFree(sample), 0);
}

}  // namespace
