// Music and interface sound effects: one background module for the whole run,
// three short samples (article change, page turn, leaving an article) and the F1
// volume steps. A thin layer over VELQ's audio library (sound/mixer.h); it fixes
// the call order and the values passed. With music_on 0 nothing reaches the
// library.
#pragma once
#include <cstdint>

// One loaded effect sample; handle 0 = not loaded.
struct SoundSample {
    uint32_t handle;
};

enum { FULL_VOLUME_STEP = 64 };

// Everything the sound layer keeps; the initial values are the state at start.
struct SoundState {
    // The sound switches. music_on: the sound system is live and music may play
    // (the setup chooses it; it drops to 0 when no audio device opens). sfx_on:
    // the interface effects may play.
    int music_on = 1;
    int sfx_on = 1;

    // File names of the music module and the three samples, filled from the
    // catalogue (ReadSoundNames); empty when the catalogue has no record for them.
    char music_file[80] = "";
    char sfx_article_file[64] = "";
    char sfx_page_file[64] = "";
    char sfx_back_file[64] = "";

    int music_started = 0;                // the music was started and not stopped
    uint32_t music_handle = 0;            // the library's handle of the loaded module, 0 = none
    int music_volume = FULL_VOLUME_STEP;  // music volume step 1 ... 64
    SoundSample sample_article = {0}, sample_page = {0}, sample_back = {0};
};
extern SoundState sound_state;

// Back to the state at start (what the library holds is not released: FreeSound does that).
void ResetSoundState();

int InitSound();   // 1 if the audio library (version 0.7) starts, else 0
void FreeSound();  // releases the library: all sound stops
// The audio library without an output device: files load as they would for
// play, nothing sounds (velq-lint checks the magazine's sounds with it).
int InitSoundWithoutOutput();
int LoadMusic();                                        // loads music_file (music_handle); 1 on success
int StartMusic();                                       // loads music_file and plays it, looping; 1 on success
void StopMusic();                                       // ends the music state (the module sounds until FreeSound)
void SetMusicVolume(int volume);                        // volume step 0 ... 64, ramped in the mixer
void StepVolume();                                      // F1: 64 -> 32 -> ... -> 1 -> 64
int LoadSample(SoundSample *sample, const char *file);  // a WAV by name; 1 on success
void PlaySample(SoundSample *sample);                   // plays it once (sfx_on and music_on)
void FreeSample(SoundSample *sample);                   // releases it; the handle becomes 0
const char *SoundErrorText();                           // why the last failing call into the audio library failed
