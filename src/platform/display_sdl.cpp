// The SDL side of the display. A frame is converted into a back buffer in the
// display's pixel format and shown in one of two ways, chosen when the display is
// made and kept for the run:
// - the window surface: the back buffer is a plain surface, copied onto the
//   window's own memory framebuffer (1:1 when the frame area is the frame's size,
//   scaled otherwise) and handed to the window system. No renderer and no GL
//   stack is loaded. Taken for a window (which shows the frame 1:1) and wherever
//   the renderer would itself draw in software (no GPU: SDL's software renderer, or
//   GL through Mesa's llvmpipe), where a renderer only adds a texture upload and a
//   second software draw of every frame.
// - a renderer: one streaming texture, copied onto the frame area on the GPU and
//   presented with vertical sync. Taken for full screen with an accelerated
//   renderer, which scales for free.
// VELQ_PRESENT=surface or VELQ_PRESENT=renderer makes the choice instead.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/sdl_state.h"

enum PresentPath { PRESENT_UNDECIDED, PRESENT_SURFACE, PRESENT_RENDERER };

static PresentPath present_path = PRESENT_UNDECIDED;
static char present_reason[160];
static SDL_Renderer *renderer = nullptr;
static SDL_Texture *frame_texture = nullptr;
static SDL_Surface *frame_surface = nullptr;  // the back buffer of the surface path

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

static uint32_t FrameFormat(int depth)
{
    switch (depth) {
    case 15: return SDL_PIXELFORMAT_RGB555;  // XRGB1555
    case 16: return SDL_PIXELFORMAT_RGB565;
    default: return SDL_PIXELFORMAT_RGB888;  // XRGB8888
    }
}

// SDL reports failure as -1 (or null); the report shows it as the failure code.
static long Result(int sdl_result) { return sdl_result < 0 ? (long)(uint32_t)sdl_result : 0; }

// A renderer that draws in software: SDL's own, or GL whose driver is a software
// rasteriser (Mesa's llvmpipe, softpipe or swrast).
static int RendererIsSoftware(SDL_Renderer *r)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0) return 0;
    if ((info.flags & SDL_RENDERER_SOFTWARE) || strcmp(info.name, "software") == 0) return 1;
    if (strncmp(info.name, "opengl", 6) != 0) return 0;
    // The GL renderer leaves its context current.
    typedef const unsigned char *(*GetString)(unsigned);
    GetString get_string = (GetString)SDL_GL_GetProcAddress("glGetString");
    const char *name = get_string ? (const char *)get_string(0x1F01 /* GL_RENDERER */) : nullptr;
    return name && (strstr(name, "llvmpipe") || strstr(name, "softpipe") || strstr(name, "Software Rasterizer"));
}

static void ChoosePath(PresentPath path, const char *reason)
{
    present_path = path;
    SDL_strlcpy(present_reason, reason, sizeof present_reason);
}

// The surface path never makes a renderer; the window's framebuffer must then be
// plain memory, not one SDL keeps as a texture of a renderer of its own.
static void UseWindowSurface(const char *reason)
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    ChoosePath(PRESENT_SURFACE, reason);
}

static long CreateDisplay()
{
    if (present_path != PRESENT_UNDECIDED) return 0;
    const char *asked = getenv("VELQ_PRESENT");
    if (asked && strcmp(asked, "surface") == 0) {
        UseWindowSurface("the window surface (VELQ_PRESENT)");
        return 0;
    }
    int forced = asked && strcmp(asked, "renderer") == 0;
    if (sdl_window.main_sdl_windowed && !forced) {
        UseWindowSurface("the window surface (a window shows the frame 1:1)");
        return 0;
    }
    renderer = SDL_CreateRenderer(sdl_window.main_sdl_window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(sdl_window.main_sdl_window, -1, 0);
    if (!renderer) return (long)0xFFFFFFFFu;
    if (!forced && RendererIsSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        UseWindowSurface("the window surface (the renderer draws in software)");
        return 0;
    }
    SDL_RendererInfo info;
    const char *name = SDL_GetRendererInfo(renderer, &info) == 0 ? info.name : "?";
    char reason[160];
    SDL_snprintf(reason, sizeof reason, "the %s renderer%s", name, forced ? " (VELQ_PRESENT)" : "");
    ChoosePath(PRESENT_RENDERER, reason);
    return 0;
}

// The window surface as it is now (SDL makes it again after a resize).
static SDL_Surface *WindowSurface()
{
    return sdl_window.main_sdl_window ? SDL_GetWindowSurface(sdl_window.main_sdl_window) : nullptr;
}

static long SurfaceStep(int step, int depth, int width, int height)
{
    switch (step) {
    case DISPLAY_COOPERATE:
    case DISPLAY_CLIPPER:
    case DISPLAY_VIEWPORT: return 0;  // renderer state: nothing to set
    case DISPLAY_MODE:
        return Result(SDL_SetWindowFullscreen(sdl_window.main_sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP));
    case DISPLAY_PRIMARY: return WindowSurface() ? 0 : (long)0xFFFFFFFFu;
    case DISPLAY_BIND: return 0;
    case DISPLAY_BACK_BUFFER:
        if (frame_surface) SDL_FreeSurface(frame_surface);
        frame_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, FrameFormat(depth));
        return frame_surface ? 0 : (long)0xFFFFFFFFu;
    }
    SDL_SetError("unknown display step %d", step);
    return (long)0xFFFFFFFFu;
}

static long RendererStep(int step, int depth, int width, int height)
{
    if (!renderer) return (long)0xFFFFFFFFu;
    switch (step) {
    // What is outside the frame area is black.
    case DISPLAY_COOPERATE: return Result(SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255));
    case DISPLAY_MODE:
        return Result(SDL_SetWindowFullscreen(sdl_window.main_sdl_window, SDL_WINDOW_FULLSCREEN_DESKTOP));
    case DISPLAY_PRIMARY: {
        int w = 0, h = 0;
        return SDL_GetRendererOutputSize(renderer, &w, &h) != 0 ? (long)0xFFFFFFFFu : 0;
    }
    case DISPLAY_CLIPPER: return Result(SDL_RenderSetClipRect(renderer, nullptr));
    case DISPLAY_BIND:
        if (SDL_GetRenderer(sdl_window.main_sdl_window) != renderer) {
            SDL_SetError("the renderer is not bound to the main window");
            return (long)0xFFFFFFFFu;
        }
        return 0;
    case DISPLAY_VIEWPORT: return Result(SDL_RenderSetViewport(renderer, nullptr));
    case DISPLAY_BACK_BUFFER:
        if (frame_texture) SDL_DestroyTexture(frame_texture);
        frame_texture = SDL_CreateTexture(renderer, FrameFormat(depth), SDL_TEXTUREACCESS_STREAMING, width, height);
        return frame_texture ? 0 : (long)0xFFFFFFFFu;
    }
    SDL_SetError("unknown display step %d", step);
    return (long)0xFFFFFFFFu;
}

long PlatformDisplayStep(int step, int depth, int width, int height)
{
    if (!sdl_window.main_sdl_window) {
        SDL_SetError("no main window");
        return (long)0xFFFFFFFFu;
    }
    if (step == DISPLAY_CREATE) return CreateDisplay();
    if (present_path == PRESENT_SURFACE) return SurfaceStep(step, depth, width, height);
    return RendererStep(step, depth, width, height);
}

const char *PlatformPresentPath() { return present_path == PRESENT_UNDECIDED ? "none" : present_reason; }

int PlatformLockFrame(void **pixels, int *pitch)
{
    if (frame_surface) {
        if (SDL_LockSurface(frame_surface) != 0) return 0;
        *pixels = frame_surface->pixels;
        *pitch = frame_surface->pitch;
        return 1;
    }
    if (!frame_texture) return 0;
    return SDL_LockTexture(frame_texture, nullptr, pixels, pitch) == 0;
}

void PlatformUnlockFrame()
{
    if (frame_surface) SDL_UnlockSurface(frame_surface);
    if (frame_texture) SDL_UnlockTexture(frame_texture);
}

// The frame area in the output's pixels: target is in screen coordinates, and the
// output (renderer or window surface) may be scaled against window coordinates
// on a high-DPI screen.
static int OutputRect(WindowRect target, int output_w, int output_h, SDL_Rect *dest)
{
    int wx = 0, wy = 0, ww = 0, wh = 0;
    SDL_GetWindowPosition(sdl_window.main_sdl_window, &wx, &wy);
    SDL_GetWindowSize(sdl_window.main_sdl_window, &ww, &wh);
    if (ww <= 0 || wh <= 0) return 0;
    dest->x = (int)((long long)(target.left - wx) * output_w / ww);
    dest->y = (int)((long long)(target.top - wy) * output_h / wh);
    dest->w = (int)((long long)(target.right - target.left) * output_w / ww);
    dest->h = (int)((long long)(target.bottom - target.top) * output_h / wh);
    return 1;
}

// The parts of the window around the frame area are black.
static void FillAround(SDL_Surface *window, const SDL_Rect &area)
{
    const SDL_Rect around[4] = {
        {0, 0, window->w, area.y},
        {0, area.y + area.h, window->w, window->h - area.y - area.h},
        {0, area.y, area.x, area.h},
        {area.x + area.w, area.y, window->w - area.x - area.w, area.h},
    };
    for (const SDL_Rect &r : around)
        if (r.w > 0 && r.h > 0) SDL_FillRect(window, &r, SDL_MapRGB(window->format, 0, 0, 0));
}

static void PresentThroughSurface(WindowRect target)
{
    SDL_Surface *window = WindowSurface();
    SDL_Rect dest;
    if (!window || !OutputRect(target, window->w, window->h, &dest)) return;
    FillAround(window, dest);
    if (dest.w == frame_surface->w && dest.h == frame_surface->h)
        SDL_BlitSurface(frame_surface, nullptr, window, &dest);
    else
        SDL_BlitScaled(frame_surface, nullptr, window, &dest);
    SDL_UpdateWindowSurface(sdl_window.main_sdl_window);
}

void PlatformPresentFrame(WindowRect target)
{
    if (!sdl_window.main_sdl_window) return;
    if (frame_surface) return PresentThroughSurface(target);
    if (!renderer || !frame_texture) return;
    int ow = 0, oh = 0;
    SDL_Rect dest;
    if (SDL_GetRendererOutputSize(renderer, &ow, &oh) != 0 || !OutputRect(target, ow, oh, &dest)) return;
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, frame_texture, nullptr, &dest);
    SDL_RenderPresent(renderer);
}

void PlatformReleaseDisplay()
{
    if (frame_surface) SDL_FreeSurface(frame_surface);
    frame_surface = nullptr;
    if (frame_texture) SDL_DestroyTexture(frame_texture);
    frame_texture = nullptr;
    if (renderer) SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    present_path = PRESENT_UNDECIDED;
}
