// Synthesis of the interface sounds (see sfx.h).
#include "sfx.h"

#include <algorithm>
#include <cmath>

#include "canvas.h"

static const float kPi = 3.14159265358979f;

// Gentle fade over the last few milliseconds so no sound ends in a click.
static void FadeTail(std::vector<float> &samples, float seconds)
{
    int n = (int)(seconds * (float)SFX_RATE);
    int total = (int)samples.size();
    for (int i = 0; i < n && i < total; i++) samples[total - 1 - i] *= (float)i / (float)n;
}

// Scales a sound so its loudest sample reaches `peak`: the effects sit at one
// level under the music whatever their synthesis produced.
static void Normalize(std::vector<float> &samples, float peak)
{
    float loudest = 0;
    for (float s : samples) loudest = std::max(loudest, std::fabs(s));
    if (loudest > 0)
        for (float &s : samples) s *= peak / loudest;
}

std::vector<float> MakePageSound()
{
    // White noise through a two-pole band-pass (state-variable filter) whose
    // centre sweeps up and back down: the sound of a sheet sliding over another.
    const float seconds = 0.24f;
    int frames = (int)(seconds * (float)SFX_RATE);
    std::vector<float> out(frames);
    Random random{0x5EED1234u};
    float low = 0, band = 0;
    for (int i = 0; i < frames; i++) {
        float t = (float)i / (float)frames;
        float centre = 1200.0f + 3800.0f * std::sin(kPi * t);  // Hz
        float f = 2 * std::sin(kPi * centre / (float)SFX_RATE);
        float noise = RandomUnit(random) * 2 - 1;
        float high = noise - low - 0.9f * band;  // damping 0.9: a broad, airy band
        band += f * high;
        low += f * band;
        // Rises over the first fifth, then falls away smoothly.
        float envelope = t < 0.2f ? t / 0.2f : std::pow(1 - (t - 0.2f) / 0.8f, 2.0f);
        out[i] = band * envelope;
    }
    FadeTail(out, 0.01f);
    Normalize(out, 0.42f);
    return out;
}

// One struck bell-like note: the fundamental and a quieter, faster-dying
// inharmonic partial, which is what makes it sound like a chime and not a beep.
static void AddChimeNote(std::vector<float> &out, float start, float frequency, float level)
{
    int first = (int)(start * (float)SFX_RATE);
    for (int i = first; i < (int)out.size(); i++) {
        float t = (float)(i - first) / (float)SFX_RATE;
        float attack = t < 0.004f ? t / 0.004f : 1;
        float body = std::exp(-t / 0.11f) * std::sin(2 * kPi * frequency * t);
        float shimmer = 0.3f * std::exp(-t / 0.04f) * std::sin(2 * kPi * frequency * 2.76f * t);
        out[i] += level * attack * (body + shimmer);
    }
}

std::vector<float> MakeArticleSound()
{
    std::vector<float> out((size_t)(0.36f * (float)SFX_RATE), 0.0f);
    AddChimeNote(out, 0.0f, 783.99f, 0.32f);   // G5
    AddChimeNote(out, 0.09f, 1046.5f, 0.30f);  // C6, a fourth above
    FadeTail(out, 0.03f);
    Normalize(out, 0.45f);
    return out;
}

std::vector<float> MakeBackSound()
{
    // A soft triangle wave gliding down from A5 to E4 with a quick decay.
    const float seconds = 0.15f;
    int frames = (int)(seconds * (float)SFX_RATE);
    std::vector<float> out(frames);
    float phase = 0;
    for (int i = 0; i < frames; i++) {
        float t = (float)i / (float)frames;
        float frequency = 880.0f * std::pow(330.0f / 880.0f, t);  // exponential glide
        phase += frequency / (float)SFX_RATE;
        phase -= std::floor(phase);
        float triangle = 4 * std::fabs(phase - 0.5f) - 1;
        float attack = t < 0.03f ? t / 0.03f : 1;
        out[i] = 0.42f * triangle * attack * std::exp(-3.0f * t);
    }
    FadeTail(out, 0.015f);
    Normalize(out, 0.4f);
    return out;
}
