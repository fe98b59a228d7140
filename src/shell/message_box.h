// The message box every report of the shell goes through: standard error always,
// and a box when one can be shown (the system's, or VELQ's own drawn one).
#pragma once

// Shows a message: always on standard error as "Error: <text>", and in a box
// when a display is available and this is not a play run: the system's box, or
// VELQ's own drawn one when the system's cannot be shown. A request to end the
// process takes the box down (and shows no other).
void ShowMessage(const char *caption, const char *text);

// Writes "Error: <text>" on standard error, with a line end when text has none:
// the line ShowMessage writes, for a report that shows no box.
void WriteErrorLine(const char *text);

// Replaces the box (tests record the messages); null restores the platform box.
// The standard-error line is written in every case.
void SetMessageBoxHook(void (*hook)(const char *caption, const char *text));
