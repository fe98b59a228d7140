// Process-wide state shared by the shell, the window procedure, the viewer and the
// exit sequence. Plain globals, one thread: the loops read and clear what the
// window procedure stores between two passes of their message pump.
#pragma once
#include <cstdint>

// A frame-buffer page: screen_width x screen_height pixels 0x00RRGGBB, row after row.
typedef uint32_t *FrameBuffer;

extern int screen_width, screen_height;  // 640, 480
extern int color_depth;                  // full-screen depth asked for: 16 or 32
extern int windowed;                     // 1 = window on the desktop, 0 = full screen
extern int show_setup;                   // 1 = show the setup dialog at start
extern int sound_setting;                // the dialog's Sound check box
extern int music_on;                     // the sound system is live, music may play
extern int sfx_on;                       // interface sound effects may play
extern int force_setup;                  // a command-line argument forces the dialog

extern FrameBuffer screen_page;  // what is on screen
extern FrameBuffer work_page;    // where an article page is composed
extern FrameBuffer back_page;    // untouched copy of the composed page

extern int quit_flag;    // the pump has seen the quit message
extern int exit_flag;    // the reader left the magazine from inside an article
extern int last_key;     // virtual-key code of the last key press, 0 once consumed
extern int redraw_flag;  // the main menu must be drawn again
extern int mouse_x, mouse_y;  // pointer in frame-buffer pixels
extern int click_x, click_y;  // last left-button press, -1 when none is pending
extern int fatal_flag;        // a fatal error was reported: nothing is presented any more
