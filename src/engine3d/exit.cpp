/*
 * Plays the exit scene over the last screen and measures how much of the frame that scene leaves
 * undrawn. RenderExitFrame is the shared frame step: clear depth, render, darken by depth.
 * RunExitSequence wraps it with the fade, presentation, key handling and emitter advance, while
 * MeasureExitCoverage runs it over a page filled with a marker colour. Both call PrepareTracks
 * before any frame, because the track splines must be solved before RenderScene evaluates them.
 */
#include "engine3d/exit.h"

#include <cstdio>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/pipeline.h"
#include "files/memory.h"
#include "image/pixels.h"
#include "raster/raster.h"

// Ticks become a float before the division, so 7 ticks give 1.4 tenths, not 1.
float ExitTime(unsigned elapsed) { return (float)elapsed / (float)EXIT_TICKS_PER_TENTH; }

// v / 256 is exact in float, and so is the product for steps up to 64: the
// result does not depend on the rounding mode.
int FadedVolume(int volume, int v)
{
    float level = (float)volume;
    // With volume 64 and v = 128, this gives 64 - 0.5 x 64 = 32; at v = 255 it is 64 - 63.75,
    // which truncates to 0.
    return TruncToInt(level - (float)v * (1.0f / 256.0f) * level);
}

void RenderExitFrame(uint32_t *page, Scene *scene, Placement camera, float t)
{
    RoundDownScope round_down;
    // The depth buffer must be clear before rendering, since RenderScene tests against it;
    // DarkenByDepth then reads the depth values this frame leaves.
    ClearZBuffer();
    RenderScene(page, scene, t, camera);
    DarkenByDepth(page, engine_state.zbuffer, engine_state.engine_width, engine_state.engine_height);
}

void AdvanceExitEmitters(Scene *scene, float t)
{
    RoundDownScope round_down;
    for (int i = 0; i < scene->header.object_count; i++)
        if (scene->objects[i].type == PARTICLE) AdvanceEmitterObject(scene, i, t);
}

// ---- coverage -------------------------------------------------------------------------

// Any colour serves: a drawn pixel that happens to hold it also has a depth.
static const uint32_t COVERAGE_MARKER = 0x00FF00FF;

int MeasureExitCoverage(Scene *scene, const CameraPath *path, Placement fixed_camera,
                        CoverageSample samples[COVERAGE_SAMPLES])
{
    int pixels = engine_state.engine_width * engine_state.engine_height;
    // The measurement draws into its own page, so the caller's screen is left unchanged.
    uint32_t *page = (uint32_t *)MemAlloc((size_t)pixels * 4);
    if (!page) return 0;
    {
        RoundDownScope round_down;
        float end = 0.0f;
        // This solves the spline keys that later evaluations use; the scene's end time is not
        // needed here.
        PrepareTracks(scene, &end);
    }
    for (int i = 0; i < COVERAGE_SAMPLES; i++) {
        float t = COVERAGE_STEP * (float)i;
        Placement camera = fixed_camera;
        if (path) {
            RoundDownScope round_down;
            camera = EvalCameraPath(path, t);
        }
        // The page is refilled for every sample, so pixels left over from the previous sample are
        // not counted.
        for (int p = 0; p < pixels; p++) page[p] = COVERAGE_MARKER;
        RenderExitFrame(page, scene, camera, t);
        int undrawn = 0;
        // A pixel counts only if it still holds the marker and has depth 0, the cleared value. A
        // drawn pixel that happens to be the marker colour has a depth and is not counted.
        for (int p = 0; p < pixels; p++) undrawn += page[p] == COVERAGE_MARKER && engine_state.zbuffer[p] == 0;
        samples[i] = CoverageSample{t, undrawn};
    }
    MemFree(page);
    return 1;
}

void DescribeExitCoverage(const CoverageSample samples[COVERAGE_SAMPLES], char *text, int size)
{
    int pixels = engine_state.engine_width * engine_state.engine_height;
    char times[COVERAGE_SAMPLES * 32] = "";
    size_t used = 0;
    for (int i = 0; i < COVERAGE_SAMPLES; i++) {
        if (samples[i].undrawn == 0) continue;
        // At 640 x 480, 100 undrawn pixels are about 0.03 %. That is below 0.05, so the count is
        // printed instead of a "0.0 %".
        double share = 100.0 * samples[i].undrawn / (pixels > 0 ? pixels : 1);
        int n = share >= 0.05 ? snprintf(times + used, sizeof times - used, "%s%.1f s (%.1f %%)", used ? ", " : "",
                                         samples[i].t / 10.0, share)
                              : snprintf(times + used, sizeof times - used, "%s%.1f s (%d pixels)", used ? ", " : "",
                                         samples[i].t / 10.0, samples[i].undrawn);
        // A piece cut short at the buffer's end is not added to `used`, so the string stays
        // terminated.
        if (n > 0 && used + (size_t)n < sizeof times) used += (size_t)n;
    }
    if (!used) {
        text[0] = 0;
        return;
    }
    snprintf(text, (size_t)size,
             "the exit scene leaves part of the frame undrawn at %s: the page is never cleared, so those pixels "
             "keep the previous frame's colours and smear into trails (close the scene with a sky that covers the "
             "frame)",
             times);
}

int ExitFadeIsDue(float t)
{
    RoundDownScope round_down;
    // (320 - t) / 10 < 5.12 holds for t above 268.8; for example, t = 270 gives 5.0.
    return (EXIT_END_TIME - t) / 10.0f < EXIT_FADE_LEAD;
}

void RunExitSequence(const ExitHost *host, Scene *scene, const CameraPath *path, uint32_t *page)
{
    uint32_t *capture = (uint32_t *)MemAlloc((size_t)SCREEN_TEXTURE_WIDTH * SCREEN_TEXTURE_HEIGHT * 4);
    if (!capture) {
        host->fatal_error("Out of mem!");
        return;
    }
    {
        RoundDownScope round_down;
        float end = 0.0f;  // the tracks' own end is not used: the sequence has its own
        PrepareTracks(scene, &end);
    }
    // The capture is not freed here: from this call on it is slot 0's texture.
    ScreenToTexture(capture, page);  // slot 0 owns the capture from here on
    const int pixels = engine_state.engine_width * engine_state.engine_height;
    unsigned start = host->get_ticks(), fade_start = 0;
    int fade_started = 0;
    float t = 0.0f;
    while (t < EXIT_END_TIME && !*host->quit_flag) {
        Placement camera;
        {
            RoundDownScope round_down;
            // Time comes from the clock, not from a frame count, so slow frames skip scene time
            // instead of stretching it.
            t = ExitTime(host->get_ticks() - start);
            camera = EvalCameraPath(path, t);
        }
        RenderExitFrame(page, scene, camera, t);
        if (fade_started) {
            // After 128 ticks, v = 256 passes 255 and the sequence ends before darkening that
            // frame.
            int v = EXIT_FADE_STEP * (int)(host->get_ticks() - fade_start);
            if (v > 255) break;
            DarkAll(page, pixels, v);
            host->set_music_volume(FadedVolume(*host->music_volume, v));
        } else if (ExitFadeIsDue(t)) {
            fade_started = 1;
            fade_start = host->get_ticks();
        }
        host->present(page, pixels);
        host->pump_messages();
        // The first key starts the fade; a key pressed during the fade ends the sequence.
        if (host->take_key()) {
            if (fade_started) break;
            fade_started = 1;
            fade_start = host->get_ticks();
        }
        if (*host->quit_flag) break;
        // Emitters move after the frame is shown, so the next frame draws the moved particles.
        AdvanceExitEmitters(scene, t);
    }
}
