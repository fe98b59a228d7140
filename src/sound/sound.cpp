// Music and interface sound effects over VELQ's audio library. The values passed
// (rate 44100, module flags 5 = loop and ramp, sample flags 0x20000 = a fourth
// play replaces the oldest, effects at volume 50) are the ones the magazine's
// sound was made for.
#include "sound/sound.h"

#include <cstdio>

#include "sound/mixer.h"

enum {
    SOUND_RATE = 44100,
    MUSIC_FLAGS = AUDIO_MUSIC_LOOP | AUDIO_MUSIC_RAMP,  // 5
    SAMPLE_PLAYBACKS = 3,
    SAMPLE_FLAGS = AUDIO_SAMPLE_OVERRIDE_OLDEST,  // 0x20000
    SAMPLE_VOLUME = 50,
};

SoundState sound_state;

void ResetSoundState() { sound_state = SoundState(); }

int InitSound()
{
    if (!sound_state.music_on) return 0;
    if (AudioGetVersion() != AUDIO_VERSION) return 0;
    if (!AudioInit(AUDIO_DEVICE_DEFAULT, SOUND_RATE, 0, nullptr)) {
        printf("- sound off: %s\n", AudioErrorText());
        return 0;
    }
    return 1;
}

int InitSoundWithoutOutput()
{
    if (AudioGetVersion() != AUDIO_VERSION) return 0;
    return AudioInit(AUDIO_DEVICE_NONE, SOUND_RATE, 0, nullptr);
}

void FreeSound()
{
    if (!sound_state.music_on) return;
    AudioFree();
    sound_state.music_handle = 0;
}

int LoadMusic()
{
    sound_state.music_handle = AudioMusicLoad(0, sound_state.music_file, 0, 0, MUSIC_FLAGS);
    if (sound_state.music_handle == 0) {
        // The caller ends the run without a message box; say why on the console.
        printf("- music not loaded: %s\n", AudioErrorText());
        return 0;
    }
    return 1;
}

int StartMusic()
{
    if (sound_state.music_started) return 1;
    sound_state.music_started = 1;
    if (!sound_state.music_on) return 0;
    AudioStart();
    if (!LoadMusic()) return 0;
    AudioMusicPlay(sound_state.music_handle);
    return 1;
}

void StopMusic()
{
    // The module keeps sounding until FreeSound releases the library.
    if (sound_state.music_started) sound_state.music_started = 0;
}

void SetMusicVolume(int volume)
{
    if (!sound_state.music_on) return;
    AudioSlideVolume(volume * 100 / 64, 0, AUDIO_SLIDE_MUSIC);
}

void StepVolume()
{
    sound_state.music_volume /= 2;
    if (sound_state.music_volume < 1) sound_state.music_volume = FULL_VOLUME_STEP;
    SetMusicVolume(sound_state.music_volume);
}

int LoadSample(SoundSample *sample, const char *file)
{
    sample->handle = 0;
    if (!sound_state.music_on) return 0;
    sample->handle = AudioSampleLoad(0, file, 0, 0, SAMPLE_PLAYBACKS, SAMPLE_FLAGS);
    if (sample->handle == 0) printf("- sample not loaded: %s\n", AudioErrorText());
    return sample->handle != 0;
}

void PlaySample(SoundSample *sample)
{
    if (!sound_state.music_on || !sound_state.sfx_on || sample->handle == 0) return;
    // Start 0, the sample's own frequency, volume 50, centre, its own loop setting.
    AudioSamplePlayEx(sample->handle, 0, -1, SAMPLE_VOLUME, 0, -1);
}

void FreeSample(SoundSample *sample)
{
    if (sample->handle != 0) AudioSampleFree(sample->handle);
    sample->handle = 0;
}

const char *SoundErrorText() { return AudioErrorText(); }
