// VELQ's audio library: a small mixer that stands where the original audio
// library stood and takes the same calls with the same values. Modules (MOD, S3M,
// XM, IT) are decoded by libopenmpt, samples are WAV files converted to the output
// format once at load. Everything is mixed as interleaved stereo signed 16-bit at
// the rate given to AudioInit, in the audio device's callback (platform layer).
//
// Limits: 4 modules, 16 samples and 32 playing sample voices at a time; files of
// at most 64 MiB. Handles are never 0 and never reused within a run, so a stale
// handle is refused rather than reaching another sound.
#pragma once
#include <cstdint>

enum {
    AUDIO_VERSION = 0x00070000,  // the version AudioGetVersion reports (0.7)
    AUDIO_MAX_MUSICS = 4,
    AUDIO_MAX_SAMPLES = 16,
    AUDIO_MAX_VOICES = 32,
    AUDIO_MAX_FILE = 64 << 20,
    AUDIO_DEFAULT_RAMP_MS = 5,  // volume slides of "0 ms" still take this long: no clicks
};

// AudioInit devices.
enum { AUDIO_DEVICE_NONE = 0, AUDIO_DEVICE_DEFAULT = -1 };
// AudioMusicLoad flags.
enum { AUDIO_MUSIC_LOOP = 1, AUDIO_MUSIC_RAMP = 4 };
// AudioSampleLoad flags: when all playbacks of a sample are busy, a new play
// replaces the one that started first (without it the play is refused).
enum { AUDIO_SAMPLE_OVERRIDE_OLDEST = 0x20000 };
// AudioSlideVolume targets.
enum { AUDIO_SLIDE_MUSIC = 1 };

uint32_t AudioGetVersion();
// device: AUDIO_DEVICE_DEFAULT opens the default output (paused until AudioStart);
// AUDIO_DEVICE_NONE opens none, and sound is made only by calling MixAudio.
// rate 8000 ... 192000 Hz; flags must be 0; window is not used here. 1 on success.
int AudioInit(int device, int rate, int flags, void *window);
int AudioStart();  // output running; 1 on success
// mem 0: file is a content name, read from the magazine directory (never from the
// archive); mem 1: file points to length bytes in memory. offset skips bytes at
// the start; length 0 with mem 0 means "to the end of the file". 0 on failure.
uint32_t AudioMusicLoad(int mem, const void *file, int offset, int length, int flags);
int AudioMusicPlay(uint32_t handle);  // plays from the current position; 1 on success
// Moves the volume of `target` (AUDIO_SLIDE_MUSIC) to level 0 ... 100 over
// `milliseconds` (0 = AUDIO_DEFAULT_RAMP_MS). 1 on success.
int AudioSlideVolume(int level, int milliseconds, int target);
// A WAV sample, read as for AudioMusicLoad; max simultaneous playbacks 1 ... 8.
uint32_t AudioSampleLoad(int mem, const void *file, int offset, int length, int max, int flags);
// start: first frame; frequency: playback rate in Hz, -1 = the sample's own;
// volume 0 ... 100; pan -100 (left) ... 100 (right); loop 1 = repeat, 0 = once,
// -1 = the sample's default (once). 1 when the sample plays.
int AudioSamplePlayEx(uint32_t handle, int start, int frequency, int volume, int pan, int loop);
int AudioSampleFree(uint32_t handle);  // stops its playbacks and releases it
void AudioFree();                      // all sound stops; everything is released
const char *AudioErrorText();          // why the last failing call failed

// Adds everything playing into `out` (frames x 2 values, overwritten): the mixer
// proper. The device callback calls it; with AUDIO_DEVICE_NONE callers do.
void MixAudio(int16_t *out, int frames);

// Call log, so that callers' call order and values can be observed: every library
// call above is recorded as a line "Name(arg, arg, ...)" while recording is on.
// At most 256 lines are kept.
void AudioRecordCalls(int on);  // on: clears the log and starts recording
int AudioCallCount();
const char *AudioCallText(int index);
