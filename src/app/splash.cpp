// The splash window shown while start-up loads the magazine: dialog 105, one
// picture control filling its 200 x 86 dialog units (300 x 140 pixels), showing the
// splash picture the build generates.
#include <cstdio>
#include <cstring>

#include "app/setup_dialog.h"
#include "files/memory.h"
#include "image/pixels.h"
#include "shell/playrun.h"

enum {
    SPLASH_WIDTH = DialogUnitsToPixelsX(200),  // 300
    SPLASH_HEIGHT = DialogUnitsToPixelsY(86),  // 140
    SPLASH_TITLE_SIZE = 36,                    // points, for the panel drawn without a picture
    SPLASH_EXPOSE_WAIT_MS = 300,               // how long the window may take to appear
};

static int splash_window;

// The picture centred in the window (clipped when larger), or a raised grey panel
// reading "VELQ" when there is no picture.
static void ComposeSplash(uint32_t *pixels, const uint32_t *picture, int picture_width, int picture_height)
{
    FillDialogRect(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, 0, 0, SPLASH_WIDTH, SPLASH_HEIGHT, 0xC0C0C0);
    if (picture) {
        PutImage(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, (SPLASH_WIDTH - picture_width) / 2,
                 (SPLASH_HEIGHT - picture_height) / 2, picture, picture_width, picture_height);
        return;
    }
    FillDialogRect(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, 0, 0, SPLASH_WIDTH, 1, 0xFFFFFF);
    FillDialogRect(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, 0, 0, 1, SPLASH_HEIGHT, 0xFFFFFF);
    FillDialogRect(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, 0, SPLASH_HEIGHT - 1, SPLASH_WIDTH, SPLASH_HEIGHT, 0x000000);
    FillDialogRect(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, SPLASH_WIDTH - 1, 0, SPLASH_WIDTH, SPLASH_HEIGHT, 0x000000);
    if (!OpenDialogFont()) return;
    int width = DialogTextWidth("VELQ", SPLASH_TITLE_SIZE);
    // The capitals stand about 0.73 em (36 pt = 48 pixels) tall: centre them.
    DrawDialogText(pixels, SPLASH_WIDTH, SPLASH_HEIGHT, "VELQ", (SPLASH_WIDTH - width) / 2, SPLASH_HEIGHT / 2 + 17,
                   SPLASH_TITLE_SIZE, 0x000000);
    CloseDialogFont();
}

void ComposeSplashScreen(uint32_t *pixels)
{
    char path[1024];
    int width = 0, height = 0;
    uint32_t *picture = ResourcePath("splash.bmp", path, sizeof(path)) ? LoadBMPFile(path, &width, &height) : nullptr;
    ComposeSplash(pixels, picture, width, height);
    MemFree(picture);
}

void ShowSplash()
{
    if (splash_window || play_state.play_run) return;
    static uint32_t pixels[SPLASH_WIDTH * SPLASH_HEIGHT];
    ComposeSplashScreen(pixels);
    // Borderless: dialog 105 has no caption.
    splash_window = OpenDialogWindow("VELQ", SPLASH_WIDTH, SPLASH_HEIGHT, 0);
    if (!splash_window) return;
    PresentDialogWindow(splash_window, pixels);
    // A window appears some time after it is asked for; until it has been exposed,
    // pixels presented to it may be lost, so they are shown again on exposure.
    DialogInput input;
    while (WaitDialogInput(splash_window, &input, SPLASH_EXPOSE_WAIT_MS) && input.kind != DIALOG_INPUT_QUIT)
        if (input.kind == DIALOG_INPUT_REDRAW) {
            PresentDialogWindow(splash_window, pixels);
            break;
        }
}

void CloseSplash()
{
    CloseDialogWindow(splash_window);
    splash_window = 0;
}
