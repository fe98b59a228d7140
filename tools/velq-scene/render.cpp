// velq-scene render: the frame the exit sequence shows at time T when no key is
// pressed, computed the same way (player.h): one frame per tick from t = 0 up to
// T, the fade included; the last frame is written. Up to the end of the sequence
// (t = 294.4, 1473 frames); on a terminal a line counts the frames of a render
// that takes more than a moment.
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/keyframe.h"
#include "engine3d/pipeline.h"
#include "files/memory.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "image/png.h"
#include "player.h"
#include "raster/raster.h"
#include "scene_tool.h"

struct RenderJob {
    std::string scene, path, background, depth, output;
    int fixed_camera = 0;
    int coverage = 0;  // --coverage: the undrawn share of sampled frames; --time and -o optional
    Placement camera = {};
    double time = -1.0;
};

// "X,Y,Z,PITCH,YAW,ROLL": the camera's position and angles. SetCamera takes the
// negated position.
static int ParseCamera(const char *text, Placement *camera)
{
    float v[6];
    if (!ReadNumberList(text, v, 6, ',')) return 0;
    *camera = Placement{-v[0], -v[1], -v[2], v[3], v[4], v[5]};
    return 1;
}

static int ParseRenderArguments(int argc, char **argv, RenderJob *job)
{
    std::vector<std::string> plain;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char *option) -> const char * {
            if (i + 1 >= argc) {
                UsageError((std::string(option) + " needs a value").c_str());
                return nullptr;
            }
            return argv[++i];
        };
        const char *v = nullptr;
        if (a == "--camera") {
            if (!(v = value("--camera"))) return EXIT_USAGE;
            if (!ParseCamera(v, &job->camera)) return UsageError("--camera takes X,Y,Z,PITCH,YAW,ROLL");
            job->fixed_camera = 1;
        } else if (a == "--time") {
            if (!(v = value("--time"))) return EXIT_USAGE;
            char *end = nullptr;
            job->time = strtod(v, &end);
            char limit[160];
            snprintf(limit, sizeof limit, "--time takes tenths of a second, 0 to %g (the exit scene's end)",
                     (double)ExitLastTick() / (double)EXIT_TICKS_PER_TENTH);
            if (end == v || *end != 0 || !(job->time >= 0.0) ||
                job->time * (double)EXIT_TICKS_PER_TENTH > (double)ExitLastTick() + 1e-9)
                return UsageError(limit);
        } else if (a == "--coverage") {
            job->coverage = 1;
        } else if (a == "--background" || a == "--depth" || a == "-o") {
            if (!(v = value(a.c_str()))) return EXIT_USAGE;
            (a == "--background" ? job->background : a == "--depth" ? job->depth : job->output) = v;
        } else if (a.size() > 1 && a[0] == '-') {
            return UsageError(("unknown option " + a).c_str());
        } else {
            plain.push_back(a);
        }
    }
    if (plain.empty()) return UsageError("render needs a scene");
    job->scene = plain[0];
    if (plain.size() == 2) job->path = plain[1];
    if (plain.size() > 2) return UsageError("render takes one scene and one camera path");
    if (job->path.empty() == !job->fixed_camera) return UsageError("render needs either a camera path or --camera");
    if (job->coverage && job->time < 0.0 && job->output.empty()) return 0;
    if (job->time < 0.0) return UsageError("render needs --time");
    if (job->output.empty()) return UsageError("render needs -o FRAME.png");
    return 0;
}

// The depth buffer as a 16-bit gray PNG: nearer is brighter, nothing drawn (0)
// and negative values (nearer than z = 8, which the buffer cannot hold) black.
static int SaveDepthPNG(const std::string &file, const int16_t *depth)
{
    std::string part = file + ".part";
    FILE *out = fopen(part.c_str(), "wb");
    if (!out) return Fail(file, strerror(errno));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<png_byte> row(FRAME_WIDTH * 2);
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(out);
        remove(part.c_str());
        return Fail(file, "cannot write the PNG");
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, FRAME_WIDTH, FRAME_HEIGHT, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < FRAME_HEIGHT; y++) {
        for (int x = 0; x < FRAME_WIDTH; x++) {
            int v = depth[y * FRAME_WIDTH + x];
            if (v < 0) v = 0;
            row[2 * x] = (png_byte)(v >> 8);  // PNG samples are big-endian
            row[2 * x + 1] = (png_byte)v;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(out) != 0 || rename(part.c_str(), file.c_str()) != 0) {
        remove(part.c_str());
        return Fail(file, strerror(errno));
    }
    return 0;
}

// Shows "frame N of M" on a terminal, a few times a second, once the render has
// taken half a second; `done` clears the line.
struct Progress {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), shown = start;
    int terminal = isatty(fileno(stderr));
    int printed = 0;

    void Show(long frame, long frames)
    {
        if (!terminal) return;
        auto now = std::chrono::steady_clock::now();
        if (now - start < std::chrono::milliseconds(500) || now - shown < std::chrono::milliseconds(200)) return;
        shown = now;
        printed = 1;
        fprintf(stderr, "\rvelq-scene: frame %ld of %ld", frame, frames);
        fflush(stderr);
    }
    void Done()
    {
        if (printed) fprintf(stderr, "\r%40s\r", "");
    }
};

// One frame per tick from t = 0 to the last tick at or before `time`.
static void RenderFrames(const RenderJob &job, ScenePlayer *player, const CameraPath *path)
{
    long last_tick = (long)std::floor(job.time * (double)EXIT_TICKS_PER_TENTH + 1e-9);
    Progress progress;
    for (long tick = 0; tick <= last_tick; tick++) {
        Placement camera = job.camera;
        if (!job.fixed_camera) {
            RoundDownScope round_down;
            camera = EvalCameraPath(path, ExitTime((unsigned)tick));
        }
        PlayTick(player, tick, camera);
        progress.Show(tick + 1, last_tick + 1);
    }
    progress.Done();
}

// What velq-lint says of the exit scene's frames: the sampled times that leave
// pixels undrawn and their share, or that every sampled frame covers the page.
static int PrintCoverage(const RenderJob &job, Scene *scene, const CameraPath *path)
{
    CoverageSample samples[COVERAGE_SAMPLES];
    if (!MeasureExitCoverage(scene, job.fixed_camera ? nullptr : path, job.camera, samples))
        return Fail(job.scene, "out of memory");
    char text[1200];
    DescribeExitCoverage(samples, text, sizeof text);
    if (text[0])
        printf("%s: warning: %s\n", job.scene.c_str(), text);
    else
        printf("%s: every sampled frame (0 to %.0f s) covers the whole page\n", job.scene.c_str(),
               COVERAGE_STEP * (COVERAGE_SAMPLES - 1) / 10.0);
    return 0;
}

int RunRender(int argc, char **argv)
{
    RenderJob job;
    if (int status = ParseRenderArguments(argc, argv, &job)) return status;
    if (!job.output.empty()) job.output = AbsolutePath(job.output);
    if (!job.depth.empty()) job.depth = AbsolutePath(job.depth);
    static CameraPath path;
    if (!job.path.empty()) {
        std::string name = EnterDirectoryOf(job.path);
        int ok = LoadCameraPath(&path, name.c_str());
        LeaveDirectory();
        if (!ok) return Fail(job.path, "not a camera path VELQ can load");
    }
    static ScenePlayer player;
    if (int status = StartPlayer(&player, job.scene, job.background)) return status;
    int status = job.coverage ? PrintCoverage(job, &player.scene, &path) : 0;
    if (!status && !job.output.empty()) {
        RenderFrames(job, &player, &path);
        if (!SavePNG(job.output.c_str(), player.page.data(), FRAME_WIDTH, FRAME_HEIGHT)) status = EXIT_FAILED;
        if (!status && !job.depth.empty()) status = SaveDepthPNG(job.depth, engine_state.zbuffer);
    }
    fflush(stdout);
    StopPlayer(&player);
    return status;
}
