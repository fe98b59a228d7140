// The one path by which fatal errors reach the reader. Fatal errors stand above
// the rest of the shell: they release the display and destroy the main window.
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
