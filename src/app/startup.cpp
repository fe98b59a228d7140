// The start-up spine. Three tables hold the whole order: the run (start-up
// steps up to the menu), the resources (InitResources) and the shut-down. A
// failed start-up step ends the run; the shut-down table then releases whatever
// was started, each row checking its own part.
#include "app/startup.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "app/exit_run.h"
#include "app/settings.h"
#include "app/setup_dialog.h"
#include "engine3d/engine.h"
#include "engine3d/hand.h"
#include "engine3d/scene.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/fatal.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "shell/playrun.h"
#include "shell/window.h"
#include "sound/mixer.h"
#include "sound/sound.h"
#include "text/errors.h"
#include "text/font.h"
#include "viewer/article.h"
#include "viewer/catalogue.h"
#include "viewer/clock.h"
#include "viewer/menu.h"
#include "viewer/resume.h"
#include "viewer/viewerstate.h"

// ---- the steps ----------------------------------------------------------------------
// Each start returns 1 to go on, 0 to end start-up; each release undoes its start.

enum { STACK_HEAP_SIZE = 4 << 20 };

// Every text-engine report (KluError, FontError) is fatal in the viewer. Until
// loading starts the only text drawn is the setup dialog's and the splash's,
// which go on without their texts when the dialog font cannot be used: their
// reports only go to standard error.
static void ReportTextError(const TextError &error) { FatalError(error.message); }

static int OpenDataArchive()
{
    SetArchive("data\\velq.dat");  // without it, content is read from loose files
    SetTextErrorHandler(nullptr);
    SetTextStopCheck(nullptr);
    SetSceneStopCheck(nullptr);
    return 1;
}

static int StartPlatform()
{
    if (PlatformInit(play_state.play_run)) return 1;
    fprintf(stderr,
            "Error: no display could be opened (%s).\n"
            "VELQ needs an X11 or Wayland session; a --play run needs none.\n",
            PlatformError());
    return 0;
}

// The main window goes last, after everything drawn into it is released; then
// the platform stops.
static void StopPlatform()
{
    DestroyMainWindow();
    PumpMessages();
    PlatformShutdown();
}

static int RunSetupDialog() { return ShowSetupDialog(setup_settings.force_setup); }

static int OpenSplash()
{
    if (!play_state.play_run) ShowSplash();
    return 1;
}

static int StartSound()
{
    if (sound_state.music_on && !InitSound()) sound_state.music_on = 0;  // no audio device: the run goes on silently
    return 1;
}

static int PumpOnce()
{
    PumpMessages();  // lets the splash window be drawn
    return 1;
}

static int ReportTextErrorsFatally()
{
    SetTextErrorHandler(ReportTextError);
    SetTextStopCheck(RunIsEnding);   // a fatal report, or a signal, ends a layout at once
    SetSceneStopCheck(RunIsEnding);  // and a scene load
    return 1;
}

static int OpenStackHeap() { return StackHeapOpen(STACK_HEAP_SIZE); }
static void CloseStackHeap() { StackHeapClose(); }

int AllocatePages()
{
    size_t bytes = (size_t)screen_pages.screen_width * (size_t)screen_pages.screen_height * 4;
    screen_pages.screen_page = (FrameBuffer)MemAlloc(bytes);
    screen_pages.work_page = (FrameBuffer)MemAlloc(bytes);
    screen_pages.back_page = (FrameBuffer)MemAlloc(bytes);
    if (!screen_pages.screen_page || !screen_pages.work_page || !screen_pages.back_page) return 0;
    // Black until something is composed: a redraw before the first page shows
    // nothing stale.
    memset(screen_pages.screen_page, 0, bytes);
    memset(screen_pages.work_page, 0, bytes);
    memset(screen_pages.back_page, 0, bytes);
    return 1;
}

static void FreePages()
{
    MemFree(screen_pages.screen_page);
    MemFree(screen_pages.work_page);
    MemFree(screen_pages.back_page);
    screen_pages.screen_page = screen_pages.work_page = screen_pages.back_page = nullptr;
    main_window.last_presented = nullptr;  // it pointed into a page
}

// The four screen pictures are all loaded before any is tested; the report names
// each that failed, and velq-lint reports each at its own file.
static const char *const screen_picture_names[4] = {"_full.jpg", "_help1.jpg", "_help2.jpg", "_topbar.jpg"};
static char screen_picture_failure[4][260];  // why each failed; "" for one that loaded
static char screen_pictures_failure[4 * 262];

static int LoadScreenPictures()
{
    bitmap_t *pictures[4] = {&screen_pages.pic_full, &screen_pages.pic_help1, &screen_pages.pic_help2,
                             &screen_pages.pic_topbar};
    int loaded = 0;
    screen_pictures_failure[0] = 0;
    for (int i = 0; i < 4; i++) {
        *pictures[i] = LoadPicture(screen_picture_names[i]);
        loaded += pictures[i]->pixels != nullptr;
        snprintf(screen_picture_failure[i], sizeof screen_picture_failure[i], "%s",
                 pictures[i]->pixels ? "" : PictureFailureOf(screen_picture_names[i]));
        if (!screen_picture_failure[i][0]) continue;
        size_t used = strlen(screen_pictures_failure);
        snprintf(screen_pictures_failure + used, sizeof screen_pictures_failure - used, "%s%s", used ? "; " : "",
                 screen_picture_failure[i]);
    }
    return loaded == 4;
}

static const char *ScreenPicturesFailure() { return screen_pictures_failure; }
static const char *ScreenPictureFailure(int i) { return screen_picture_failure[i]; }
static const char *ScreenPictureFile(int i) { return screen_picture_names[i]; }

static void FreeBitmap(bitmap_t *picture)
{
    MemFree(picture->pixels);
    *picture = {nullptr, 0, 0};
}

static void FreeScreenPictures()
{
    FreeBitmap(&screen_pages.pic_full);
    FreeBitmap(&screen_pages.pic_help1);
    FreeBitmap(&screen_pages.pic_help2);
    FreeBitmap(&screen_pages.pic_topbar);
}

// The 3D engine for frames of the screen's size; its failure report carries the
// step that failed ("- can't init kv3d! code 3": no "lens.bmp").
static char engine_failure[64];

static int StartEngine()
{
    if (InitEngine(screen_pages.screen_width, screen_pages.screen_height)) return 1;
    snprintf(engine_failure, sizeof engine_failure, "- can't init kv3d! code %i", engine_state.engine_error);
    return 0;
}

static const char *EngineFailureReason() { return EngineErrorText(engine_state.engine_error); }

// The loaders print their own line; the report's second line repeats it with the
// file's name, since a windowed run shows no standard output.
static char hand_reason[256];

static const char *HandReason(const char *file)
{
    snprintf(hand_reason, sizeof hand_reason, "%s: %s", file, LastLoadProblem());
    return hand_reason;
}
static const char *HandModelReason() { return HandReason("handp.p3d"); }
static const char *HandPathReason() { return HandReason("handp.pkf"); }
static const char *HandModelFile() { return "handp.p3d"; }
static const char *HandPathFile() { return "handp.pkf"; }
// Of the engine's failures only the flare sprite's is about a content file.
static const char *EngineFailureFile() { return engine_state.engine_error == ENGINE_FLARES ? "lens.bmp" : nullptr; }

static int DetectPackedPixels()
{
    DetectMMX();
    return 1;
}

static int StartFontEngine()
{
    InitFontEngine();
    return 1;
}

// The three effect samples load only when both effects and sound are on; each
// failure has its own report, and says whether the catalogue names no sample or
// the file named could not be used. A sample that was not loaded has handle 0,
// which FreeSample passes over.
static int SamplesWanted() { return sound_state.sfx_on && sound_state.music_on; }
static int LoadArticleSample()
{
    return !SamplesWanted() || LoadSample(&sound_state.sample_article, sound_state.sfx_article_file);
}
static int LoadPageSample()
{
    return !SamplesWanted() || LoadSample(&sound_state.sample_page, sound_state.sfx_page_file);
}
static int LoadBackSample()
{
    return !SamplesWanted() || LoadSample(&sound_state.sample_back, sound_state.sfx_back_file);
}
static void FreeArticleSample() { FreeSample(&sound_state.sample_article); }
static void FreePageSample() { FreeSample(&sound_state.sample_page); }
static void FreeBackSample() { FreeSample(&sound_state.sample_back); }

static char sample_reason[256];

static const char *SampleReason(const char *kind, const char *file)
{
    if (!file[0])
        snprintf(sample_reason, sizeof sample_reason,
                 "velq.cfg names no %s sample: it needs a line \"!sound %s FILE.wav\"", kind, kind);
    else
        snprintf(sample_reason, sizeof sample_reason, "%s", SoundErrorText());
    return sample_reason;
}
static const char *ArticleSampleReason() { return SampleReason("article", sound_state.sfx_article_file); }
static const char *PageSampleReason() { return SampleReason("page", sound_state.sfx_page_file); }
static const char *BackSampleReason() { return SampleReason("back", sound_state.sfx_back_file); }
static const char *ArticleSampleFile() { return sound_state.sfx_article_file; }
static const char *PageSampleFile() { return sound_state.sfx_page_file; }
static const char *BackSampleFile() { return sound_state.sfx_back_file; }
static const char *ClockFontFile() { return CLOCK_FONT_FILE; }
static const char *CatalogueFile() { return "velq.cfg"; }

static int MeasureMenu()
{
    InitMenu(screen_pages.screen_page);  // measures only: nothing is drawn
    return 1;
}

static int CloseSplashWindow()
{
    CloseSplash();
    return 1;
}

// A full-screen depth other than 16 or 32 can only come from the settings file
// (--bpp and the dialog offer no other): the refusal says where, and what to do.
static void ExplainStoredDepth()
{
    char path[SETTINGS_PATH_LENGTH], hint[SETTINGS_PATH_LENGTH + 200];
    hint[0] = 0;
    if (!setup_settings.windowed && setup_settings.color_depth != 16 && setup_settings.color_depth != 32 &&
        SettingsPath(path, sizeof path))
        snprintf(hint, sizeof hint,
                 "The settings file %s asks for bpp=%d: start VELQ with --bpp 32 (or 16), or with any other "
                 "argument to choose again in the setup dialog.",
                 path, setup_settings.color_depth);
    SetUnsupportedModeHint(hint);
}

// The window icon is generated with the build next to the executable.
static int OpenDisplay()
{
    ExplainStoredDepth();
    char icon[1024];
    const char *icon_path = ResourcePath("icon.bmp", icon, sizeof icon) ? icon : nullptr;
    return InitDisplay(icon_path, screen_pages.screen_width, screen_pages.screen_height, setup_settings.color_depth,
                       setup_settings.windowed, "VELQ");
}

static const char *MusicFile() { return sound_state.music_file; }

static int StartMusicStep()
{
    if (!sound_state.music_on || StartMusic()) return 1;
    fprintf(stderr, "Error: the music module could not be started\n");
    return 0;
}

static int RunMainMenu()
{
    MainMenu();
    return 1;
}

static int RunExitStep()
{
    RunExitSequenceOverShell();
    return 1;
}

// ---- the table ----------------------------------------------------------------------

struct StartupStep {
    const char *name = nullptr;
    int (*start)() = nullptr;
    // At shut-down, for every step whose start ran, failed or not: it undoes whatever
    // part was done. Null: nothing to undo.
    void (*release)() = nullptr;
    int resource = 0;  // 1: one of InitResources' steps (the resources every screen needs)
    // Reported through VelqException when start fails; null: the step reported itself,
    // or has nothing to say.
    const char *failure = nullptr;
    const char *(*reason)() = nullptr;  // the line after that report saying why, or null
    int cancels = 0;                    // 1: a failed start is the reader's choice: the run ends with 0
    // The content file a failure is about (velq-lint names it), or null.
    const char *(*content)() = nullptr;
    // A step that loads several files: velq-lint reports each part that failed
    // (its reason not empty) at its own file, in place of the step's one report.
    int parts = 0;
    const char *(*part_reason)(int part) = nullptr;
    const char *(*part_content)(int part) = nullptr;
};

// The whole order of start-up. Shut-down releases the started steps in the
// reverse order. A subsystem joins both with one row here.
static const StartupStep startup_steps[] = {
    {.name = "data archive", .start = OpenDataArchive},
    {.name = "platform", .start = StartPlatform, .release = StopPlatform},
    {.name = "setup dialog", .start = RunSetupDialog, .cancels = 1},
    {.name = "splash window", .start = OpenSplash, .release = CloseSplash},
    {.name = "sound", .start = StartSound, .release = FreeSound},
    {.name = "first pump", .start = PumpOnce},
    {.name = "fatal text reports", .start = ReportTextErrorsFatally},
    // InitResources:
    {.name = "stack heap",
     .start = OpenStackHeap,
     .release = CloseStackHeap,
     .resource = 1,
     .failure = "- error allocin' stackheap!"},
    {.name = "screen pages",
     .start = AllocatePages,
     .release = FreePages,
     .resource = 1,
     .failure = "- error allocating screen page!"},
    {.name = "clock digits",
     .start = LoadClockFont,
     .resource = 1,
     .failure = "- error loading clock-font!",
     .reason = ClockFontFailure,
     .content = ClockFontFile},
    {.name = "3d engine",
     .start = StartEngine,
     .release = ShutdownEngine,
     .resource = 1,
     .failure = engine_failure,
     .reason = EngineFailureReason,
     .content = EngineFailureFile},
    {.name = "screen pictures",
     .start = LoadScreenPictures,
     .release = FreeScreenPictures,
     .resource = 1,
     .failure = "- bitmaps not loaded!",
     .reason = ScreenPicturesFailure,
     .parts = 4,
     .part_reason = ScreenPictureFailure,
     .part_content = ScreenPictureFile},
    {.name = "packed pixels", .start = DetectPackedPixels, .resource = 1},
    {.name = "font engine", .start = StartFontEngine, .release = DoneFontEngine, .resource = 1},
    {.name = "catalogue",
     .start = LoadCatalogue,
     .resource = 1,
     .failure = "- config not loaded!",
     .reason = CatalogueLoadFailure,
     .content = CatalogueFile},
    {.name = "article sample",
     .start = LoadArticleSample,
     .release = FreeArticleSample,
     .resource = 1,
     .failure = "- error loading sfx(article)! (samples have to be 8-bit mono wav)",
     .reason = ArticleSampleReason,
     .content = ArticleSampleFile},
    {.name = "page sample",
     .start = LoadPageSample,
     .release = FreePageSample,
     .resource = 1,
     .failure = "- error loading sfx(page)! (samples have to be 8-bit mono wav)",
     .reason = PageSampleReason,
     .content = PageSampleFile},
    {.name = "back sample",
     .start = LoadBackSample,
     .release = FreeBackSample,
     .resource = 1,
     .failure = "- error loading sfx(back)! (samples have to be 8-bit mono wav)",
     .reason = BackSampleReason,
     .content = BackSampleFile},
    {.name = "menu", .start = MeasureMenu, .resource = 1},
    // The exit sequence's hand: a failure of either file ends start-up with a report.
    {.name = "3d model",
     .start = LoadHandModel,
     .release = FreeHandScene,
     .resource = 1,
     .failure = "- 3d model not loaded!",
     .reason = HandModelReason,
     .content = HandModelFile},
    {.name = "3d animation",
     .start = LoadHandPath,
     .resource = 1,
     .failure = "- 3d animation not loaded!",
     .reason = HandPathReason,
     .content = HandPathFile},
    // After loading:
    {.name = "close splash", .start = CloseSplashWindow},
    {.name = "display", .start = OpenDisplay},  // the main window goes with the platform
    {.name = "music", .start = StartMusicStep, .release = StopMusic},
    // No floating-point mode is set for the rest of the run: the 3D engine's work
    // holds its own rounding-mode scope around each step.
    {.name = "main menu", .start = RunMainMenu},
    // After Escape in the menu or X in an article; at once over after a close or a
    // fatal error. Its one failure ("Out of mem!") is fatal on its own.
    {.name = "exit sequence", .start = RunExitStep},
};
enum { STARTUP_STEP_COUNT = sizeof(startup_steps) / sizeof(startup_steps[0]) };

// Which steps have been started (whether or not the start succeeded) and are not
// released yet.
static unsigned char step_started[STARTUP_STEP_COUNT];

// Starts step i; on failure reports it. Returns what its start returned. A start
// that fails halfway (the pictures are all loaded before any is tested) leaves
// what it did for its release.
static int RunStartupStep(int i)
{
    const StartupStep &step = startup_steps[i];
    step_started[i] = 1;
    auto begin = std::chrono::steady_clock::now();
    long peak = PlatformPeakMemoryKB();
    int started = step.start();
    if (TraceEnabled())
        fprintf(stderr, "velq: start-up step '%s': %.3f ms, peak memory +%ld KB\n", step.name,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(),
                PlatformPeakMemoryKB() - peak);
    if (started) return 1;
    // A step cut short because the process is asked to end (a signal during the
    // scene load) is no fault: the run ends as a closed window ends it.
    if (step.failure && !PlatformQuitRequested())
        VelqExceptionBecause(step.failure, step.reason ? step.reason() : nullptr);
    return 0;
}

static void ReleaseStartupStep(int i)
{
    if (!step_started[i]) return;
    step_started[i] = 0;
    if (startup_steps[i].release) startup_steps[i].release();
}

int InitResources()
{
    for (int i = 0; i < STARTUP_STEP_COUNT; i++)
        if (startup_steps[i].resource && !RunStartupStep(i)) return 0;
    return 1;
}

void FreeResources()
{
    for (int i = STARTUP_STEP_COUNT - 1; i >= 0; i--)
        if (startup_steps[i].resource) ReleaseStartupStep(i);
}

// The music is loaded after the display opens, outside the resource steps; the
// check loads it with the others.
static const StartupStep music_check = {.name = "music module",
                                        .start = LoadMusic,
                                        .failure = "the music module could not be started",
                                        .reason = SoundErrorText,
                                        .content = MusicFile};

static void VisitCheck(const StartupStep &step, int ok, void (*visit)(const StartupCheck &check))
{
    StartupCheck check = {step.name, ok, step.failure, nullptr, nullptr};
    for (int i = 0; !ok && i < step.parts; i++) {
        if (!step.part_reason(i)[0]) continue;
        check.reason = step.part_reason(i);
        check.content = step.part_content(i);
        visit(check);
    }
    if (!ok && step.parts) return;
    if (!ok && step.reason) check.reason = step.reason();
    if (!ok && step.content) check.content = step.content();
    visit(check);
}

int CheckStartupResources(void (*visit)(const StartupCheck &check))
{
    int saved_music = sound_state.music_on, saved_sfx = sound_state.sfx_on, failed = 0;
    sound_state.music_on = sound_state.sfx_on = 1;
    int sound = InitSoundWithoutOutput();
    for (int i = 0; i < STARTUP_STEP_COUNT; i++) {
        if (!startup_steps[i].resource) continue;
        step_started[i] = 1;
        int ok = startup_steps[i].start();
        failed += !ok;
        VisitCheck(startup_steps[i], ok, visit);
    }
    int music = LoadMusic();
    failed += !music;
    VisitCheck(music_check, music, visit);
    FreeResources();
    if (sound) AudioFree();
    sound_state.music_on = saved_music;
    sound_state.sfx_on = saved_sfx;
    return failed;
}

// Runs the steps in order until one fails; returns the run's exit status so far.
static int StartUp()
{
    for (int i = 0; i < STARTUP_STEP_COUNT; i++)
        if (!RunStartupStep(i)) return startup_steps[i].cancels || PlatformQuitRequested() ? 0 : 1;
    return 0;
}

static void ShutDown()
{
    for (int i = STARTUP_STEP_COUNT - 1; i >= 0; i--) ReleaseStartupStep(i);
}

// ---- the entry point ----------------------------------------------------------------

static void PrintUsage(FILE *out)
{
    // In the form help2man reads for the manual page: one "Usage:" line, then options
    // as indented tags with their text aligned beside them.
    fprintf(out, "Usage: velq [OPTION]... [ANY]\n"
                 "Shows an electronic magazine: the bundled demo magazine, or the one --data names.\n"
                 "\n"
                 "  --data DIR       the magazine directory (default: the bundled demo magazine, demo\n"
                 "                   beside the program or ../share/velq/demo from its folder)\n"
                 "  --window         run in a window (this run only)\n"
                 "  --fullscreen     run full screen (this run only)\n"
                 "  --bpp 16|32      full-screen colour depth (this run only)\n"
                 "  --nosound        no music and no sound effects (this run only)\n"
                 "  --config FILE    the settings file (default: $XDG_CONFIG_HOME/velq/settings.ini)\n"
                 "  --play SCRIPT    run from a script (a file, or steps separated by ';'):\n"
                 "                   key NAME, move X Y, click X Y, wheel up|down, wait TICKS, sleep MS,\n"
                 "                   shot FILE.png, quit\n"
                 "  --clock HH:MM    the time the clock shows in a play run (default 12:34)\n"
                 "  --watch          authors: lay the shown article out again when its file or a picture\n"
                 "                   changes; markup errors show in a red bar instead of ending the run\n"
                 "  --fresh          start at the top, not where the last run left this magazine\n"
                 "  --help           print this and end\n"
                 "  --version        print the version and end\n"
                 "  ANY              any other argument shows the setup dialog\n"
                 "\n"
                 "Exit status: 0 normal end or Cancel, 1 fatal error or failed start-up, 2 bad command line\n"
                 "or play script, or a play run that ended before its script.\n");
}

// Changes into the magazine directory before anything is opened: --data, else the
// bundled demo magazine found beside the program (a build folder or an installed prefix).
static int EnterMagazineDirectory()
{
    char demo[DATA_PATH_LENGTH], looked[2 * DATA_PATH_LENGTH];
    const char *directory = command_line.data_dir;
    if (!directory[0]) {
        if (!FindDataFolder("demo", demo, sizeof demo, looked, sizeof looked)) {
            fprintf(stderr,
                    "Error: no magazine found: the bundled demo magazine is not in %s.\n"
                    "Name a magazine with --data DIR. In a build folder, ./run.sh (or cmake --build build)\n"
                    "builds the demo; an installed VELQ that lacks it must be installed again.\n",
                    looked);
            return 0;
        }
        directory = demo;
    }
    if (chdir(directory) == 0) return 1;
    fprintf(stderr, "Error: cannot open the magazine directory '%s': %s\n", directory, strerror(errno));
    return 0;
}

static PlayScript loaded_script;

static int PrepareRun(int argc, char **argv, int *status)
{
    if (!ReadCommandLine(argc, argv)) {
        *status = 2;
        return 0;
    }
    *status = 0;
    if (command_line.show_help || command_line.show_version) {
        if (command_line.show_help)
            PrintUsage(stdout);
        else
            printf("velq %s\n", VELQ_VERSION);
        return 0;
    }
    setup_settings.force_setup = command_line.force_setup;
    if (command_line.play_script[0]) {
        char error[512];
        if (!LoadPlayScript(command_line.play_script, &loaded_script, error, sizeof error)) {
            fprintf(stderr, "velq: %s\n", error);
            *status = 2;
            return 0;
        }
        StartPlayRun(&loaded_script);
        SetFixedClock(command_line.clock_hour, command_line.clock_minute);
        main_window.quiet_boxes = 1;
    }
    if (!EnterMagazineDirectory()) {
        *status = 1;
        return 0;
    }
    viewer_state.watch_mode = command_line.watch;
    viewer_state.resume_on = !play_state.play_run;  // a play run neither reads nor writes the reading place
    if (viewer_state.resume_on && !command_line.fresh) LoadResumePlace();
    return 1;
}

int VelqMain(int argc, char **argv)
{
    int status = 0;
    if (!PrepareRun(argc, argv, &status)) return status;
    status = StartUp();
    ShutDown();
    if (shell_input.fatal_flag || play_state.play_failed) status = 1;
    // A run that failed has said why; a run that ended normally before its
    // script did has left steps undone, which a script's author must hear of.
    char unreached[PLAY_STEP_TEXT + 128];
    if (play_state.play_run && status == 0 && UnreachedPlayStep(unreached, sizeof unreached)) {
        fprintf(stderr, "velq: %s\n", unreached);
        status = 2;
    }
    StopPlayRun();
    return status;
}
