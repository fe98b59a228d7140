// The one path by which fatal errors reach the reader, and the message box that
// every report of the shell goes through.
#pragma once

// Formats "VELQ EXCEPTION: '%s'\n" with text (1024 bytes at most) and hands it
// to FatalError.
void VelqException(const char *text);

// Releases the display, shows text (if not null) in a box captioned "Error",
// sets fatal_flag and destroys the main window, so every loop unwinds through
// quit_flag. A second report only goes to standard error.
void FatalError(const char *text);

// Shows a message: always on standard error as "Error: <text>", and in a box
// when a display is available and this is not a play run.
void ShowMessage(const char *caption, const char *text);

// Replaces the box (tests record the messages); null restores the platform box.
// The standard-error line is written in every case.
void SetMessageBoxHook(void (*hook)(const char *caption, const char *text));

// 1 while boxes must stay off the screen (play runs, no display).
extern int quiet_boxes;
