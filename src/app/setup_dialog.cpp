#include "app/setup_dialog.h"

#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "app/settings.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "shell/playrun.h"
#include "sound/sound.h"

// ---- dialog 101 -----------------------------------------------------------------

enum {
    GROUP_DISPLAY = 1,
    GROUP_COLORS = 2,
    SETUP_DIALOG_WIDTH = 278,
    SETUP_DIALOG_HEIGHT = 94,
};

// Resource order is tab order. The table is copied into each dialog, whose check
// marks and enabled states then change.
static const DialogControl setup_controls[] = {
    {ID_START, CONTROL_DEFAULT_BUTTON, "START", 211, 70, 60, 16, 0, 0, 1},
    {ID_CANCEL, CONTROL_PUSH_BUTTON, "Cancel", 131, 70, 60, 16, 0, 0, 1},
    {ID_NONE, CONTROL_GROUP_BOX, "Display mode", 7, 7, 83, 52, 0, 0, 1},
    {ID_FULL_SCREEN, CONTROL_RADIO_BUTTON, "Full screen", 13, 22, 50, 10, GROUP_DISPLAY, 0, 1},
    {ID_IN_A_WINDOW, CONTROL_RADIO_BUTTON, "In a window", 13, 36, 54, 10, GROUP_DISPLAY, 0, 1},
    {ID_NONE, CONTROL_GROUP_BOX, "Colors", 95, 7, 65, 52, 0, 0, 1},
    {ID_32_BIT, CONTROL_RADIO_BUTTON, "32 bit", 102, 22, 33, 10, GROUP_COLORS, 0, 1},
    {ID_16_BIT, CONTROL_RADIO_BUTTON, "16 bit", 102, 36, 33, 10, GROUP_COLORS, 0, 1},
    {ID_NONE, CONTROL_GROUP_BOX, "Sound", 165, 7, 106, 34, 0, 0, 1},
    {ID_SOUND, CONTROL_CHECK_BOX, "Sound", 173, 22, 37, 10, 0, 0, 1},
    {ID_SHOW_CONFIG, CONTROL_CHECK_BOX, "Show config at startup", 13, 73, 87, 10, 0, 0, 1},
};
constexpr int SETUP_CONTROL_COUNT = sizeof(setup_controls) / sizeof(setup_controls[0]);
static_assert(SETUP_CONTROL_COUNT <= MAX_DIALOG_CONTROLS, "dialog 101 does not fit the control table");

void CreateSetupDialog(Dialog *dialog)
{
    memset(dialog, 0, sizeof(*dialog));
    dialog->caption = "VELQ Config";
    dialog->width = SETUP_DIALOG_WIDTH;
    dialog->height = SETUP_DIALOG_HEIGHT;
    memcpy(dialog->controls, setup_controls, sizeof(setup_controls));
    dialog->control_count = SETUP_CONTROL_COUNT;
    dialog->procedure = SetupDialogProc;
    dialog->focus = 0;  // START: the first control that takes the focus
    dialog->pressed = -1;
    dialog->result = DIALOG_OPEN;
}

int SetupDialogProc(Dialog *dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    (void)lparam;
    if (message == DIALOG_INIT) return 1;
    if (message != DIALOG_COMMAND) return 0;
    switch ((int)(wparam & 0xFFFF)) {
    case ID_START: EndDialog(dialog, DIALOG_STARTED); return 1;
    case ID_CANCEL: EndDialog(dialog, DIALOG_CANCELLED); return 1;
    case ID_FULL_SCREEN:
        setup_settings.windowed = 0;
        EnableDialogControl(dialog, ID_16_BIT, 1);
        EnableDialogControl(dialog, ID_32_BIT, 1);
        return 0;
    case ID_IN_A_WINDOW:
        // A window takes the desktop's depth: the colour choice does not apply.
        setup_settings.windowed = 1;
        EnableDialogControl(dialog, ID_16_BIT, 0);
        EnableDialogControl(dialog, ID_32_BIT, 0);
        return 0;
    case ID_16_BIT: setup_settings.color_depth = 16; return 0;
    case ID_32_BIT: setup_settings.color_depth = 32; return 0;
    case ID_SHOW_CONFIG: setup_settings.show_setup = !setup_settings.show_setup; return 0;
    case ID_SOUND: setup_settings.sound_setting = !setup_settings.sound_setting; return 0;
    }
    return 0;
}

void InitSetupControls(Dialog *dialog)
{
    if (setup_settings.color_depth == 16) CheckDialogControl(dialog, ID_16_BIT, 1);
    if (setup_settings.color_depth == 32) CheckDialogControl(dialog, ID_32_BIT, 1);
    int mode = setup_settings.windowed == 0 ? ID_FULL_SCREEN : ID_IN_A_WINDOW;
    CheckDialogControl(dialog, mode, 1);
    SetupDialogProc(dialog, DIALOG_COMMAND, (uintptr_t)mode, 0);
    CheckDialogControl(dialog, ID_SHOW_CONFIG, setup_settings.show_setup == 1);
    CheckDialogControl(dialog, ID_SOUND, setup_settings.sound_setting == 1);
}

// ---- the run's settings -------------------------------------------------------------

int BeginSetup(int force)
{
    if (play_state.play_run) {
        setup_settings.show_setup = 1;
        setup_settings.color_depth = 32;
        setup_settings.windowed = 0;
        if (command_line.config_path[0]) LoadSettings();
        return 0;
    }
    LoadSettings();
    if (force) setup_settings.show_setup = 1;
    if (force) return 1;
    return setup_settings.show_setup != 0 && !HasDisplayOverrides();
}

void ApplyDisplayOverrides()
{
    if (command_line.window_override >= 0) setup_settings.windowed = command_line.window_override;
    if (command_line.bpp_override) setup_settings.color_depth = command_line.bpp_override;
    if (command_line.nosound) setup_settings.sound_setting = 0;
}

// Runs the dialog in its own window until START or Cancel. Returns the result, or
// DIALOG_OPEN when no window could be opened.
static int RunSetupDialog()
{
    static Dialog dialog;
    CreateSetupDialog(&dialog);
    InitSetupControls(&dialog);
    return RunDialog(&dialog);
}

int FinishSetup(int result)
{
    if (result == DIALOG_CANCELLED) return 0;
    // Stored only on START; a place that cannot be written costs nothing but that,
    // and the reader is told.
    if (result == DIALOG_STARTED && !SaveSettings()) {
        char text[1400];
        snprintf(text, sizeof text, "The settings could not be stored in %s.\nThis run starts with the chosen values.",
                 SettingsSaveFailure());
        ShowMessage("VELQ Config", text);
    }
    sound_state.music_on = sound_state.sfx_on = setup_settings.sound_setting != 0;
    return 1;
}

int ShowSetupDialog(int force)
{
    int show = BeginSetup(force);
    // The command line presets the run; a shown dialog starts from it and the
    // reader's choice there is what START stores.
    ApplyDisplayOverrides();
    if (!show) return FinishSetup(DIALOG_OPEN);
    int result = RunSetupDialog();
    if (result == DIALOG_OPEN)
        fprintf(stderr, "VELQ: no display for the setup dialog; starting with the stored settings\n");
    return FinishSetup(result);
}
