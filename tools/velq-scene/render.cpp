// velq-scene render: the frame the exit sequence shows at time T when no key is
// pressed, computed the same way. The background (or black) is drawn into the
// page and captured as texture slot 0; then one frame per tick (t = 0, 0.2, 0.4,
// ... up to T, in tenths of a second), each with a cleared depth buffer, the scene
// and the depth darkening, the page never cleared and the emitters advanced after
// each frame. The last frame is written.
#include <png.h>

#include <cerrno>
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
#include "raster/raster.h"
#include "scene_tool.h"

enum { FRAME_WIDTH = 640, FRAME_HEIGHT = 480 };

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
    const char *p = text;
    for (int i = 0; i < 6; i++) {
        char *end = nullptr;
        errno = 0;
        v[i] = strtof(p, &end);
        if (end == p || errno == ERANGE || !std::isfinite(v[i])) return 0;
        if (i < 5 && *end != ',') return 0;
        if (i == 5 && *end != 0) return 0;
        p = end + 1;
    }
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
            if (end == v || *end != 0 || !(job->time >= 0.0) || job->time > 100000.0)
                return UsageError("--time takes tenths of a second, 0 to 100000");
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

// The page before the first frame: the background picture at the top-left, or black.
static int DrawBackground(const RenderJob &job, uint32_t *page)
{
    memset(page, 0, (size_t)FRAME_WIDTH * FRAME_HEIGHT * 4);
    if (job.background.empty()) return 0;
    std::string name = EnterDirectoryOf(job.background);
    bitmap_t picture = LoadPicture(name.c_str());
    EnterDirectoryOf(job.scene);
    if (!picture.pixels) return Fail(job.background, "not a BMP or JPEG picture VELQ can read");
    DrawBMP(page, FRAME_WIDTH, FRAME_HEIGHT, 0, 0, picture);
    MemFree(picture.pixels);
    return 0;
}

// One frame per tick from t = 0 to the last tick at or before `time`; t is the
// tick count divided by 5, as the exit sequence derives it from its clock.
static void RenderFrames(const RenderJob &job, Scene *scene, const CameraPath *path, uint32_t *page)
{
    RoundDownScope round_down;
    float end = 0.0f;
    PrepareTracks(scene, &end);
    long last_tick = (long)std::floor(job.time * (double)EXIT_TICKS_PER_TENTH + 1e-9);
    for (long tick = 0; tick <= last_tick; tick++) {
        float t = ExitTime((unsigned)tick);
        RenderExitFrame(page, scene, job.fixed_camera ? job.camera : EvalCameraPath(path, t), t);
        AdvanceExitEmitters(scene, t);
    }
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
    Scene scene;
    if (int status = StartSceneEngine(job.scene, &scene)) return status;
    DetectMMX();  // as start-up does: the packed pixel paths (same results, faster)
    int status = job.coverage ? PrintCoverage(job, &scene, &path) : 0;
    if (status || job.output.empty()) {
        fflush(stdout);
        StopSceneEngine(&scene);
        LeaveDirectory();
        return status;
    }
    std::vector<uint32_t> page((size_t)FRAME_WIDTH * FRAME_HEIGHT);
    status = DrawBackground(job, page.data());
    uint32_t *capture =
        status ? nullptr : (uint32_t *)MemAlloc((size_t)SCREEN_TEXTURE_WIDTH * SCREEN_TEXTURE_HEIGHT * 4);
    if (!status && !capture) status = Fail(job.scene, "out of memory");
    if (!status) {
        ScreenToTexture(capture, page.data());
        RenderFrames(job, &scene, &path, page.data());
        if (!SavePNG(job.output.c_str(), page.data(), FRAME_WIDTH, FRAME_HEIGHT)) status = EXIT_FAILED;
        if (!status && !job.depth.empty()) status = SaveDepthPNG(job.depth, zbuffer);
    }
    fflush(stdout);
    StopSceneEngine(&scene);
    LeaveDirectory();
    return status;
}
