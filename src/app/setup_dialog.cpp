#include "app/setup_dialog.h"

#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "app/globals.h"
#include "app/settings.h"
#include "app/window.h"
#include "image/pixels.h"
#include "text/font.h"

// ---- dialog 101 -----------------------------------------------------------------

enum {
    GROUP_DISPLAY = 1,
    GROUP_COLORS = 2,
    SETUP_DIALOG_WIDTH = 278,
    SETUP_DIALOG_HEIGHT = 94,
    DIALOG_FONT_SIZE = 8,  // points, at 96 dots per inch: an em of 10.67 pixels
    LABEL_OFFSET = 17,     // from a radio button's or check box's left edge to its label
};

// Resource order is tab order. The table is copied into each dialog, whose check
// marks and enabled states then change.
static const DialogControl setup_controls[] = {
    {ID_START, CONTROL_DEFAULT_BUTTON, "START", 211, 70, 60, 16, 0, 0, 1},
    {ID_CANCEL, CONTROL_PUSH_BUTTON, "Cancel", 131, 70, 60, 16, 0, 0, 1},
    {ID_NONE, CONTROL_GROUP_BOX, "Display mode", 7, 7, 83, 52, 0, 0, 1},
    {ID_FULL_SCREEN, CONTROL_RADIO_BUTTON, "Full screen", 13, 22, 50, 10, GROUP_DISPLAY, 0, 1},
    {ID_IN_A_WINDOW, CONTROL_RADIO_BUTTON, "In a window", 13, 36, 54, 10, GROUP_DISPLAY, 0, 1},
    {ID_NONE, CONTROL_GROUP_BOX, "Colors", 95, 7, 65, 52, 0, 0, 1},
    {ID_32_BIT, CONTROL_RADIO_BUTTON, "32 bit", 102, 22, 33, 10, GROUP_COLORS, 0, 1},
    {ID_16_BIT, CONTROL_RADIO_BUTTON, "16 bit", 102, 36, 33, 10, GROUP_COLORS, 0, 1},
    {ID_NONE, CONTROL_GROUP_BOX, "Sound", 165, 7, 106, 34, 0, 0, 1},
    {ID_SOUND, CONTROL_CHECK_BOX, "Sound", 173, 22, 37, 10, 0, 0, 1},
    {ID_SHOW_CONFIG, CONTROL_CHECK_BOX, "Show config at startup", 13, 73, 87, 10, 0, 0, 1},
};
constexpr int SETUP_CONTROL_COUNT = sizeof(setup_controls) / sizeof(setup_controls[0]);
static_assert(SETUP_CONTROL_COUNT <= MAX_DIALOG_CONTROLS, "dialog 101 does not fit the control table");

void CreateSetupDialog(Dialog *dialog) {
    memset(dialog, 0, sizeof(*dialog));
    dialog->caption = "VELQ Config";
    dialog->width = SETUP_DIALOG_WIDTH;
    dialog->height = SETUP_DIALOG_HEIGHT;
    memcpy(dialog->controls, setup_controls, sizeof(setup_controls));
    dialog->control_count = SETUP_CONTROL_COUNT;
    dialog->focus = 0;  // START: the first control that takes the focus
    dialog->pressed = -1;
    dialog->result = DIALOG_OPEN;
}

DialogControl *FindDialogControl(Dialog *dialog, int id) {
    for (int i = 0; i < dialog->control_count; i++)
        if (dialog->controls[i].id == id) return &dialog->controls[i];
    return nullptr;
}

static void EnableDialogControl(Dialog *dialog, int id, int enabled) {
    DialogControl *control = FindDialogControl(dialog, id);
    if (control) control->enabled = enabled;
}

static void CheckDialogControl(Dialog *dialog, int id, int checked) {
    DialogControl *control = FindDialogControl(dialog, id);
    if (control) control->checked = checked;
}

static void EndSetupDialog(Dialog *dialog, int result) {
    dialog->result = result;
    dialog->destroyed = 1;
}

int SetupDialogProc(Dialog *dialog, unsigned message, uintptr_t wparam, intptr_t lparam) {
    (void)lparam;
    if (message == DIALOG_INIT) return 1;
    if (message != DIALOG_COMMAND) return 0;
    switch ((int)(wparam & 0xFFFF)) {
    case ID_START:
        EndSetupDialog(dialog, DIALOG_STARTED);
        return 1;
    case ID_CANCEL:
        EndSetupDialog(dialog, DIALOG_CANCELLED);
        return 1;
    case ID_FULL_SCREEN:
        windowed = 0;
        EnableDialogControl(dialog, ID_16_BIT, 1);
        EnableDialogControl(dialog, ID_32_BIT, 1);
        return 0;
    case ID_IN_A_WINDOW:
        // A window takes the desktop's depth: the colour choice does not apply.
        windowed = 1;
        EnableDialogControl(dialog, ID_16_BIT, 0);
        EnableDialogControl(dialog, ID_32_BIT, 0);
        return 0;
    case ID_16_BIT:
        color_depth = 16;
        return 0;
    case ID_32_BIT:
        color_depth = 32;
        return 0;
    case ID_SHOW_CONFIG:
        show_setup = !show_setup;
        return 0;
    case ID_SOUND:
        sound_setting = !sound_setting;
        return 0;
    }
    return 0;
}

void InitSetupControls(Dialog *dialog) {
    if (color_depth == 16) CheckDialogControl(dialog, ID_16_BIT, 1);
    if (color_depth == 32) CheckDialogControl(dialog, ID_32_BIT, 1);
    int mode = windowed == 0 ? ID_FULL_SCREEN : ID_IN_A_WINDOW;
    CheckDialogControl(dialog, mode, 1);
    SetupDialogProc(dialog, DIALOG_COMMAND, (uintptr_t)mode, 0);
    CheckDialogControl(dialog, ID_SHOW_CONFIG, show_setup == 1);
    CheckDialogControl(dialog, ID_SOUND, sound_setting == 1);
}

// ---- operating the controls -------------------------------------------------------

static int TakesFocus(const DialogControl *control) {
    return control->kind != CONTROL_GROUP_BOX && control->enabled;
}

// An auto radio button checks itself and unchecks the rest of its group, an auto
// check box flips its mark; then the control's command goes to the procedure.
static void ActivateControl(Dialog *dialog, int index) {
    DialogControl *control = &dialog->controls[index];
    if (!TakesFocus(control)) return;
    if (control->kind == CONTROL_RADIO_BUTTON) {
        for (int i = 0; i < dialog->control_count; i++)
            if (dialog->controls[i].group == control->group) dialog->controls[i].checked = i == index;
    } else if (control->kind == CONTROL_CHECK_BOX) {
        control->checked = !control->checked;
    }
    SetupDialogProc(dialog, DIALOG_COMMAND, (uintptr_t)control->id, 0);
}

// The next control that takes the focus after `from`, stepping by `step` (+1 or -1)
// and wrapping; `from` itself when no other does. With `group` not 0 only the radio
// buttons of that group count.
static int NextFocus(const Dialog *dialog, int from, int step, int group) {
    int n = dialog->control_count;
    for (int k = 1; k <= n; k++) {
        int i = ((from + step * k) % n + n) % n;
        const DialogControl *control = &dialog->controls[i];
        if (TakesFocus(control) && (group == 0 || control->group == group)) return i;
    }
    return from;
}

// The focus may sit on a control that was disabled since (the colour buttons when
// "In a window" is chosen): it moves on to the next one that takes it.
static void RepairFocus(Dialog *dialog) {
    if (dialog->focus < 0 || !TakesFocus(&dialog->controls[dialog->focus]))
        dialog->focus = NextFocus(dialog, dialog->focus < 0 ? 0 : dialog->focus, 1, 0);
}

static int ControlAt(const Dialog *dialog, int x, int y) {
    for (int i = 0; i < dialog->control_count; i++) {
        const DialogControl *control = &dialog->controls[i];
        if (!TakesFocus(control)) continue;
        int x0 = DialogUnitsToPixelsX(control->x), y0 = DialogUnitsToPixelsY(control->y);
        int x1 = DialogUnitsToPixelsX(control->x + control->width);
        int y1 = DialogUnitsToPixelsY(control->y + control->height);
        // DejaVu Sans runs wider than the dialog units were laid out for: a label
        // that sticks out of its control still answers clicks where it is drawn.
        if (control->kind == CONTROL_RADIO_BUTTON || control->kind == CONTROL_CHECK_BOX) {
            int label_end = x0 + LABEL_OFFSET + DialogTextWidth(control->text, DIALOG_FONT_SIZE) + 2;
            if (label_end > x1) x1 = label_end;
        }
        if (x >= x0 && x < x1 && y >= y0 && y < y1) return i;
    }
    return -1;
}

// Tab and Space serve only the dialog; the main window's keys come with window.h.
enum { VK_TAB = 9, VK_SPACE = 32 };

static void HandleDialogKey(Dialog *dialog, int key, int shift) {
    RepairFocus(dialog);
    DialogControl *focused = &dialog->controls[dialog->focus];
    switch (key) {
    case VK_TAB:
        dialog->focus = NextFocus(dialog, dialog->focus, shift ? -1 : 1, 0);
        break;
    case VK_SPACE:
        ActivateControl(dialog, dialog->focus);
        break;
    case VK_RETURN:
        // As in any dialog: Enter presses the focused push button, else the
        // default one, START.
        SetupDialogProc(dialog, DIALOG_COMMAND, focused->kind == CONTROL_PUSH_BUTTON ? focused->id : ID_START, 0);
        break;
    case VK_ESCAPE:
        SetupDialogProc(dialog, DIALOG_COMMAND, ID_CANCEL, 0);
        break;
    case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        if (focused->kind == CONTROL_RADIO_BUTTON) {
            int step = key == VK_LEFT || key == VK_UP ? -1 : 1;
            dialog->focus = NextFocus(dialog, dialog->focus, step, focused->group);
            ActivateControl(dialog, dialog->focus);
        }
        break;
    }
}

void HandleDialogInput(Dialog *dialog, const DialogInput *input) {
    if (dialog->destroyed) return;
    switch (input->kind) {
    case DIALOG_INPUT_KEY:
        HandleDialogKey(dialog, input->key, input->shift);
        break;
    case DIALOG_INPUT_MOUSE_DOWN:
        dialog->pressed = ControlAt(dialog, input->x, input->y);
        dialog->hover = dialog->pressed >= 0;
        if (dialog->pressed >= 0) dialog->focus = dialog->pressed;
        break;
    case DIALOG_INPUT_MOUSE_MOVE:
        if (dialog->pressed >= 0) dialog->hover = ControlAt(dialog, input->x, input->y) == dialog->pressed;
        break;
    case DIALOG_INPUT_MOUSE_UP: {
        int pressed = dialog->pressed;
        dialog->pressed = -1;
        dialog->hover = 0;
        if (pressed >= 0 && ControlAt(dialog, input->x, input->y) == pressed) ActivateControl(dialog, pressed);
        break;
    }
    case DIALOG_INPUT_CLOSE:
    case DIALOG_INPUT_QUIT:
        SetupDialogProc(dialog, DIALOG_COMMAND, ID_CANCEL, 0);
        break;
    }
    if (!dialog->destroyed) RepairFocus(dialog);
}

// ---- drawing ----------------------------------------------------------------------

// The classic three-dimensional look: a grey face lit from the top left.
enum : uint32_t {
    COLOR_FACE = 0xC0C0C0,
    COLOR_LIGHT = 0xFFFFFF,
    COLOR_LIGHT_EDGE = 0xDFDFDF,
    COLOR_SHADOW = 0x808080,
    COLOR_DARK = 0x000000,
    COLOR_FIELD = 0xFFFFFF,  // inside of radio buttons and check boxes
};

// The font engine's glyph cache tells fonts apart by a key name: the dialog's own
// name keeps its glyphs apart from any magazine font called DejaVuSans.ttf.
static const char dialog_font_key[] = "dialog:DejaVuSans.ttf";
static FontRecord dialog_font;
static int dialog_font_open;

int OpenDialogFont() {
    if (dialog_font_open) return 1;
    char path[1024];
    if (!ResourcePath("DejaVuSans.ttf", path, sizeof(path))) return 0;
    // The font engine reports an unopenable face as a fatal error; a missing dialog
    // font only costs the dialog its texts, so it is looked for first.
    FILE *file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "VELQ: dialog font %s not found; the dialog is drawn without texts\n", path);
        return 0;
    }
    fclose(file);
    InitFontEngine();
    dialog_font_open = OpenFontFace(path, &dialog_font);
    if (!dialog_font_open) DoneFontEngine();
    return dialog_font_open;
}

void CloseDialogFont() {
    if (!dialog_font_open) return;
    DoneFontEngine();  // closes the face with the rest of FreeType
    dialog_font_open = 0;
}

// A solid rectangle, clipped to the buffer: the area routines add to what is there,
// so the rectangle is darkened to black first.
void FillDialogRect(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, uint32_t color) {
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > width) x1 = width;
    if (y1 > height) y1 = height;
    if (x0 >= x1 || y0 >= y1) return;
    DarkArea(pixels, width, height, x0, y0, x1, y1, 255, 255, 255);
    BrightArea(pixels, width, height, x0, y0, x1, y1, (color >> 16) & 255, (color >> 8) & 255, color & 255);
}

struct Canvas {
    uint32_t *pixels;
    int width, height;
};

static void FillRect(const Canvas &canvas, int x0, int y0, int x1, int y1, uint32_t color) {
    FillDialogRect(canvas.pixels, canvas.width, canvas.height, x0, y0, x1, y1, color);
}

// A one-pixel frame inside (x0, y0)-(x1, y1): top and left edges in one colour, bottom
// and right edges in the other (raised when the light one is first, sunken otherwise).
static void DrawBevel(const Canvas &canvas, int x0, int y0, int x1, int y1, uint32_t top_left, uint32_t bottom_right) {
    FillRect(canvas, x0, y0, x1 - 1, y0 + 1, top_left);
    FillRect(canvas, x0, y0, x0 + 1, y1 - 1, top_left);
    FillRect(canvas, x0, y1 - 1, x1, y1, bottom_right);
    FillRect(canvas, x1 - 1, y0, x1, y1, bottom_right);
}

// Every other pixel of the frame, as keyboard focus is shown.
static void DrawFocusRect(const Canvas &canvas, int x0, int y0, int x1, int y1) {
    for (int x = x0; x < x1; x += 2) {
        FillRect(canvas, x, y0, x + 1, y0 + 1, COLOR_DARK);
        FillRect(canvas, x, y1 - 1, x + 1, y1, COLOR_DARK);
    }
    for (int y = y0; y < y1; y += 2) {
        FillRect(canvas, x0, y, x0 + 1, y + 1, COLOR_DARK);
        FillRect(canvas, x1 - 1, y, x1, y + 1, COLOR_DARK);
    }
}

int DialogTextWidth(const char *text, int size) {
    if (!dialog_font_open) return 0;
    return StringWidth(text, size, &dialog_font, dialog_font_key);
}

void DrawDialogText(uint32_t *pixels, int width, int height, const char *text, int x, int baseline, int size,
                    uint32_t color) {
    if (!dialog_font_open) return;
    DrawString(pixels, text, x, baseline, size, 0, width, height, (color >> 16) & 255, (color >> 8) & 255,
               color & 255, &dialog_font, dialog_font_key);
}

// A label; a disabled one is grey, embossed with a light copy below right.
static void DrawLabel(const Canvas &canvas, const char *text, int x, int baseline, int enabled) {
    if (!enabled) DrawDialogText(canvas.pixels, canvas.width, canvas.height, text, x + 1, baseline + 1,
                                 DIALOG_FONT_SIZE, COLOR_LIGHT);
    DrawDialogText(canvas.pixels, canvas.width, canvas.height, text, x, baseline, DIALOG_FONT_SIZE,
                   enabled ? COLOR_DARK : COLOR_SHADOW);
}

// The baseline that centres a line of the dialog font on row `center`.
static int CenteredBaseline(int center) { return center + 4; }

static void DrawPushButton(const Canvas &canvas, const DialogControl &control, int x0, int y0, int x1, int y1,
                           int focused, int pushed) {
    FillRect(canvas, x0, y0, x1, y1, COLOR_FACE);
    if (control.kind == CONTROL_DEFAULT_BUTTON || focused) {
        DrawBevel(canvas, x0, y0, x1, y1, COLOR_DARK, COLOR_DARK);
        x0++, y0++, x1--, y1--;
    }
    if (pushed) {
        DrawBevel(canvas, x0, y0, x1, y1, COLOR_SHADOW, COLOR_SHADOW);
    } else {
        DrawBevel(canvas, x0, y0, x1, y1, COLOR_LIGHT, COLOR_DARK);
        DrawBevel(canvas, x0 + 1, y0 + 1, x1 - 1, y1 - 1, COLOR_LIGHT_EDGE, COLOR_SHADOW);
    }
    int shift = pushed ? 1 : 0;
    int text_width = DialogTextWidth(control.text, DIALOG_FONT_SIZE);
    DrawLabel(canvas, control.text, (x0 + x1 - text_width) / 2 + shift, CenteredBaseline((y0 + y1) / 2) + shift,
              control.enabled);
    if (focused) DrawFocusRect(canvas, x0 + 3, y0 + 3, x1 - 3, y1 - 3);
}

static void DrawGroupBox(const Canvas &canvas, const DialogControl &control, int x0, int y0, int x1, int y1) {
    int line = y0 + 6;  // the frame's top runs through the middle of the title
    DrawBevel(canvas, x0, line, x1 - 1, y1 - 1, COLOR_SHADOW, COLOR_SHADOW);
    DrawBevel(canvas, x0 + 1, line + 1, x1, y1, COLOR_LIGHT, COLOR_LIGHT);
    int text_x = x0 + 9, text_width = DialogTextWidth(control.text, DIALOG_FONT_SIZE);
    FillRect(canvas, text_x - 2, y0, text_x + text_width + 2, line + 2, COLOR_FACE);
    DrawLabel(canvas, control.text, text_x, CenteredBaseline(line), control.enabled);
}

// A 12-pixel round button: a sunken double ring around a white field, a black dot
// when checked. Each pixel's centre is placed against the rings' radii.
static void DrawRadioMark(const Canvas &canvas, int x0, int center_y, int checked, int enabled) {
    int top = center_y - 6;
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            float dx = x + 0.5f - 6.0f, dy = y + 0.5f - 6.0f;
            float d2 = dx * dx + dy * dy;
            int upper_left = dx + dy < 0;
            uint32_t color;
            if (d2 > 36.0f) continue;
            else if (d2 > 25.0f) color = upper_left ? COLOR_SHADOW : COLOR_LIGHT;
            else if (d2 > 16.0f) color = upper_left ? COLOR_DARK : COLOR_LIGHT_EDGE;
            else if (checked && d2 <= 4.0f) color = enabled ? COLOR_DARK : COLOR_SHADOW;
            else color = enabled ? COLOR_FIELD : COLOR_FACE;
            FillRect(canvas, x0 + x, top + y, x0 + x + 1, top + y + 1, color);
        }
    }
}

// A 13-pixel sunken square with a tick when checked.
static void DrawCheckMark(const Canvas &canvas, int x0, int center_y, int checked, int enabled) {
    int y0 = center_y - 6;
    DrawBevel(canvas, x0, y0, x0 + 13, y0 + 13, COLOR_SHADOW, COLOR_LIGHT);
    DrawBevel(canvas, x0 + 1, y0 + 1, x0 + 12, y0 + 12, COLOR_DARK, COLOR_LIGHT_EDGE);
    FillRect(canvas, x0 + 2, y0 + 2, x0 + 11, y0 + 11, enabled ? COLOR_FIELD : COLOR_FACE);
    if (!checked) return;
    // The tick: seven columns, three pixels tall, down to the third column and up after.
    static const int tick_top[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int i = 0; i < 7; i++)
        FillRect(canvas, x0 + 3 + i, y0 + 3 + tick_top[i], x0 + 4 + i, y0 + 6 + tick_top[i],
                 enabled ? COLOR_DARK : COLOR_SHADOW);
}

static void DrawMarkedControl(const Canvas &canvas, const DialogControl &control, int x0, int y0, int y1,
                              int focused) {
    int center = (y0 + y1) / 2;
    if (control.kind == CONTROL_RADIO_BUTTON) DrawRadioMark(canvas, x0, center, control.checked, control.enabled);
    else DrawCheckMark(canvas, x0, center, control.checked, control.enabled);
    int text_x = x0 + LABEL_OFFSET;
    DrawLabel(canvas, control.text, text_x, CenteredBaseline(center), control.enabled);
    if (focused)
        DrawFocusRect(canvas, text_x - 2, center - 7, text_x + DialogTextWidth(control.text, DIALOG_FONT_SIZE) + 2,
                      center + 8);
}

int DrawDialog(const Dialog *dialog, uint32_t *pixels, int width, int height) {
    int have_font = OpenDialogFont();
    Canvas canvas = {pixels, width, height};
    FillRect(canvas, 0, 0, width, height, COLOR_FACE);
    for (int i = 0; i < dialog->control_count; i++) {
        const DialogControl &control = dialog->controls[i];
        int x0 = DialogUnitsToPixelsX(control.x), y0 = DialogUnitsToPixelsY(control.y);
        int x1 = DialogUnitsToPixelsX(control.x + control.width);
        int y1 = DialogUnitsToPixelsY(control.y + control.height);
        int focused = i == dialog->focus;
        switch (control.kind) {
        case CONTROL_PUSH_BUTTON:
        case CONTROL_DEFAULT_BUTTON:
            DrawPushButton(canvas, control, x0, y0, x1, y1, focused, i == dialog->pressed && dialog->hover);
            break;
        case CONTROL_GROUP_BOX:
            DrawGroupBox(canvas, control, x0, y0, x1, y1);
            break;
        default:
            DrawMarkedControl(canvas, control, x0, y0, y1, focused);
        }
    }
    return have_font;
}

// ---- the run's settings -------------------------------------------------------------

static int IsPlayRun() { return command_line.play_script[0] != 0; }

int BeginSetup(int force) {
    if (IsPlayRun()) {
        show_setup = 1;
        color_depth = 32;
        windowed = 0;
        if (command_line.config_path[0]) LoadSettings();
        return 0;
    }
    LoadSettings();
    if (force) show_setup = 1;
    if (force) return 1;
    return show_setup != 0 && !HasDisplayOverrides();
}

void ApplyDisplayOverrides() {
    if (command_line.window_override >= 0) windowed = command_line.window_override;
    if (command_line.bpp_override) color_depth = command_line.bpp_override;
    if (command_line.nosound) sound_setting = 0;
}

// Runs the dialog in its own window until START or Cancel. Returns the result, or
// DIALOG_OPEN when no window could be opened.
static int RunSetupDialog() {
    Dialog dialog;
    CreateSetupDialog(&dialog);
    int width = DialogUnitsToPixelsX(dialog.width), height = DialogUnitsToPixelsY(dialog.height);
    int window = OpenDialogWindow(dialog.caption, width, height, 1);
    if (!window) return DIALOG_OPEN;
    static uint32_t pixels[DialogUnitsToPixelsX(SETUP_DIALOG_WIDTH) * DialogUnitsToPixelsY(SETUP_DIALOG_HEIGHT)];
    SetupDialogProc(&dialog, DIALOG_INIT, 0, 0);
    InitSetupControls(&dialog);
    int redraw = 1;
    while (!dialog.destroyed) {
        if (redraw) {
            DrawDialog(&dialog, pixels, width, height);
            PresentDialogWindow(window, pixels);
        }
        DialogInput input;
        redraw = WaitDialogInput(window, &input, 500);
        if (redraw) HandleDialogInput(&dialog, &input);
    }
    CloseDialogWindow(window);
    CloseDialogFont();
    return dialog.result;
}

int FinishSetup(int result) {
    if (result == DIALOG_CANCELLED) return 0;
    // Stored only on START; a place that cannot be written costs nothing but that.
    if (result == DIALOG_STARTED) SaveSettings();
    music_on = sfx_on = sound_setting != 0;
    return 1;
}

int ShowSetupDialog(int force) {
    int show = BeginSetup(force);
    // The command line presets the run; a shown dialog starts from it and the
    // reader's choice there is what START stores.
    ApplyDisplayOverrides();
    if (!show) return FinishSetup(DIALOG_OPEN);
    int result = RunSetupDialog();
    if (result == DIALOG_OPEN)
        fprintf(stderr, "VELQ: no display for the setup dialog; starting with the stored settings\n");
    return FinishSetup(result);
}
