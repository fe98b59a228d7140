// velq-scene view: the scene played in a window as the exit sequence plays it
// (player.h), for authors to tune a scene and its camera path by looking at it.
//
// A resizable 640 x 480 window (the frame stretched to its size), a time bar at
// its foot and the time in its title. Space pauses and plays on; Left and Right
// step one tick (1/50 second), Down and Up one second; Home goes back to the
// start, End to the sequence's end; dragging with the left button orbits a free
// camera round the scene's centre and the wheel brings it nearer or farther; C
// gives the path's camera back; a click on the time bar goes to that time; F12
// saves the frame (without the bar) in the pictures folder; Alt+Enter switches
// full screen; Escape or Q closes. When the scene, the path or a picture the
// scene uses changes on disk, the window loads them again.
//
// Played on, the frames come as the exit sequence draws them on a real clock:
// one per tick while the machine keeps up. Paused, the frame shown is exact: a
// step forward draws the next tick over the page; a step back, a jump, a reload
// or the path's camera given back draws every tick again from the start, so the
// frame is the one `render --time` writes. The free camera draws the paused tick
// once over the background, without the trails of the ticks before.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/keyframe.h"
#include "engine3d/texture.h"
#include "image/png.h"
#include "import/model_import.h"
#include "platform/platform.h"
#include "player.h"
#include "raster/raster.h"
#include "scene_tool.h"

constexpr int TICK_MS = 1000 / 50;
constexpr int BAR_HEIGHT = 10;     // the time bar: the frame's bottom rows, drawn over a copy
constexpr int CATCH_UP_TICKS = 5;  // when further behind than this, playing skips to the clock's tick
constexpr int SECOND_TICKS = 50;
constexpr int RELOAD_QUIET_MS = 150;
constexpr float TICKS_PER_TENTH = EXIT_TICKS_PER_TENTH;

constexpr float ORBIT_PER_PIXEL = 0.01f;  // radians of orbit per pixel dragged
constexpr float WHEEL_STEP = 0.9f;        // the distance shrinks by this for a notch away from the viewer

struct Orbit {
    float azimuth, elevation, distance;  // round the centre; azimuth 0 looks along +z
};

struct View {
    ScenePlayer player;
    std::string path_file;
    CameraPath path = {};
    int has_path = 0;
    Vec3 centre = {0, 0, 0};
    float radius = 1.0f;
    int playing = 1;
    uint64_t origin_ms = 0;  // playing: `origin_tick` was due at origin_ms
    long origin_tick = 0;
    int free_camera = 0;
    Orbit orbit = {0, 0, 1};
    int dragging = 0, last_x = 0, last_y = 0;
    long tick = 0;                // the tick shown (kept while the scene cannot be loaded)
    uint64_t reload_due = 0;      // a file changed: reload at this time (0: none due)
    std::string failure;          // why the last load failed; "" when the scene is up
    std::vector<uint32_t> shown;  // the frame with its bar, as presented
    std::string title;
    int trace = 0;
    int quit = 0;
};

// ---- the camera -------------------------------------------------------------------

// The centre and radius of the box round every mesh's model-space vertices.
static void MeasureScene(View *view)
{
    const Scene &scene = view->player.scene;
    Vec3 low = {INFINITY, INFINITY, INFINITY}, high = {-INFINITY, -INFINITY, -INFINITY};
    for (int i = 0; i < scene.header.object_count; i++) {
        if (scene.objects[i].type != MODEL) continue;
        const Mesh *mesh = scene.objects[i].mesh;
        for (int v = 0; v < mesh->vertex_count; v++) {
            const Vec3 &p = mesh->model[v];
            low = Vec3{std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
            high = Vec3{std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
        }
    }
    if (!(low.x <= high.x)) low = high = Vec3{0, 0, 0};
    view->centre = Vec3{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    float dx = high.x - low.x, dy = high.y - low.y, dz = high.z - low.z;
    view->radius = std::fmax(std::sqrt(dx * dx + dy * dy + dz * dz) / 2, 1.0f);
}

static Vec3 OrbitPosition(const View &view)
{
    const Orbit &o = view.orbit;
    return Vec3{view.centre.x + o.distance * std::cos(o.elevation) * std::sin(o.azimuth),
                view.centre.y + o.distance * std::sin(o.elevation),
                view.centre.z - o.distance * std::cos(o.elevation) * std::cos(o.azimuth)};
}

// Without a path: in front of the scene (toward -z) and a little above it, far
// enough to see all of it and never nearer than the engine draws.
static Orbit FrontOrbit(const View &view)
{
    return Orbit{0.0f, 0.3f, std::fmax(2.2f * view.radius, view.radius + 2.0f * NEAREST_DRAWN)};
}

static Placement CameraAt(const View &view, long tick)
{
    RoundDownScope round_down;
    if (view.has_path && !view.free_camera) return EvalCameraPath(&view.path, ExitTime((unsigned)tick));
    Vec3 position = OrbitPosition(view);
    return CameraLookingAt(position, view.centre, 0.0f);
}

// The free camera starts where the shown camera stands.
static void StartFreeCamera(View *view)
{
    if (view->free_camera) return;
    if (!view->has_path) {
        view->free_camera = 1;
        return;
    }
    Placement camera = CameraAt(*view, view->tick);
    Vec3 d = {-camera.x - view->centre.x, -camera.y - view->centre.y, -camera.z - view->centre.z};
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance > 0.0f) view->orbit = Orbit{std::atan2(d.x, -d.z), std::asin(d.y / distance), distance};
    view->free_camera = 1;
}

// ---- frames -----------------------------------------------------------------------

static void DrawTick(View *view, long tick)
{
    if (PlayTick(&view->player, tick, CameraAt(*view, tick))) view->tick = tick;
}

// Loads the files again and draws every tick up to `tick` (the frame of render
// --time); on a failure the window keeps its last frame and says why.
static void ReplayTo(View *view, long tick)
{
    if (tick < 0) tick = 0;
    if (tick > ExitLastTick()) tick = ExitLastTick();
    if (int status = RestartPlayer(&view->player)) {
        (void)status;
        view->failure = "cannot load the scene (the lines above say why)";
        return;
    }
    view->failure.clear();
    MeasureScene(view);
    if (view->free_camera) {
        DrawTick(view, tick);
        return;
    }
    for (long k = 0; k <= tick; k++) DrawTick(view, k);
}

// The free camera moved while paused: the paused tick over the background.
static void RedrawFreeCamera(View *view)
{
    if (!view->failure.empty() || !view->player.running) return;
    view->player.page = view->player.background_page;
    view->player.tick = view->tick - 1;
    view->player.fade_start = -1;
    DrawTick(view, view->tick);
}

static void StepTo(View *view, long tick)
{
    view->playing = 0;
    if (tick < 0) tick = 0;
    if (tick > ExitLastTick()) tick = ExitLastTick();
    if (!view->failure.empty() || !view->player.running) return;
    if (tick > view->player.tick && !view->free_camera) {
        for (long k = view->player.tick + 1; k <= tick; k++) DrawTick(view, k);
    } else if (tick != view->player.tick || view->free_camera) {
        ReplayTo(view, tick);
    }
}

// Playing: the ticks the clock has reached since the last frame; at the end the
// sequence starts again.
static void PlayOn(View *view)
{
    if (!view->playing || !view->failure.empty() || !view->player.running) return;
    long due = view->origin_tick + (long)((PlatformMilliseconds() - view->origin_ms) / TICK_MS);
    if (due > ExitLastTick()) {
        ReplayTo(view, 0);
        view->origin_ms = PlatformMilliseconds();
        view->origin_tick = 0;
        return;
    }
    if (due <= view->player.tick) return;
    long from = due - view->player.tick > CATCH_UP_TICKS ? due : view->player.tick + 1;
    for (long k = from; k <= due; k++) DrawTick(view, k);
}

static void StartPlaying(View *view)
{
    view->playing = 1;
    view->origin_ms = PlatformMilliseconds();
    view->origin_tick = view->tick;
}

// ---- the window -------------------------------------------------------------------

static void FillRect(uint32_t *frame, int x0, int y0, int x1, int y1, uint32_t colour)
{
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) frame[y * FRAME_WIDTH + x] = colour;
}

static int BarX(long tick) { return (int)(tick * (FRAME_WIDTH - 1) / ExitLastTick()); }

// The time bar: the time played, a mark where the camera path ends (green),
// where the scene's own animation ends (blue) and where the fade begins (orange),
// and the tick shown (white); all red while the scene cannot be loaded.
static void DrawTimeBar(const View &view, uint32_t *frame)
{
    const int top = FRAME_HEIGHT - BAR_HEIGHT;
    if (!view.failure.empty()) {
        FillRect(frame, 0, top, FRAME_WIDTH, FRAME_HEIGHT, 0x00C02020);
        return;
    }
    long tick = view.tick;
    FillRect(frame, 0, top, FRAME_WIDTH, FRAME_HEIGHT, 0x00202020);
    FillRect(frame, 0, top + 3, BarX(tick), FRAME_HEIGHT - 3, 0x00707070);
    auto mark = [&](float tenths, uint32_t colour) {
        long t = (long)std::lround(tenths * TICKS_PER_TENTH);
        if (t <= 0 || t > ExitLastTick()) return;
        int x = BarX(t);
        FillRect(frame, x, top, x + 2 > FRAME_WIDTH ? FRAME_WIDTH : x + 2, FRAME_HEIGHT, colour);
    };
    if (view.has_path) mark(view.path.length, 0x0030C030);
    mark(view.player.scene_end, 0x004070F0);
    long fade = ExitLastTick() - 255 / EXIT_FADE_STEP;
    mark((float)fade / TICKS_PER_TENTH, 0x00F09020);
    int x = BarX(tick);
    FillRect(frame, x > 0 ? x - 1 : 0, top, x + 2 > FRAME_WIDTH ? FRAME_WIDTH : x + 2, FRAME_HEIGHT, 0x00FFFFFF);
}

static void UpdateTitle(View *view, const std::string &name)
{
    char text[512];
    long tick = view->tick;
    if (!view->failure.empty())
        snprintf(text, sizeof text, "velq-scene view: %s: %s", name.c_str(), view->failure.c_str());
    else
        snprintf(text, sizeof text, "velq-scene view: %s  %.1f s (tick %ld)%s%s", name.c_str(),
                 (double)tick / (TICKS_PER_TENTH * 10.0), tick, view->playing ? "" : "  paused",
                 view->free_camera ? "  free camera" : "");
    if (view->title != text) {
        view->title = text;
        PlatformSetWindowTitle(text);
    }
}

static void Present(View *view)
{
    if (view->failure.empty()) view->shown = view->player.page;
    if (view->shown.empty()) view->shown.assign((size_t)FRAME_WIDTH * FRAME_HEIGHT, 0);
    DrawTimeBar(*view, view->shown.data());
    void *pixels = nullptr;
    int pitch = 0;
    if (!PlatformLockFrame(&pixels, &pitch)) return;
    for (int y = 0; y < FRAME_HEIGHT; y++)
        memcpy((uint8_t *)pixels + (size_t)y * pitch, &view->shown[(size_t)y * FRAME_WIDTH], FRAME_WIDTH * 4);
    PlatformUnlockFrame();
    PlatformPresentFrame(PlatformClientRect());
}

static int OpenViewWindow(const std::string &name)
{
    if (!PlatformInit(0)) return Fail("view", std::string("no window can be shown: ") + PlatformError());
    std::string title = "velq-scene view: " + name;
    if (!PlatformOpenWindow(title.c_str(), FRAME_WIDTH, FRAME_HEIGHT, 1))
        return Fail("view", std::string("the window cannot be opened: ") + PlatformError());
    // The display's set-up steps of a window (no full-screen mode), with a
    // 32-bit frame texture: the page's own format.
    const int steps[] = {DISPLAY_CREATE, DISPLAY_COOPERATE, DISPLAY_PRIMARY,    DISPLAY_CLIPPER,
                         DISPLAY_BIND,   DISPLAY_VIEWPORT,  DISPLAY_BACK_BUFFER};
    for (int step : steps)
        if (PlatformDisplayStep(step, 32, FRAME_WIDTH, FRAME_HEIGHT) != 0)
            return Fail("view", std::string("the window cannot show frames: ") + PlatformError());
    PlatformShowWindow();
    return 0;
}

// Watches the scene, the path, the background and every picture the scene's
// textures may come from (each name as BMP, JPG or PNG) in the scene's folder.
static void WatchFiles(const View &view)
{
    PlatformClearWatches();
    std::string folder = AbsolutePath(view.player.scene_path);
    folder = folder.substr(0, folder.rfind('/') + 1);
    PlatformWatchFile(AbsolutePath(view.player.scene_path).c_str());
    if (view.has_path) PlatformWatchFile(AbsolutePath(view.path_file).c_str());
    if (!view.player.background.empty()) PlatformWatchFile(AbsolutePath(view.player.background).c_str());
    if (!view.player.running) return;
    for (int i = 1; i < engine_state.texture_table.count; i++) {
        const char *name = engine_state.texture_table.slots[i].name;
        if (!name[0] || name[0] == '$') continue;
        for (const char *extension : {".bmp", ".jpg", ".png"}) PlatformWatchFile((folder + name + extension).c_str());
    }
}

static int LoadPath(View *view)
{
    if (view->path_file.empty()) return 1;
    std::string name = EnterDirectoryOf(view->path_file);
    int ok = LoadCameraPath(&view->path, name.c_str());
    LeaveDirectory();
    view->has_path = ok;
    return ok;
}

static void Reload(View *view)
{
    long tick = view->tick;
    if (!LoadPath(view)) {
        view->failure = "cannot load the camera path";
        fprintf(stderr, "velq-scene: %s: not a camera path VELQ can load\n", view->path_file.c_str());
        return;
    }
    if (view->playing) {
        if (int status = RestartPlayer(&view->player)) {
            (void)status;
            view->failure = "cannot load the scene (the lines above say why)";
        } else {
            view->failure.clear();
            MeasureScene(view);
            DrawTick(view, tick);
            StartPlaying(view);
        }
    } else {
        ReplayTo(view, tick);
    }
    WatchFiles(*view);
    if (view->failure.empty()) printf("velq-scene: reloaded %s\n", view->player.scene_path.c_str());
    fflush(stdout);
}

static void SaveShot(const View &view)
{
    char path[SCREENSHOT_PATH_LENGTH], why[SCREENSHOT_PATH_LENGTH + 100];
    if (!ReserveScreenshotFile(path, sizeof path, why, sizeof why)) {
        fprintf(stderr, "velq-scene: no screenshot: %s\n", why);
        return;
    }
    const std::vector<uint32_t> &page = view.failure.empty() ? view.player.page : view.shown;
    if (!SavePNG(path, page.data(), FRAME_WIDTH, FRAME_HEIGHT)) {
        remove(path);
        fprintf(stderr, "velq-scene: no screenshot: %s cannot be written\n", path);
        return;
    }
    printf("velq-scene: screenshot %s\n", path);
    fflush(stdout);
}

static void HandleKey(View *view, int key)
{
    long tick = view->tick;
    switch (key) {
    case VK_SPACE:
        if (view->playing)
            view->playing = 0;
        else
            StartPlaying(view);
        break;
    case VK_RIGHT: StepTo(view, tick + 1); break;
    case VK_LEFT: StepTo(view, tick - 1); break;
    case VK_UP: StepTo(view, tick + SECOND_TICKS); break;
    case VK_DOWN: StepTo(view, tick - SECOND_TICKS); break;
    case VK_HOME: StepTo(view, 0); break;
    case VK_END: StepTo(view, ExitLastTick()); break;
    case 'C':
        if (view->free_camera && view->has_path) {
            view->free_camera = 0;
            if (!view->playing) ReplayTo(view, tick);
        }
        break;
    case VK_F12: SaveShot(*view); break;
    case VK_ESCAPE:
    case 'Q': view->quit = 1; break;
    }
}

static void HandleMouse(View *view, const WindowMessage &m)
{
    WindowRect client = PlatformClientRect();
    int width = client.right - client.left, height = client.bottom - client.top;
    int x = (int)(m.lparam & 0xFFFF), y = (int)((m.lparam >> 16) & 0xFFFF);
    if (width <= 0 || height <= 0) return;
    if (m.message == WM_LBUTTONDOWN) {
        if (y * FRAME_HEIGHT / height >= FRAME_HEIGHT - BAR_HEIGHT) {
            StepTo(view, (long)x * ExitLastTick() / (width > 1 ? width - 1 : 1));
            return;
        }
        view->dragging = 1;
    } else if (m.message == WM_MOUSEMOVE) {
        if (!(m.wparam & MK_LBUTTON)) {
            view->dragging = 0;
        } else if (view->dragging && (x != view->last_x || y != view->last_y)) {
            StartFreeCamera(view);
            view->orbit.azimuth -= (float)(x - view->last_x) * ORBIT_PER_PIXEL;
            view->orbit.elevation += (float)(y - view->last_y) * ORBIT_PER_PIXEL;
            view->orbit.elevation = std::fmax(-1.5f, std::fmin(1.5f, view->orbit.elevation));
            if (!view->playing) RedrawFreeCamera(view);
        }
    }
    view->last_x = x;
    view->last_y = y;
}

static void HandleWheel(View *view, const WindowMessage &m)
{
    int notches = (int16_t)(uint16_t)(m.wparam >> 16) / WHEEL_DELTA;
    if (notches == 0) return;
    StartFreeCamera(view);
    view->orbit.distance *= std::pow(WHEEL_STEP, (float)notches);
    view->orbit.distance = std::fmax(view->orbit.distance, NEAREST_DRAWN);
    if (!view->playing) RedrawFreeCamera(view);
}

static void Handle(View *view, const WindowMessage &m)
{
    switch (m.message) {
    case WM_CLOSE: view->quit = 1; break;
    case WM_KEYDOWN: HandleKey(view, (int)m.wparam); break;
    case WM_SYSKEYDOWN:
        if (m.wparam == VK_RETURN) {
            static int fullscreen = 0;
            if (PlatformSetFullscreen(!fullscreen)) fullscreen = !fullscreen;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: HandleMouse(view, m); break;
    case WM_MOUSEWHEEL: HandleWheel(view, m); break;
    case WM_CONTENTCHANGED:
        // An editor or the import writes several files in a row: one reload once
        // they have been quiet for a moment.
        view->reload_due = PlatformMilliseconds() + RELOAD_QUIET_MS;
        break;
    default: return;
    }
    if (view->trace && (m.message == WM_KEYDOWN || m.message == WM_LBUTTONDOWN || m.message == WM_MOUSEWHEEL ||
                        (m.message == WM_MOUSEMOVE && view->dragging))) {
        printf("velq-scene: view: tick %ld, %s, %s camera\n", view->tick, view->playing ? "playing" : "paused",
               view->free_camera ? "free" : "path");
        fflush(stdout);
    }
}

// How long the loop may wait for input: until the next tick is due while
// playing, until a reload is due, else for input alone (-1).
static int NextWait(const View &view)
{
    uint64_t now = PlatformMilliseconds(), next = UINT64_MAX;
    if (view.playing && view.failure.empty())
        next = view.origin_ms + (uint64_t)(view.tick + 1 - view.origin_tick) * TICK_MS;
    if (view.reload_due && view.reload_due < next) next = view.reload_due;
    if (next == UINT64_MAX) return -1;
    return next > now ? (int)(next - now) : 0;
}

int RunView(int argc, char **argv)
{
    static View view;
    std::vector<std::string> plain;
    for (int i = 0; i < argc; i++) {
        if (strcmp(argv[i], "--background") == 0 && i + 1 < argc)
            view.player.background = argv[++i];
        else if (argv[i][0] == '-')
            return UsageError("view takes SCENE.p3d [PATH.pkf] [--background PICTURE]");
        else
            plain.push_back(argv[i]);
    }
    if (plain.empty() || plain.size() > 2) return UsageError("view takes SCENE.p3d [PATH.pkf] [--background PICTURE]");
    view.path_file = plain.size() > 1 ? plain[1] : "";
    view.trace = getenv("VELQ_TRACE") && strcmp(getenv("VELQ_TRACE"), "1") == 0;
    std::string background = view.player.background;
    if (!LoadPath(&view)) return Fail(view.path_file, "not a camera path VELQ can load");
    if (int status = StartPlayer(&view.player, plain[0], background)) return status;
    MeasureScene(&view);
    view.orbit = FrontOrbit(view);
    std::string name = plain[0].substr(plain[0].rfind('/') + 1);
    if (int status = OpenViewWindow(name)) {
        StopPlayer(&view.player);
        PlatformShutdown();
        return status;
    }
    WatchFiles(view);
    DrawTick(&view, 0);
    StartPlaying(&view);
    while (!view.quit) {
        Present(&view);
        UpdateTitle(&view, name);
        WindowMessage m;
        if (PlatformNextMessage(&m, NextWait(view))) {
            Handle(&view, m);
            while (!view.quit && PlatformNextMessage(&m, 0)) Handle(&view, m);
        }
        if (view.reload_due && PlatformMilliseconds() >= view.reload_due) {
            view.reload_due = 0;
            Reload(&view);
        }
        PlayOn(&view);
    }
    StopPlayer(&view.player);
    PlatformShutdown();
    return 0;
}
