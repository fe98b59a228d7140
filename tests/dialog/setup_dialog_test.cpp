// The setup dialog without a window: its procedure's command table, the controls'
// start from the settings, operation by keyboard and mouse, when it is shown at
// all, and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "app/setup_dialog.h"
#include "dialog_fixture.h"
#include "shell/message_box.h"

namespace {

// Key codes the tests send through Key(); any other code, such as the 65 sent in the Enter/Escape
// test, is expected to leave the dialog open.
enum { KEY_TAB = 9, KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_UP = 38, KEY_DOWN = 40 };

// DialogInput is filled in the order kind, key, shift, x, y: Key leaves the position at zero,
// Mouse leaves the key and shift at zero.
DialogInput Key(int key, int shift = 0) { return DialogInput{DIALOG_INPUT_KEY, key, shift, 0, 0}; }
DialogInput Mouse(int kind, int x, int y) { return DialogInput{kind, 0, 0, x, y}; }

// The pixel at the middle of a control's rectangle.
void ControlCenter(Dialog *dialog, int id, int *x, int *y)
{
    // Each edge is converted to pixels separately and the two results averaged, so the point falls
    // between the control's pixel edges even when the unit centre would round differently.
    const DialogControl *c = FindDialogControl(dialog, id);
    *x = (DialogUnitsToPixelsX(c->x) + DialogUnitsToPixelsX(c->x + c->width)) / 2;
    *y = (DialogUnitsToPixelsY(c->y) + DialogUnitsToPixelsY(c->y + c->height)) / 2;
}

// Checked and Enabled dereference FindDialogControl's result without a check, so they assume the
// id is present; the geometry test shows the lookup can return null.
int Checked(Dialog *dialog, int id) { return FindDialogControl(dialog, id)->checked; }
int Enabled(Dialog *dialog, int id) { return FindDialogControl(dialog, id)->enabled; }
// dialog->focus is an index into controls, not an id, so it is mapped back to the control's id.
int FocusId(Dialog *dialog) { return dialog->controls[dialog->focus].id; }

}  // namespace

// Each test gets a freshly built setup dialog on top of DialogTest's setup; settings must be set
// before Open, because Open reads them.
class SetupDialogTest : public DialogTest {
protected:
    Dialog dialog;
    void SetUp() override
    {
        DialogTest::SetUp();
        // Building the dialog only lays out its controls; marks and enabled states come later,
        // from Open.
        CreateSetupDialog(&dialog);
    }
    void Open()
    {
        // DIALOG_INIT must answer 1 before the controls are set from setup_settings. An ASSERT
        // failing here returns from Open only, and the test goes on.
        ASSERT_EQ(SetupDialogProc(&dialog, DIALOG_INIT, 0, 0), 1);
        InitSetupControls(&dialog);
    }
    void Send(const DialogInput &input) { HandleDialogInput(&dialog, &input); }
    // Press and release at the same point, because a control acts only when the release lands on
    // the control that was pressed.
    void Click(int id)
    {
        int x, y;
        ControlCenter(&dialog, id, &x, &y);
        Send(Mouse(DIALOG_INPUT_MOUSE_DOWN, x, y));
        Send(Mouse(DIALOG_INPUT_MOUSE_UP, x, y));
    }
};

TEST_F(SetupDialogTest, GeometryIsDialog101InPixels)
{
    // With the factors 1.5 and 1.625, this is 278 by 94 dialog units, the same size the drawing
    // tests allocate: 278 * 1.5 = 417 and 94 * 1.625 = 152.75, rounded to 153.
    EXPECT_EQ(DialogUnitsToPixelsX(dialog.width), 417);
    EXPECT_EQ(DialogUnitsToPixelsY(dialog.height), 153);
    EXPECT_STREQ(dialog.caption, "VELQ Config");
    const DialogControl *start = FindDialogControl(&dialog, ID_START);
    ASSERT_NE(start, nullptr);
    EXPECT_STREQ(start->text, "START");
    EXPECT_EQ(DialogUnitsToPixelsX(start->x), 317);  // 211 * 1.5 = 316.5, rounded
    EXPECT_EQ(DialogUnitsToPixelsY(start->y), 114);  // 70 * 1.625 = 113.75
    EXPECT_STREQ(FindDialogControl(&dialog, ID_SHOW_CONFIG)->text, "Show config at startup");
}

// One command from the state before it; what the procedure returns and leaves.
struct CommandCase {
    // The command id; the high word may carry a notification code, as in the second Sound row.
    uintptr_t wparam;
    // What SetupDialogProc returns: 1 for START and Cancel, 0 for the others.
    int returns;
    int result, show_setup, color_depth, windowed, sound_setting;
    // Checked only for the two display-mode commands; every other command must leave the colour
    // buttons as they were.
    int colors_enabled;
};

TEST_F(SetupDialogTest, CommandTable)
{
    // Each row starts from windowed 0, depth 32, show_setup 1 and sound 1 with the colour buttons
    // disabled. For example, ID_16_BIT returns 0, keeps the dialog open and leaves depth 16.
    const CommandCase cases[] = {
        {ID_START, 1, DIALOG_STARTED, 1, 32, 0, 1, 1},
        {ID_CANCEL, 1, DIALOG_CANCELLED, 1, 32, 0, 1, 1},
        {ID_FULL_SCREEN, 0, DIALOG_OPEN, 1, 32, 0, 1, 1},
        {ID_IN_A_WINDOW, 0, DIALOG_OPEN, 1, 32, 1, 1, 0},
        {ID_16_BIT, 0, DIALOG_OPEN, 1, 16, 0, 1, 1},
        {ID_32_BIT, 0, DIALOG_OPEN, 1, 32, 0, 1, 1},
        {ID_SHOW_CONFIG, 0, DIALOG_OPEN, 0, 32, 0, 1, 1},
        {ID_SOUND, 0, DIALOG_OPEN, 1, 32, 0, 0, 1},
        {(1u << 16) | ID_SOUND, 0, DIALOG_OPEN, 1, 32, 0, 0, 1},  // notification code in the high word
        {1002, 0, DIALOG_OPEN, 1, 32, 0, 1, 1},                   // no such control
    };
    for (const CommandCase &c : cases) {
        SCOPED_TRACE(c.wparam);
        // A fresh dialog for each row, so result and destroyed start over.
        CreateSetupDialog(&dialog);
        // The depth 24 and windowed 1 set here are overwritten two lines below; what matters is
        // that the In a window command leaves the colour buttons disabled.
        setup_settings.show_setup = 1, setup_settings.color_depth = 24, setup_settings.windowed = 1,
        setup_settings.sound_setting = 1;
        // The colour buttons start disabled, as after "In a window".
        SetupDialogProc(&dialog, DIALOG_COMMAND, ID_IN_A_WINDOW, 0);
        // This leaves a full-screen setting with greyed colours, a pair the procedure itself never
        // produces, so a command that re-enables them by mistake is caught.
        setup_settings.windowed = 0, setup_settings.color_depth = 32;
        int colors_before = Enabled(&dialog, ID_16_BIT);
        EXPECT_EQ(SetupDialogProc(&dialog, DIALOG_COMMAND, c.wparam, 0), c.returns);
        EXPECT_EQ(dialog.result, c.result);
        // The dialog is destroyed exactly when the result leaves DIALOG_OPEN, which happens only
        // for START and Cancel.
        EXPECT_EQ(dialog.destroyed, c.result != DIALOG_OPEN);
        EXPECT_EQ(setup_settings.show_setup, c.show_setup);
        EXPECT_EQ(setup_settings.color_depth, c.color_depth);
        EXPECT_EQ(setup_settings.windowed, c.windowed);
        EXPECT_EQ(setup_settings.sound_setting, c.sound_setting);
        // Only Full screen and In a window change the enabled state: Full screen turns the 0
        // captured before into 1, and In a window keeps it at 0.
        int moved = c.wparam == ID_FULL_SCREEN || c.wparam == ID_IN_A_WINDOW;
        int expected_colors = moved ? c.colors_enabled : colors_before;
        EXPECT_EQ(Enabled(&dialog, ID_16_BIT), expected_colors);
        EXPECT_EQ(Enabled(&dialog, ID_32_BIT), expected_colors);
    }
}

TEST_F(SetupDialogTest, TogglesFlipBackAndOtherMessagesReturnFalse)
{
    // Each toggle command flips its setting, so two sends bring it back to 1.
    SetupDialogProc(&dialog, DIALOG_COMMAND, ID_SHOW_CONFIG, 0);
    SetupDialogProc(&dialog, DIALOG_COMMAND, ID_SHOW_CONFIG, 0);
    EXPECT_EQ(setup_settings.show_setup, 1);
    SetupDialogProc(&dialog, DIALOG_COMMAND, ID_SOUND, 0);
    SetupDialogProc(&dialog, DIALOG_COMMAND, ID_SOUND, 0);
    EXPECT_EQ(setup_settings.sound_setting, 1);
    // A message other than DIALOG_COMMAND returns 0 and closes nothing, even when its wparam names
    // Cancel.
    EXPECT_EQ(SetupDialogProc(&dialog, 0x0010 /* close */, ID_CANCEL, 0), 0);
    EXPECT_EQ(dialog.result, DIALOG_OPEN);
}

// Settings before the dialog opens, and the marks and enabled colours it shows.
struct InitialCase {
    const char *name;
    int color_depth, windowed, show_setup, sound_setting;
    // Expected marks on the two display-mode buttons, the two colour buttons and the two check
    // boxes, then whether the colour buttons are enabled.
    int full, in_window, bit32, bit16, show_config, sound, colors_enabled;
};

TEST_F(SetupDialogTest, ControlsStartFromTheSettings)
{
    // A depth of 24 ticks neither colour button but leaves both enabled, because the dialog is in
    // full screen.
    const InitialCase cases[] = {
        {"first run", 32, 0, 1, 1, 1, 0, 1, 0, 1, 1, 1},
        {"16 bit in a window, silent", 16, 1, 1, 0, 0, 1, 0, 1, 1, 0, 0},
        {"stored depth 24 ticks neither", 24, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1},
    };
    for (const InitialCase &c : cases) {
        SCOPED_TRACE(c.name);
        CreateSetupDialog(&dialog);
        // The settings go in after the dialog is built and before Open, which reads them into the
        // controls.
        setup_settings.color_depth = c.color_depth, setup_settings.windowed = c.windowed,
        setup_settings.show_setup = c.show_setup;
        setup_settings.sound_setting = c.sound_setting;
        Open();
        EXPECT_EQ(Checked(&dialog, ID_FULL_SCREEN), c.full);
        EXPECT_EQ(Checked(&dialog, ID_IN_A_WINDOW), c.in_window);
        EXPECT_EQ(Checked(&dialog, ID_32_BIT), c.bit32);
        EXPECT_EQ(Checked(&dialog, ID_16_BIT), c.bit16);
        EXPECT_EQ(Checked(&dialog, ID_SHOW_CONFIG), c.show_config);
        EXPECT_EQ(Checked(&dialog, ID_SOUND), c.sound);
        EXPECT_EQ(Enabled(&dialog, ID_32_BIT), c.colors_enabled);
        EXPECT_EQ(Enabled(&dialog, ID_16_BIT), c.colors_enabled);
        EXPECT_EQ(setup_settings.color_depth, c.color_depth);  // opening changes no setting
        EXPECT_EQ(dialog.result, DIALOG_OPEN);
    }
}

TEST_F(SetupDialogTest, TabSpaceAndArrowsOperateTheControls)
{
    Open();
    // The focus order runs START, Cancel, Full screen, In a window, 32 bit, 16 bit, Sound, Show
    // config, then wraps; disabled controls are passed over.
    EXPECT_EQ(FocusId(&dialog), ID_START);
    for (int id : {(int)ID_CANCEL, (int)ID_FULL_SCREEN, (int)ID_IN_A_WINDOW}) {
        Send(Key(KEY_TAB));
        EXPECT_EQ(FocusId(&dialog), id);
    }
    Send(Key(KEY_SPACE));  // "In a window"
    EXPECT_EQ(setup_settings.windowed, 1);
    EXPECT_TRUE(Checked(&dialog, ID_IN_A_WINDOW));
    EXPECT_FALSE(Checked(&dialog, ID_FULL_SCREEN));
    EXPECT_FALSE(Enabled(&dialog, ID_32_BIT));
    Send(Key(KEY_TAB));  // the greyed colour buttons are passed over
    EXPECT_EQ(FocusId(&dialog), ID_SOUND);
    Send(Key(KEY_SPACE));
    EXPECT_EQ(setup_settings.sound_setting, 0);
    EXPECT_FALSE(Checked(&dialog, ID_SOUND));
    Send(Key(KEY_TAB));
    EXPECT_EQ(FocusId(&dialog), ID_SHOW_CONFIG);
    Send(Key(KEY_TAB));  // wraps round
    EXPECT_EQ(FocusId(&dialog), ID_START);
    // A shift value of 1 makes Tab walk the same order backwards.
    Send(Key(KEY_TAB, 1));
    EXPECT_EQ(FocusId(&dialog), ID_SHOW_CONFIG);
    Send(Key(KEY_TAB, 1));
    Send(Key(KEY_TAB, 1));
    EXPECT_EQ(FocusId(&dialog), ID_IN_A_WINDOW);
    // The arrow keys move within the display-mode pair and select what they land on, so windowed
    // drops back to 0 and the colour buttons come back.
    Send(Key(KEY_UP));  // moves to and checks "Full screen"
    EXPECT_EQ(FocusId(&dialog), ID_FULL_SCREEN);
    EXPECT_EQ(setup_settings.windowed, 0);
    EXPECT_TRUE(Enabled(&dialog, ID_16_BIT));
    Send(Key(KEY_TAB));
    Send(Key(KEY_TAB));
    // From Full screen, two Tabs pass In a window and reach 32 bit, which is enabled again.
    EXPECT_EQ(FocusId(&dialog), ID_32_BIT);
    // Down moves to 16 bit and selects it, setting depth 16; the dialog stays open.
    Send(Key(KEY_DOWN));
    EXPECT_EQ(setup_settings.color_depth, 16);
    EXPECT_TRUE(Checked(&dialog, ID_16_BIT));
    EXPECT_FALSE(Checked(&dialog, ID_32_BIT));
    EXPECT_EQ(dialog.result, DIALOG_OPEN);
}

TEST_F(SetupDialogTest, FocusLeavesAButtonThatIsGreyedOut)
{
    Open();
    while (FocusId(&dialog) != ID_32_BIT) Send(Key(KEY_TAB));
    // The focused 32 bit button is greyed while it holds the focus.
    SetupDialogProc(&dialog, DIALOG_COMMAND, ID_IN_A_WINDOW, 0);
    Send(Key(KEY_SPACE));  // lands on the next control that takes the focus
    // Space does not act on the greyed button: the depth stays 32 and Sound is toggled off
    // instead.
    EXPECT_EQ(setup_settings.color_depth, 32);
    EXPECT_EQ(FocusId(&dialog), ID_SOUND);
    EXPECT_EQ(setup_settings.sound_setting, 0);
}

TEST_F(SetupDialogTest, EnterStartsAndEscapeAndCloseCancel)
{
    struct {
        DialogInput input;
        // Tab presses sent before the input; one Tab moves the focus from START to Cancel.
        int tabs;  // focus moved first
        int result;
    } cases[] = {
        {Key(KEY_ENTER), 0, DIALOG_STARTED},
        {Key(KEY_ENTER), 1, DIALOG_CANCELLED},  // Enter presses the focused button, here Cancel
        {Key(KEY_SPACE), 1, DIALOG_CANCELLED},
        {Key(KEY_ESCAPE), 0, DIALOG_CANCELLED},
        {Mouse(DIALOG_INPUT_CLOSE, 0, 0), 0, DIALOG_CANCELLED},
        {Mouse(DIALOG_INPUT_QUIT, 0, 0), 0, DIALOG_CANCELLED},
        {Key(65), 0, DIALOG_OPEN},
    };
    for (auto &c : cases) {
        // A single number that tells the rows apart in failure output: key times 100, plus kind
        // times 10, plus tabs.
        SCOPED_TRACE(c.input.key * 100 + c.input.kind * 10 + c.tabs);
        // Each row starts from a new, opened dialog, since the earlier rows destroy theirs.
        CreateSetupDialog(&dialog);
        Open();
        for (int i = 0; i < c.tabs; i++) Send(Key(KEY_TAB));
        Send(c.input);
        EXPECT_EQ(dialog.result, c.result);
        EXPECT_EQ(dialog.destroyed, c.result != DIALOG_OPEN);
    }
    // A destroyed dialog takes no more input.
    Send(Key(KEY_TAB));
    Send(Key(KEY_SPACE));
    EXPECT_EQ(setup_settings.show_setup, 1);
    EXPECT_EQ(setup_settings.sound_setting, 1);
}

TEST_F(SetupDialogTest, MouseClicksActOnReleaseOverTheSameControl)
{
    Open();
    Click(ID_IN_A_WINDOW);
    EXPECT_EQ(setup_settings.windowed, 1);
    EXPECT_EQ(FocusId(&dialog), ID_IN_A_WINDOW);
    // A click on a greyed button changes neither the setting nor its mark.
    Click(ID_16_BIT);  // greyed: nothing
    EXPECT_EQ(setup_settings.color_depth, 32);
    EXPECT_FALSE(Checked(&dialog, ID_16_BIT));
    // Full screen re-enables the colour buttons, so the next click on 16 bit takes effect.
    Click(ID_FULL_SCREEN);
    Click(ID_16_BIT);
    EXPECT_EQ(setup_settings.color_depth, 16);

    // Pressed on "Sound", released on START: neither acts.
    int sx, sy, bx, by;
    ControlCenter(&dialog, ID_SOUND, &sx, &sy);
    ControlCenter(&dialog, ID_START, &bx, &by);
    Send(Mouse(DIALOG_INPUT_MOUSE_DOWN, sx, sy));
    Send(Mouse(DIALOG_INPUT_MOUSE_MOVE, bx, by));
    // hover is cleared once the pointer leaves the control that was pressed.
    EXPECT_FALSE(dialog.hover);
    Send(Mouse(DIALOG_INPUT_MOUSE_UP, bx, by));
    EXPECT_EQ(setup_settings.sound_setting, 1);
    EXPECT_EQ(dialog.result, DIALOG_OPEN);
    // This point lies on no control, so press and release do nothing.
    Send(Mouse(DIALOG_INPUT_MOUSE_DOWN, 2, 2));  // bare dialog face
    Send(Mouse(DIALOG_INPUT_MOUSE_UP, 2, 2));
    EXPECT_EQ(dialog.result, DIALOG_OPEN);

    Click(ID_SHOW_CONFIG);
    EXPECT_EQ(setup_settings.show_setup, 0);
    Click(ID_START);
    EXPECT_EQ(dialog.result, DIALOG_STARTED);
}

// ---- when the dialog is shown, and what the run gets ------------------------------

struct SkipCase {
    const char *name;
    // Contents of the settings file written before the case runs.
    const char *stored;  // settings file, null = none
    int force;
    // window_override is -1 when not given, 1 for a window and 0 for full screen; bpp_override is
    // 0 when not given.
    int window_override, bpp_override, nosound;
    int play;
    int shown;
    int windowed, color_depth, sound;  // for this run
};

TEST_F(DialogTest, WhenTheDialogIsShown)
{
    // The command-line overrides skip the dialog unless it is forced, and a play run never shows
    // it. For example, "--bpp skips" reads windowed=1 from the file and depth 16 from the
    // override.
    const SkipCase cases[] = {
        {"first run", nullptr, 0, -1, 0, 0, 0, 1, 0, 32, 1},
        {"stored: do not show", "Show setup=0\nsound=0\n", 0, -1, 0, 0, 0, 0, 0, 32, 0},
        {"forced shows it again", "Show setup=0\n", 1, -1, 0, 0, 0, 1, 0, 32, 1},
        {"--window skips", nullptr, 0, 1, 0, 0, 0, 0, 1, 32, 1},
        {"--bpp skips", "windowed=1\n", 0, -1, 16, 0, 0, 0, 1, 16, 1},
        {"--nosound skips", nullptr, 0, -1, 0, 1, 0, 0, 0, 32, 0},
        {"--fullscreen forced shows it", "windowed=1\n", 1, 0, 0, 0, 0, 1, 0, 32, 1},
        {"play run never", nullptr, 1, -1, 0, 0, 1, 0, 0, 32, 1},
        {"play run with --config reads it", "bpp=16\nsound=0\n", 0, -1, 0, 0, 1, 0, 0, 16, 0},
    };
    for (const SkipCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without a settings file; it is written again only when the case stores
        // one.
        unlink(settings.c_str());
        if (c.stored) WriteWholeFile(settings, c.stored);
        command_line.window_override = c.window_override;
        command_line.bpp_override = c.bpp_override;
        command_line.nosound = c.nosound;
        play_state.play_run = c.play;
        // Sound is reset to 1, so a case that loads no sound value expects 1.
        setup_settings.sound_setting = 1;
        EXPECT_EQ(BeginSetup(c.force), c.shown);
        // show_setup stays 1 unless the stored file has Show setup=0 and the dialog is not forced;
        // forcing sets it back to 1.
        EXPECT_EQ(setup_settings.show_setup == 1, c.force || !c.stored || !strstr(c.stored, "Show setup=0"));
        // The overrides are applied after the file is read, so the command line wins:
        // "--fullscreen forced" ends with windowed 0 despite windowed=1 in the file.
        ApplyDisplayOverrides();
        EXPECT_EQ(setup_settings.windowed, c.windowed);
        EXPECT_EQ(setup_settings.color_depth, c.color_depth);
        EXPECT_EQ(setup_settings.sound_setting, c.sound);
    }
}

TEST_F(DialogTest, APlayRunReadsNoHomeSettings)
{
    std::string home = dir + "/xdg";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/velq").c_str(), 0700), 0);
    WriteWholeFile(home + "/velq/settings.ini", "windowed=1\nbpp=16\n");
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    // An empty config path means no --config was given, so the file under the XDG config home is
    // the only one that could be read.
    command_line.config_path[0] = 0;
    play_state.play_run = 1;
    EXPECT_EQ(ShowSetupDialog(0), 1);
    play_state.play_run = 0;
    // A play run keeps the built-in display values and ignores the home settings file's windowed=1
    // and bpp=16.
    EXPECT_EQ(setup_settings.windowed, 0);
    EXPECT_EQ(setup_settings.color_depth, 32);
    // The variable is removed so later tests do not find this directory.
    unsetenv("XDG_CONFIG_HOME");
}

// A skipped dialog: the stored sound governs, --nosound silences, and nothing of
// the command line is written back.
TEST_F(DialogTest, SkippedDialogStartsWithTheStoredSoundAndStoresNothing)
{
    struct {
        const char *stored;
        int nosound, window_override;
        // The expected music and sound-effect state, 1 for on.
        int music;
    } cases[] = {
        {"Show setup=0\nsound=0\n", 0, -1, 0},
        {"Show setup=0\nsound=1\n", 0, -1, 1},
        {"Show setup=0\nsound=1\n", 1, -1, 0},
        {"sound=1\n", 0, 1, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.stored);
        WriteWholeFile(settings, c.stored);
        command_line.nosound = c.nosound;
        command_line.window_override = c.window_override;
        setup_settings.sound_setting = 1;
        // Both flags start opposite to the expectation, so the checks prove that ShowSetupDialog
        // set them.
        sound_state.music_on = sound_state.sfx_on = 1 - c.music;
        EXPECT_EQ(ShowSetupDialog(0), 1);
        EXPECT_EQ(sound_state.music_on, c.music);
        EXPECT_EQ(sound_state.sfx_on, c.music);
        // The file is unchanged byte for byte: neither the --nosound nor the --window value is
        // written back.
        EXPECT_EQ(ReadWholeFile(settings), c.stored);
        // The directory holds only the settings file, so nothing else was created beside it.
        EXPECT_EQ(ListDirectory(dir), "settings.ini ");
    }
}

static std::vector<std::string> boxes;
// Collects each message box as its caption and text joined by "|".
static void RecordBox(const char *caption, const char *text) { boxes.push_back(std::string(caption) + "|" + text); }

// After the dialog: Cancel starts nothing and stores nothing; START stores (or,
// where nothing can be written, still starts); sound follows the Sound box.
TEST_F(DialogTest, TheDialogsResultDecidesWhatIsStoredAndStarted)
{
    struct {
        int result;
        int writable;
        int sound;
        int returns;
        // Expected contents at the settings path; "<missing>" is what ReadWholeFile gives when
        // nothing was written there.
        const char *stored;
    } cases[] = {
        {DIALOG_CANCELLED, 1, 1, 0, "<missing>"},
        {DIALOG_STARTED, 1, 0, 1, "Show setup=1\nbpp=16\nwindowed=1\nsound=0\n"},
        {DIALOG_STARTED, 0, 1, 1, "<missing>"},
        {DIALOG_OPEN, 1, 1, 1, "<missing>"},  // no display: the stored settings run
    };
    // A regular file named plain makes any path below it impossible to create, which yields the
    // "Not a directory" error in the note.
    WriteWholeFile(dir + "/plain", "");
    SetMessageBoxHook(RecordBox);
    for (auto &c : cases) {
        SCOPED_TRACE(c.result * 10 + c.writable);
        // The unwritable case points the config path below plain, so storing fails.
        std::string path = c.writable ? settings : dir + "/plain/settings.ini";
        snprintf(command_line.config_path, sizeof(command_line.config_path), "%s", path.c_str());
        unlink(settings.c_str());
        // With a successful START these three values give the stored text "bpp=16", "windowed=1"
        // and "sound=0".
        setup_settings.color_depth = 16, setup_settings.windowed = 1, setup_settings.sound_setting = c.sound;
        // The sound flags start opposite to the Sound box, so the check below shows FinishSetup
        // set them.
        sound_state.music_on = sound_state.sfx_on = 1 - c.sound;
        boxes.clear();
        // Standard error is captured around FinishSetup only, so the note it prints can be
        // compared in full.
        testing::internal::CaptureStderr();
        EXPECT_EQ(FinishSetup(c.result), c.returns);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadWholeFile(path), c.stored);
        // A START that stored nothing says so, in a box and on standard error.
        std::string note = "The settings could not be stored in " + path +
                           ": Not a directory.\nThis run starts with the chosen values.";
        // Only a START that could not be stored shows the note, once in a box and once on standard
        // error with an "Error: " prefix.
        if (c.result == DIALOG_STARTED && !c.writable) {
            EXPECT_EQ(boxes, std::vector<std::string>{"VELQ Config|" + note});
            EXPECT_EQ(err, "Error: " + note + "\n");
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Cancel returns 0 and starts nothing, so the sound state is not checked for it.
        if (c.returns) {
            EXPECT_EQ(sound_state.music_on, c.sound);
            EXPECT_EQ(sound_state.sfx_on, c.sound);
        }
    }
    // The hook is removed so later tests do not record their boxes.
    SetMessageBoxHook(nullptr);
}

// ---- drawing ----------------------------------------------------------------------

class DialogDrawingTest : public SetupDialogTest {
protected:
    // 278 by 94 units is 417 by 153 pixels, the dialog's own size.
    int width = DialogUnitsToPixelsX(278), height = DialogUnitsToPixelsY(94);
    // The buffer starts in a colour the checks never expect, so a pixel left undrawn cannot pass
    // as the face colour.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(width * height, 0x123456);

    void TearDown() override
    {
        // The font that drawing opened is closed before the base teardown, so it does not carry
        // over into the next test.
        CloseDialogFont();
        SetupDialogTest::TearDown();
    }
    // Row-major lookup with no bounds check; callers stay inside width and height.
    uint32_t At(int x, int y) { return pixels[y * width + x]; }
    // The mark of a radio button or check box sits at the left of its control.
    uint32_t MarkCenter(int id)
    {
        const DialogControl *c = FindDialogControl(&dialog, id);
        int y = (DialogUnitsToPixelsY(c->y) + DialogUnitsToPixelsY(c->y + c->height)) / 2;
        // Six pixels in from the control's left edge, on its vertical middle, falls inside the
        // mark.
        return At(DialogUnitsToPixelsX(c->x) + 6, y);
    }
    // Dark pixels (text) in the label area right of a mark.
    int DarkPixelsInLabel(int id)
    {
        const DialogControl *c = FindDialogControl(&dialog, id);
        int count = 0;
        for (int y = DialogUnitsToPixelsY(c->y); y < DialogUnitsToPixelsY(c->y + c->height); y++)
            for (int x = DialogUnitsToPixelsX(c->x) + 17; x < DialogUnitsToPixelsX(c->x + c->width); x++)
                count += (At(x, y) & 0xFF) < 0x40;
        return count;
    }
};

TEST_F(DialogDrawingTest, MarksShowTheStateAndGreyedButtonsLookGreyed)
{
    // Set before Open, so the dialog opens windowed with the colour buttons greyed.
    setup_settings.windowed = 1;  // colour buttons greyed, "32 bit" still ticked
    Open();
    // A return of 1 means the font was found and the labels were drawn.
    ASSERT_EQ(DrawDialog(&dialog, pixels.data(), width, height), 1);
    EXPECT_EQ(At(1, 1), 0xC0C0C0u);                    // the face: every pixel is drawn over
    EXPECT_EQ(MarkCenter(ID_IN_A_WINDOW), 0x000000u);  // checked: the dot
    EXPECT_EQ(MarkCenter(ID_FULL_SCREEN), 0xFFFFFFu);  // unchecked: white field
    EXPECT_EQ(MarkCenter(ID_32_BIT), 0x808080u);       // checked but greyed: grey dot
    EXPECT_EQ(MarkCenter(ID_16_BIT), 0xC0C0C0u);       // greyed: field in the face colour
    EXPECT_GT(DarkPixelsInLabel(ID_FULL_SCREEN), 20);  // its text is drawn in black
    EXPECT_EQ(DarkPixelsInLabel(ID_16_BIT), 0);        // greyed text has no black

    // Full screen re-enables the colour buttons, so the 32 bit dot turns black and the 16 bit
    // label is drawn in black.
    Click(ID_FULL_SCREEN);
    DrawDialog(&dialog, pixels.data(), width, height);
    EXPECT_EQ(MarkCenter(ID_FULL_SCREEN), 0x000000u);
    EXPECT_EQ(MarkCenter(ID_32_BIT), 0x000000u);
    EXPECT_GT(DarkPixelsInLabel(ID_16_BIT), 20);
}

TEST_F(DialogDrawingTest, FocusIsADottedFrameAroundTheFocusedLabel)
{
    Open();
    DrawDialog(&dialog, pixels.data(), width, height);
    int before = DarkPixelsInLabel(ID_SOUND);
    while (FocusId(&dialog) != ID_SOUND) Send(Key(KEY_TAB));
    DrawDialog(&dialog, pixels.data(), width, height);
    // The dotted focus frame adds more than 10 dark pixels to the Sound label area.
    EXPECT_GT(DarkPixelsInLabel(ID_SOUND), before + 10);
}

TEST_F(DialogDrawingTest, ALabelWiderThanItsControlAnswersClicksWhereItIsDrawn)
{
    Open();
    DrawDialog(&dialog, pixels.data(), width, height);
    const DialogControl *box = FindDialogControl(&dialog, ID_SHOW_CONFIG);
    int x1 = DialogUnitsToPixelsX(box->x + box->width);
    int y = (DialogUnitsToPixelsY(box->y) + DialogUnitsToPixelsY(box->y + box->height)) / 2;
    // The label starts 17 pixels right of the control's left edge, the same offset
    // DarkPixelsInLabel uses.
    int label_end = DialogUnitsToPixelsX(box->x) + 17 + DialogTextWidth(box->text, 8);
    ASSERT_GT(label_end, x1 + 4);  // the label sticks out
    // Three pixels past the control's right edge is still on the drawn label, so the click toggles
    // Show config off.
    Send(Mouse(DIALOG_INPUT_MOUSE_DOWN, x1 + 3, y));
    Send(Mouse(DIALOG_INPUT_MOUSE_UP, x1 + 3, y));
    EXPECT_EQ(setup_settings.show_setup, 0);
    EXPECT_FALSE(Checked(&dialog, ID_SHOW_CONFIG));
    // Ten pixels past the label's end is bare face, so show_setup stays 0 rather than toggling
    // back.
    Send(Mouse(DIALOG_INPUT_MOUSE_DOWN, label_end + 10, y));  // past the label: the dialog face
    Send(Mouse(DIALOG_INPUT_MOUSE_UP, label_end + 10, y));
    EXPECT_EQ(setup_settings.show_setup, 0);
}

TEST_F(DialogDrawingTest, WithoutTheFontTheControlsAreStillDrawn)
{
    // The resource directory is pointed at the test directory, which has no font in it.
    setenv("VELQ_RES_DIR", dir.c_str(), 1);  // no DejaVuSans.ttf there
    Open();
    // DrawDialog returns 0 without the font, yet the marks are still drawn; the labels have no
    // dark pixels.
    EXPECT_EQ(DrawDialog(&dialog, pixels.data(), width, height), 0);
    EXPECT_EQ(MarkCenter(ID_FULL_SCREEN), 0x000000u);
    EXPECT_EQ(DarkPixelsInLabel(ID_FULL_SCREEN), 0);
}

// ---- the splash picture -----------------------------------------------------------

// A BMP file of one colour (rows bottom-up, padded to 4 bytes): 24 bits per pixel,
// or 8 with a 256-colour palette whose entry 7 holds the colour.
static void WriteSolidBMP(const std::string &path, int width, int height, uint32_t rgb, int bits = 24)
{
    // Only 8-bit files carry a palette, of 256 four-byte entries.
    int palette = bits == 8 ? 256 * 4 : 0;
    // Rows are padded to a multiple of 4 bytes: width 5 at 24 bits gives 15 bytes, (15 + 3) & ~3 =
    // 16.
    int row = (width * bits / 8 + 3) & ~3;
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette.
    int offset = 54 + palette;
    std::vector<uint8_t> file(offset + row * height, 0);
    // Writes a little-endian 32-bit value, as the BMP header fields require.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) file[at + i] = (v >> (8 * i)) & 255;
    };
    // BMP stores each colour as blue, green, red, the reverse of the 0xRRGGBB value.
    auto put_bgr = [&](uint8_t *p) { p[0] = rgb & 255, p[1] = (rgb >> 8) & 255, p[2] = (rgb >> 16) & 255; };
    file[0] = 'B', file[1] = 'M';
    // Header fields: file size at offset 2, pixel offset at 10, info header size at 14, and width
    // and height at 18 and 22; a positive height means bottom-up rows.
    put32(2, file.size());
    put32(10, offset);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    // One plane and the bit depth; compression and the other fields stay zero from the fill.
    file[26] = 1, file[28] = bits;
    // Only palette entry 7 is set, and every pixel of an 8-bit file indexes it.
    if (bits == 8) put_bgr(&file[54 + 7 * 4]);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            if (bits == 8)
                file[offset + y * row + x] = 7;
            else
                put_bgr(&file[offset + y * row + x * 3]);
        }
    WriteWholeFile(path, std::string(file.begin(), file.end()));
}

TEST_F(DialogTest, SplashShowsThePictureOrAPanelWithTheName)
{
    // The buffer is 300 by 140, so a picture of the same size fills every pixel.
    std::vector<uint32_t> pixels(300 * 140, 0);
    setenv("VELQ_RES_DIR", dir.c_str(), 1);
    WriteSolidBMP(dir + "/splash.bmp", 300, 140, 0x3366CC);
    ComposeSplashScreen(pixels.data());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x3366CCu), 300 * 140);

    // The picture of the splash has 256 colours: the palette gives them.
    WriteSolidBMP(dir + "/splash.bmp", 300, 140, 0x996633, 8);
    ComposeSplashScreen(pixels.data());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x996633u), 300 * 140);

    // A smaller picture sits in the middle of the face.
    WriteSolidBMP(dir + "/splash.bmp", 100, 40, 0x3366CC);
    // A 100 by 40 picture sits in the middle: pixel (150, 70) is the picture, and the corner at
    // (10, 10) stays the face colour.
    ComposeSplashScreen(pixels.data());
    EXPECT_EQ(pixels[70 * 300 + 150], 0x3366CCu);
    EXPECT_EQ(pixels[10 * 300 + 10], 0xC0C0C0u);
    // Exactly 100 * 40 pixels carry the picture colour, so it is neither scaled nor repeated.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x3366CCu), 100 * 40);

    // A damaged picture is no picture: the plain panel.
    WriteWholeFile(dir + "/splash.bmp", "BM\x10\0\0\0 not a picture");
    ComposeSplashScreen(pixels.data());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x3366CCu), 0);
    EXPECT_EQ(pixels[70 * 300 + 150], 0xC0C0C0u);

    // No picture: the panel, with "VELQ" in the font (dark pixels in the middle).
    unlink((dir + "/splash.bmp").c_str());
    // The font is linked from the build tree into the resource directory, so the panel's text can
    // be drawn.
    symlink(VELQ_BUILD_DIR "/res/DejaVuSans.ttf", (dir + "/DejaVuSans.ttf").c_str());
    ComposeSplashScreen(pixels.data());
    int dark = 0;
    for (int y = 40; y < 100; y++)
        for (int x = 60; x < 240; x++) dark += pixels[y * 300 + x] == 0;
    EXPECT_GT(dark, 300);
    EXPECT_EQ(pixels[5 * 300 + 5], 0xC0C0C0u);
}
