// The main window: its opening, its procedure, the two message pumps the loops
// call between passes, and the tick clock all animation counts in. The window
// procedure stores input in shell_input (shell/globals.h; the loops read and
// clear it) and handles the window's own events itself: redraws
// and resizes present the last page again, Alt+Enter switches full screen, F12
// saves the screen, and its destruction releases the display. Message and key
// codes (platform/platform.h) are the Win32 numbers the viewer expects.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// Opens the main window and its display (OpenDisplay, shell/display.h) for frames
// of width x height pixels, then posts the activation and redraw messages that
// showing a window delivers, so every run sees them in the same order. Returns 1
// when ready, 0 after a failure (the failure boxes have been shown; nothing stays
// open: a window that was made is destroyed).
int InitDisplay(const char *icon_path, int width, int height, int depth, int windowed, const char *title);

// Handles one message of the main window (the table of the window procedure),
// then default handling (except set cursor in full screen). Returns 0. Beyond
// the table: Alt+Enter (WM_SYSKEYDOWN) switches full screen and back, F12 saves
// the screen; neither reaches last_key, so no loop sees them as keys. A wheel
// notch away from the reader stores Page Up, towards the reader Page Down.
intptr_t MainWndProc(unsigned message, uintptr_t wparam, intptr_t lparam);

// Handles every waiting message; never waits. Sets quit_flag when the quit
// message is taken. In a play run it also delivers at most one scripted input.
void PumpMessages();
// Waits for one message, handles it, then handles all others that are waiting.
// In a play run it never waits: it is one PumpMessages call.
void PumpMessagesWait();
// Like PumpMessagesWait but waits at most `milliseconds` (a polling loop with
// nothing to do sleeps here instead of spinning). In a play run: PumpMessages.
void PumpMessagesWaitTimeout(int milliseconds);
// Handles every message as it arrives until GetMilliseconds reaches
// `deadline_ms` (a loop that paces its frames waits here), or until the quit
// message is taken; then handles what is still waiting. A stream of messages (a
// moving mouse) does not cut the wait short. In a play run: PumpMessages.
void PumpMessagesUntil(uint64_t deadline_ms);

// Posts a message to the main window's queue: handled by the next pump, before
// system events. Posting WM_QUIT is how the destroy handling ends the loops.
void PostWindowMessage(unsigned message, uintptr_t wparam, intptr_t lparam);
// Destroys the main window: the window procedure sees WM_DESTROY (which posts
// the quit message), then the system window goes. Safe when there is none.
void DestroyMainWindow();
// Forgets all window state and queued messages (start of a run; tests).
void ResetWindowState();

// The time in ticks of 1/50 second: milliseconds x 50 / 1000, truncated. Callers
// only use differences. A play run replaces it with its virtual clock.
unsigned GetTicks();
// The millisecond clock the ticks count from (not virtual in a play run).
uint64_t GetMilliseconds();
// Replaces the millisecond clock (tests); null restores the platform clock.
void SetMillisecondClock(uint64_t (*clock)());
