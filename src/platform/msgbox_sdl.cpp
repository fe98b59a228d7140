// The message box: SDL's simple modal box with one OK button.
#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl_state.h"

int PlatformMessageBox(const char *caption, const char *text) {
    if (!PlatformHasDisplay()) return 0;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0;
}
