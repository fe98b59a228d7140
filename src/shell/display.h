// Display output: the main window and a streaming texture in the display's pixel
// format. A 32-bit page is converted (ConvertPixels) into the locked texture and
// copied onto the client area, stretched in a window and scaled with its aspect
// kept in full screen. Depths: 32 -> XRGB8888, 16 -> RGB565, 15 -> XRGB1555.
#pragma once
#include <cstdint>

#include "platform/platform.h"

// Opens the main window and the display for frames of width x height pixels
// (which become screen_width and screen_height). windowed = 1: a resizable window
// on the desktop's format; 0: desktop-size full screen at `depth` (16 or 32).
// icon_path may be null or name a missing file. Returns 1 when ready, 0 after a
// failure (the failure boxes have been shown and the display released; a main
// window that was made is left for the caller to destroy). The window procedure's
// side calls it: InitDisplay (shell/window.h).
int OpenDisplay(const char *icon_path, int width, int height, int depth, int windowed, const char *title);

// Sets display_depth from a pixel format: 4 bytes -> 32; 2 bytes -> 15 when the
// masks are exactly 5-5-5, else 16; anything else shows "Videomode not
// supported!..." (caption "ERROR") and returns 0.
int CheckPixelFormat(const PixelFormat *format);
// A line added after the "Videomode not supported!..." text, saying where the
// depth asked for came from and how to change it; null or "" for none.
void SetUnsupportedModeHint(const char *hint);

// Shows one page of pixel_count = screen_width x screen_height pixels. Does
// nothing before activation or after a fatal error.
void Present(const uint32_t *page, int pixel_count);

// Alt+Enter: switches the main window between full screen and a window, keeps
// `windowed` in step (the cursor follows it) and shows the last page again at
// the new size. The colour depth and the settings file stay as they are.
// Returns 1, or 0 with a line on standard error (the window stays as it was).
int ToggleFullScreen();

// F12: saves `page` (screen_width x screen_height, as presented) as a PNG under
// a new name in the pictures folder (ReserveScreenshotFile) and names it in one
// line on standard output. Returns 1, or 0 with a line on standard error; the
// run goes on either way.
int SaveScreenshot(const uint32_t *page);

// Releases the texture and the renderer. Safe to call more than once.
void ReleaseDisplay();

// Locks the whole back buffer (the frame texture): its memory, or null.
void *LockBackBuffer(int *pitch);
void UnlockBackBuffer();

// Converts a page into a locked surface of the given pitch: one ConvertPixels
// call when the pitch is exactly the row size of display_depth, else row by row.
void ConvertIntoSurface(void *surface, int pitch, const uint32_t *page, int pixel_count);

// The function each set-up step runs (PlatformDisplayStep; tests replace it to
// make a step fail). Null restores the platform.
void SetDisplayStepRunner(long (*runner)(int step, int depth, int width, int height));
