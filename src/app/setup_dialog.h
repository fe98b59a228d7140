// The setup dialog ("VELQ Config") and the splash window shown while loading.
//
// The dialog is drawn by VELQ itself into a 32-bit buffer and shown in a small window
// of its own; the controls, texts, ids and geometry are those of dialog resource 101.
// Dialog units become pixels the usual way for an 8-point dialog font (a base unit of
// 6 x 13 pixels): x * 1.5 and y * 1.625, rounded to the nearest pixel, so the dialog's
// 278 x 94 units are 417 x 153 pixels.
//
// Input: the mouse presses a control on release over it; Tab and Shift+Tab move the
// focus over the enabled controls in table order, the arrow keys move it inside a
// group of radio buttons (and check the one reached), Space presses or toggles the
// focused control, Enter is START whatever has the focus; Escape, the window's close
// box and a request to end the process (a signal, the session ending) are Cancel, so
// nothing is stored and nothing starts. Radio buttons and check boxes change their mark first and
// then send their command to SetupDialogProc, as auto buttons do.
#pragma once
#include <cstdint>

#include "platform/platform.h"

enum {
    // Messages of the dialog procedure (Win32 values).
    DIALOG_INIT = 0x0110,     // WM_INITDIALOG
    DIALOG_COMMAND = 0x0111,  // WM_COMMAND: control id in the low 16 bits of wparam

    // Control ids of dialog 101.
    ID_START = 1,
    ID_CANCEL = 2,
    ID_FULL_SCREEN = 1000,
    ID_IN_A_WINDOW = 1001,
    ID_16_BIT = 1003,
    ID_32_BIT = 1004,
    ID_SHOW_CONFIG = 1010,
    ID_SOUND = 1012,
    ID_NONE = -1,  // group boxes

    // Dialog results.
    DIALOG_OPEN = 0,
    DIALOG_STARTED = 1,
    DIALOG_CANCELLED = 2,

    MAX_DIALOG_CONTROLS = 16,
};

enum DialogControlKind {
    CONTROL_PUSH_BUTTON,
    CONTROL_DEFAULT_BUTTON,  // the push button Enter presses; drawn with a heavier frame
    CONTROL_GROUP_BOX,
    CONTROL_RADIO_BUTTON,
    CONTROL_CHECK_BOX,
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

struct Dialog {
    const char *caption;
    int width, height;  // dialog units
    DialogControl controls[MAX_DIALOG_CONTROLS];
    int control_count;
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

// Fills `dialog` with the controls of dialog 101: nothing checked, all enabled, the
// focus on START.
void CreateSetupDialog(Dialog *dialog);

// The dialog procedure. Returns 1 (TRUE) for the initialisation message and for the
// START and Cancel commands, 0 (FALSE) for everything else.
int SetupDialogProc(Dialog *dialog, unsigned message, uintptr_t wparam, intptr_t lparam);

// Sets the controls from color_depth, windowed, show_setup and sound_setting, sending
// the display-mode button's command so that the colour buttons are enabled to match.
void InitSetupControls(Dialog *dialog);

// The control with `id`, or null.
DialogControl *FindDialogControl(Dialog *dialog, int id);

// Operates the dialog with one input (mouse, keyboard, close).
void HandleDialogInput(Dialog *dialog, const DialogInput *input);

// Starts the settings for this run: LoadSettings (in a play run only when --config
// names a file, so the same script runs alike on every machine); `force` ticks "Show
// setup". Returns 1 when the dialog is to be shown: never in a play run; otherwise when
// forced, or when show_setup is 1 and no --window, --fullscreen, --bpp or --nosound
// was given.
int BeginSetup(int force);

// The command-line overrides replace the stored values for this run.
void ApplyDisplayOverrides();

// The end of the setup with the dialog's result: 0 for DIALOG_CANCELLED; otherwise
// the settings are stored when it is DIALOG_STARTED (a dialog that never opened,
// DIALOG_OPEN, stores nothing), music_on and sfx_on follow sound_setting, and 1.
int FinishSetup(int result);

// Runs the setup dialog when it is to be shown (see BeginSetup). Returns 0 when the
// reader cancelled (nothing stored), 1 to start: music_on and sfx_on then follow the
// Sound choice (the stored one when the dialog was skipped; --nosound makes it 0).
// The settings are stored only when START was pressed. Without a display the dialog
// cannot appear: a note goes to standard error and the run starts with the stored
// settings.
int ShowSetupDialog(int force);

// Draws the dialog into `pixels` (its size in pixels, DialogUnitsToPixels of the
// dialog's size). Returns 0 when the dialog font cannot be opened: the controls are
// drawn, their texts are not.
int DrawDialog(const Dialog *dialog, uint32_t *pixels, int width, int height);

// The dialog font (DejaVu Sans, shipped with the build) and the text and fill helpers
// the dialog and the splash window draw with. OpenDialogFont starts the font engine
// for them; CloseDialogFont shuts it down again, before start-up starts it for the
// magazine. Without the font (0 from OpenDialogFont) texts are not drawn and measure 0.
int OpenDialogFont();
void CloseDialogFont();
int DialogTextWidth(const char *text, int size);
void DrawDialogText(uint32_t *pixels, int width, int height, const char *text, int x, int baseline, int size,
                    uint32_t color);
void FillDialogRect(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, uint32_t color);

// The splash window: build/res/splash.bmp in a borderless centred window (a plain
// panel reading "VELQ" when the picture is missing). Not shown in play runs or without
// a display. CloseSplash destroys it; both may be called when it is not open.
void ShowSplash();
void CloseSplash();
// The splash window's 300 x 140 pixels: the picture, or the panel without it.
void ComposeSplashScreen(uint32_t *pixels);
