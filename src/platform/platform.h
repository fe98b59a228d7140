// VELQ's platform layer: every operating-system service the engine uses, over
// SDL2. Nothing outside src/platform includes SDL; the rest of VELQ talks to the
// system only through the calls below. One thread: none of them is reentrant.
//
// Sections: start and stop; main window and events; display surface; clocks;
// message box; opener; dialog and splash windows; audio device; full screen and
// back; screenshots; file watcher.
#pragma once
#include <cstdint>

// ---- start and stop ----------------------------------------------------------

// Starts SDL's video and event subsystems and takes over SIGINT, SIGTERM and
// SIGHUP (see PlatformQuitRequested). headless = 1 (play runs) selects the
// offscreen video driver, and the dummy audio driver unless SDL_AUDIODRIVER is
// set; headless = 0 needs a display that shows windows: when SDL finds none and
// falls back to a driver that shows nothing, it fails. Returns 1, or 0 with the
// reason in PlatformError().
int PlatformInit(int headless);
void PlatformShutdown();
// 1 once the process was asked to end (SIGINT, SIGTERM or SIGHUP) since
// PlatformInit. The main window's pump turns it into a close (16), dialog
// windows into DIALOG_INPUT_QUIT, and an open message box is taken down; loops
// that never wait (the page layout) ask for it themselves.
int PlatformQuitRequested();
// 1 when a real display shows windows and message boxes (not offscreen/dummy).
int PlatformHasDisplay();
// SDL's text for the last failure.
const char *PlatformError();

// ---- main window and events --------------------------------------------------

// The window messages and key codes, numbered as Win32 numbers them: the window
// procedure, the dialogs and the play runs all speak these. The only table of them.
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
    WM_SYSKEYDOWN = 260,  // a key pressed with Alt held: only Alt+Enter is sent
    WM_MOUSEMOVE = 512,
    WM_LBUTTONDOWN = 513,
    WM_MOUSEWHEEL = 522,         // high 16 bits of wparam: the turn, signed, +120 a notch away from the reader
    WM_CONTENTCHANGED = 0x8000,  // a watched file changed (WM_APP: the first number free for programs)
};

enum { WHEEL_DELTA = 120 };  // one notch of the mouse wheel

enum { MK_LBUTTON = 1 };  // wparam bit of a mouse message: left button down

enum VirtualKey {
    VK_TAB = 9,  // dialogs only
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,  // Page Up
    VK_NEXT = 34,   // Page Down
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_X = 88,  // letters are their capital ASCII codes 65..90, digits 48..57
    VK_F1 = 112,
    VK_F12 = 123,
};

// 1 for the keys that turn an article's pages beyond the arrows (Page Up, Page
// Down, Home, End): the mouse wheel reaches the viewer as Page Up and Page Down.
// Screens that take any key (the exit sequence) pass these over.
int IsPageKey(int code);

// A window message in the form the window procedure handles (Win32 numbering):
// message code, word parameter, long parameter.
struct WindowMessage {
    unsigned message;
    uintptr_t wparam;
    intptr_t lparam;
};

// A rectangle in screen coordinates: right and bottom are exclusive.
struct WindowRect {
    int left, top, right, bottom;
};

// Creates the main window, hidden. windowed = 1: a resizable width x height
// window centred on the desktop; 0: a borderless desktop-size window on top.
// Returns 1, or 0 with the reason in PlatformError().
int PlatformOpenWindow(const char *title, int width, int height, int windowed);
void PlatformShowWindow();
void PlatformHideWindow();
void PlatformCloseWindow();  // destroys the window (and its renderer); safe when none
int PlatformWindowIsOpen();
// Replaces the main window's title (a tool's window shows its state there).
void PlatformSetWindowTitle(const char *title);
// Sets the window icon from a BMP file; a missing or unreadable file is skipped.
void PlatformSetWindowIcon(const char *bmp_path);
// The area the frame is shown in, in screen coordinates: the client area in a
// window; in full screen the centred aspect-kept 4:3 area the frame fills.
WindowRect PlatformClientRect();
void PlatformShowCursor(int show);

// Takes the next pending system event, translated into a window message, and
// returns 1; returns 0 when none arrived within wait_ms (0 = do not wait,
// -1 = wait without limit). Events with no message equivalent are dropped.
// Translation: close -> WM_CLOSE, moved -> WM_MOVE, resized -> WM_SIZE, exposed ->
// WM_PAINT, focus gained/shown -> WM_ACTIVATEAPP, key down -> WM_KEYDOWN with the
// virtual-key code (Alt+Enter -> WM_SYSKEYDOWN with VK_RETURN), mouse motion ->
// WM_SETCURSOR then WM_MOUSEMOVE, left button down -> WM_LBUTTONDOWN, wheel ->
// WM_MOUSEWHEEL, a change of a watched file (PlatformWatchFile) ->
// WM_CONTENTCHANGED; mouse messages carry client x in the low and y in the
// high 16 bits of lparam and the left-button state (MK_LBUTTON) in wparam. A
// request to end the process (a signal) that arrives while no main window is
// open is kept and becomes WM_CLOSE once one is open.
int PlatformNextMessage(WindowMessage *message, int wait_ms);
// The virtual-key code the main window takes for an SDL key code, 0 for a key it
// does not use (Tab and Space serve the dialogs only).
int TranslateKeyCode(int32_t sdl_key);
// The same for a dialog window, which takes only Tab, Enter, Escape, Space and the
// arrows.
int TranslateDialogKeyCode(int32_t sdl_key);

// ---- display surface ---------------------------------------------------------

// A display pixel format: bytes per pixel and the colour masks.
struct PixelFormat {
    int bytes_per_pixel;
    uint32_t red_mask, green_mask, blue_mask;
};

// The desktop's current pixel format. Returns 1, or 0 with PlatformError().
int PlatformDesktopFormat(PixelFormat *format);

// The set-up steps of the display, in the order they run. Each stands where one
// DirectDraw call stood, so each failure carries that call's report text.
enum DisplayStep {
    DISPLAY_CREATE = 0,       // renderer on the main window (DirectDrawCreate)
    DISPLAY_COOPERATE = 1,    // renderer draw state (SetCooperativeLevel)
    DISPLAY_MODE = 2,         // desktop-size full screen (SetDisplayMode)
    DISPLAY_PRIMARY = 3,      // renderer output reachable (CreateSurface, primary)
    DISPLAY_CLIPPER = 4,      // clip to the whole output (CreateClipper)
    DISPLAY_BIND = 5,         // renderer bound to the window (SetHWnd)
    DISPLAY_VIEWPORT = 6,     // viewport on the whole output (SetClipper)
    DISPLAY_BACK_BUFFER = 7,  // the streaming frame texture (back surface)
    DISPLAY_STEP_COUNT = 8
};
// Runs one set-up step; depth (15, 16 or 32), width and height matter only to
// DISPLAY_BACK_BUFFER. Returns 0 on success, else a non-zero failure code.
// DISPLAY_CREATE chooses how frames are shown for the run: through the window
// surface (a window, which shows the frame 1:1, or a renderer that would draw in
// software) or a renderer (full screen with an accelerated one); the environment
// variable VELQ_PRESENT=surface or =renderer chooses instead.
long PlatformDisplayStep(int step, int depth, int width, int height);
// How frames are shown, for the trace: "the window surface (...)", "the opengl
// renderer", ...; "none" before DISPLAY_CREATE.
const char *PlatformPresentPath();
// Locks the whole back buffer for writing. Returns 1 with its memory and row
// pitch in bytes, or 0.
int PlatformLockFrame(void **pixels, int *pitch);
void PlatformUnlockFrame();
// Copies the frame onto target (screen coordinates, stretched) and presents it (a
// renderer with vertical sync); the rest of the window is black.
void PlatformPresentFrame(WindowRect target);
// Destroys the texture and the renderer; safe to call more than once.
void PlatformReleaseDisplay();

// ---- clocks ------------------------------------------------------------------

uint64_t PlatformMilliseconds();  // monotonic, since the platform started
void PlatformSleep(int milliseconds);
// The local wall-clock hour (0..23) and minute (0..59), or the fixed time a
// play run set with SetFixedClock.
void GetLocalClock(int *hour, int *minute);
// Fixes the time GetLocalClock reports; a negative hour returns to the real clock.
void SetFixedClock(int hour, int minute);
// The process's peak resident memory so far, in KB (0 when the system does not
// say): start-up's trace reports how much each step raised it.
long PlatformPeakMemoryKB();
// Processor time the whole process (all its threads) has used, in microseconds.
uint64_t PlatformProcessMicroseconds();
// Milliseconds until the local wall clock's minute has changed (a few past the
// turn, so that a wait this long ends on the new minute): 1 .. 60000 + margin.
int MillisecondsToNextMinute();

// ---- message box -------------------------------------------------------------

// A modal message box with one OK button (blocks until it is closed). Returns 1
// when it was shown and closed by the reader; 0 when no box could be shown (no
// display, or the system box failed: for instance an X server without the core
// fonts SDL's box draws with) or when a request to end the process took it down
// (PlatformQuitRequested says which).
int PlatformMessageBox(const char *caption, const char *text);

// ---- opener ------------------------------------------------------------------

enum { OPENER_LABEL_LENGTH = 256 };

// Hands target to the desktop's opener (xdg-open, or $VELQ_OPENER) as one
// argument, without a shell; not waited for. `label` (null: the target) is what
// a later failure report names, cut to OPENER_LABEL_LENGTH. Returns 1 when the
// program was started, else 0 with the reason in why ("the opener 'xdg-open'
// could not be started: No such file or directory").
int OpenTarget(const char *target, const char *label, char *why, int why_size);
// Reaps the openers that have ended, never waiting. Returns 1 with the label of
// one that failed (exit status not 0, or ended by a signal) and the reason in
// why ("the opener 'xdg-open' ended with status 4"); 0 when none of the ended
// ones failed. Call until it returns 0. At most 64 openers are followed at once.
int TakeOpenerFailure(char *label, int label_size, char *why, int why_size);
// How many openers were started and not yet reaped.
int OpenersRunning();

// ---- dialog and splash windows (src/platform/dialog_sdl.cpp) ----------------------
// Small windows of their own for the setup dialog and the splash picture, opened
// before the main window exists. VELQ draws their 32-bit pixels (0x00RRGGBB, rows
// without gaps); these calls only show them and report input. Limit: 2 such windows
// open at once. Keys are reported as Win32 virtual-key codes (9 Tab, 13 Enter,
// 27 Escape, 32 Space, 37-40 arrows).
enum {
    MAX_DIALOG_WINDOWS = 2,
    DIALOG_INPUT_NONE = 0,    // nothing arrived within the wait
    DIALOG_INPUT_KEY,         // key pressed: key, shift
    DIALOG_INPUT_MOUSE_DOWN,  // left button pressed at x, y (window pixels)
    DIALOG_INPUT_MOUSE_UP,    // left button released at x, y
    DIALOG_INPUT_MOUSE_MOVE,  // pointer moved to x, y
    DIALOG_INPUT_CLOSE,       // the window's close box (or the window manager's close)
    DIALOG_INPUT_QUIT,        // the process is asked to end (signal, session end)
    DIALOG_INPUT_REDRAW,      // the window's pixels must be shown again
};
struct DialogInput {
    int kind;
    int key, shift;
    int x, y;
};
// Opens a centred window of width x height pixels: with a caption bar showing
// `title` when `has_caption`, borderless otherwise. Returns a handle (1 or more), or
// 0 when there is no display to open it on (no X server, or the offscreen and dummy
// drivers of headless runs); the reason has then been written to standard error.
int OpenDialogWindow(const char *title, int width, int height, int has_caption);
// Shows width x height pixels (the window's size) in the window.
void PresentDialogWindow(int window, const uint32_t *pixels);
// Waits up to timeout_ms for input to the window; 1 with `input` filled, 0 when none.
// A quit request is reported and left queued, for the main window's pump to see too.
int WaitDialogInput(int window, DialogInput *input, int timeout_ms);
void CloseDialogWindow(int window);
// Reads a BMP file (any depth SDL reads) at a file-system path into a new block of
// 0x00RRGGBB pixels (free with MemFree); null when it cannot be read.
uint32_t *LoadBMPFile(const char *path, int *width, int *height);
// For the main window's pump: 1 when an SDL event (an SDL_Event *) belongs to one of
// these windows, which then handles it (the splash shows its picture again when
// exposed); the pump drops it instead of translating it for the main window.
int HandleDialogWindowEvent(const void *sdl_event);

// ---- data files (src/platform/datafiles.cpp) ----------------------------------
// VELQ's data folders: "demo" (the bundled magazine) and "res" (the dialog font, the
// splash picture and the window icon). They are found from the running program's own
// location, never from a path compiled in, so that a build folder and an installed
// prefix both work, and a prefix still works after it has been moved.
enum { DATA_PATH_LENGTH = 4096 };  // room for a data folder's path (PATH_MAX)

// Looks for the data folder NAME from the program's folder (the folder of the running
// executable's file, /proc/self/exe: every symbolic link on the way resolved), in this order:
//   1. PROGRAM_FOLDER/NAME               a build folder (build/velq beside build/demo)
//   2. PROGRAM_FOLDER/../share/velq/NAME an installed prefix (P/bin/velq, P/share/velq/NAME;
//      the step from the programs' folder to the data is fixed when the build is configured)
// Writes the real path of the first that is a folder to `path` and returns 1. Returns 0
// when neither is, or a path does not fit; `looked` (may be null) then names the places
// tried, "A or B", for the message that says the folder is missing.
int FindDataFolder(const char *name, char *path, int size, char *looked, int looked_size);
// The same rule from a given folder in place of the program's.
int FindDataFolderFrom(const char *program_folder, const char *name, char *path, int size, char *looked,
                       int looked_size);
// The path of a file of "res": $VELQ_RES_DIR/NAME when that variable is set, else
// NAME in the data folder "res". 0 when the folder is not found or the path does not fit.
int ResourcePath(const char *name, char *path, int size);

// ---- audio device (sound subsystem: src/platform/audio_sdl.cpp) -------------

// The mixer's fill function: writes `frames` interleaved stereo signed 16-bit
// frames into out. Runs on SDL's audio thread.
typedef void (*AudioFillFunction)(int16_t *out, int frames);
// Opens the default output at rate Hz, stereo, signed 16-bit (SDL converts when
// the hardware differs), paused. Honours SDL_AUDIODRIVER (dummy, disk, ...).
// Returns 1, or 0 with the reason in PlatformError() (no device: run silently).
int OpenAudioOutput(int rate, AudioFillFunction fill);
void StartAudioOutput();  // unpauses: fill starts being called
void CloseAudioOutput();  // stops and closes; waits for a running fill; safe when none
// Around every change of state that fill reads; nothing happens when no output is open.
void LockAudioOutput();
void UnlockAudioOutput();
// Decodes a WAV file image (any format SDL reads) into interleaved stereo signed
// 16-bit frames at rate Hz. Returns a MemAlloc block the caller frees with MemFree,
// its frame count and the file's own rate; null with PlatformError() on failure.
int16_t *DecodeWav(const void *data, int size, int rate, int *frames, int *source_rate);

// ---- full screen and back (src/platform/fullscreen_sdl.cpp) -------------------

// Turns the main window into a borderless desktop-size full screen (1), in which
// the frame keeps its aspect, or back into a resizable window of the frame's size
// centred on the desktop (0). The renderer and its frame texture stay. Returns 1,
// or 0 with the reason in PlatformError() (the window is left as it was).
int PlatformSetFullscreen(int fullscreen);

// ---- screenshots (src/platform/screenshot.cpp) -------------------------------

enum { SCREENSHOT_PATH_LENGTH = 1024 };
// The folder pictures are saved in: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR
// line of $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else
// ~/Pictures. Relative values are ignored, as XDG asks. 0 when HOME is needed and
// not set, or the path does not fit.
int PicturesFolder(char *folder, int size);
// Makes the pictures folder (and its missing parents) and creates in it a new,
// empty file "velq-YYYYMMDD-HHMMSS.png" of the local time; when that name is
// taken, "velq-YYYYMMDD-HHMMSS-2.png" and so on up to -99. The name is reserved
// by creating the file exclusively, so no file is ever overwritten. Returns 1
// with the path, or 0 with the reason in `why`.
int ReserveScreenshotFile(char *path, int size, char *why, int why_size);

// ---- file watcher (src/platform/watch_linux.cpp) -------------------------------
// Authors' live preview: inotify on the folders of the watched files. Nothing is
// polled: the message wait reads the watcher's descriptor only when it woke up
// anyway (a wait is cut into slices of 100 ms), so a change is reported within
// about 0.1 s and an unchanged folder costs nothing. Limits: 64 watched files
// in 16 folders; a file past them is not watched (0).

enum { MAX_WATCHED_FILES = 64, MAX_WATCHED_FOLDERS = 16 };
// Watches the file at `path` (which need not exist yet): a write, creation,
// removal or rename onto or away from that name in its folder is a change. The
// name's letter case is ignored. Returns 1 when it is watched.
int PlatformWatchFile(const char *path);
// Forgets every watched file and folder (the watcher's descriptor stays open).
void PlatformClearWatches();
// Closes the watcher; PlatformShutdown does it.
void PlatformStopWatching();
// 1 when a watched file changed since the last call: every pending report is
// read at once, so one save that writes a file several times is one change.
int PlatformTakeFileChange();
