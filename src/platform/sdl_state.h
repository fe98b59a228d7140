// State shared by the SDL backend files of the platform layer (never included
// outside src/platform).
#pragma once
#include <SDL.h>

extern SDL_Window *main_sdl_window;
extern int main_sdl_windowed;
extern int main_frame_width, main_frame_height;
