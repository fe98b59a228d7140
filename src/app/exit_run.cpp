// The exit sequence as start-up runs it: the hand loaded at start-up, over the
// screen page, through the shell's clock, display, message pump and input, and
// the music's volume.
#include "app/exit_run.h"

#include <cstdio>

#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/hand.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/playrun.h"
#include "shell/window.h"
#include "sound/sound.h"

static uint64_t frame_start_ms;
static int frames_paced;         // frames of this run of the scene, for the trace
static uint64_t present_cpu_us;  // processor time spent presenting them

// A real run is paced by the display: Present waits for the vertical blank. Where
// it does not (no vertical sync: a virtual X server, some drivers), the pump
// handles input until EXIT_FRAME_MS have passed since the last frame began,
// instead of drawing frames no one sees as fast as the processor allows; with
// vertical sync at up to 100 Hz that time is always over before the pump starts.
// Input does not cut it short: a moving mouse sends a stream of messages. A play
// run never waits: its clock is virtual.
static void PumpAndPace()
{
    PumpMessagesUntil(frame_start_ms + EXIT_FRAME_MS);
    // A reader still paging when the magazine ends must not fade the scene by it.
    if (IsPageKey(ReadKey(KEY_PEEK))) ReadKey(KEY_TAKE);
    frame_start_ms = GetMilliseconds();
    frames_paced++;
}

// Present, with the processor time it takes counted for the trace.
static void PresentCounted(const uint32_t *page, int pixel_count)
{
    uint64_t before = PlatformProcessMicroseconds();
    Present(page, pixel_count);
    present_cpu_us += PlatformProcessMicroseconds() - before;
}

static int TakeKey() { return ReadKey(KEY_TAKE); }

static const ExitHost shell_host = {
    GetTicks,       PresentCounted, PumpAndPace, &shell_input.quit_flag, TakeKey, &sound_state.music_volume,
    SetMusicVolume, VelqException};

void RunExitSequenceOverShell()
{
    uint64_t start_ms = frame_start_ms = GetMilliseconds(), start_cpu_us = PlatformProcessMicroseconds();
    frames_paced = 0;
    present_cpu_us = 0;
    RunExitSequence(&shell_host, &engine_state.hand_scene, &engine_state.hand_path, screen_pages.screen_page);
    if (!TraceEnabled()) return;
    // The pacing, for tests: without vertical sync at most one frame per
    // EXIT_FRAME_MS, whatever the processor could draw.
    fprintf(stderr, "velq: exit scene: %d frames in %d ms\n", frames_paced, (int)(GetMilliseconds() - start_ms));
    // What a frame costs the processor (every thread of the process), and the part
    // of it that shows the frame.
    double frames = frames_paced > 0 ? frames_paced : 1;
    double cpu_ms = (double)(PlatformProcessMicroseconds() - start_cpu_us) / 1000.0 / frames;
    double present_ms = (double)present_cpu_us / 1000.0 / frames;
    fprintf(stderr, "velq: exit scene per frame: %.2f ms of processor time, %.2f ms of it presenting (%.1f %%)\n",
            cpu_ms, present_ms, cpu_ms > 0 ? 100.0 * present_ms / cpu_ms : 0.0);
}
