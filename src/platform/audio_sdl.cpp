// Audio device and WAV decoding over SDL: the output the mixer plays through.
// One output at a time; its callback runs on SDL's audio thread and calls the
// mixer's fill function under the device lock, which LockAudioOutput also takes.
#include <SDL.h>

#include <cstring>

#include "files/memory.h"
#include "platform/platform.h"

static SDL_AudioDeviceID audio_device = 0;
static AudioFillFunction audio_fill = nullptr;

static void FillAudioBuffer(void *, Uint8 *stream, int length)
{
    // 4 bytes per frame: two signed 16-bit channels.
    audio_fill(reinterpret_cast<int16_t *>(stream), length / 4);
}

int OpenAudioOutput(int rate, AudioFillFunction fill)
{
    if (audio_device != 0 || fill == nullptr) {
        SDL_SetError("audio output already open or no mixer given");
        return 0;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want;
    SDL_memset(&want, 0, sizeof want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms at 44100 Hz: short enough for the effects
    want.callback = FillAudioBuffer;
    audio_fill = fill;
    SDL_AudioSpec have;
    // No allowed changes: SDL converts to whatever the hardware takes, so the mixer
    // always renders the one format it was given.
    audio_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_device == 0) {
        audio_fill = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    return 1;
}

void StartAudioOutput()
{
    if (audio_device != 0) SDL_PauseAudioDevice(audio_device, 0);
}

void CloseAudioOutput()
{
    if (audio_device == 0) return;
    SDL_CloseAudioDevice(audio_device);  // returns after a running callback ended
    audio_device = 0;
    audio_fill = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void LockAudioOutput()
{
    if (audio_device != 0) SDL_LockAudioDevice(audio_device);
}

void UnlockAudioOutput()
{
    if (audio_device != 0) SDL_UnlockAudioDevice(audio_device);
}

int16_t *DecodeWav(const void *data, int size, int rate, int *frames, int *source_rate)
{
    *frames = 0;
    *source_rate = 0;
    if (data == nullptr || size <= 0) {
        SDL_SetError("empty WAV data");
        return nullptr;
    }
    SDL_RWops *source = SDL_RWFromConstMem(data, size);
    if (source == nullptr) return nullptr;
    SDL_AudioSpec spec;
    Uint8 *wav = nullptr;
    Uint32 wav_length = 0;
    if (SDL_LoadWAV_RW(source, 1, &spec, &wav, &wav_length) == nullptr) return nullptr;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, rate) < 0) {
        SDL_FreeWAV(wav);
        return nullptr;
    }
    // Whole frames of the source only; a torn last frame is dropped.
    int source_frame = SDL_AUDIO_BITSIZE(spec.format) / 8 * spec.channels;
    long long length = wav_length / source_frame * source_frame;
    long long capacity = length * cvt.len_mult;
    if (length == 0 || capacity > 0x7fffffff) {
        SDL_FreeWAV(wav);
        SDL_SetError(length == 0 ? "WAV file holds no sound" : "WAV file too long");
        return nullptr;
    }
    Uint8 *buffer = static_cast<Uint8 *>(SDL_malloc(capacity));
    if (buffer == nullptr) {
        SDL_FreeWAV(wav);
        SDL_OutOfMemory();
        return nullptr;
    }
    std::memcpy(buffer, wav, length);
    SDL_FreeWAV(wav);
    cvt.buf = buffer;
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(buffer);
        return nullptr;
    }
    int converted = cvt.needed ? cvt.len_cvt : cvt.len;
    int count = converted / 4;
    int16_t *result = static_cast<int16_t *>(MemAlloc(count > 0 ? count * 4 : 4));
    if (result == nullptr) {
        SDL_free(buffer);
        SDL_OutOfMemory();
        return nullptr;
    }
    std::memcpy(result, buffer, static_cast<size_t>(count) * 4);
    SDL_free(buffer);
    if (count == 0) {
        MemFree(result);
        SDL_SetError("WAV file holds no sound");
        return nullptr;
    }
    *frames = count;
    *source_rate = spec.freq;
    return result;
}
