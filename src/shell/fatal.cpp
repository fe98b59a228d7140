// Fatal errors and message boxes.
#include "shell/fatal.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/dialog.h"
#include "shell/display.h"
#include "shell/globals.h"
#include "shell/window.h"

int quiet_boxes = 0;

static void (*message_box_hook)(const char *, const char *) = nullptr;

void SetMessageBoxHook(void (*hook)(const char *caption, const char *text)) { message_box_hook = hook; }

static void WriteErrorLine(const char *text)
{
    size_t length = strlen(text);
    int newline = length > 0 && text[length - 1] == '\n';
    fprintf(stderr, "Error: %s%s", text, newline ? "" : "\n");
    fflush(stderr);
}

void ShowMessage(const char *caption, const char *text)
{
    if (!text) return;
    WriteErrorLine(text);
    if (message_box_hook) {
        message_box_hook(caption, text);
        return;
    }
    if (quiet_boxes || PlatformMessageBox(caption, text)) return;
    // The system box could not be shown (an X server without the core fonts SDL's
    // box needs shows nothing at all): VELQ draws its own, unless the box went
    // because the process is asked to end.
    if (!PlatformHasDisplay() || PlatformQuitRequested()) return;
    fprintf(stderr, "velq: the system message box is not available (%s); showing VELQ's own\n", PlatformError());
    ShowDrawnMessageBox(caption, text);
}

void FatalError(const char *text)
{
    // A report made while the box of the first is open (drawing that box can meet
    // a font error) only goes to standard error, as every later one does.
    static int box_open = 0;
    ReleaseDisplay();
    // A full-screen window stays on top of everything: the box would open
    // behind it, out of reach, and the run would seem to hang.
    if (!windowed && main_window_open) PlatformHideWindow();
    if (text) {
        if (fatal_flag || box_open) {
            WriteErrorLine(text);
        } else {
            box_open = 1;
            ShowMessage("Error", text);
            box_open = 0;
        }
    }
    fatal_flag = 1;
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

int RunIsEnding() { return fatal_flag || PlatformQuitRequested(); }
