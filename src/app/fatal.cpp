// Fatal errors and message boxes.
#include "app/fatal.h"

#include <cstdio>
#include <cstring>

#include "app/display.h"
#include "app/globals.h"
#include "app/window.h"
#include "platform/platform.h"

int quiet_boxes = 0;

static void (*message_box_hook)(const char *, const char *) = nullptr;

void SetMessageBoxHook(void (*hook)(const char *caption, const char *text)) { message_box_hook = hook; }

static void WriteErrorLine(const char *text) {
    size_t length = strlen(text);
    int newline = length > 0 && text[length - 1] == '\n';
    fprintf(stderr, "Error: %s%s", text, newline ? "" : "\n");
    fflush(stderr);
}

void ShowMessage(const char *caption, const char *text) {
    if (!text) return;
    WriteErrorLine(text);
    if (message_box_hook) {
        message_box_hook(caption, text);
        return;
    }
    if (!quiet_boxes) PlatformMessageBox(caption, text);
}

void FatalError(const char *text) {
    ReleaseDisplay();
    // A full-screen window stays on top of everything: the box would open
    // behind it, out of reach, and the run would seem to hang.
    if (!windowed && main_window_open) PlatformHideWindow();
    if (text) {
        // A layout error can report again before the loops unwind: one box is enough.
        if (fatal_flag)
            WriteErrorLine(text);
        else
            ShowMessage("Error", text);
    }
    fatal_flag = 1;
    DestroyMainWindow();
}

void VelqException(const char *text) {
    char message[1024];
    snprintf(message, sizeof message, "VELQ EXCEPTION: '%s'\n", text ? text : "");
    FatalError(message);
}
