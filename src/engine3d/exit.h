// The exit sequence: when the reader leaves the magazine, the last screen becomes
// the standard texture (so faces that use it show the magazine's own page) and
// the scene loaded at start-up plays over it for up to 32 seconds. Every frame
// clears the depth buffer, renders the scene into the page, darkens it by depth
// and is presented; the page itself is never cleared, so what the scene does not
// cover keeps the previous frame's pixels (at first, the magazine's last screen).
//
// Time runs in tenths of a second from the tick clock (a tick is 1/50 second):
// t = ticks since the start / 5. A key press, or t passing 268.8, starts the fade:
// for 128 ticks the picture is darkened by v = 2 x (ticks since the fade began)
// and the music falls linearly to silence; when v passes 255 the sequence ends.
// A key pressed during the fade ends it at once; a closed window ends it at the
// next check, without fading.
//
// The sequence reaches the application only through an ExitHost: its clock, its
// display, its message pump and input, and the music volume. The viewer runs it
// over the shell's own (app/exit_run.h: a real run is paced by the display, a play
// run by the virtual clock); tests and tools hand it their own.
#pragma once
#include <cstdint>

#include "engine3d/keyframe.h"
#include "engine3d/scene.h"

enum {
    EXIT_TICKS_PER_TENTH = 5,  // t = ticks / 5
    EXIT_FADE_STEP = 2,        // the fade darkens by 2 per tick: 128 ticks to pass 255
    EXIT_FRAME_MS = 10,        // a real run without vertical sync shows at most 100 frames a second
};

constexpr float EXIT_END_TIME = 320.0f;  // 32 seconds: reached only if the clock jumps
constexpr float EXIT_FADE_LEAD = 5.12f;  // seconds before the end at which the fade starts by itself

struct ExitHost {
    unsigned (*get_ticks)();                                 // the 1/50-second clock; only differences count
    void (*present)(const uint32_t *page, int pixel_count);  // shows a finished frame
    void (*pump_messages)();                                 // handles waiting input (and paces the frames)
    int *quit_flag;                                          // set by the pump once the window is closed
    int (*take_key)();                                       // the pending key press, consumed; 0 when none
    const int *music_volume;                                 // the music's volume step, 1..64
    void (*set_music_volume)(int volume);                    // 0..64
    void (*fatal_error)(const char *text);                   // reports a fatal error (VelqException)
};

// Time in tenths of a second after `elapsed` ticks, in single precision as the
// engine computes it. Caller holds a RoundDownScope.
float ExitTime(unsigned elapsed);

// 1 when the fade starts by itself at time t: EXIT_FADE_LEAD seconds before the
// end time (t past 268.8). Takes its own RoundDownScope.
int ExitFadeIsDue(float t);

// The music volume step v into the fade: trunc(volume - v / 256 x volume).
int FadedVolume(int volume, int v);

// One frame at time t without fade, seen from `camera` (EvalCameraPath's six
// numbers): depth buffer cleared, the scene rendered into `page` (the engine's
// frame size) and darkened by depth. Takes its own RoundDownScope.
void RenderExitFrame(uint32_t *page, Scene *scene, Placement camera, float t);

// Advances every emitter of the scene by one frame at time t (after a frame is
// shown). Takes its own RoundDownScope.
void AdvanceExitEmitters(Scene *scene, float t);

// Coverage: the page is never cleared between frames, so a pixel a frame leaves
// undrawn keeps the previous frame's colour and smears into trails. Frames are
// sampled every COVERAGE_STEP along the time a sequence without keys shows
// (t = 0, 2, ... 28 seconds), each drawn over a page filled with a marker colour;
// a pixel still holding the marker with nothing in the depth buffer was not drawn.
enum { COVERAGE_SAMPLES = 15 };
constexpr float COVERAGE_STEP = 20.0f;  // tenths of a second
struct CoverageSample {
    float t;      // tenths of a second
    int undrawn;  // pixels of the frame
};

// Measures the scene seen along `path`, or from `fixed_camera` when path is null.
// 0 when the page cannot be allocated.
int MeasureExitCoverage(Scene *scene, const CameraPath *path, Placement fixed_camera,
                        CoverageSample samples[COVERAGE_SAMPLES]);
// The sentence naming the sampled times with undrawn pixels and their share of
// the frame, or "" when every sample covered the whole frame.
void DescribeExitCoverage(const CoverageSample samples[COVERAGE_SAMPLES], char *text, int size);

// The sequence over `page` (engine_width x engine_height pixels, the screen on
// entry), with the scene and camera path loaded at start-up. Reports "Out of
// mem!" through the host and returns when the 512 x 256 capture cannot be had.
// Slot 0 holds the capture afterwards, until ShutdownEngine.
void RunExitSequence(const ExitHost *host, Scene *scene, const CameraPath *path, uint32_t *page);
