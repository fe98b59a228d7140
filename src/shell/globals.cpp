/*
 * Defines the shell's shared state with its header defaults; each reset assigns a freshly built
 * default object, ReadKey peeks or consumes the stored key, and the trace switch is read once.
 */
#include "shell/globals.h"

#include <cstdlib>

SetupSettings setup_settings;

ScreenPages screen_pages;

void ResetScreenPages() { screen_pages = ScreenPages(); }

ShellInput shell_input;

void ResetShellInput() { shell_input = ShellInput(); }

int ReadKey(KeyRead how)
{
    int key = shell_input.last_key;
    if (how == KEY_TAKE) shell_input.last_key = 0;
    return key;
}

MainWindow main_window;

void ResetMainWindow() { main_window = MainWindow(); }

int TraceEnabled()
{
    // -1 means not read yet: VELQ_TRACE is looked up on the first call only, so a later change to
    // the environment has no effect.
    static int tracing = -1;
    if (tracing < 0) {
        const char *value = getenv("VELQ_TRACE");
        tracing = value && value[0] == '1';
    }
    return tracing;
}
