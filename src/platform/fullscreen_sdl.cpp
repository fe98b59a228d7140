// Alt+Enter: the main window between full screen and a window, as the reader
// switches at any time. Full screen is the same borderless desktop-size form the
// run starts in; the frame's aspect is kept by FrameArea (window_sdl.cpp) from
// main_sdl_windowed.
#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl_state.h"

int PlatformSetFullscreen(int fullscreen)
{
    if (!sdl_window.main_sdl_window) {
        SDL_SetError("no main window");
        return 0;
    }
    if (fullscreen) {
        // Cover the desktop as a run started full screen does: the full-screen state
        // alone is carried out by the window manager, and without one (a bare X
        // server) the window would keep its size.
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(sdl_window.main_sdl_window), &desktop) == 0) {
            SDL_SetWindowBordered(sdl_window.main_sdl_window, SDL_FALSE);
            SDL_SetWindowPosition(sdl_window.main_sdl_window, 0, 0);
            SDL_SetWindowSize(sdl_window.main_sdl_window, desktop.w, desktop.h);
        }
        if (SDL_SetWindowFullscreen(sdl_window.main_sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return 0;
        sdl_window.main_sdl_windowed = 0;
        return 1;
    }
    if (SDL_SetWindowFullscreen(sdl_window.main_sdl_window, 0) != 0) return 0;
    // A run started full screen opened a borderless window on top of everything:
    // give it the frame of an ordinary window.
    SDL_SetWindowAlwaysOnTop(sdl_window.main_sdl_window, SDL_FALSE);
    SDL_SetWindowBordered(sdl_window.main_sdl_window, SDL_TRUE);
    SDL_SetWindowResizable(sdl_window.main_sdl_window, SDL_TRUE);
    SDL_SetWindowSize(sdl_window.main_sdl_window, sdl_window.window_frame_width, sdl_window.window_frame_height);
    SDL_SetWindowPosition(sdl_window.main_sdl_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    sdl_window.main_sdl_windowed = 1;
    return 1;
}
