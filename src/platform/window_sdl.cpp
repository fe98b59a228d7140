// The SDL side of the main window: start-up of the video subsystem, the window
// itself, and the translation of SDL events into the window messages the window
// procedure handles.
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl_state.h"

SdlWindow sdl_window;

static int platform_started = 0;
static int platform_real_display = 0;

// Messages translated from one event but not yet handed out.
static WindowMessage pending[2];
static int pending_count = 0, pending_next = 0;
// A request to end the process (a signal) that came while no main window was
// open, during loading: it closes the main window as soon as there is one.
static int close_requested = 0;
// The request to end the process (PlatformQuitRequested) has become a close.
static int quit_signal_taken = 0;

// While this thread waits for events and an event is queued, SDL wakes the wait by
// sending a message to a shown window over a second X connection. A window
// destroyed at once after that event (the splash's, or the main window when it is
// asked to close) can be gone before the server takes the message: the server then
// answers that second connection with BadWindow. Nothing is lost, but Xlib's default
// handler would end the process with status 1 when it reads that answer (at the
// latest when SDL closes the connection). Installed before SDL starts, so that
// SDL's own handler hands on to it, and kept until SDL has closed its connections.
static XErrorHandler default_x_error_handler = nullptr;

static int HandleXError(Display *display, XErrorEvent *error)
{
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    return default_x_error_handler ? default_x_error_handler(display, error) : 0;
}

// The offscreen and dummy drivers open windows nobody can see or operate.
int VideoDriverShowsWindows()
{
    const char *driver = SDL_GetCurrentVideoDriver();
    return driver && strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

int PlatformInit(int headless)
{
    if (platform_started) return 1;
    if (headless) {
        // A play run neither needs nor shows a window: the offscreen driver renders
        // the same frames in memory, and sound goes nowhere unless asked for.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Nothing is shown, so no GPU stack is loaded: SDL's own software
        // renderer draws into the window's plain memory framebuffer.
        SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // VELQ's own, in signals.cpp
    default_x_error_handler = XSetErrorHandler(HandleXError);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        XSetErrorHandler(default_x_error_handler);
        return 0;
    }
    platform_real_display = VideoDriverShowsWindows();
    if (!headless && !platform_real_display) {
        // SDL falls back to a driver that shows nothing when no display answers; a
        // reader's run would then go on invisibly until killed.
        const char *driver = SDL_GetCurrentVideoDriver();
        SDL_Quit();
        XSetErrorHandler(default_x_error_handler);
        SDL_SetError("the only video driver left is \"%s\", which shows no windows", driver ? driver : "none");
        return 0;
    }
    InstallQuitSignals();
    platform_started = 1;
    return 1;
}

void PlatformShutdown()
{
    if (!platform_started) return;
    PlatformCloseWindow();
    PlatformStopWatching();
    SDL_Quit();
    XSetErrorHandler(default_x_error_handler);
    RestoreQuitSignals();
    platform_started = 0;
    platform_real_display = 0;
    close_requested = 0;
    quit_signal_taken = 0;
}

int PlatformHasDisplay() { return platform_real_display; }

const char *PlatformError() { return SDL_GetError(); }

int PlatformOpenWindow(const char *title, int width, int height, int windowed)
{
    if (!platform_started) {
        SDL_SetError("the platform layer is not started");
        return 0;
    }
    PlatformCloseWindow();
    sdl_window.main_sdl_windowed = windowed;
    sdl_window.window_frame_width = width;
    sdl_window.window_frame_height = height;
    if (windowed) {
        sdl_window.main_sdl_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                                      height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    } else {
        SDL_DisplayMode desktop;
        int w = width, h = height;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            w = desktop.w;
            h = desktop.h;
        }
        sdl_window.main_sdl_window =
            SDL_CreateWindow(title, 0, 0, w, h, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP);
    }
    return sdl_window.main_sdl_window != nullptr;
}

void PlatformShowWindow()
{
    if (!sdl_window.main_sdl_window) return;
    SDL_ShowWindow(sdl_window.main_sdl_window);
    SDL_RaiseWindow(sdl_window.main_sdl_window);
}

void PlatformHideWindow()
{
    if (sdl_window.main_sdl_window) SDL_HideWindow(sdl_window.main_sdl_window);
}

void PlatformCloseWindow()
{
    PlatformReleaseDisplay();
    if (sdl_window.main_sdl_window) SDL_DestroyWindow(sdl_window.main_sdl_window);
    sdl_window.main_sdl_window = nullptr;
    pending_count = pending_next = 0;  // the rest of a gone window's event
}

int PlatformWindowIsOpen() { return sdl_window.main_sdl_window != nullptr; }

void PlatformSetWindowTitle(const char *title)
{
    if (sdl_window.main_sdl_window && title) SDL_SetWindowTitle(sdl_window.main_sdl_window, title);
}

void PlatformSetWindowIcon(const char *bmp_path)
{
    if (!sdl_window.main_sdl_window || !bmp_path) return;
    SDL_Surface *icon = SDL_LoadBMP(bmp_path);
    if (!icon) return;  // the icon is decoration: a missing file is not an error
    SDL_SetWindowIcon(sdl_window.main_sdl_window, icon);
    SDL_FreeSurface(icon);
}

// The area of the window the frame fills, in window coordinates: the whole
// client area in a window, the largest centred area of the frame's aspect in
// full screen.
static SDL_Rect FrameArea()
{
    SDL_Rect area = {0, 0, 0, 0};
    if (!sdl_window.main_sdl_window) return area;
    SDL_GetWindowSize(sdl_window.main_sdl_window, &area.w, &area.h);
    if (sdl_window.main_sdl_windowed || area.w <= 0 || area.h <= 0) return area;
    int fw = sdl_window.window_frame_width, fh = sdl_window.window_frame_height;
    // Compare w/h with fw/fh in integers: the wider side gets black bars.
    if ((long long)area.w * fh > (long long)area.h * fw) {
        int w = (int)((long long)area.h * fw / fh);
        area.x = (area.w - w) / 2;
        area.w = w;
    } else {
        int h = (int)((long long)area.w * fh / fw);
        area.y = (area.h - h) / 2;
        area.h = h;
    }
    return area;
}

WindowRect PlatformClientRect()
{
    WindowRect rect = {0, 0, 0, 0};
    if (!sdl_window.main_sdl_window) return rect;
    int x = 0, y = 0;
    SDL_GetWindowPosition(sdl_window.main_sdl_window, &x, &y);
    SDL_Rect area = FrameArea();
    rect.left = x + area.x;
    rect.top = y + area.y;
    rect.right = rect.left + area.w;
    rect.bottom = rect.top + area.h;
    return rect;
}

void PlatformShowCursor(int show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

// Mouse position relative to the frame area, kept inside it, packed the way a
// mouse message carries it: x in the low 16 bits, y in the high 16 bits.
static intptr_t PackMouse(int x, int y)
{
    SDL_Rect area = FrameArea();
    x -= area.x;
    y -= area.y;
    if (x >= area.w) x = area.w - 1;
    if (y >= area.h) y = area.h - 1;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return (intptr_t)(((uint32_t)(y & 0xFFFF) << 16) | (uint32_t)(x & 0xFFFF));
}

static int IsMainWindowEvent(uint32_t window_id)
{
    return sdl_window.main_sdl_window && window_id == SDL_GetWindowID(sdl_window.main_sdl_window);
}

// One SDL event into at most two messages (a mouse move is preceded by the
// set-cursor message, as the system sends it). Returns the count.
static int TranslateEvent(const SDL_Event &event, WindowMessage out[2])
{
    if (HandleDialogWindowEvent(&event)) return 0;  // the splash's own event
    switch (event.type) {
    case SDL_QUIT:  // the session or the last window asks to end: as a close does
        if (!sdl_window.main_sdl_window) {
            close_requested = 1;
            return 0;
        }
        out[0] = {WM_CLOSE, 0, 0};
        return 1;
    case SDL_WINDOWEVENT:
        if (!IsMainWindowEvent(event.window.windowID)) return 0;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out[0] = {WM_CLOSE, 0, 0}; return 1;
        case SDL_WINDOWEVENT_MOVED: out[0] = {WM_MOVE, 0, 0}; return 1;
        case SDL_WINDOWEVENT_SIZE_CHANGED: out[0] = {WM_SIZE, 0, 0}; return 1;
        case SDL_WINDOWEVENT_EXPOSED: out[0] = {WM_PAINT, 0, 0}; return 1;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_FOCUS_GAINED: out[0] = {WM_ACTIVATEAPP, 1, 0}; return 1;
        default: return 0;
        }
    case SDL_KEYDOWN: {
        if (!IsMainWindowEvent(event.key.windowID)) return 0;
        int code = TranslateKeyCode(event.key.keysym.sym);
        if (!code) return 0;
        // Alt+Enter is the window's own key (full screen and back), as the system
        // sends it: a key with Alt held.
        int alt_enter = code == VK_RETURN && (event.key.keysym.mod & KMOD_ALT);
        out[0] = {alt_enter ? (unsigned)WM_SYSKEYDOWN : (unsigned)WM_KEYDOWN, (uintptr_t)code, 0};
        return 1;
    }
    case SDL_MOUSEWHEEL: {
        if (!IsMainWindowEvent(event.wheel.windowID) || event.wheel.y == 0) return 0;
        int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        if (notches > 100) notches = 100;  // the count must fit the message's 16 bits
        if (notches < -100) notches = -100;
        out[0] = {WM_MOUSEWHEEL, (uintptr_t)(uint16_t)(int16_t)(notches * WHEEL_DELTA) << 16, 0};
        return 1;
    }
    case SDL_MOUSEMOTION: {
        if (!IsMainWindowEvent(event.motion.windowID)) return 0;
        uintptr_t left = (event.motion.state & SDL_BUTTON_LMASK) ? MK_LBUTTON : 0;
        out[0] = {WM_SETCURSOR, 0, 0};
        out[1] = {WM_MOUSEMOVE, left, PackMouse(event.motion.x, event.motion.y)};
        return 2;
    }
    case SDL_MOUSEBUTTONDOWN:
        if (!IsMainWindowEvent(event.button.windowID) || event.button.button != SDL_BUTTON_LEFT) return 0;
        out[0] = {WM_LBUTTONDOWN, MK_LBUTTON, PackMouse(event.button.x, event.button.y)};
        return 1;
    case SDL_MOUSEBUTTONUP:
        // The window procedure has no button-up message; a move with the
        // button bit clear tells it the press is over, so the next press on
        // the same spot is a new click.
        if (!IsMainWindowEvent(event.button.windowID) || event.button.button != SDL_BUTTON_LEFT) return 0;
        out[0] = {WM_MOUSEMOVE, 0, PackMouse(event.button.x, event.button.y)};
        return 1;
    default: return 0;
    }
}

// A request to end the process is a close of the main window, once there is one.
static int TakeCloseRequest(WindowMessage *message)
{
    if (!sdl_window.main_sdl_window) return 0;
    if (close_requested) {
        close_requested = 0;
    } else if (PlatformQuitRequested() && !quit_signal_taken) {
        quit_signal_taken = 1;
    } else {
        return 0;
    }
    *message = {WM_CLOSE, 0, 0};
    return 1;
}

// Waits are cut into slices of this length, so a signal that arrives during a
// long wait is seen within one slice.
static const uint64_t WAIT_SLICE_MS = 100;

int PlatformNextMessage(WindowMessage *message, int wait_ms)
{
    if (pending_next < pending_count) {
        *message = pending[pending_next++];
        return 1;
    }
    if (!platform_started) return 0;
    uint64_t deadline = wait_ms > 0 ? SDL_GetTicks64() + (uint64_t)wait_ms : 0;
    for (;;) {
        if (TakeCloseRequest(message)) return 1;
        if (sdl_window.main_sdl_window && PlatformTakeFileChange()) {
            *message = {WM_CONTENTCHANGED, 0, 0};
            return 1;
        }
        SDL_Event event;
        int got;
        if (wait_ms == 0) {
            got = SDL_PollEvent(&event);
            if (!got) return 0;
        } else {
            uint64_t now = SDL_GetTicks64();
            if (wait_ms > 0 && now >= deadline) return 0;
            uint64_t left = wait_ms > 0 ? deadline - now : WAIT_SLICE_MS;
            got = SDL_WaitEventTimeout(&event, (int)(left < WAIT_SLICE_MS ? left : WAIT_SLICE_MS));
            if (!got) continue;
        }
        pending_count = TranslateEvent(event, pending);
        pending_next = 0;
        if (pending_count > 0) {
            *message = pending[pending_next++];
            return 1;
        }
        // An event without a message equivalent: keep waiting (or polling).
    }
}
