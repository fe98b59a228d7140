// The start-up spine. Three tables hold the whole order: the run (start-up
// steps up to the menu), the resources (InitResources) and the shut-down. A
// failed start-up step ends the run; the shut-down table then releases whatever
// was started, each row checking its own part.
#include "app/startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cmdline.h"
#include "app/display.h"
#include "app/fatal.h"
#include "app/globals.h"
#include "app/playrun.h"
#include "app/settings.h"
#include "app/setup_dialog.h"
#include "app/window.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "platform/platform.h"
#include "sound/sound.h"
#include "text/errors.h"
#include "text/font.h"
#include "viewer/catalogue.h"
#include "viewer/clock.h"
#include "viewer/menu.h"

bitmap_t pic_full = {nullptr, 0, 0};
bitmap_t pic_help1 = {nullptr, 0, 0};
bitmap_t pic_help2 = {nullptr, 0, 0};
bitmap_t pic_topbar = {nullptr, 0, 0};

// What has been started, so that shut-down releases exactly that.
static struct {
    int platform, splash, sound, stack_heap, font_engine, display, music;
} started;

// ---- resources --------------------------------------------------------------------

enum { STACK_HEAP_SIZE = 4 << 20 };

static int OpenStackHeap() {
    started.stack_heap = StackHeapOpen(STACK_HEAP_SIZE);
    return started.stack_heap;
}

int AllocatePages() {
    size_t bytes = (size_t)screen_width * (size_t)screen_height * 4;
    screen_page = (FrameBuffer)MemAlloc(bytes);
    work_page = (FrameBuffer)MemAlloc(bytes);
    back_page = (FrameBuffer)MemAlloc(bytes);
    if (!screen_page || !work_page || !back_page) return 0;
    // Black until something is composed: a redraw before the first page shows
    // nothing stale.
    memset(screen_page, 0, bytes);
    memset(work_page, 0, bytes);
    memset(back_page, 0, bytes);
    return 1;
}

int LoadScreenPictures() {
    pic_full = LoadPicture("_full.jpg");
    pic_help1 = LoadPicture("_help1.jpg");
    pic_help2 = LoadPicture("_help2.jpg");
    pic_topbar = LoadPicture("_topbar.jpg");
    return pic_full.pixels && pic_help1.pixels && pic_help2.pixels && pic_topbar.pixels;
}

static int DetectPackedPixels() {
    DetectMMX();
    return 1;
}

static int StartFontEngine() {
    InitFontEngine();
    started.font_engine = 1;
    return 1;
}

// The three effect samples load only when both effects and sound are on; each
// failure has its own report, and says whether the catalogue names no sample or
// the file named could not be used.
static int SamplesWanted() { return sfx_on && music_on; }
static int LoadArticleSample() { return !SamplesWanted() || LoadSample(&sample_article, sfx_article_file); }
static int LoadPageSample() { return !SamplesWanted() || LoadSample(&sample_page, sfx_page_file); }
static int LoadBackSample() { return !SamplesWanted() || LoadSample(&sample_back, sfx_back_file); }

static char sample_reason[256];

static const char *SampleReason(const char *kind, const char *file) {
    if (!file[0])
        snprintf(sample_reason, sizeof sample_reason,
                 "velq.cfg names no %s sample: it needs a line \"!sound %s FILE.wav\"", kind, kind);
    else
        snprintf(sample_reason, sizeof sample_reason, "%s", SoundErrorText());
    return sample_reason;
}
static const char *ArticleSampleReason() { return SampleReason("article", sfx_article_file); }
static const char *PageSampleReason() { return SampleReason("page", sfx_page_file); }
static const char *BackSampleReason() { return SampleReason("back", sfx_back_file); }

static int MeasureMenu() {
    InitMenu(screen_page);  // measures only: nothing is drawn
    return 1;
}

static const ResourceStep resource_steps[] = {
    {"stack heap", OpenStackHeap, "- error allocin' stackheap!", nullptr},
    {"screen pages", AllocatePages, "- error allocating screen page!", nullptr},
    {"clock digits", LoadClockFont, "- error loading clock-font!", nullptr},
    {"screen pictures", LoadScreenPictures, "- bitmaps not loaded!", nullptr},
    {"packed pixels", DetectPackedPixels, nullptr, nullptr},
    {"font engine", StartFontEngine, nullptr, nullptr},
    {"catalogue", LoadCatalogue, "- config not loaded!", CatalogueLoadFailure},
    {"article sample", LoadArticleSample, "- error loading sfx(article)! (samples have to be 8-bit mono wav)",
     ArticleSampleReason},
    {"page sample", LoadPageSample, "- error loading sfx(page)! (samples have to be 8-bit mono wav)",
     PageSampleReason},
    {"back sample", LoadBackSample, "- error loading sfx(back)! (samples have to be 8-bit mono wav)",
     BackSampleReason},
    {"menu", MeasureMenu, nullptr, nullptr},
};

int InitResources() {
    for (const ResourceStep &step : resource_steps) {
        if (step.run()) continue;
        if (step.failure) VelqExceptionBecause(step.failure, step.reason ? step.reason() : nullptr);
        return 0;
    }
    return 1;
}

static void FreeBitmap(bitmap_t *picture) {
    MemFree(picture->pixels);
    *picture = {nullptr, 0, 0};
}

void FreeResources() {
    MemFree(screen_page);
    MemFree(work_page);
    MemFree(back_page);
    screen_page = work_page = back_page = nullptr;
    last_presented = nullptr;  // it pointed into a page
    FreeBitmap(&pic_full);
    FreeBitmap(&pic_help1);
    FreeBitmap(&pic_help2);
    FreeBitmap(&pic_topbar);
    if (SamplesWanted()) {  // the samples not loaded yet have handle 0
        FreeSample(&sample_article);
        FreeSample(&sample_page);
        FreeSample(&sample_back);
    }
    if (started.font_engine) DoneFontEngine();
    started.font_engine = 0;
}

// ---- the run ------------------------------------------------------------------------

// A run step returns 1 to go on, 0 to end the run with its exit status.
struct RunStep {
    const char *name;
    int (*run)();
    int exit_status;  // when the step ends the run
};

// Every text-engine report (KluError, FontError) is fatal in the viewer. Until
// loading starts the only text drawn is the setup dialog's and the splash's,
// which go on without their texts when the dialog font cannot be used: their
// reports only go to standard error.
static void ReportTextError(const TextError &error) { FatalError(error.message); }

static int OpenDataArchive() {
    SetArchive("data\\velq.dat");  // without it, content is read from loose files
    SetTextErrorHandler(nullptr);
    SetTextStopCheck(nullptr);
    return 1;
}

static int StartPlatform() {
    if (PlatformInit(play_run)) {
        started.platform = 1;
        return 1;
    }
    fprintf(stderr,
            "Error: no display could be opened (%s).\n"
            "VELQ needs an X11 or Wayland session; a --play run needs none.\n",
            PlatformError());
    return 0;
}

static int RunSetupDialog() { return ShowSetupDialog(force_setup); }

static int OpenSplash() {
    if (!play_run) ShowSplash();
    started.splash = !play_run;
    return 1;
}

static int StartSound() {
    if (!music_on) return 1;
    if (InitSound()) {
        started.sound = 1;
    } else {
        music_on = 0;  // no audio device: the run goes on silently
    }
    return 1;
}

static int PumpOnce() {
    PumpMessages();  // lets the splash window be drawn
    return 1;
}

static int LoadResources() {
    SetTextErrorHandler(ReportTextError);
    SetTextStopCheck(RunIsEnding);  // a fatal report, or a signal, ends a layout at once
    return InitResources();
}

static int CloseSplashWindow() {
    if (started.splash) CloseSplash();
    started.splash = 0;
    return 1;
}

// A full-screen depth other than 16 or 32 can only come from the settings file
// (--bpp and the dialog offer no other): the refusal says where, and what to do.
static void ExplainStoredDepth() {
    char path[SETTINGS_PATH_LENGTH], hint[SETTINGS_PATH_LENGTH + 200];
    hint[0] = 0;
    if (!windowed && color_depth != 16 && color_depth != 32 && SettingsPath(path, sizeof path))
        snprintf(hint, sizeof hint,
                 "The settings file %s asks for bpp=%d: start VELQ with --bpp 32 (or 16), or with any other "
                 "argument to choose again in the setup dialog.",
                 path, color_depth);
    SetUnsupportedModeHint(hint);
}

// The window icon is generated with the build next to the executable.
static int OpenDisplay() {
    ExplainStoredDepth();
    char icon[1024];
    const char *icon_path = ResourcePath("icon.bmp", icon, sizeof icon) ? icon : nullptr;
    if (!InitDisplay(icon_path, screen_width, screen_height, color_depth, windowed, "VELQ")) return 0;
    started.display = 1;
    return 1;
}

static int StartMusicStep() {
    if (!music_on) return 1;
    if (StartMusic()) {
        started.music = 1;
        return 1;
    }
    fprintf(stderr, "Error: the music module could not be started\n");
    return 0;
}

static int RunMainMenu() {
    MainMenu();
    return 1;
}

static const RunStep run_steps[] = {
    {"data archive", OpenDataArchive, 1},
    {"platform", StartPlatform, 1},
    {"setup dialog", RunSetupDialog, 0},  // Cancel ends the run normally
    {"splash window", OpenSplash, 1},
    {"sound", StartSound, 1},
    {"first pump", PumpOnce, 1},
    {"resources", LoadResources, 1},
    {"close splash", CloseSplashWindow, 1},
    {"display", OpenDisplay, 1},
    {"music", StartMusicStep, 1},
    {"main menu", RunMainMenu, 1},
};

// ---- shut-down ----------------------------------------------------------------------

static void StopMusicStep() {
    if (started.music) StopMusic();
    started.music = 0;
}

static void FreeSoundStep() {
    if (started.sound) FreeSound();
    started.sound = 0;
}

static void CloseStackHeap() {
    if (started.stack_heap) StackHeapClose();
    started.stack_heap = 0;
}

static void CloseMainWindow() {
    CloseSplashWindow();
    DestroyMainWindow();
    PumpMessages();
    started.display = 0;
}

static void StopPlatform() {
    if (started.platform) PlatformShutdown();
    started.platform = 0;
}

static void (*const shutdown_steps[])() = {
    StopMusicStep, FreeResources, FreeSoundStep, CloseStackHeap, CloseMainWindow, StopPlatform,
};

// ---- the entry point ----------------------------------------------------------------

static void PrintUsage(FILE *out) {
    fprintf(out,
            "Usage: velq [--data DIR] [--window | --fullscreen] [--bpp 16|32] [--nosound]\n"
            "            [--config FILE] [--play SCRIPT] [--clock HH:MM] [--help] [--version] [ANY]\n"
            "\n"
            "  --data DIR       the magazine directory (default: the bundled demo magazine)\n"
            "  --window         run in a window (this run only)\n"
            "  --fullscreen     run full screen (this run only)\n"
            "  --bpp 16|32      full-screen colour depth (this run only)\n"
            "  --nosound        no music and no sound effects (this run only)\n"
            "  --config FILE    the settings file (default: $XDG_CONFIG_HOME/velq/settings.ini)\n"
            "  --play SCRIPT    run from a script (a file, or steps separated by ';'):\n"
            "                   key NAME, move X Y, click X Y, wait TICKS, sleep MS, shot FILE.png, quit\n"
            "  --clock HH:MM    the time the clock shows in a play run (default 12:34)\n"
            "  ANY              any other argument shows the setup dialog\n"
            "\n"
            "Exit status: 0 normal end or Cancel, 1 fatal error or failed start-up, 2 bad command line.\n");
}

// Changes into the magazine directory before anything is opened.
static int EnterMagazineDirectory() {
    const char *directory = command_line.data_dir[0] ? command_line.data_dir : VELQ_DEMO_DIR;
    if (chdir(directory) == 0) return 1;
    if (command_line.data_dir[0]) {
        fprintf(stderr, "Error: cannot open the magazine directory '%s': %s\n", directory, strerror(errno));
    } else {
        fprintf(stderr,
                "Error: no magazine found: the bundled demo magazine (%s) has not been built.\n"
                "Build it with ./run.sh (or cmake --build build), or name a magazine with --data DIR.\n",
                directory);
    }
    return 0;
}

static PlayScript loaded_script;

static int PrepareRun(int argc, char **argv, int *status) {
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
    force_setup = command_line.force_setup;
    if (command_line.play_script[0]) {
        char error[512];
        if (!LoadPlayScript(command_line.play_script, &loaded_script, error, sizeof error)) {
            fprintf(stderr, "velq: %s\n", error);
            *status = 2;
            return 0;
        }
        StartPlayRun(&loaded_script);
        SetFixedClock(command_line.clock_hour, command_line.clock_minute);
        quiet_boxes = 1;
    }
    if (!EnterMagazineDirectory()) {
        *status = 1;
        return 0;
    }
    return 1;
}

int VelqMain(int argc, char **argv) {
    int status = 0;
    if (!PrepareRun(argc, argv, &status)) return status;
    started = {};
    status = 0;
    for (const RunStep &step : run_steps) {
        if (!step.run()) {
            status = step.exit_status;
            break;
        }
    }
    for (void (*step)() : shutdown_steps) step();
    if (fatal_flag || play_failed) status = 1;
    StopPlayRun();
    return status;
}
