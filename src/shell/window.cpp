// The main window's procedure and message pumps. Messages come from two places:
// the window's own queue (posted messages, the quit message among them) and the
// system's events translated by the platform layer; a play run adds its script.
#include "shell/window.h"

#include <cstdio>

#include "shell/display.h"
#include "shell/globals.h"
#include "shell/playrun.h"

// Posted messages. 16 is far more than are ever pending: the shell posts at most
// the activation, a redraw request and the quit message between two pumps.
enum { MESSAGE_QUEUE_SIZE = 16 };
static WindowMessage message_queue[MESSAGE_QUEUE_SIZE];
static int queue_first = 0, queue_count = 0;

static uint64_t (*millisecond_clock)() = nullptr;

void PostWindowMessage(unsigned message, uintptr_t wparam, intptr_t lparam)
{
    if (queue_count == MESSAGE_QUEUE_SIZE) {
        // Full: drop the oldest message but never lose a quit.
        if (message_queue[queue_first].message == WM_QUIT) return;
        queue_first = (queue_first + 1) % MESSAGE_QUEUE_SIZE;
        queue_count--;
    }
    message_queue[(queue_first + queue_count) % MESSAGE_QUEUE_SIZE] = {message, wparam, lparam};
    queue_count++;
}

void ResetWindowState()
{
    main_window.client_rect = {0, 0, 0, 0};
    shell_input.mouse_button = 0;
    main_window.app_active = 0;
    main_window.last_presented = nullptr;
    main_window.main_window_open = 0;
    shell_input.content_changed = 0;
    queue_first = queue_count = 0;
}

void DestroyMainWindow()
{
    if (!main_window.main_window_open) return;
    main_window.main_window_open = 0;
    MainWndProc(WM_DESTROY, 0, 0);
    PlatformCloseWindow();
}

int InitDisplay(const char *icon_path, int width, int height, int depth, int windowed_mode, const char *title)
{
    if (!OpenDisplay(icon_path, width, height, depth, windowed_mode, title)) {
        DestroyMainWindow();
        return 0;
    }
    // Showing the window delivers its activation and first redraw request; they
    // are posted here so that every run sees them in the same order.
    PostWindowMessage(WM_ACTIVATEAPP, 1, 0);
    PostWindowMessage(WM_PAINT, 0, 0);
    return 1;
}

// What the system does with a message the window procedure has seen.
static intptr_t DefaultWindowProc(unsigned message)
{
    if (message == WM_CLOSE) DestroyMainWindow();
    if (message == WM_SETCURSOR) PlatformShowCursor(1);  // the class's arrow cursor
    return 0;
}

// Mouse coordinates arrive in client pixels and are scaled to frame-buffer
// pixels by the client size, so a stretched window still reports page pixels.
static void HandleMouse(uintptr_t wparam, intptr_t lparam)
{
    int client_width = main_window.client_rect.right - main_window.client_rect.left;
    int client_height = main_window.client_rect.bottom - main_window.client_rect.top;
    if (client_width <= 0 || client_height <= 0) return;  // minimised: nothing to scale by
    unsigned x = (unsigned)((uintptr_t)lparam & 0xFFFF) * (unsigned)screen_pages.screen_width / (unsigned)client_width;
    unsigned y =
        (unsigned)(((uintptr_t)lparam >> 16) & 0xFFFF) * (unsigned)screen_pages.screen_height / (unsigned)client_height;
    shell_input.mouse_x = (int)x;
    shell_input.mouse_y = (int)y;
    if (TraceEnabled()) fprintf(stderr, "velq: mouse %d %d\n", shell_input.mouse_x, shell_input.mouse_y);
    shell_input.mouse_button = (int)(wparam & MK_LBUTTON);
    if (shell_input.mouse_button) {
        shell_input.click_x = (int)x;
        shell_input.click_y = (int)y;
    }
}

static void PresentAgain()
{
    if (main_window.last_presented)
        Present(main_window.last_presented, screen_pages.screen_width * screen_pages.screen_height);
}

intptr_t MainWndProc(unsigned message, uintptr_t wparam, intptr_t lparam)
{
    switch (message) {
    case WM_DESTROY:
        ReleaseDisplay();
        PostWindowMessage(WM_QUIT, 0, 0);
        break;
    case WM_MOVE:
    case WM_SIZE:
        main_window.client_rect = PlatformClientRect();
        if (TraceEnabled())
            fprintf(stderr, "velq: client %dx%d\n", main_window.client_rect.right - main_window.client_rect.left,
                    main_window.client_rect.bottom - main_window.client_rect.top);
        PresentAgain();
        break;
    case WM_PAINT:
        shell_input.redraw_flag = 1;
        PresentAgain();
        break;
    case WM_ACTIVATEAPP:
        main_window.app_active = 1;  // whatever the message says: deactivation does not stop presenting
        break;
    case WM_SETCURSOR:
        if (!setup_settings.windowed) {
            PlatformShowCursor(0);
            return 1;  // handled: no default cursor in full screen
        }
        break;
    case WM_KEYDOWN:
        if (TraceEnabled()) fprintf(stderr, "velq: key %d\n", (int)wparam);
        if (wparam == VK_F12) {
            SaveScreenshot(main_window.last_presented);
            break;
        }
        shell_input.last_key = (int)wparam;  // a newer key replaces one not yet consumed
        break;
    case WM_SYSKEYDOWN:
        if (wparam == VK_RETURN && ToggleFullScreen() && TraceEnabled())
            fprintf(stderr, "velq: %s\n", setup_settings.windowed ? "window" : "full screen");
        break;
    case WM_MOUSEWHEEL: {
        int turn = (int16_t)(uint16_t)(wparam >> 16);
        if (turn) shell_input.last_key = turn > 0 ? VK_PRIOR : VK_NEXT;
        if (TraceEnabled()) fprintf(stderr, "velq: wheel %d\n", turn);
        break;
    }
    case WM_CONTENTCHANGED: shell_input.content_changed = 1; break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN: HandleMouse(wparam, lparam); break;
    default: break;
    }
    return DefaultWindowProc(message);
}

// Takes the next message: posted ones first, then system events (waiting up to
// wait_ms). In a play run the only system event let through is a close (a
// signal): real input must not mix with the script.
static int TakeMessage(WindowMessage *message, int wait_ms)
{
    if (queue_count > 0) {
        *message = message_queue[queue_first];
        queue_first = (queue_first + 1) % MESSAGE_QUEUE_SIZE;
        queue_count--;
        return 1;
    }
    if (play_state.play_run) wait_ms = 0;
    while (PlatformNextMessage(message, wait_ms)) {
        if (!play_state.play_run || message->message == WM_CLOSE) return 1;
    }
    return 0;
}

// Handles a taken message; 0 when it was the quit message.
static int DispatchMessage(const WindowMessage &message)
{
    if (message.message == WM_QUIT) {
        shell_input.quit_flag = 1;
        return 0;
    }
    MainWndProc(message.message, message.wparam, message.lparam);
    return 1;
}

static int DrainMessages()
{
    WindowMessage message;
    while (TakeMessage(&message, 0))
        if (!DispatchMessage(message)) return 0;
    return 1;
}

void PumpMessages()
{
    if (!DrainMessages()) return;
    // The script starts once the main window is shown, active and has shown its
    // first frame: a first `shot` has a picture, a first key meets a drawn screen.
    if (!play_state.play_run || !main_window.app_active || !main_window.main_window_open || !PlayScriptStarted())
        return;
    WindowMessage message;
    if (NextPlayMessage(&message)) {
        DispatchMessage(message);
        DrainMessages();  // what the input caused (a close posts the quit message)
    }
}

static void PumpWaiting(int wait_ms)
{
    if (play_state.play_run) {
        PumpMessages();  // a script never waits for a person
        return;
    }
    WindowMessage message;
    if (TakeMessage(&message, wait_ms)) {
        if (message.message == WM_QUIT) shell_input.quit_flag = 1;
        DispatchMessage(message);
    }
    PumpMessages();
}

void PumpMessagesWait() { PumpWaiting(-1); }

void PumpMessagesWaitTimeout(int milliseconds) { PumpWaiting(milliseconds < 0 ? 0 : milliseconds); }

void PumpMessagesUntil(uint64_t deadline_ms)
{
    if (play_state.play_run) {
        PumpMessages();
        return;
    }
    // Each message ends one wait; the next waits for what is left of the time.
    for (uint64_t now; !shell_input.quit_flag && (now = GetMilliseconds()) < deadline_ms;) {
        uint64_t left = deadline_ms - now;
        PumpWaiting(left > INT32_MAX ? INT32_MAX : (int)left);
    }
    PumpMessages();
}

uint64_t GetMilliseconds() { return millisecond_clock ? millisecond_clock() : PlatformMilliseconds(); }

unsigned GetTicks()
{
    if (play_state.play_run) return play_state.play_ticks;
    // In 64 bits: ms x 50 in 32 bits would wrap after a day of uptime and make
    // one difference of two counts enormous.
    return (unsigned)(GetMilliseconds() * 50 / 1000);
}

void SetMillisecondClock(uint64_t (*clock)()) { millisecond_clock = clock; }
