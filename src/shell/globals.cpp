#include "shell/globals.h"

#include <cstdlib>

int color_depth = 32;
int windowed = 0;
int show_setup = 1;
int sound_setting = 1;
int force_setup = 0;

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

int main_window_open = 0;
int app_active = 0;
WindowRect client_rect = {0, 0, 0, 0};
const uint32_t *last_presented = nullptr;

int TraceEnabled()
{
    static int tracing = -1;
    if (tracing < 0) {
        const char *value = getenv("VELQ_TRACE");
        tracing = value && value[0] == '1';
    }
    return tracing;
}
