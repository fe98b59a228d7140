// VELQ's own dialogs: windows whose controls VELQ draws itself into 32-bit pixels
// with its pixel routines and font engine, and operates with the mouse and the
// keyboard. The setup dialog ("VELQ Config") and the message box that stands in
// when the system's box cannot be shown are both made of these.
//
// Geometry is in dialog units, as in a dialog resource. Units become pixels the
// usual way for an 8-point dialog font (a base unit of 6 x 13 pixels): x * 1.5 and
// y * 1.625, rounded to the nearest pixel.
//
// Input: the mouse presses a control on release over it; Tab and Shift+Tab move the
// focus over the enabled controls in table order, the arrow keys move it inside a
// group of radio buttons (and check the one reached), Space presses or toggles the
// focused control, Enter presses the focused push button or else the default one;
// Escape, the window's close box and a request to end the process (a signal, the
// session ending) send the command of id 2 (Cancel). Radio buttons and check boxes
// change their mark first and then send their command, as auto buttons do.
#pragma once
#include <cstdint>

#include "platform/platform.h"

enum {
    // Messages of a dialog procedure (Win32 values).
    DIALOG_INIT = 0x0110,     // WM_INITDIALOG
    DIALOG_COMMAND = 0x0111,  // WM_COMMAND: control id in the low 16 bits of wparam

    // The two ids every dialog answers: OK (or START) and Cancel.
    ID_OK = 1,
    ID_CANCEL = 2,
    ID_NONE = -1,  // controls that send no command (group boxes, texts)

    // Dialog results.
    DIALOG_OPEN = 0,
    DIALOG_STARTED = 1,  // OK / START
    DIALOG_CANCELLED = 2,

    MAX_DIALOG_CONTROLS = 16,
};

enum DialogControlKind {
    CONTROL_PUSH_BUTTON,
    CONTROL_DEFAULT_BUTTON,  // the push button Enter presses; drawn with a heavier frame
    CONTROL_GROUP_BOX,
    CONTROL_RADIO_BUTTON,
    CONTROL_CHECK_BOX,
    CONTROL_TEXT,  // lines of text separated by '\n', left-aligned; takes no focus
};

struct DialogControl {
    int id;
    int kind;
    const char *text;
    int x, y, width, height;  // dialog units
    int group;                // radio buttons of one group share a number; 0 otherwise
    int checked;
    int enabled;
};

struct Dialog;
// A dialog procedure: handles DIALOG_INIT and DIALOG_COMMAND; returns 1 (TRUE) when it
// handled the message, 0 (FALSE) otherwise.
typedef int (*DialogProcedure)(Dialog *dialog, unsigned message, uintptr_t wparam, intptr_t lparam);

struct Dialog {
    const char *caption;
    int width, height;  // dialog units
    DialogControl controls[MAX_DIALOG_CONTROLS];
    int control_count;
    DialogProcedure procedure;
    int focus;    // index of the control with the keyboard focus, -1 when none
    int pressed;  // index of the control held down by the mouse, -1 when none
    int hover;    // with `pressed`: the pointer is still over it (drawn pushed in)
    int result;   // DIALOG_OPEN, DIALOG_STARTED or DIALOG_CANCELLED
    int destroyed;
};

// Dialog units to pixels for the 8-point dialog font: MapDialogRect's rounding of
// units * base / 4 (x) and units * base / 8 (y) to the nearest pixel, with a 6 x 13
// pixel base unit.
constexpr int DialogUnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }
constexpr int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

// The control with `id`, or null.
DialogControl *FindDialogControl(Dialog *dialog, int id);
void EnableDialogControl(Dialog *dialog, int id, int enabled);
void CheckDialogControl(Dialog *dialog, int id, int checked);
// Sets the result and marks the dialog destroyed (what a procedure does on OK/Cancel).
void EndDialog(Dialog *dialog, int result);

// Operates the dialog with one input (mouse, keyboard, close, quit).
void HandleDialogInput(Dialog *dialog, const DialogInput *input);

// Draws the dialog into `pixels` (its size in pixels, DialogUnitsToPixels of the
// dialog's size). Returns 0 when the dialog font cannot be opened: the controls are
// drawn, their texts are not.
int DrawDialog(const Dialog *dialog, uint32_t *pixels, int width, int height);

// Shows the dialog in a window of its own, sends it DIALOG_INIT, and operates it
// until its procedure ends it. Returns the result, or DIALOG_OPEN when no window
// could be opened (no display).
int RunDialog(Dialog *dialog);

// The dialog font (DejaVu Sans, shipped with the build) and the text and fill helpers
// the dialogs and the splash window draw with. OpenDialogFont starts the font engine
// for them when it is not running; CloseDialogFont shuts it down again if it did
// (before start-up starts it for the magazine), and otherwise closes only the
// dialog's face, so a box shown during the run leaves the magazine's fonts alone.
// Without the font (0 from OpenDialogFont) texts are not drawn and measure 0; a
// damaged font file is reported on standard error only.
int OpenDialogFont();
void CloseDialogFont();
int DialogTextWidth(const char *text, int size);
void DrawDialogText(uint32_t *pixels, int width, int height, const char *text, int x, int baseline, int size,
                    uint32_t color);
void FillDialogRect(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, uint32_t color);

// ---- the message box ------------------------------------------------------------
// VELQ's own box for the times the system's cannot be shown (an X server without
// the core fonts SDL's box needs): the caption, the text (broken into lines that fit,
// at most MESSAGE_LINES), one OK button. Enter, Space, Escape, the close box and a
// request to end the process all close it.

enum {
    MESSAGE_LINES = 20,
    MESSAGE_TEXT_LENGTH = 2048,    // the wrapped text, line ends included
    MESSAGE_MAX_TEXT_WIDTH = 560,  // pixels: longer lines are broken at spaces
};

// Lays out a message box for `text`: wraps it into `wrapped` (MESSAGE_TEXT_LENGTH
// bytes, which the dialog's text control points into) and sizes the dialog to it.
// The dialog font must be open for the text to be measured.
void CreateMessageDialog(Dialog *dialog, const char *caption, const char *text, char *wrapped);

// Shows the box and waits until it is closed. Returns 1 when it was shown, 0 when
// no window could be opened.
int ShowDrawnMessageBox(const char *caption, const char *text);
