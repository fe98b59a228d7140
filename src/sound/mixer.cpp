// VELQ's audio library: module and sample tables, the call log and the mixer.
// State that the device callback reads is changed only under LockAudioOutput;
// loading and decoding happen outside the lock, so the output never stalls on a
// file read.
#include "sound/mixer.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files/diskfile.h"
#include "files/memory.h"
#include "files/stream.h"
#include "platform/platform.h"

enum { MAX_PLAYBACKS = 8, CALL_LOG_LINES = 256, CALL_LOG_TEXT = 128, RENDER_CHUNK = 1024 };

struct Music {
    uint32_t handle;  // 0 = slot free
    openmpt_module *module;
    int playing;
};

struct Sample {
    uint32_t handle;  // 0 = slot free
    int16_t *frames;  // interleaved stereo at the output rate
    int frame_count;
    int source_rate;  // the file's own rate, for frequency changes
    int max_playbacks;
    int flags;
};

struct Voice {
    uint32_t sample;    // handle of the sample played, 0 = voice free
    uint64_t position;  // frame position, 16.16 fixed point
    uint64_t step;      // 16.16 frames per output frame (1.0 at the sample's own rate)
    int volume;         // 0 ... 100
    int pan;            // -100 ... 100
    int loop;
    uint32_t started;  // order of starting: the smallest is the oldest
};

static int audio_ready = 0;
static int audio_output = 0;  // a device is open (else MixAudio is called directly)
static int audio_rate = 44100;
static uint32_t handle_serial = 0;
static uint32_t voice_serial = 0;
static Music musics[AUDIO_MAX_MUSICS];
static Sample samples[AUDIO_MAX_SAMPLES];
static Voice voices[AUDIO_MAX_VOICES];
static char error_text[256] = "";

// Music volume: the gain moves from current to target by step per output frame.
static float music_gain = 1.0f, music_gain_target = 1.0f, music_gain_step = 0.0f;

static int call_recording = 0;
static int call_count = 0;
static char call_log[CALL_LOG_LINES][CALL_LOG_TEXT];

static void RecordCall(const char *format, ...)
{
    if (!call_recording || call_count >= CALL_LOG_LINES) return;
    va_list args;
    va_start(args, format);
    vsnprintf(call_log[call_count], CALL_LOG_TEXT, format, args);
    va_end(args);
    call_count++;
}

void AudioRecordCalls(int on)
{
    call_recording = on;
    if (on) call_count = 0;
}

int AudioCallCount() { return call_count; }

const char *AudioCallText(int index) { return index >= 0 && index < call_count ? call_log[index] : ""; }

static int Fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(error_text, sizeof error_text, format, args);
    va_end(args);
    return 0;
}

const char *AudioErrorText() { return error_text; }

// The name a file argument is logged under: the content name, or "<memory>".
static const char *FileLabel(int mem, const void *file)
{
    if (mem) return "<memory>";
    return file ? static_cast<const char *>(file) : "(null)";
}

uint32_t AudioGetVersion()
{
    RecordCall("AudioGetVersion()");
    return AUDIO_VERSION;
}

int AudioInit(int device, int rate, int flags, void *window)
{
    RecordCall("AudioInit(%d, %d, %d, %s)", device, rate, flags, window ? "window" : "0");
    (void)window;  // an SDL audio device is not tied to a window
    if (audio_ready) return Fail("already started");
    if (device != AUDIO_DEVICE_DEFAULT && device != AUDIO_DEVICE_NONE) return Fail("no such device %d", device);
    if (rate < 8000 || rate > 192000) return Fail("output rate %d out of range", rate);
    if (flags != 0) return Fail("unknown flags 0x%x", flags);
    audio_rate = rate;
    music_gain = music_gain_target = 1.0f;
    music_gain_step = 0.0f;
    if (device == AUDIO_DEVICE_DEFAULT) {
        if (!OpenAudioOutput(rate, MixAudio)) return Fail("no audio device: %s", PlatformError());
        audio_output = 1;
    }
    audio_ready = 1;
    return 1;
}

int AudioStart()
{
    RecordCall("AudioStart()");
    if (!audio_ready) return Fail("not started");
    StartAudioOutput();
    return 1;
}

// Reads a whole file of the magazine directory (never the archive) into a
// MemAlloc block. 0 on failure with the reason recorded.
static int ReadContentFile(const char *name, unsigned char **data, long *size)
{
    char path[1024];
    if (name == nullptr || name[0] == 0) return Fail("no file name");
    if (!FindContentFile(name, path, sizeof path)) {
        if (ContentRefusal()[0]) return Fail("%s", ContentRefusal());
        return Fail("'%s' was not found in the magazine folder", name);
    }
    char why[FILE_REFUSAL_LENGTH];
    FILE *file = OpenRegularFile(path, AUDIO_MAX_FILE, why, sizeof why);
    if (file == nullptr) return Fail("'%s' %s", name, why);
    long length = -1;
    if (fseek(file, 0, SEEK_END) == 0) length = ftell(file);
    if (length < 0 || fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return Fail("'%s' cannot be read", name);
    }
    unsigned char *buffer = static_cast<unsigned char *>(MemAlloc(length > 0 ? length : 1));
    if (buffer == nullptr) {
        fclose(file);
        return Fail("%s: out of memory", name);
    }
    long got = static_cast<long>(fread(buffer, 1, length, file));
    fclose(file);
    if (got != length) {
        MemFree(buffer);
        return Fail("%s: read error", name);
    }
    *data = buffer;
    *size = length;
    return 1;
}

// The bytes a load call names: a file (read whole and owned, freed with
// MemFree(owned)) or a block in memory.
struct SourceBytes {
    const unsigned char *bytes;
    long size;
    unsigned char *owned;
};

// offset and length select a part; length 0 with a file means "to the end".
static int SelectBytes(int mem, const void *file, int offset, int length, SourceBytes *source)
{
    source->owned = nullptr;
    if (offset < 0 || length < 0) return Fail("negative offset or length");
    if (mem) {
        if (file == nullptr || length == 0) return Fail("empty memory block");
        source->bytes = static_cast<const unsigned char *>(file) + offset;
        source->size = length;
        return 1;
    }
    unsigned char *data;
    long data_size;
    if (!ReadContentFile(static_cast<const char *>(file), &data, &data_size)) return 0;
    if (offset > data_size || (length > 0 && length > data_size - offset)) {
        MemFree(data);
        return Fail("offset or length beyond the end of the file");
    }
    source->owned = data;
    source->bytes = data + offset;
    source->size = length > 0 ? length : data_size - offset;
    return 1;
}

// Index of a free slot (handle 0) of a table, or -1.
template <typename Slot, int N> static int FindFreeSlot(const Slot (&table)[N])
{
    for (int i = 0; i < N; i++)
        if (table[i].handle == 0) return i;
    return -1;
}

// The slot that holds handle, or null (0 is never a handle).
template <typename Slot, int N> static Slot *FindHandle(Slot (&table)[N], uint32_t handle)
{
    for (Slot &slot : table)
        if (handle != 0 && slot.handle == handle) return &slot;
    return nullptr;
}

uint32_t AudioMusicLoad(int mem, const void *file, int offset, int length, int flags)
{
    RecordCall("AudioMusicLoad(%d, %s, %d, %d, %d)", mem, FileLabel(mem, file), offset, length, flags);
    if (!audio_ready) return Fail("not started");
    int slot = FindFreeSlot(musics);
    if (slot < 0) return Fail("more than %d modules", AUDIO_MAX_MUSICS);
    SourceBytes source = {nullptr, 0, nullptr};
    if (!SelectBytes(mem, file, offset, length, &source)) return 0;
    int error = 0;
    const char *message = nullptr;
    openmpt_module *module =
        openmpt_module_create_from_memory2(source.bytes, source.size, openmpt_log_func_silent, nullptr,
                                           openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
    MemFree(source.owned);  // libopenmpt keeps its own copy
    if (module == nullptr) {
        Fail("%s: not a module (%s)", FileLabel(mem, file), message ? message : "unknown format");
        openmpt_free_string(message);
        return 0;
    }
    openmpt_free_string(message);
    // Looping modules never end: libopenmpt's repeat count -1 plays on forever.
    openmpt_module_set_repeat_count(module, (flags & AUDIO_MUSIC_LOOP) ? -1 : 0);
    // Ramping strength -1 = libopenmpt's default ramp, 0 = off (hard volume steps).
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    (flags & AUDIO_MUSIC_RAMP) ? -1 : 0);
    uint32_t handle = ++handle_serial;
    LockAudioOutput();
    musics[slot].module = module;
    musics[slot].playing = 0;
    musics[slot].handle = handle;
    UnlockAudioOutput();
    return handle;
}

int AudioMusicPlay(uint32_t handle)
{
    RecordCall("AudioMusicPlay(%u)", handle);
    Music *music = FindHandle(musics, handle);
    if (music == nullptr) return Fail("no module %u", handle);
    LockAudioOutput();
    music->playing = 1;
    UnlockAudioOutput();
    return 1;
}

int AudioSlideVolume(int level, int milliseconds, int target)
{
    RecordCall("AudioSlideVolume(%d, %d, %d)", level, milliseconds, target);
    if (!audio_ready) return Fail("not started");
    if (level < 0 || level > 100 || milliseconds < 0 || target != AUDIO_SLIDE_MUSIC)
        return Fail("bad volume slide %d, %d, %d", level, milliseconds, target);
    int ms = milliseconds > 0 ? milliseconds : AUDIO_DEFAULT_RAMP_MS;
    float frames = static_cast<float>(audio_rate) * ms / 1000.0f;
    if (frames < 1.0f) frames = 1.0f;
    LockAudioOutput();
    music_gain_target = level / 100.0f;
    music_gain_step = (music_gain_target - music_gain) / frames;
    UnlockAudioOutput();
    return 1;
}

uint32_t AudioSampleLoad(int mem, const void *file, int offset, int length, int max, int flags)
{
    RecordCall("AudioSampleLoad(%d, %s, %d, %d, %d, 0x%x)", mem, FileLabel(mem, file), offset, length, max, flags);
    if (!audio_ready) return Fail("not started");
    if (max < 1 || max > MAX_PLAYBACKS) return Fail("%d simultaneous playbacks (1 to %d)", max, MAX_PLAYBACKS);
    if ((flags & ~AUDIO_SAMPLE_OVERRIDE_OLDEST) != 0) return Fail("unknown sample flags 0x%x", flags);
    int slot = FindFreeSlot(samples);
    if (slot < 0) return Fail("more than %d samples", AUDIO_MAX_SAMPLES);
    SourceBytes source = {nullptr, 0, nullptr};
    if (!SelectBytes(mem, file, offset, length, &source)) return 0;
    int frame_count = 0, source_rate = 0;
    // Files are at most 64 MiB, so the size fits an int.
    int16_t *frames = DecodeWav(source.bytes, static_cast<int>(source.size), audio_rate, &frame_count, &source_rate);
    MemFree(source.owned);
    if (frames == nullptr) return Fail("%s: not a WAV sample (%s)", FileLabel(mem, file), PlatformError());
    uint32_t handle = ++handle_serial;
    LockAudioOutput();
    Sample &sample = samples[slot];
    sample.frames = frames;
    sample.frame_count = frame_count;
    sample.source_rate = source_rate;
    sample.max_playbacks = max;
    sample.flags = flags;
    sample.handle = handle;
    UnlockAudioOutput();
    return handle;
}

int AudioSamplePlayEx(uint32_t handle, int start, int frequency, int volume, int pan, int loop)
{
    RecordCall("AudioSamplePlayEx(%u, %d, %d, %d, %d, %d)", handle, start, frequency, volume, pan, loop);
    Sample *sample = FindHandle(samples, handle);
    if (sample == nullptr) return Fail("no sample %u", handle);
    if (start < 0 || start >= sample->frame_count || volume < 0 || volume > 100 || pan < -100 || pan > 100 ||
        loop < -1 || loop > 1 || frequency == 0 || frequency < -1 || frequency > 1000000)
        return Fail("bad play arguments");
    // At the sample's own rate the converted frames play one per output frame;
    // another rate scales the step by frequency / own rate.
    uint64_t step = frequency == -1
                        ? 65536u
                        : static_cast<uint64_t>(frequency) * 65536u / static_cast<uint64_t>(sample->source_rate);
    if (step == 0) step = 1;

    LockAudioOutput();
    int busy = 0, free_voice = -1, oldest = -1;
    for (int i = 0; i < AUDIO_MAX_VOICES; i++) {
        if (voices[i].sample == handle) {
            busy++;
            if (oldest < 0 || voices[i].started < voices[oldest].started) oldest = i;
        } else if (voices[i].sample == 0 && free_voice < 0) {
            free_voice = i;
        }
    }
    int chosen = free_voice;
    if (busy >= sample->max_playbacks) chosen = (sample->flags & AUDIO_SAMPLE_OVERRIDE_OLDEST) ? oldest : -1;
    if (chosen >= 0) {
        Voice &voice = voices[chosen];
        voice.sample = handle;
        voice.position = static_cast<uint64_t>(start) << 16;
        voice.step = step;
        voice.volume = volume;
        voice.pan = pan;
        voice.loop = loop == 1;
        voice.started = ++voice_serial;
    }
    UnlockAudioOutput();
    if (chosen < 0) return Fail("all playbacks of sample %u are busy", handle);
    return 1;
}

int AudioSampleFree(uint32_t handle)
{
    RecordCall("AudioSampleFree(%u)", handle);
    Sample *sample = FindHandle(samples, handle);
    if (sample == nullptr) return Fail("no sample %u", handle);
    LockAudioOutput();
    for (Voice &voice : voices)
        if (voice.sample == handle) voice.sample = 0;
    int16_t *frames = sample->frames;
    std::memset(sample, 0, sizeof *sample);
    UnlockAudioOutput();
    MemFree(frames);
    return 1;
}

void AudioFree()
{
    RecordCall("AudioFree()");
    if (!audio_ready) return;
    // Closing the device first: afterwards no callback can read the tables.
    if (audio_output) CloseAudioOutput();
    audio_output = 0;
    audio_ready = 0;
    for (Music &music : musics) {
        if (music.handle != 0) openmpt_module_destroy(music.module);
        music = Music{};
    }
    for (Sample &sample : samples) {
        MemFree(sample.frames);
        sample = Sample{};
    }
    for (Voice &voice : voices) voice = Voice{};
}

// ---- mixing ------------------------------------------------------------------

// Work buffers of the mixer. Only one thread mixes at a time (the device's, or
// the caller's when no device is open), and SDL's audio thread has a small stack.
static int16_t rendered[RENDER_CHUNK * 2];
static int32_t music_sum[RENDER_CHUNK * 2];
static int32_t mix_sum[RENDER_CHUNK * 2];

// Adds the playing modules into mix (frames <= RENDER_CHUNK). The volume ramp
// is applied to their sum, so all music follows one gain curve; it advances even
// while nothing plays, so a slide always ends on time.
static void MixMusic(int32_t *mix, int frames)
{
    int any_playing = 0;
    std::memset(music_sum, 0, sizeof(int32_t) * 2 * frames);
    for (Music &music : musics) {
        if (music.handle == 0 || !music.playing) continue;
        any_playing = 1;
        size_t got = openmpt_module_read_interleaved_stereo(music.module, audio_rate, frames, rendered);
        if (got == 0) music.playing = 0;  // a module that does not loop has ended
        for (size_t i = 0; i < got * 2; i++) music_sum[i] += rendered[i];
    }
    for (int i = 0; i < frames; i++) {
        if (music_gain != music_gain_target) {
            music_gain += music_gain_step;
            // Stop exactly at the target instead of overshooting it.
            if ((music_gain_step > 0 && music_gain > music_gain_target) ||
                (music_gain_step < 0 && music_gain < music_gain_target) || music_gain_step == 0)
                music_gain = music_gain_target;
        }
        if (!any_playing) continue;
        mix[i * 2] += static_cast<int32_t>(music_sum[i * 2] * music_gain);
        mix[i * 2 + 1] += static_cast<int32_t>(music_sum[i * 2 + 1] * music_gain);
    }
}

static void MixVoice(Voice &voice, int32_t *mix, int frames)
{
    Sample *sample = FindHandle(samples, voice.sample);
    if (sample == nullptr) {
        voice.sample = 0;
        return;
    }
    // Gains in hundredths of hundredths: volume (0..100) times the pan share of
    // each side (100 in the middle, falling to 0 on the far side).
    int left = voice.volume * (voice.pan > 0 ? 100 - voice.pan : 100);
    int right = voice.volume * (voice.pan < 0 ? 100 + voice.pan : 100);
    uint64_t end = static_cast<uint64_t>(sample->frame_count) << 16;
    for (int i = 0; i < frames; i++) {
        if (voice.position >= end) {
            if (!voice.loop) {
                voice.sample = 0;
                return;
            }
            voice.position %= end;
        }
        const int16_t *frame = sample->frames + (voice.position >> 16) * 2;
        mix[i * 2] += frame[0] * left / 10000;
        mix[i * 2 + 1] += frame[1] * right / 10000;
        voice.position += voice.step;
    }
}

void MixAudio(int16_t *out, int frames)
{
    for (int done = 0; done < frames;) {
        int chunk = frames - done < RENDER_CHUNK ? frames - done : RENDER_CHUNK;
        std::memset(mix_sum, 0, sizeof(int32_t) * 2 * chunk);
        if (audio_ready) {
            MixMusic(mix_sum, chunk);
            for (Voice &voice : voices)
                if (voice.sample != 0) MixVoice(voice, mix_sum, chunk);
        }
        for (int i = 0; i < chunk * 2; i++) {
            int32_t value = mix_sum[i];
            out[done * 2 + i] = static_cast<int16_t>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
        }
        done += chunk;
    }
}
