// Process-wide state shared by the shell, the window procedure, the viewer and the
// exit sequence: the ground floor of the shell, which every other module of it may
// use. One thread: the loops read and clear what the window procedure stores in
// shell_input between two passes of their message pump.
#pragma once
#include <cstdint>

#include "image/bitmap.h"
#include "platform/platform.h"

// A frame-buffer page: screen_width x screen_height pixels 0x00RRGGBB, row after row.
typedef uint32_t *FrameBuffer;

// What the run was started with: the stored settings, the setup dialog's
// choices and the command line's say. The initial values are the defaults.
struct SetupSettings {
    int color_depth = 32;   // full-screen depth asked for: 16 or 32
    int windowed = 0;       // 1 = window on the desktop, 0 = full screen
    int show_setup = 1;     // 1 = show the setup dialog at start
    int sound_setting = 1;  // the dialog's Sound check box
    int force_setup = 0;    // a command-line argument forces the dialog
};
extern SetupSettings setup_settings;
// music_on and sfx_on, the sound switches, belong to the sound layer (sound/sound.h).

// The frame, its three pages and the four screen pictures. The pages are
// allocated and the pictures loaded at start and kept until shut-down; the
// initial values are the state before start-up.
struct ScreenPages {
    int screen_width = 640, screen_height = 480;  // the frame size every page has
    FrameBuffer screen_page = nullptr;            // what is on screen
    FrameBuffer work_page = nullptr;              // where an article page is composed
    FrameBuffer back_page = nullptr;              // untouched copy of the composed page
    bitmap_t pic_full = {nullptr, 0, 0};          // "_full.jpg": background of the upper screen area
    bitmap_t pic_help1 = {nullptr, 0, 0};         // "_help1.jpg": bottom bar of the main menu
    bitmap_t pic_help2 = {nullptr, 0, 0};         // "_help2.jpg": bottom bar of the article screen
    bitmap_t pic_topbar = {nullptr, 0, 0};        // "_topbar.jpg": top bar of the article screen
};
extern ScreenPages screen_pages;

// Back to the state before start-up: 640 x 480, no pages, no pictures (what
// they held is not released: start-up's table releases it).
void ResetScreenPages();

// What the window procedure stores for the loops to read, and the run's flags;
// the initial values are the state at start.
struct ShellInput {
    int last_key = 0;                // virtual-key code of the last key press, 0 once consumed
    int mouse_x = 0, mouse_y = 0;    // pointer in frame-buffer pixels
    int mouse_button = 0;            // 1 while the last mouse message had the left button down
    int click_x = -1, click_y = -1;  // last left-button press, -1 when none is pending
    int quit_flag = 0;               // the pump has seen the quit message
    int exit_flag = 0;               // the reader left the magazine from inside an article
    int redraw_flag = 0;             // the main menu must be drawn again
    int fatal_flag = 0;              // a fatal error was reported: nothing is presented any more
    int content_changed = 0;         // a watched file changed (WM_CONTENTCHANGED); the viewer clears it
};
extern ShellInput shell_input;

// Back to the state at start: no key, no click, the pointer at (0, 0), no flag set.
void ResetShellInput();

// How a loop reads the pending key: KEY_TAKE consumes it (the loop acts on it),
// KEY_PEEK leaves it for the loop that acts (a page flip ends on a key the
// article view then reads).
enum KeyRead { KEY_PEEK, KEY_TAKE };
// The virtual-key code of the key press the window procedure stored, 0 when none.
int ReadKey(KeyRead how);

// The main window as the display, the message boxes and the window procedure
// see it; the initial values are the state before InitDisplay.
struct MainWindow {
    int main_window_open = 0;                  // the main window exists (InitDisplay created it)
    int app_active = 0;                        // set by the first activation message; Present waits for it
    WindowRect client_rect = {0, 0, 0, 0};     // where the frame is shown, screen coordinates
    const uint32_t *last_presented = nullptr;  // the page most recently presented, null before the first
    int display_depth = 32;                    // the display's real depth after CheckPixelFormat: 15, 16 or 32
    int quiet_boxes = 0;                       // 1 while boxes must stay off the screen (play runs, no display)
};
extern MainWindow main_window;

// Back to the state before InitDisplay (nothing is closed: DestroyMainWindow does that).
void ResetMainWindow();

// VELQ_TRACE=1 in the environment: diagnostic lines on standard error, for
// checks from outside: what the window procedure stored (keys, the client size,
// mouse positions in frame pixels), each start-up step's time and memory, and the
// moment the first frame was presented.
int TraceEnabled();
