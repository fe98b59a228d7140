// The main window's procedure, the two message pumps the loops call between
// passes, and the tick clock all animation counts in. The window procedure only
// stores input in the process-wide variables of shell/globals.h; the loops read and
// clear them. Message and key codes (platform/platform.h) are the Win32 numbers the
// viewer expects.
#pragma once
#include <cstdint>

#include "platform/platform.h"

extern WindowRect client_rect;          // where the frame is shown, screen coordinates
extern int mouse_button;                // 1 while the last mouse message had the left button down
extern int app_active;                  // set by the first activation message; Present waits for it
extern const uint32_t *last_presented;  // the page most recently presented, null before the first
extern int main_window_open;            // the main window exists (InitDisplay created it)
extern int content_changed;             // a watched file changed (WM_CONTENTCHANGED); the viewer clears it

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

// Posts a message to the main window's queue: handled by the next pump, before
// system events. Posting WM_QUIT is how the destroy handling ends the loops.
void PostWindowMessage(unsigned message, uintptr_t wparam, intptr_t lparam);
// Destroys the main window: the window procedure sees WM_DESTROY (which posts
// the quit message), then the system window goes. Safe when there is none.
void DestroyMainWindow();
// Forgets all window state and queued messages (start of a run; tests).
void ResetWindowState();

// VELQ_TRACE=1 in the environment: diagnostic lines on standard error, for
// checks from outside: what the window procedure stored (keys, the client size,
// mouse positions in frame pixels), each start-up step's time and memory, and the
// moment the first frame was presented.
int TraceEnabled();

// The time in ticks of 1/50 second: milliseconds x 50 / 1000, truncated. Callers
// only use differences. A play run replaces it with its virtual clock.
unsigned GetTicks();
// Replaces the millisecond clock (tests); null restores the platform clock.
void SetMillisecondClock(uint64_t (*clock)());
