// The setup dialog ("VELQ Config") and the splash window shown while loading.
//
// The dialog is one of VELQ's own dialogs (app/dialog.h), shown in a small window
// of its own; the controls, texts, ids and geometry are those of dialog resource
// 101: its 278 x 94 units are 417 x 153 pixels. Enter presses the focused push
// button (Cancel when it has the focus), otherwise START; Escape, the close box and
// a request to end the process are Cancel, so nothing is stored and nothing starts.
#pragma once
#include <cstdint>

#include "ui/dialog.h"

enum {
    // Control ids of dialog 101.
    ID_START = ID_OK,
    ID_FULL_SCREEN = 1000,
    ID_IN_A_WINDOW = 1001,
    ID_16_BIT = 1003,
    ID_32_BIT = 1004,
    ID_SHOW_CONFIG = 1010,
    ID_SOUND = 1012,
};

// Fills `dialog` with the controls of dialog 101: nothing checked, all enabled, the
// focus on START.
void CreateSetupDialog(Dialog *dialog);

// The dialog procedure. Returns 1 (TRUE) for the initialisation message and for the
// START and Cancel commands, 0 (FALSE) for everything else.
int SetupDialogProc(Dialog *dialog, unsigned message, uintptr_t wparam, intptr_t lparam);

// Sets the controls from color_depth, windowed, show_setup and sound_setting, sending
// the display-mode button's command so that the colour buttons are enabled to match.
void InitSetupControls(Dialog *dialog);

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

// The splash window: build/res/splash.bmp in a borderless centred window (a plain
// panel reading "VELQ" when the picture is missing). Not shown in play runs or without
// a display. CloseSplash destroys it; both may be called when it is not open.
void ShowSplash();
void CloseSplash();
// The splash window's 300 x 140 pixels: the picture, or the panel without it.
void ComposeSplashScreen(uint32_t *pixels);
