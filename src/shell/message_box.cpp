// Message boxes: the system's, or VELQ's own drawn one where the system's cannot
// be shown.
#include "shell/message_box.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/globals.h"
#include "ui/dialog.h"

static void (*message_box_hook)(const char *, const char *) = nullptr;

void SetMessageBoxHook(void (*hook)(const char *caption, const char *text)) { message_box_hook = hook; }

void WriteErrorLine(const char *text)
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
    if (main_window.quiet_boxes || PlatformMessageBox(caption, text)) return;
    // The system box could not be shown (an X server without the core fonts SDL's
    // box needs shows nothing at all): VELQ draws its own, unless the box went
    // because the process is asked to end.
    if (!PlatformHasDisplay() || PlatformQuitRequested()) return;
    fprintf(stderr, "velq: the system message box is not available (%s); showing VELQ's own\n", PlatformError());
    ShowDrawnMessageBox(caption, text);
}
