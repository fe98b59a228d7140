// The one path by which fatal errors reach the reader, and the message box that
// every report of the shell goes through.
#pragma once

// Formats "VELQ EXCEPTION: '%s'\n" with text (1024 bytes at most) and hands it
// to FatalError.
void VelqException(const char *text);
// The same, with a line saying why after it (when reason is not null or empty):
// the report keeps its own text and tells the reader what to look at.
void VelqExceptionBecause(const char *text, const char *reason);

// Releases the display, shows text (if not null) in a box captioned "Error",
// sets fatal_flag and destroys the main window, so every loop unwinds through
// quit_flag. A second report only goes to standard error.
void FatalError(const char *text);

// The text engine's stop check: 1 once a fatal error was reported or the process
// was asked to end, so a page layout stops at once instead of reporting on.
int RunIsEnding();

// Shows a message: always on standard error as "Error: <text>", and in a box
// when a display is available and this is not a play run: the system's box, or
// VELQ's own drawn one when the system's cannot be shown. A request to end the
// process takes the box down (and shows no other).
void ShowMessage(const char *caption, const char *text);

// Replaces the box (tests record the messages); null restores the platform box.
// The standard-error line is written in every case.
void SetMessageBoxHook(void (*hook)(const char *caption, const char *text));

// 1 while boxes must stay off the screen (play runs, no display).
extern int quiet_boxes;
