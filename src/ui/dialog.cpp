// VELQ's own dialogs: operating the controls, drawing them, running a dialog in a
// window of its own, and the message box made of them.
#include "ui/dialog.h"

#include <cstdio>
#include <cstring>

#include "image/pixels.h"
#include "text/errors.h"
#include "text/font.h"

enum {
    DIALOG_FONT_SIZE = 8,           // points, at 96 dots per inch: an em of 10.67 pixels
    LABEL_OFFSET = 17,              // from a radio button's or check box's left edge to its label
    TEXT_LINE_HEIGHT = 13,          // pixels from one line of text to the next (8 dialog units)
    TEXT_ASCENT = 10,               // pixels from a line's top to its baseline
    DIALOG_WAIT_MS = 500,           // longest wait for input before the loop looks again
    DIALOG_MAX_PIXELS = 640 * 480,  // the largest dialog window RunDialog shows
};

DialogControl *FindDialogControl(Dialog *dialog, int id)
{
    for (int i = 0; i < dialog->control_count; i++)
        if (dialog->controls[i].id == id) return &dialog->controls[i];
    return nullptr;
}

void EnableDialogControl(Dialog *dialog, int id, int enabled)
{
    DialogControl *control = FindDialogControl(dialog, id);
    if (control) control->enabled = enabled;
}

void CheckDialogControl(Dialog *dialog, int id, int checked)
{
    DialogControl *control = FindDialogControl(dialog, id);
    if (control) control->checked = checked;
}

void EndDialog(Dialog *dialog, int result)
{
    dialog->result = result;
    dialog->destroyed = 1;
}

// ---- operating the controls -------------------------------------------------------

static int TakesFocus(const DialogControl *control)
{
    return control->kind != CONTROL_GROUP_BOX && control->kind != CONTROL_TEXT && control->enabled;
}

static void SendCommand(Dialog *dialog, int id) { dialog->procedure(dialog, DIALOG_COMMAND, (uintptr_t)id, 0); }

// The push button Enter presses when no push button has the focus.
static int DefaultButtonId(const Dialog *dialog)
{
    for (int i = 0; i < dialog->control_count; i++)
        if (dialog->controls[i].kind == CONTROL_DEFAULT_BUTTON) return dialog->controls[i].id;
    return ID_OK;
}

// An auto radio button checks itself and unchecks the rest of its group, an auto
// check box flips its mark; then the control's command goes to the procedure.
static void ActivateControl(Dialog *dialog, int index)
{
    DialogControl *control = &dialog->controls[index];
    if (!TakesFocus(control)) return;
    if (control->kind == CONTROL_RADIO_BUTTON) {
        for (int i = 0; i < dialog->control_count; i++)
            if (dialog->controls[i].group == control->group) dialog->controls[i].checked = i == index;
    } else if (control->kind == CONTROL_CHECK_BOX) {
        control->checked = !control->checked;
    }
    SendCommand(dialog, control->id);
}

// The next control that takes the focus after `from`, stepping by `step` (+1 or -1)
// and wrapping; `from` itself when no other does. With `group` not 0 only the radio
// buttons of that group count.
static int NextFocus(const Dialog *dialog, int from, int step, int group)
{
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
static void RepairFocus(Dialog *dialog)
{
    if (dialog->focus < 0 || !TakesFocus(&dialog->controls[dialog->focus]))
        dialog->focus = NextFocus(dialog, dialog->focus < 0 ? 0 : dialog->focus, 1, 0);
}

static int ControlAt(const Dialog *dialog, int x, int y)
{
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

static void HandleDialogKey(Dialog *dialog, int key, int shift)
{
    RepairFocus(dialog);
    DialogControl *focused = &dialog->controls[dialog->focus];
    switch (key) {
    case VK_TAB: dialog->focus = NextFocus(dialog, dialog->focus, shift ? -1 : 1, 0); break;
    case VK_SPACE: ActivateControl(dialog, dialog->focus); break;
    case VK_RETURN:
        // As in any dialog: Enter presses the focused push button, else the
        // default one.
        SendCommand(dialog, focused->kind == CONTROL_PUSH_BUTTON ? focused->id : DefaultButtonId(dialog));
        break;
    case VK_ESCAPE: SendCommand(dialog, ID_CANCEL); break;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (focused->kind == CONTROL_RADIO_BUTTON) {
            int step = key == VK_LEFT || key == VK_UP ? -1 : 1;
            dialog->focus = NextFocus(dialog, dialog->focus, step, focused->group);
            ActivateControl(dialog, dialog->focus);
        }
        break;
    }
}

void HandleDialogInput(Dialog *dialog, const DialogInput *input)
{
    if (dialog->destroyed) return;
    switch (input->kind) {
    case DIALOG_INPUT_KEY: HandleDialogKey(dialog, input->key, input->shift); break;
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
    case DIALOG_INPUT_QUIT: SendCommand(dialog, ID_CANCEL); break;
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
static int dialog_engine_owned;  // the font engine was started for the dialog font

static void ReleaseDialogFontEngine()
{
    if (dialog_engine_owned) DoneFontEngine();
    dialog_engine_owned = 0;
}

int OpenDialogFont()
{
    if (dialog_font_open) return 1;
    char path[1024];
    if (!ResourcePath("DejaVuSans.ttf", path, sizeof(path))) return 0;
    // The font engine reports an unopenable face as a fatal error once the magazine
    // loads; a missing dialog font only costs the dialog its texts, so it is looked
    // for first, and a damaged one is reported on standard error only.
    FILE *file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "VELQ: dialog font %s not found; the dialog is drawn without texts\n", path);
        return 0;
    }
    fclose(file);
    dialog_engine_owned = !FontEngineStarted();
    if (dialog_engine_owned) InitFontEngine();
    TextErrorHandler handler = SetTextErrorHandler(nullptr);
    dialog_font_open = OpenFontFace(path, &dialog_font);
    SetTextErrorHandler(handler);
    if (!dialog_font_open) ReleaseDialogFontEngine();
    return dialog_font_open;
}

void CloseDialogFont()
{
    if (!dialog_font_open) return;
    dialog_font_open = 0;
    if (dialog_engine_owned)
        ReleaseDialogFontEngine();  // closes the face with the rest of FreeType
    else
        CloseFontFace(&dialog_font);
}

// A solid rectangle, clipped to the buffer: the area routines add to what is there,
// so the rectangle is darkened to black first.
void FillDialogRect(uint32_t *pixels, int width, int height, int x0, int y0, int x1, int y1, uint32_t color)
{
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

static void FillRect(const Canvas &canvas, int x0, int y0, int x1, int y1, uint32_t color)
{
    FillDialogRect(canvas.pixels, canvas.width, canvas.height, x0, y0, x1, y1, color);
}

// A one-pixel frame inside (x0, y0)-(x1, y1): top and left edges in one colour, bottom
// and right edges in the other (raised when the light one is first, sunken otherwise).
static void DrawBevel(const Canvas &canvas, int x0, int y0, int x1, int y1, uint32_t top_left, uint32_t bottom_right)
{
    FillRect(canvas, x0, y0, x1 - 1, y0 + 1, top_left);
    FillRect(canvas, x0, y0, x0 + 1, y1 - 1, top_left);
    FillRect(canvas, x0, y1 - 1, x1, y1, bottom_right);
    FillRect(canvas, x1 - 1, y0, x1, y1, bottom_right);
}

// Every other pixel of the frame, as keyboard focus is shown.
static void DrawFocusRect(const Canvas &canvas, int x0, int y0, int x1, int y1)
{
    for (int x = x0; x < x1; x += 2) {
        FillRect(canvas, x, y0, x + 1, y0 + 1, COLOR_DARK);
        FillRect(canvas, x, y1 - 1, x + 1, y1, COLOR_DARK);
    }
    for (int y = y0; y < y1; y += 2) {
        FillRect(canvas, x0, y, x0 + 1, y + 1, COLOR_DARK);
        FillRect(canvas, x1 - 1, y, x1, y + 1, COLOR_DARK);
    }
}

// The width of the first `count` bytes of `text` in the dialog font at 8 points.
static int MeasureDialogChars(const char *text, int count)
{
    if (!dialog_font_open) return 0;
    return MeasureChars(text, count, DIALOG_FONT_SIZE, &dialog_font, dialog_font_key);
}

int DialogTextWidth(const char *text, int size)
{
    if (!dialog_font_open) return 0;
    return StringWidth(text, size, &dialog_font, dialog_font_key);
}

void DrawDialogText(uint32_t *pixels, int width, int height, const char *text, int x, int baseline, int size,
                    uint32_t color)
{
    if (!dialog_font_open) return;
    DrawString(pixels, text, x, baseline, size, 0, width, height, (color >> 16) & 255, (color >> 8) & 255, color & 255,
               &dialog_font, dialog_font_key);
}

// A label; a disabled one is grey, embossed with a light copy below right.
static void DrawLabel(const Canvas &canvas, const char *text, int x, int baseline, int enabled)
{
    if (!enabled)
        DrawDialogText(canvas.pixels, canvas.width, canvas.height, text, x + 1, baseline + 1, DIALOG_FONT_SIZE,
                       COLOR_LIGHT);
    DrawDialogText(canvas.pixels, canvas.width, canvas.height, text, x, baseline, DIALOG_FONT_SIZE,
                   enabled ? COLOR_DARK : COLOR_SHADOW);
}

// The baseline that centres a line of the dialog font on row `center`.
static int CenteredBaseline(int center) { return center + 4; }

static void DrawPushButton(const Canvas &canvas, const DialogControl &control, int x0, int y0, int x1, int y1,
                           int focused, int pushed)
{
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

static void DrawGroupBox(const Canvas &canvas, const DialogControl &control, int x0, int y0, int x1, int y1)
{
    int line = y0 + 6;  // the frame's top runs through the middle of the title
    DrawBevel(canvas, x0, line, x1 - 1, y1 - 1, COLOR_SHADOW, COLOR_SHADOW);
    DrawBevel(canvas, x0 + 1, line + 1, x1, y1, COLOR_LIGHT, COLOR_LIGHT);
    int text_x = x0 + 9, text_width = DialogTextWidth(control.text, DIALOG_FONT_SIZE);
    FillRect(canvas, text_x - 2, y0, text_x + text_width + 2, line + 2, COLOR_FACE);
    DrawLabel(canvas, control.text, text_x, CenteredBaseline(line), control.enabled);
}

// A 12-pixel round button: a sunken double ring around a white field, a black dot
// when checked. Each pixel's centre is placed against the rings' radii.
static void DrawRadioMark(const Canvas &canvas, int x0, int center_y, int checked, int enabled)
{
    int top = center_y - 6;
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            float dx = x + 0.5f - 6.0f, dy = y + 0.5f - 6.0f;
            float d2 = dx * dx + dy * dy;
            int upper_left = dx + dy < 0;
            uint32_t color;
            if (d2 > 36.0f)
                continue;
            else if (d2 > 25.0f)
                color = upper_left ? COLOR_SHADOW : COLOR_LIGHT;
            else if (d2 > 16.0f)
                color = upper_left ? COLOR_DARK : COLOR_LIGHT_EDGE;
            else if (checked && d2 <= 4.0f)
                color = enabled ? COLOR_DARK : COLOR_SHADOW;
            else
                color = enabled ? COLOR_FIELD : COLOR_FACE;
            FillRect(canvas, x0 + x, top + y, x0 + x + 1, top + y + 1, color);
        }
    }
}

// A 13-pixel sunken square with a tick when checked.
static void DrawCheckMark(const Canvas &canvas, int x0, int center_y, int checked, int enabled)
{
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

static void DrawMarkedControl(const Canvas &canvas, const DialogControl &control, int x0, int y0, int y1, int focused)
{
    int center = (y0 + y1) / 2;
    if (control.kind == CONTROL_RADIO_BUTTON)
        DrawRadioMark(canvas, x0, center, control.checked, control.enabled);
    else
        DrawCheckMark(canvas, x0, center, control.checked, control.enabled);
    int text_x = x0 + LABEL_OFFSET;
    DrawLabel(canvas, control.text, text_x, CenteredBaseline(center), control.enabled);
    if (focused)
        DrawFocusRect(canvas, text_x - 2, center - 7, text_x + DialogTextWidth(control.text, DIALOG_FONT_SIZE) + 2,
                      center + 8);
}

// Lines of text from the control's top left, one every 13 pixels (8 units).
static void DrawTextControl(const Canvas &canvas, const DialogControl &control, int x0, int y0)
{
    char line[MESSAGE_TEXT_LENGTH];
    int baseline = y0 + TEXT_ASCENT;
    for (const char *p = control.text; p && *p; baseline += TEXT_LINE_HEIGHT) {
        const char *end = strchr(p, '\n');
        size_t length = end ? (size_t)(end - p) : strlen(p);
        if (length >= sizeof line) length = sizeof line - 1;
        memcpy(line, p, length);
        line[length] = 0;
        DrawLabel(canvas, line, x0, baseline, 1);
        p = end ? end + 1 : p + length;
    }
}

int DrawDialog(const Dialog *dialog, uint32_t *pixels, int width, int height)
{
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
        case CONTROL_GROUP_BOX: DrawGroupBox(canvas, control, x0, y0, x1, y1); break;
        case CONTROL_TEXT: DrawTextControl(canvas, control, x0, y0); break;
        default: DrawMarkedControl(canvas, control, x0, y0, y1, focused);
        }
    }
    return have_font;
}

// ---- running a dialog ------------------------------------------------------------------

int RunDialog(Dialog *dialog)
{
    int width = DialogUnitsToPixelsX(dialog->width), height = DialogUnitsToPixelsY(dialog->height);
    int window = OpenDialogWindow(dialog->caption, width, height, 1);
    if (!window) return DIALOG_OPEN;
    static uint32_t pixels[DIALOG_MAX_PIXELS];
    if ((long long)width * height > DIALOG_MAX_PIXELS) {
        CloseDialogWindow(window);
        return DIALOG_OPEN;
    }
    dialog->procedure(dialog, DIALOG_INIT, 0, 0);
    int redraw = 1;
    while (!dialog->destroyed) {
        if (redraw) {
            DrawDialog(dialog, pixels, width, height);
            PresentDialogWindow(window, pixels);
        }
        DialogInput input;
        redraw = WaitDialogInput(window, &input, DIALOG_WAIT_MS);
        if (redraw) HandleDialogInput(dialog, &input);
    }
    CloseDialogWindow(window);
    CloseDialogFont();
    return dialog->result;
}

// ---- the message box ----------------------------------------------------------------------

enum {
    MESSAGE_MARGIN = 7,  // dialog units around the text and below the button
    MESSAGE_BUTTON_WIDTH = 50,
    MESSAGE_BUTTON_HEIGHT = 14,
    MESSAGE_MIN_WIDTH = 120,  // dialog units: a short text still gets a box of some width
};

static int MessageDialogProc(Dialog *dialog, unsigned message, uintptr_t wparam, intptr_t lparam)
{
    (void)lparam;
    if (message == DIALOG_INIT) return 1;
    if (message != DIALOG_COMMAND) return 0;
    int id = (int)(wparam & 0xFFFF);
    if (id != ID_OK && id != ID_CANCEL) return 0;
    EndDialog(dialog, DIALOG_STARTED);  // one button: every way out is OK
    return 1;
}

// Appends `length` bytes of `text` and a line end to `out`; 0 when there is no room.
static int AppendLine(char *out, int *used, const char *text, int length)
{
    if (*used + length + 2 > MESSAGE_TEXT_LENGTH) return 0;
    memcpy(out + *used, text, (size_t)length);
    *used += length;
    out[(*used)++] = '\n';
    out[*used] = 0;
    return 1;
}

// The longest start of `text` (up to `length` bytes) that fits the text width: up to
// its last space that fits, or cut inside a word longer than a line.
static int FittingLength(const char *text, int length)
{
    int fit = 0, last_space = -1;
    while (fit < length && MeasureDialogChars(text, fit + 1) <= MESSAGE_MAX_TEXT_WIDTH) {
        if (text[fit] == ' ') last_space = fit;
        fit++;
    }
    if (fit == length) return length;
    if (last_space > 0) return last_space;
    return fit > 0 ? fit : 1;
}

// Breaks `text` into lines no wider than MESSAGE_MAX_TEXT_WIDTH, at its line ends and
// at spaces (a final line end adds no empty line). When more lines would follow
// than fit, the last one reads "...". Returns the number of lines.
static int WrapMessage(const char *text, char *out)
{
    int used = 0, lines = 0;
    out[0] = 0;
    for (const char *p = text;;) {
        const char *end = strchr(p, '\n');
        int length = end ? (int)(end - p) : (int)strlen(p);
        do {
            int take = FittingLength(p, length);
            int more = take < length || (end && end[1]);
            if ((lines == MESSAGE_LINES - 1 && more) || !AppendLine(out, &used, p, take)) {
                AppendLine(out, &used, "...", 3);
                return lines + 1;
            }
            lines++;
            p += take;
            length -= take;
            while (length > 0 && *p == ' ') p++, length--;  // the space the line broke at
        } while (length > 0);
        if (!end || !end[1]) break;
        p = end + 1;
    }
    if (used > 0) out[--used] = 0;
    return lines;
}

void CreateMessageDialog(Dialog *dialog, const char *caption, const char *text, char *wrapped)
{
    memset(dialog, 0, sizeof(*dialog));
    int lines = WrapMessage(text ? text : "", wrapped);
    int text_width = 0;
    for (const char *p = wrapped; *p;) {
        const char *end = strchr(p, '\n');
        int length = end ? (int)(end - p) : (int)strlen(p);
        int w = MeasureDialogChars(p, length);
        if (w > text_width) text_width = w;
        p += length + (end ? 1 : 0);
    }
    // Pixels to dialog units, rounded up: x units are 1.5 pixels, y units 1.625.
    int text_units_x = (text_width * 2 + 2) / 3 + 1;
    int text_units_y = (lines * 8 > 8 ? lines * 8 : 8);
    int width = text_units_x + 2 * MESSAGE_MARGIN;
    if (width < MESSAGE_MIN_WIDTH) width = MESSAGE_MIN_WIDTH;
    width += width & 1;  // even: the button stands exactly in the middle
    int button_y = MESSAGE_MARGIN + text_units_y + MESSAGE_MARGIN;
    dialog->caption = caption;
    dialog->width = width;
    dialog->height = button_y + MESSAGE_BUTTON_HEIGHT + MESSAGE_MARGIN;
    dialog->controls[0] = {ID_OK,
                           CONTROL_DEFAULT_BUTTON,
                           "OK",
                           (width - MESSAGE_BUTTON_WIDTH) / 2,
                           button_y,
                           MESSAGE_BUTTON_WIDTH,
                           MESSAGE_BUTTON_HEIGHT,
                           0,
                           0,
                           1};
    dialog->controls[1] = {
        ID_NONE, CONTROL_TEXT, wrapped, MESSAGE_MARGIN, MESSAGE_MARGIN, text_units_x, text_units_y, 0, 0, 1};
    dialog->control_count = 2;
    dialog->procedure = MessageDialogProc;
    dialog->focus = 0;
    dialog->pressed = -1;
    dialog->result = DIALOG_OPEN;
}

int ShowDrawnMessageBox(const char *caption, const char *text)
{
    static char wrapped[MESSAGE_TEXT_LENGTH];
    static Dialog dialog;
    OpenDialogFont();  // to measure the text; RunDialog closes it again
    CreateMessageDialog(&dialog, caption, text, wrapped);
    return RunDialog(&dialog) != DIALOG_OPEN;
}
