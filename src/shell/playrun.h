// Play runs: VELQ driven by a script instead of a person, on a virtual clock, so
// that the same script always gives byte-identical shots.
//
// Script: a file, or inline steps separated by ';' (newlines separate steps in a
// file too; '#' starts a comment line). Steps:
//   key NAME     Enter, Escape, Up, Down, Left, Right, F1, PageUp, PageDown,
//                Home, End, F12 (any letter case), a letter, or a decimal
//                virtual-key code 1..255 (digit keys: 48..57)
//   wheel DIR    one notch of the mouse wheel: up (away from the reader) or down
//   move X Y     the mouse moves to frame-buffer pixel (X, Y)
//   click X Y    the left button is pressed at (X, Y)
//   wait N       N ticks of the virtual clock pass with no input
//   sleep MS     MS milliseconds of real time pass
//   shot FILE    the last presented frame (the page handed to Present) is written
//                as a PNG; a relative FILE is taken from the directory VELQ was
//                started in, not the magazine directory
//   quit         the window is closed (the end of the script closes it too)
//
// Virtual clock: GetTicks returns play_ticks, which advances by one for every
// presented frame and for every idle pass. An idle pass is a PumpMessages call
// (PumpMessagesWait and PumpMessagesWaitTimeout are PumpMessages in a play run)
// made while the main window is shown that delivers no scripted input. Each
// pump delivers at most one scripted input, so two keys in a row reach two
// passes of a loop; `wait N` lets an animation (a page flip lasts 25 ticks) end.
// The script starts once the main window is shown and has presented its first
// frame, so a first `shot` has a picture and a first key meets a drawn screen;
// its end closes the window. A step the script never reached because the
// program ended first (a key ended the exit scene, a `quit` came earlier) is an
// error the caller reports (UnreachedPlayStep).
#pragma once
#include <cstdint>

#include "platform/platform.h"

enum PlayStepKind {
    PLAY_KEY = 0,
    PLAY_MOVE,
    PLAY_CLICK,
    PLAY_WAIT,
    PLAY_SLEEP,
    PLAY_SHOT,
    PLAY_QUIT,
    PLAY_WHEEL,
};

enum { MAX_PLAY_STEPS = 1024, PLAY_PATH_LENGTH = 512, PLAY_STEP_TEXT = 64 };

struct PlayStep {
    int kind;                     // PlayStepKind
    int a, b;                     // key: code; move/click: x, y; wait: ticks; sleep: milliseconds; wheel: turn
    char path[PLAY_PATH_LENGTH];  // shot: the PNG file
    int number;                   // its number in the script, as parse errors count (comments included)
    char text[PLAY_STEP_TEXT];    // the step as written, blanks trimmed, cut to fit
};

struct PlayScript {
    PlayStep steps[MAX_PLAY_STEPS];
    int count;
};

// The run as a script drives it; the initial values are the state of a run
// without a script.
struct PlayState {
    int play_run = 0;         // 1 while a script drives the run
    unsigned play_ticks = 0;  // the virtual clock
    int play_failed = 0;      // a shot could not be written: the run ends with exit status 1
};
extern PlayState play_state;

// Back to a run without a script (the script itself is StopPlayRun's).
void ResetPlayState();

// Parses script text into steps. Returns 1, or 0 with a message ("step N: ...")
// in error (error_size bytes).
int ParsePlayScript(const char *text, PlayScript *script, char *error, int error_size);
// Reads `source` (a file when one of that name exists, else inline steps) and
// parses it. Returns 1, or 0 with the message in error.
int LoadPlayScript(const char *source, PlayScript *script, char *error, int error_size);

// Starts a play run of the script (copied).
void StartPlayRun(const PlayScript *script);
void StopPlayRun();

// 1 once a frame has been presented in this run: the script runs from then on.
int PlayScriptStarted();

// Called by PumpMessages in a play run once the window is shown and has
// presented a frame: runs the
// script up to its next input and stores that input in message (returns 1), or
// returns 0 for an idle pass (the virtual clock advanced by one).
int NextPlayMessage(WindowMessage *message);
// Called by Present: keeps a copy of the presented page for shots and advances
// the virtual clock by one.
void RecordPresentedFrame(const uint32_t *page, int width, int height);

// After the program ended: 1 with "play script, step N: 'TEXT' cannot run: the
// program has ended" in error when a step was never reached (a `wait` under
// way counts as reached), 0 when the script ran to its end.
int UnreachedPlayStep(char *error, int error_size);
