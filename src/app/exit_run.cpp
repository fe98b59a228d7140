// The exit sequence as start-up runs it: the hand loaded at start-up, over the
// screen page, through the shell's clock, display, message pump and input, and
// the music's volume.
#include "app/exit_run.h"

#include <cstdio>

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
static int frames_paced;  // frames of this run of the scene, for the trace

// A real run is paced by the display: Present waits for the vertical blank. Where
// it does not (no vertical sync: a virtual X server, some drivers), the pump waits
// for input until EXIT_FRAME_MS have passed since the last frame began, instead of
// drawing frames no one sees as fast as the processor allows; with vertical sync at
// up to 100 Hz the wait is always over before it starts. A play run never waits:
// its clock is virtual.
static void PumpAndPace()
{
    uint64_t spent = PlatformMilliseconds() - frame_start_ms;
    if (!play_run && spent < EXIT_FRAME_MS)
        PumpMessagesWaitTimeout((int)(EXIT_FRAME_MS - spent));
    else
        PumpMessages();
    // A reader still paging when the magazine ends must not fade the scene by it.
    if (IsPageKey(last_key)) last_key = 0;
    frame_start_ms = PlatformMilliseconds();
    frames_paced++;
}

static const ExitHost shell_host = {GetTicks,  Present,       PumpAndPace,    &quit_flag,
                                    &last_key, &music_volume, SetMusicVolume, VelqException};

void RunExitSequenceOverShell()
{
    uint64_t start_ms = frame_start_ms = PlatformMilliseconds();
    frames_paced = 0;
    RunExitSequence(&shell_host, &hand_scene, &hand_path, screen_page);
    // The pacing, for tests: without vertical sync at most one frame per
    // EXIT_FRAME_MS, whatever the processor could draw.
    if (TraceEnabled())
        fprintf(stderr, "velq: exit scene: %d frames in %d ms\n", frames_paced,
                (int)(PlatformMilliseconds() - start_ms));
}
