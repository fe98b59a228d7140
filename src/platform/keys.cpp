// Key translation: SDL key codes to the Win32 virtual-key codes VELQ's windows take.
// One table for the main window and the dialogs; a key marks which of them use it.
#include <SDL.h>

#include "platform/platform.h"

enum { FOR_MAIN = 1, FOR_DIALOG = 2 };

struct KeyRow {
    SDL_Keycode sdl_key;
    int code;
    int users;
};

static const KeyRow key_rows[] = {
    {SDLK_TAB, VK_TAB, FOR_DIALOG},
    {SDLK_RETURN, VK_RETURN, FOR_MAIN | FOR_DIALOG},
    {SDLK_KP_ENTER, VK_RETURN, FOR_MAIN | FOR_DIALOG},
    {SDLK_ESCAPE, VK_ESCAPE, FOR_MAIN | FOR_DIALOG},
    {SDLK_SPACE, VK_SPACE, FOR_MAIN | FOR_DIALOG},  // the main window: a key for the exit scene
    {SDLK_LEFT, VK_LEFT, FOR_MAIN | FOR_DIALOG},
    {SDLK_UP, VK_UP, FOR_MAIN | FOR_DIALOG},
    {SDLK_RIGHT, VK_RIGHT, FOR_MAIN | FOR_DIALOG},
    {SDLK_DOWN, VK_DOWN, FOR_MAIN | FOR_DIALOG},
    {SDLK_F1, VK_F1, FOR_MAIN},
    {SDLK_PAGEUP, VK_PRIOR, FOR_MAIN},
    {SDLK_PAGEDOWN, VK_NEXT, FOR_MAIN},
    {SDLK_HOME, VK_HOME, FOR_MAIN},
    {SDLK_END, VK_END, FOR_MAIN},
    {SDLK_F12, VK_F12, FOR_MAIN},
};

static int TranslateFor(int32_t key, int user)
{
    // Letters and digits: the main window's only (their codes are their capitals'
    // and digits' ASCII codes).
    if (user == FOR_MAIN && key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (user == FOR_MAIN && key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    for (const KeyRow &row : key_rows)
        if (row.sdl_key == key && (row.users & user)) return row.code;
    return 0;
}

int TranslateKeyCode(int32_t sdl_key) { return TranslateFor(sdl_key, FOR_MAIN); }

int TranslateDialogKeyCode(int32_t sdl_key) { return TranslateFor(sdl_key, FOR_DIALOG); }

int IsPageKey(int code) { return code == VK_PRIOR || code == VK_NEXT || code == VK_HOME || code == VK_END; }
