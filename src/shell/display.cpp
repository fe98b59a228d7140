// Display output over the platform's renderer and frame texture.
#include "shell/display.h"

#include <chrono>
#include <cstdio>

#include <unistd.h>

#include "image/pixels.h"
#include "image/png.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "shell/playrun.h"

static int display_open = 0;
static char unsupported_mode_hint[512];
static long (*step_runner)(int, int, int, int) = PlatformDisplayStep;

void SetDisplayStepRunner(long (*runner)(int step, int depth, int width, int height))
{
    step_runner = runner ? runner : PlatformDisplayStep;
}

// A set-up failure ends the display, so the window goes out of sight first: a
// full-screen window stays on top of everything, and the box would open behind
// it, out of reach, with the run seeming to hang.
static void ReportSetUpFailure(const char *text)
{
    PlatformHideWindow();
    ShowMessage("ERROR", text);
}

int CheckPixelFormat(const PixelFormat *format)
{
    if (format->bytes_per_pixel == 2) {
        int is_555 = format->red_mask == 0x7C00 && format->green_mask == 0x3E0 && format->blue_mask == 0x1F;
        main_window.display_depth = is_555 ? 15 : 16;  // any other 16-bit masks are taken as 5-6-5
        return 1;
    }
    if (format->bytes_per_pixel == 4) {
        main_window.display_depth = 32;
        return 1;
    }
    char text[1024];
    snprintf(text, sizeof text, "Videomode not supported!\nPlease switch to a 16 or 32 BPP mode.%s%s",
             unsupported_mode_hint[0] ? "\n" : "", unsupported_mode_hint);
    ReportSetUpFailure(text);
    return 0;
}

void SetUnsupportedModeHint(const char *hint)
{
    snprintf(unsupported_mode_hint, sizeof unsupported_mode_hint, "%s", hint ? hint : "");
}

void ConvertIntoSurface(void *surface, int pitch, const uint32_t *page, int pixel_count)
{
    int bytes = main_window.display_depth == 32 ? 4 : 2;
    int row_bytes = screen_pages.screen_width * bytes;
    if (pixel_count > screen_pages.screen_width * screen_pages.screen_height)
        pixel_count = screen_pages.screen_width * screen_pages.screen_height;
    if (pitch == row_bytes) {
        ConvertPixels(surface, page, pixel_count);
        return;
    }
    unsigned char *row = (unsigned char *)surface;
    for (int y = 0; y < screen_pages.screen_height; y++) {
        ConvertPixels(row, page, screen_pages.screen_width);
        page += screen_pages.screen_width;
        row += pitch;
    }
}

void *LockBackBuffer(int *pitch)
{
    if (!display_open) return nullptr;
    void *pixels = nullptr;
    if (!PlatformLockFrame(&pixels, pitch)) return nullptr;
    return pixels;
}

void UnlockBackBuffer()
{
    if (display_open) PlatformUnlockFrame();
}

int ToggleFullScreen()
{
    if (!display_open) return 0;
    if (!PlatformSetFullscreen(setup_settings.windowed)) {
        fprintf(stderr, "velq: the window cannot switch %s: %s\n",
                setup_settings.windowed ? "to full screen" : "to a window", PlatformError());
        return 0;
    }
    setup_settings.windowed = !setup_settings.windowed;
    PlatformShowCursor(setup_settings.windowed);
    main_window.client_rect = PlatformClientRect();
    if (main_window.last_presented)
        Present(main_window.last_presented, screen_pages.screen_width * screen_pages.screen_height);
    return 1;
}

int SaveScreenshot(const uint32_t *page)
{
    if (!page) {
        fprintf(stderr, "velq: no screenshot: nothing has been shown yet\n");
        return 0;
    }
    char path[SCREENSHOT_PATH_LENGTH], why[SCREENSHOT_PATH_LENGTH + 100];
    if (!ReserveScreenshotFile(path, sizeof path, why, sizeof why)) {
        fprintf(stderr, "velq: no screenshot: %s\n", why);
        return 0;
    }
    // SavePNG renames its finished file over the empty one reserved for it.
    if (!SavePNG(path, page, screen_pages.screen_width, screen_pages.screen_height)) {
        unlink(path);
        fprintf(stderr, "velq: no screenshot: %s cannot be written\n", path);
        return 0;
    }
    printf("velq: screenshot %s\n", path);
    fflush(stdout);
    return 1;
}

void ReleaseDisplay()
{
    PlatformReleaseDisplay();
    display_open = 0;
}

void Present(const uint32_t *page, int pixel_count)
{
    if (shell_input.fatal_flag || !main_window.app_active || !display_open || !page) return;
    int pitch = 0;
    void *surface = LockBackBuffer(&pitch);
    if (surface) {
        ConvertIntoSurface(surface, pitch, page, pixel_count);
        UnlockBackBuffer();
        main_window.last_presented = page;
        if (play_state.play_run) RecordPresentedFrame(page, screen_pages.screen_width, screen_pages.screen_height);
    }
    if (main_window.client_rect.right > main_window.client_rect.left &&
        main_window.client_rect.bottom > main_window.client_rect.top)
        PlatformPresentFrame(main_window.client_rect);
    static int first_traced = 0;
    if (!first_traced && TraceEnabled()) {
        // Wall-clock seconds, so that a script can count from before the process started.
        first_traced = 1;
        auto now = std::chrono::system_clock::now().time_since_epoch();
        fprintf(stderr, "velq: first frame presented at %.6f s\n", std::chrono::duration<double>(now).count());
    }
}

// The report texts of the set-up steps, by the DirectDraw call each stands for.
static const char *const step_text[DISPLAY_STEP_COUNT] = {
    "-> DirectDrawCreate", "-> SetCooperativeLevel",   nullptr, "-> CreateSurface", "-> CreateClipper", "-> SetHwnd",
    "-> SetClipper",       "-> Generating BackBuffer",
};

// Runs steps[from..to); returns the index of the failing step or -1, with its code.
static int RunSteps(const int *steps, int from, int to, int depth, long *code)
{
    for (int i = from; i < to; i++) {
        *code = step_runner(steps[i], depth, screen_pages.screen_width, screen_pages.screen_height);
        if (*code != 0) return i;
    }
    return -1;
}

// Runs a set-up path whose last step creates the back buffer in `format`. On a
// failure a window reports the failing step's text, then every earlier step's
// text back to the first (`chained`), and both modes end with the summary.
static int RunDisplaySetUp(const int *steps, int count, PixelFormat format, int chained)
{
    long code = 0;
    int back = count - 1;
    int failed = RunSteps(steps, 0, back, 0, &code);
    if (failed < 0) {
        if (!CheckPixelFormat(&format)) {
            ReleaseDisplay();
            return 0;
        }
        SetConverter(screen_pages.screen_width, screen_pages.screen_height, main_window.display_depth);
        failed = RunSteps(steps, back, count, main_window.display_depth, &code);
    }
    if (failed < 0) return 1;
    if (PlatformError()[0]) fprintf(stderr, "velq: display set-up failed: %s\n", PlatformError());
    if (chained)
        for (int i = failed; i >= 0; i--) ReportSetUpFailure(step_text[steps[i]]);
    char summary[64];
    snprintf(summary, sizeof summary, "Direct Draw Init Failed (%08lx)\n", (unsigned long)code & 0xFFFFFFFFul);
    ReportSetUpFailure(summary);
    ReleaseDisplay();
    return 0;
}

// A window is shown in the desktop's format.
static int OpenWindowed()
{
    static const int steps[] = {DISPLAY_CREATE, DISPLAY_COOPERATE, DISPLAY_PRIMARY,    DISPLAY_CLIPPER,
                                DISPLAY_BIND,   DISPLAY_VIEWPORT,  DISPLAY_BACK_BUFFER};
    PixelFormat desktop = {0, 0, 0, 0};
    PlatformDesktopFormat(&desktop);
    return RunDisplaySetUp(steps, 7, desktop, 1);
}

// No real mode switch: the frame texture takes the depth asked for, so 16 bits
// look as they did. 16 bits are 5-6-5; depths other than 16 and 32 are refused.
static int OpenFullScreen(int depth)
{
    static const int steps[] = {DISPLAY_CREATE, DISPLAY_COOPERATE, DISPLAY_MODE, DISPLAY_PRIMARY, DISPLAY_BACK_BUFFER};
    PixelFormat format = {(depth + 7) / 8, 0, 0, 0};
    if (depth == 16) format = {2, 0xF800, 0x7E0, 0x1F};
    return RunDisplaySetUp(steps, 5, format, 0);
}

int OpenDisplay(const char *icon_path, int width, int height, int depth, int windowed_mode, const char *title)
{
    screen_pages.screen_width = width;  // the frame size every page has (start-up passes it)
    screen_pages.screen_height = height;
    main_window.display_depth = depth;
    SetConverter(width, height, depth);
    if (!PlatformOpenWindow(title, width, height, windowed_mode)) {
        char text[512];
        snprintf(text, sizeof text, "The main window could not be created: %s", PlatformError());
        ShowMessage("ERROR", text);
        return 0;
    }
    main_window.main_window_open = 1;
    PlatformSetWindowIcon(icon_path);
    display_open = 1;                          // lets ReleaseDisplay and the failure path clean up
    if (!windowed_mode) PlatformShowWindow();  // full screen shows before the display opens
    int ok = windowed_mode ? OpenWindowed() : OpenFullScreen(depth);
    if (!ok) return 0;
    if (windowed_mode) PlatformShowWindow();
    if (TraceEnabled()) fprintf(stderr, "velq: display: frames shown through %s\n", PlatformPresentPath());
    main_window.client_rect = PlatformClientRect();
    return 1;
}
