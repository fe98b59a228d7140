// The SDL side of the display: one renderer on the main window and one streaming
// texture in the display's pixel format, copied onto the frame area and
// presented with vertical sync.
#include <SDL.h>

#include "platform/platform.h"
#include "platform/sdl_state.h"

static SDL_Renderer *renderer = nullptr;
static SDL_Texture *frame_texture = nullptr;

int PlatformDesktopFormat(PixelFormat *format)
{
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 0;
    int bits = 0;
    uint32_t alpha = 0;
    if (!SDL_PixelFormatEnumToMasks(mode.format, &bits, &format->red_mask, &format->green_mask, &format->blue_mask,
                                    &alpha))
        return 0;
    format->bytes_per_pixel = SDL_BYTESPERPIXEL(mode.format);
    return 1;
}

static uint32_t TextureFormat(int depth)
{
    switch (depth) {
    case 15: return SDL_PIXELFORMAT_RGB555;  // XRGB1555
    case 16: return SDL_PIXELFORMAT_RGB565;
    default: return SDL_PIXELFORMAT_RGB888;  // XRGB8888
    }
}

// SDL reports failure as -1 (or null); the report shows it as the failure code.
static long Result(int sdl_result) { return sdl_result < 0 ? (long)(uint32_t)sdl_result : 0; }

long PlatformDisplayStep(int step, int depth, int width, int height)
{
    if (!main_sdl_window) {
        SDL_SetError("no main window");
        return (long)0xFFFFFFFFu;
    }
    switch (step) {
    case DISPLAY_CREATE:
        if (renderer) return 0;
        renderer = SDL_CreateRenderer(main_sdl_window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer) renderer = SDL_CreateRenderer(main_sdl_window, -1, 0);
        return renderer ? 0 : (long)0xFFFFFFFFu;
    case DISPLAY_COOPERATE:
        // What is outside the frame area is black.
        return renderer ? Result(SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255)) : (long)0xFFFFFFFFu;
    case DISPLAY_MODE: return Result(SDL_SetWindowFullscreen(main_sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP));
    case DISPLAY_PRIMARY: {
        int w = 0, h = 0;
        if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return (long)0xFFFFFFFFu;
        return 0;
    }
    case DISPLAY_CLIPPER: return renderer ? Result(SDL_RenderSetClipRect(renderer, nullptr)) : (long)0xFFFFFFFFu;
    case DISPLAY_BIND:
        if (!renderer || SDL_GetRenderer(main_sdl_window) != renderer) {
            SDL_SetError("the renderer is not bound to the main window");
            return (long)0xFFFFFFFFu;
        }
        return 0;
    case DISPLAY_VIEWPORT: return renderer ? Result(SDL_RenderSetViewport(renderer, nullptr)) : (long)0xFFFFFFFFu;
    case DISPLAY_BACK_BUFFER:
        if (!renderer) return (long)0xFFFFFFFFu;
        if (frame_texture) SDL_DestroyTexture(frame_texture);
        frame_texture = SDL_CreateTexture(renderer, TextureFormat(depth), SDL_TEXTUREACCESS_STREAMING, width, height);
        return frame_texture ? 0 : (long)0xFFFFFFFFu;
    default: SDL_SetError("unknown display step %d", step); return (long)0xFFFFFFFFu;
    }
}

int PlatformLockFrame(void **pixels, int *pitch)
{
    if (!frame_texture) return 0;
    return SDL_LockTexture(frame_texture, nullptr, pixels, pitch) == 0;
}

void PlatformUnlockFrame()
{
    if (frame_texture) SDL_UnlockTexture(frame_texture);
}

void PlatformPresentFrame(WindowRect target)
{
    if (!renderer || !frame_texture || !main_sdl_window) return;
    // target is in screen coordinates; the renderer draws in output pixels,
    // which differ from window coordinates on a scaled (high-DPI) output.
    int wx = 0, wy = 0, ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowPosition(main_sdl_window, &wx, &wy);
    SDL_GetWindowSize(main_sdl_window, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || ww <= 0 || wh <= 0) return;
    SDL_Rect dest;
    dest.x = (int)((long long)(target.left - wx) * ow / ww);
    dest.y = (int)((long long)(target.top - wy) * oh / wh);
    dest.w = (int)((long long)(target.right - target.left) * ow / ww);
    dest.h = (int)((long long)(target.bottom - target.top) * oh / wh);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, frame_texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
}

void PlatformReleaseDisplay()
{
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    frame_texture = nullptr;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
}
