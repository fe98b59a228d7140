// The main window's procedure, the two message pumps the loops call between
// passes, and the tick clock all animation counts in. The window procedure only
// stores input in the process-wide variables of app/globals.h; the loops read and
// clear them. Message and key codes are the Win32 numbers the viewer expects.
#pragma once
#include <cstdint>

#include "platform/platform.h"

enum WindowMessageCode {
    WM_DESTROY = 2,
    WM_MOVE = 3,
    WM_SIZE = 5,
    WM_PAINT = 15,  // redraw request
    WM_CLOSE = 16,  // system close command: default handling destroys the window
    WM_QUIT = 18,
    WM_ACTIVATEAPP = 28,
    WM_SETCURSOR = 32,
    WM_KEYDOWN = 256,
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
};

enum { MK_LBUTTON = 1 };  // wparam bit of a mouse message: left button down

enum VirtualKey {
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_X = 88,  // letters are their capital ASCII codes 65..90, digits 48..57
    VK_F1 = 112,
};

extern WindowRect client_rect;           // where the frame is shown, screen coordinates
extern int mouse_button;                 // 1 while the last mouse message had the left button down
extern int app_active;                   // set by the first activation message; Present waits for it
extern const uint32_t *last_presented;   // the page most recently presented, null before the first
extern int display_width, display_height;  // the frame size (640 x 480)
extern int main_window_open;             // the main window exists (InitDisplay created it)

// Handles one message of the main window (the table of the window procedure),
// then default handling (except set cursor in full screen). Returns 0.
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

// The time in ticks of 1/50 second: milliseconds x 50 / 1000, truncated. Callers
// only use differences. A play run replaces it with its virtual clock.
unsigned GetTicks();
// Replaces the millisecond clock (tests); null restores the platform clock.
void SetMillisecondClock(uint64_t (*clock)());
