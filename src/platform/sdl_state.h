// State shared by the SDL backend files of the platform layer (never included
// outside src/platform).
#pragma once
#include <SDL.h>

// The main window as the backend holds it; the initial values are the state
// before PlatformOpenWindow.
struct SdlWindow {
    SDL_Window *main_sdl_window = nullptr;
    int main_sdl_windowed = 1;
    // The size of the frame the main window shows (PlatformOpenWindow's width and
    // height): full screen keeps its aspect, and a window returns to this size.
    int window_frame_width = 640, window_frame_height = 480;
};
extern SdlWindow sdl_window;

// 1 when the current video driver shows windows (not offscreen or dummy).
int VideoDriverShowsWindows();

// Requests to end the process (signals.cpp): PlatformInit installs the handlers
// that raise PlatformQuitRequested's flag, PlatformShutdown puts the previous
// ones back and lowers it.
void InstallQuitSignals();
void RestoreQuitSignals();
// The ids of this process's child processes (at most `max`); the count.
int ListChildProcesses(int *pids, int max);
