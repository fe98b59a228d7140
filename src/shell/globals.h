// Process-wide state shared by the shell, the window procedure, the viewer and the
// exit sequence: the ground floor of the shell, which every other module of it may
// use. Plain globals, one thread: the loops read and clear what the window
// procedure stores between two passes of their message pump.
#pragma once
#include <cstdint>

#include "image/bitmap.h"
#include "platform/platform.h"

// A frame-buffer page: screen_width x screen_height pixels 0x00RRGGBB, row after row.
typedef uint32_t *FrameBuffer;

extern int screen_width, screen_height;  // 640, 480
extern int color_depth;                  // full-screen depth asked for: 16 or 32
extern int windowed;                     // 1 = window on the desktop, 0 = full screen
extern int show_setup;                   // 1 = show the setup dialog at start
extern int sound_setting;                // the dialog's Sound check box
extern int force_setup;                  // a command-line argument forces the dialog
// music_on and sfx_on, the sound switches, belong to the sound layer (sound/sound.h).

extern FrameBuffer screen_page;  // what is on screen
extern FrameBuffer work_page;    // where an article page is composed
extern FrameBuffer back_page;    // untouched copy of the composed page

// The four screen pictures, loaded at start and kept until shut-down.
extern bitmap_t pic_full;    // "_full.jpg": background of the upper screen area
extern bitmap_t pic_help1;   // "_help1.jpg": bottom bar of the main menu
extern bitmap_t pic_help2;   // "_help2.jpg": bottom bar of the article screen
extern bitmap_t pic_topbar;  // "_topbar.jpg": top bar of the article screen

extern int quit_flag;         // the pump has seen the quit message
extern int exit_flag;         // the reader left the magazine from inside an article
extern int last_key;          // virtual-key code of the last key press, 0 once consumed
extern int redraw_flag;       // the main menu must be drawn again
extern int mouse_x, mouse_y;  // pointer in frame-buffer pixels
extern int click_x, click_y;  // last left-button press, -1 when none is pending
extern int fatal_flag;        // a fatal error was reported: nothing is presented any more

// The main window as the display and the window procedure both see it.
extern int main_window_open;            // the main window exists (InitDisplay created it)
extern int app_active;                  // set by the first activation message; Present waits for it
extern WindowRect client_rect;          // where the frame is shown, screen coordinates
extern const uint32_t *last_presented;  // the page most recently presented, null before the first

// VELQ_TRACE=1 in the environment: diagnostic lines on standard error, for
// checks from outside: what the window procedure stored (keys, the client size,
// mouse positions in frame pixels), each start-up step's time and memory, and the
// moment the first frame was presented.
int TraceEnabled();
