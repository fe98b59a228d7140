// Fatal errors: the top of the shell. A report releases the display and destroys
// the main window, so every loop unwinds.
#include "shell/fatal.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "shell/window.h"

void FatalError(const char *text)
{
    // A report made while the box of the first is open (drawing that box can meet
    // a font error) only goes to standard error, as every later one does.
    static int box_open = 0;
    ReleaseDisplay();
    // A full-screen window stays on top of everything: the box would open
    // behind it, out of reach, and the run would seem to hang.
    if (!setup_settings.windowed && main_window.main_window_open) PlatformHideWindow();
    if (text) {
        if (shell_input.fatal_flag || box_open) {
            WriteErrorLine(text);
        } else {
            box_open = 1;
            ShowMessage("Error", text);
            box_open = 0;
        }
    }
    shell_input.fatal_flag = 1;
    DestroyMainWindow();
}

void VelqException(const char *text) { VelqExceptionBecause(text, nullptr); }

void VelqExceptionBecause(const char *text, const char *reason)
{
    char message[1024];
    if (reason && reason[0])
        snprintf(message, sizeof message, "VELQ EXCEPTION: '%s'\n%s\n", text ? text : "", reason);
    else
        snprintf(message, sizeof message, "VELQ EXCEPTION: '%s'\n", text ? text : "");
    FatalError(message);
}

int RunIsEnding() { return shell_input.fatal_flag || PlatformQuitRequested(); }
