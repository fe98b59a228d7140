// Dialog and splash windows over SDL: a window each, showing pixels VELQ has
// drawn through the window's own memory framebuffer (no renderer, so no GL stack
// is loaded for a few small pictures). See platform.h.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "files/memory.h"
#include "platform/platform.h"
#include "platform/sdl_state.h"

// Each open dialog or splash window owns one slot, and a slot with a null window is free. The
// number handed out for a slot is its index plus one, so 0 can report failure.
struct DialogWindowSlot {
    SDL_Window *window;
    SDL_Surface *picture;  // the last pixels shown, for showing them again when exposed
    // The picture surface is built over this memory without owning it, so the picture has to be
    // freed before the pixels.
    uint32_t *pixels;      // the picture's memory
    int width, height;
};

static DialogWindowSlot dialog_windows[MAX_DIALOG_WINDOWS];

// Maps a window number from OpenDialogWindow to its slot. Zero, numbers past MAX_DIALOG_WINDOWS
// and closed slots all give null, so the public calls do nothing on a stale number.
static DialogWindowSlot *FindDialogSlot(int window)
{
    if (window < 1 || window > MAX_DIALOG_WINDOWS || !dialog_windows[window - 1].window) return nullptr;
    return &dialog_windows[window - 1];
}

// Also undoes a half-built slot after a failed open: each part is released only if present, and
// the final zeroing marks the slot free again.
static void FreeDialogSlot(DialogWindowSlot *slot)
{
    if (slot->picture) SDL_FreeSurface(slot->picture);
    if (slot->window) SDL_DestroyWindow(slot->window);
    MemFree(slot->pixels);
    memset(slot, 0, sizeof(*slot));
}

int OpenDialogWindow(const char *title, int width, int height, int has_caption)
{
    if (width <= 0 || height <= 0) return 0;
    // Takes the first free slot. For example, if slot 0 is in use and slot 1 is free, the new
    // window takes slot 1 and is numbered 2.
    int index = 0;
    while (index < MAX_DIALOG_WINDOWS && dialog_windows[index].window) index++;
    if (index == MAX_DIALOG_WINDOWS) return 0;
    // Video is counted per start: each window holds one start and gives it back when
    // closed, so the main window's own start is not disturbed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "VELQ: no display: %s\n", SDL_GetError());
        return 0;
    }
    if (!VideoDriverShowsWindows()) {
        fprintf(stderr, "VELQ: no display (video driver \"%s\")\n", SDL_GetCurrentVideoDriver());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    DialogWindowSlot *slot = &dialog_windows[index];
    // The window is created hidden and shown only after its picture is zeroed, so no redraw shows
    // memory that was never cleared.
    Uint32 flags = SDL_WINDOW_HIDDEN | (has_caption ? 0 : SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR);
    // The window's framebuffer is plain memory, not a texture of a renderer SDL
    // would make for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    slot->window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    // The size is computed in size_t: width times height times 4 bytes, one XRGB8888 value per
    // pixel.
    slot->pixels = (uint32_t *)MemAlloc((size_t)width * height * 4);
    if (slot->pixels)
        slot->picture =
            SDL_CreateRGBSurfaceWithFormatFrom(slot->pixels, width, height, 32, width * 4, SDL_PIXELFORMAT_XRGB8888);
    // Any failure undoes the whole open, including the video start taken above, so starts and
    // quits stay paired.
    if (!slot->window || !slot->picture) {
        fprintf(stderr, "VELQ: cannot open the \"%s\" window: %s\n", title, SDL_GetError());
        FreeDialogSlot(slot);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 0;
    }
    memset(slot->pixels, 0, (size_t)width * height * 4);
    slot->width = width;
    slot->height = height;
    SDL_ShowWindow(slot->window);
    SDL_RaiseWindow(slot->window);
    return index + 1;
}

// Copies the slot's kept picture onto the window's framebuffer. The window surface is fetched on
// each call rather than kept.
static void ShowSlotPixels(DialogWindowSlot *slot)
{
    SDL_Surface *window = SDL_GetWindowSurface(slot->window);
    if (!window) return;
    SDL_BlitSurface(slot->picture, nullptr, window, nullptr);
    SDL_UpdateWindowSurface(slot->window);
}

// `pixels` must hold width*height XRGB values at the size the window was opened with. They are
// copied into the slot so that later exposures can redraw without the caller.
void PresentDialogWindow(int window, const uint32_t *pixels)
{
    DialogWindowSlot *slot = FindDialogSlot(window);
    if (!slot) return;
    memcpy(slot->pixels, pixels, (size_t)slot->width * slot->height * 4);
    ShowSlotPixels(slot);
}

void CloseDialogWindow(int window)
{
    DialogWindowSlot *slot = FindDialogSlot(window);
    if (!slot) return;
    FreeDialogSlot(slot);
    // Gives back the video start that this window's open took.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns 0 when no open dialog has this id, for example for an event of the main window.
static int SlotOfWindowId(Uint32 id)
{
    for (int i = 0; i < MAX_DIALOG_WINDOWS; i++)
        if (dialog_windows[i].window && SDL_GetWindowID(dialog_windows[i].window) == id) return i + 1;
    return 0;
}

// Fills `input` from an event of `window`; 0 when the event means nothing to it.
static int TranslateDialogEvent(int window, const SDL_Event *event, DialogInput *input)
{
    // Zeroed so that fields an event does not set read as 0.
    memset(input, 0, sizeof(*input));
    // A quit belongs to no window, so it is reported to whichever window asks, before the id
    // check.
    if (event->type == SDL_QUIT) {
        input->kind = DIALOG_INPUT_QUIT;
        return 1;
    }
    Uint32 id = 0;
    switch (event->type) {
    case SDL_WINDOWEVENT: id = event->window.windowID; break;
    case SDL_KEYDOWN: id = event->key.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: id = event->button.windowID; break;
    case SDL_MOUSEMOTION: id = event->motion.windowID; break;
    default: return 0;
    }
    if (SlotOfWindowId(id) != window) return 0;
    switch (event->type) {
    case SDL_WINDOWEVENT:
        if (event->window.event == SDL_WINDOWEVENT_CLOSE)
            input->kind = DIALOG_INPUT_CLOSE;
        else if (event->window.event == SDL_WINDOWEVENT_EXPOSED || event->window.event == SDL_WINDOWEVENT_SHOWN)
            input->kind = DIALOG_INPUT_REDRAW;
        else
            return 0;
        return 1;
    case SDL_KEYDOWN:
        input->kind = DIALOG_INPUT_KEY;
        input->key = TranslateDialogKeyCode(event->key.keysym.sym);
        input->shift = (event->key.keysym.mod & KMOD_SHIFT) != 0;
        // A key the dialog table does not map translates to 0, and that event is not reported.
        return input->key != 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Only the left button counts; other buttons are ignored.
        if (event->button.button != SDL_BUTTON_LEFT) return 0;
        input->kind = event->type == SDL_MOUSEBUTTONDOWN ? DIALOG_INPUT_MOUSE_DOWN : DIALOG_INPUT_MOUSE_UP;
        input->x = event->button.x;
        input->y = event->button.y;
        return 1;
    case SDL_MOUSEMOTION:
        input->kind = DIALOG_INPUT_MOUSE_MOVE;
        input->x = event->motion.x;
        input->y = event->motion.y;
        return 1;
    }
    return 0;
}

// Returns 1 with `input` filled, or 0 on a timeout or an unknown window. With a timeout of 0 or
// less it handles queued events until one belongs to this window or the queue is empty.
int WaitDialogInput(int window, DialogInput *input, int timeout_ms)
{
    if (!FindDialogSlot(window)) return 0;
    Uint64 deadline = SDL_GetTicks64() + (Uint64)(timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        if (PlatformQuitRequested()) {
            memset(input, 0, sizeof(*input));
            input->kind = DIALOG_INPUT_QUIT;
            return 1;
        }
        Uint64 now = SDL_GetTicks64();
        // Only a positive timeout ends by time. For example, 250 ms waits in slices of 100, 100
        // and 50 ms and then returns 0.
        if (now >= deadline && timeout_ms > 0) return 0;
        // Slices of at most 100 ms: a signal is seen within one.
        int left = now < deadline ? (int)(deadline - now) : 0;
        if (left > 100) left = 100;
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, left)) {
            // With no timeout, an empty queue ends the wait instead of blocking.
            if (timeout_ms <= 0) return 0;
            continue;
        }
        if (TranslateDialogEvent(window, &event, input)) {
            // The quit request is the process's: it stays queued for the main pump.
            if (input->kind == DIALOG_INPUT_QUIT) SDL_PushEvent(&event);
            return 1;
        }
        // An event for another window has already been taken from the queue here. Another dialog's
        // exposure is redrawn; anything else goes no further.
        HandleDialogWindowEvent(&event);  // the other window's exposures
    }
}

// Returns 1 when the event belonged to an open dialog, redrawing it on exposure, so a main event
// pump can skip it. A quit and other windows' events give 0.
int HandleDialogWindowEvent(const void *sdl_event)
{
    const SDL_Event *event = (const SDL_Event *)sdl_event;
    for (int window = 1; window <= MAX_DIALOG_WINDOWS; window++) {
        DialogInput input;
        if (!FindDialogSlot(window) || !TranslateDialogEvent(window, event, &input)) continue;
        if (input.kind == DIALOG_INPUT_QUIT) return 0;  // the process's, not a window's
        if (input.kind == DIALOG_INPUT_REDRAW) ShowSlotPixels(&dialog_windows[window - 1]);
        return 1;
    }
    return 0;
}

// Reads a BMP into pixels allocated with MemAlloc, width*height values in XRGB8888. Returns null
// on failure, and the width and height are set only on success.
uint32_t *LoadBMPFile(const char *path, int *width, int *height)
{
    SDL_Surface *file = SDL_LoadBMP(path);
    if (!file) return nullptr;
    SDL_Surface *surface = SDL_ConvertSurfaceFormat(file, SDL_PIXELFORMAT_XRGB8888, 0);
    SDL_FreeSurface(file);
    if (!surface) return nullptr;
    uint32_t *pixels = (uint32_t *)MemAlloc((size_t)surface->w * surface->h * 4);
    if (pixels) {
        SDL_LockSurface(surface);
        // Copied row by row because the surface's pitch can exceed w*4. The mask keeps the unused
        // top byte zero.
        for (int y = 0; y < surface->h; y++) {
            const uint32_t *row = (const uint32_t *)((const uint8_t *)surface->pixels + (size_t)y * surface->pitch);
            for (int x = 0; x < surface->w; x++) pixels[(size_t)y * surface->w + x] = row[x] & 0xFFFFFF;
        }
        SDL_UnlockSurface(surface);
        *width = surface->w;
        *height = surface->h;
    }
    SDL_FreeSurface(surface);
    return pixels;
}
