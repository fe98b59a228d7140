// One whole frame of the exit sequence with the demo magazine's hand, as the
// viewer draws it for a 16-bit display: clear the depth buffer, render the scene
// (its depth-shadow light, the hand, page, floor, mirror, sky, flare and
// sparkles), darken by depth, convert to 5-6-5 pixels. The scene is read from the
// built demo magazine; its page shows the menu's background picture, and the
// sparkles have run for 200 frames. Frames are taken at three moments of the
// camera's path (tenths of a second): 30 (the hand before the page), 95 (the
// stage from the front right, the mirror in view) and 250 (the stage from above).
//
// Cases:
//   ExitFrame            on every draw thread (VELQ's own choice: one per
//                        processor, VELQ_THREADS to change it), in wall time;
//   ExitFrameOneThread   on one draw thread;
//   Receivers            the frame's shadow-receiver fills alone (every receiver
//                        face of the frame, drawn again over the finished frame, so
//                        the depth test passes and fails where it did), on one
//                        thread, by path: plain, SSE2, AVX2 (where the processor has
//                        it). The SSE2 path is what drew them before the AVX2 one.
// Baselines, in the same run:
//   Memcpy               a memcpy of the 1.2 MB frame. Goal: a frame within 10 times it.
//   Llvmpipe             Mesa's llvmpipe through OSMesa with its threads
//                        (LP_NUM_THREADS as the environment has it; by default one
//                        per processor) drawing what VELQ's rasteriser is handed in
//                        the same frame, recorded from it (watch_submission), in the
//                        same order: the shadow casters, depth only, into a 256 x 256
//                        corner (then the depth cleared again); every textured face in
//                        its mode (opaque, averaged or added; affine faces drawn
//                        perspective-correct); the shaded faces with their second map
//                        subtracted or added (a second texture unit); the shadow
//                        receivers with their light map subtracted; the mirror as
//                        VELQ draws it (its faces mark the stencil, the reflection
//                        is drawn inside the mark and the mirror's rectangle with a
//                        depth buffer of its own, then the mirror's depth is put
//                        back). It leaves out: the receivers' test against the
//                        shadow depth map (each receiver texel is darkened by the
//                        light map only), the particles, the flare and its flash,
//                        the depth darkening and the 16-bit conversion; with them it
//                        would only take longer. Cleared (depth and stencil) and
//                        finished every iteration. Goal: VELQ's frame at least 2
//                        times as fast, both on all threads, in wall time.
//   LlvmpipeOneThread    the same on one thread (LP_NUM_THREADS=0, in a child
//                        process: llvmpipe reads the variable once per process).
// Built with the llvmpipe rows only when OSMesa is installed. With VELQ_BENCH_SHOTS=DIR
// the program first writes each moment's frame as VELQ and as the peer draw it
// (DIR/velq-M.png, DIR/llvmpipe-M.png), to look at what the two compare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "common/harness.h"
#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/keyframe.h"
#include "engine3d/lights.h"
#include "engine3d/pipeline.h"
#include "engine3d/scene.h"
#include "engine3d/texture.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "image/png.h"
#include "raster/raster.h"
#include "raster/span.h"
#ifdef VELQ_HAVE_OSMESA
#include "common/osmesa_peer.h"
#endif

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;
const float kMoments[3] = {30.0f, 95.0f, 250.0f};

struct Demo {
    Scene scene;
    CameraPath path;
    std::vector<uint32_t> page = std::vector<uint32_t>(kPixels);
    std::vector<uint16_t> display = std::vector<uint16_t>(kPixels);
};

// The engine started in the built demo magazine with its scene loaded, the menu's
// background captured as the standard texture.
Demo *TheDemo()
{
    static Demo *demo = nullptr;
    if (demo) return demo;
    if (chdir(VELQ_DEMO_DIR) != 0) {
        fprintf(stderr, "no demo magazine in %s: build the 'demo' target first\n", VELQ_DEMO_DIR);
        exit(1);
    }
    SetArchive("data\\velq.dat");
    DetectMMX();  // as start-up does: the packed pixel paths
    SetConverter(kWidth, kHeight, 16);
    demo = new Demo;
    if (!InitEngine(kWidth, kHeight) || !LoadScene(&demo->scene, "handp.p3d") ||
        !LoadCameraPath(&demo->path, "handp.pkf")) {
        fprintf(stderr, "the demo's exit scene does not load\n");
        exit(1);
    }
    bitmap_t background = LoadPicture("_full.jpg");
    if (background.pixels) DrawBMP(demo->page.data(), kWidth, kHeight, 0, 0, background);
    MemFree(background.pixels);
    uint32_t *capture = (uint32_t *)MemAlloc((size_t)SCREEN_TEXTURE_WIDTH * SCREEN_TEXTURE_HEIGHT * 4);
    if (!capture) exit(1);
    ScreenToTexture(capture, demo->page.data());
    {
        RoundDownScope round_down;
        float end = 0.0f;
        PrepareTracks(&demo->scene, &end);
    }
    for (int frame = 0; frame < 200; frame++) AdvanceExitEmitters(&demo->scene, kMoments[0]);
    return demo;
}

void ExitFrame(Demo *demo, float t)
{
    Placement camera;
    {
        RoundDownScope round_down;
        camera = EvalCameraPath(&demo->path, t);
    }
    RenderExitFrame(demo->page.data(), &demo->scene, camera, t);
    ConvertPixels(demo->display.data(), demo->page.data(), kPixels);
}

void BM_MemcpyFrame(benchmark::State &state) { velqbench::MemcpyBaseline(state, kPixels * 4); }

void BM_ExitFrame(benchmark::State &state)
{
    Demo *demo = TheDemo();
    float t = kMoments[state.range(0)];
    for (auto _ : state) {
        ExitFrame(demo, t);
        benchmark::DoNotOptimize(demo->display.data());
    }
}

void BM_ExitFrameOneThread(benchmark::State &state)
{
    int threads = DrawThreads();
    SetDrawThreads(1);
    BM_ExitFrame(state);
    SetDrawThreads(threads);
}

// The ZSHADOW light of the scene, or -1.
int DepthShadowLight(const Scene *scene)
{
    for (int i = 0; i < scene->header.object_count; i++)
        if (scene->objects[i].type == ZSHADOW) return i;
    return -1;
}

// Arguments: the moment, the path (RASTER_PLAIN, RASTER_SSE2, RASTER_AVX2).
void BM_Receivers(benchmark::State &state)
{
    Demo *demo = TheDemo();
    int light = DepthShadowLight(&demo->scene), threads = DrawThreads(), path = raster_state.raster_simd;
    SetDrawThreads(1);
    ExitFrame(demo, kMoments[state.range(0)]);  // places the meshes and fills the light's map and entries
    raster_state.raster_simd = (int)state.range(1);
    RoundDownScope round_down;
    for (auto _ : state) {
        DrawShadowReceivers(demo->page.data(), &demo->scene, light);
        benchmark::DoNotOptimize(demo->page.data());
    }
    raster_state.raster_simd = path;
    SetDrawThreads(threads);
}

#ifdef VELQ_HAVE_OSMESA
// ---- the peer: a frame's submissions recorded and drawn by llvmpipe -----------------

// One recorded submission in the peer's terms.
struct Recorded {
    bool caster, mark, reflection;  // shadow-depth pass; mirror's marking pass; drawn against the mirror's mask
    const void *texture, *map;      // pixels, for the kept textures
    int texture_width, texture_height, map_width, map_height, map_bytes;
    velqbench::PeerState state;
    float projection_scale;
    int left, top, width, height;  // the clip rectangle, in frame pixels
    velqbench::PeerVertex v[3];
};

struct Recording {
    const uint32_t *page;
    const int16_t *zbuffer;
    std::vector<Recorded> faces;
    int left_out = 0;  // submissions the peer does not draw (depth tint, wire, 2D, stamps)
};
Recording *recording = nullptr;

void Record(const Submission &s)
{
    Recorded r = {};
    r.caster = s.kind == SUBMIT_SHADOW_DEPTH;
    r.mark = s.kind == SUBMIT_FACE && s.target != recording->page && (s.flags & FaceAffine);
    r.reflection = s.target == recording->page && raster_state.viewport.zbuffer != recording->zbuffer;
    const uint32_t fills = FaceAffine | FaceBlendHalf | FaceBlendAdd;
    bool drawn = s.n == 3 && (r.caster || r.mark || s.target == recording->page);
    if (s.kind == SUBMIT_FACE && (s.flags & FaceDepthTint)) drawn = false;
    if (s.kind == SUBMIT_FACE && (s.flags & FaceWire) && !(s.flags & fills)) drawn = false;     // the wire alone
    if (s.kind == SUBMIT_FACE && (s.flags & FaceMirror) && !(s.flags & FaceBlendHalf)) return;  // draws nothing
    if (s.kind == SUBMIT_SCREEN || s.kind == SUBMIT_STAMP || !drawn) {
        recording->left_out++;
        return;
    }
    if (!r.caster && !s.texture.pixels) return;                                // a fill without a texture draws nothing
    if (s.kind == SUBMIT_FACE && (s.flags & FaceWire)) recording->left_out++;  // its wire
    r.texture = s.texture.pixels, r.texture_width = s.texture.width, r.texture_height = s.texture.height;
    if (r.caster) {  // depth only: any texture will do
        r.texture = engine_state.texture_table.slots[0].pixels;
        r.texture_width = engine_state.texture_table.slots[0].width,
        r.texture_height = engine_state.texture_table.slots[0].height;
    }
    if (s.kind == SUBMIT_TWO_MAP || s.kind == SUBMIT_SHADOW_RECEIVER) {
        bool bytes =
            s.kind == SUBMIT_SHADOW_RECEIVER || (s.flags & FaceMapSub8) || !(s.flags & (FaceMapAdd32 | FaceMapSub32));
        r.map = s.map.pixels, r.map_width = s.map.width, r.map_height = s.map.height, r.map_bytes = bytes ? 1 : 4;
        bool subtract = s.kind == SUBMIT_SHADOW_RECEIVER || (s.flags & (FaceMapSub8 | FaceMapSub32));
        r.state.map_mode = subtract ? velqbench::PEER_MAP_SUBTRACT : velqbench::PEER_MAP_ADD;
    }
    if (s.kind == SUBMIT_FACE)
        r.state.blend = (s.flags & FaceBlendHalf)  ? velqbench::PEER_HALF
                        : (s.flags & FaceBlendAdd) ? velqbench::PEER_ADD
                                                   : velqbench::PEER_OPAQUE;
    if (r.caster) r.state.map_viewport = true, r.state.width = raster_state.viewport.width;
    r.state.projection_scale = raster_state.viewport.projection_scale;
    if (r.mark) r.state.stencil = velqbench::PEER_STENCIL_MARK;
    if (r.reflection) {
        r.state.stencil = velqbench::PEER_STENCIL_INSIDE;
        r.state.scissor = true;
        r.state.left = raster_state.viewport.xmin + 1 + kWidth / 2,
        r.state.width = raster_state.viewport.xmax - raster_state.viewport.xmin;
        r.state.top = raster_state.viewport.ymin + kHeight / 2,
        r.state.height = raster_state.viewport.ymax - raster_state.viewport.ymin + 1;
    }
    for (int k = 0; k < 3; k++) {
        r.v[k] = {s.positions[k].x, s.positions[k].y, s.positions[k].z, 0, 0, 0, 0};
        if (s.coords) r.v[k].u = s.coords[k].u, r.v[k].v = s.coords[k].v;
        if (s.map_coords) r.v[k].u2 = s.map_coords[k].u, r.v[k].v2 = s.map_coords[k].v;
    }
    recording->faces.push_back(r);
}

// The submissions of the frame at time t, as the peer draws them.
Recording RecordFrame(Demo *demo, float t)
{
    Recording rec;
    rec.page = demo->page.data();
    rec.zbuffer = engine_state.zbuffer;
    recording = &rec;
    raster_state.watch_submission = Record;
    ExitFrame(demo, t);
    raster_state.watch_submission = nullptr;
    recording = nullptr;
    return rec;
}

bool SameBatch(const Recorded &a, const Recorded &b)
{
    const velqbench::PeerState &x = a.state, &y = b.state;
    return a.texture == b.texture && a.map == b.map && a.caster == b.caster && a.mark == b.mark &&
           a.reflection == b.reflection && x.blend == y.blend && x.map_mode == y.map_mode && x.left == y.left &&
           x.top == y.top && x.width == y.width && x.height == y.height;
}

struct Peer {
    std::vector<int> batches[3];
    int triangles[3] = {0, 0, 0}, left_out[3] = {0, 0, 0};
    std::map<const void *, int> textures;
};

int KeptTexture(Peer *peer, const void *pixels, int width, int height, int bytes)
{
    auto found = peer->textures.find(pixels);
    if (found != peer->textures.end()) return found->second;
    int handle;
    if (bytes == 1) {
        // The 8-bit modes address 128 x 128 bytes whatever the sides say; the
        // receiver's light map is 256 x 256.
        int side = width >= 256 && height >= 256 ? 256 : 128;
        handle = velqbench::MakeGlPeerByteTexture((const uint8_t *)pixels, side, side);
    } else {
        handle = velqbench::MakeGlPeerTexture((const uint32_t *)pixels, width, height);
    }
    return peer->textures[pixels] = handle;
}

// Consecutive faces of one state become one batch; a group of reflections clears
// the depth inside its rectangle first and is followed by the marks again, which
// put the mirror's depth back and clear the stencil; the frame's first face after
// the casters clears the depth they left.
void MakeBatches(Peer *peer, int moment, const Recording &rec)
{
    const std::vector<Recorded> &faces = rec.faces;
    std::vector<velqbench::PeerVertex> marks;
    int mark_texture = -1;
    for (size_t i = 0; i < faces.size();) {
        size_t end = i + 1;
        while (end < faces.size() && SameBatch(faces[i], faces[end])) end++;
        const Recorded &r = faces[i];
        velqbench::PeerState state = r.state;
        int texture = KeptTexture(peer, r.texture, r.texture_width, r.texture_height, 4);
        if (r.map) state.map = KeptTexture(peer, r.map, r.map_width, r.map_height, r.map_bytes);
        if (!r.caster && i > 0 && faces[i - 1].caster) state.clear_depth = true;
        if (r.reflection && (i == 0 || !faces[i - 1].reflection)) state.clear_depth = true;
        std::vector<velqbench::PeerVertex> vertices;
        for (size_t k = i; k < end; k++) vertices.insert(vertices.end(), faces[k].v, faces[k].v + 3);
        if (r.mark) marks = vertices, mark_texture = texture;
        bool group_ends = end == faces.size() || !faces[end].reflection;
        if (r.mark && !(end < faces.size() && faces[end].reflection)) state.clear_stencil = true;
        peer->batches[moment].push_back(
            velqbench::MakeGlPeerBatch(texture, vertices.data(), (int)vertices.size(), state));
        if (r.reflection && group_ends && !marks.empty()) {
            velqbench::PeerState restore;
            restore.stencil = velqbench::PEER_STENCIL_RESTORE;
            restore.clear_stencil = true;
            peer->batches[moment].push_back(
                velqbench::MakeGlPeerBatch(mark_texture, marks.data(), (int)marks.size(), restore));
        }
        peer->triangles[moment] += (int)(end - i);
        i = end;
    }
    peer->left_out[moment] = rec.left_out;
}

Peer *ThePeer()
{
    static Peer *peer = nullptr;
    static bool failed = false;
    if (peer || failed) return peer;
    Demo *demo = TheDemo();
    if (!velqbench::StartGlPeer(kWidth, kHeight, 320.0f, NEAR_Z, 8000.0f)) {
        failed = true;
        return nullptr;
    }
    fprintf(stderr, "peer: %s on %s\n", velqbench::GlPeerRenderer(), velqbench::GlPeerThreads());
    peer = new Peer;
    int threads = DrawThreads();
    SetDrawThreads(1);  // the submissions in the order one thread makes them (the same as any)
    for (int m = 0; m < 3; m++) {
        MakeBatches(peer, m, RecordFrame(demo, kMoments[m]));
        fprintf(stderr, "t = %.0f: %d triangles in %zu batches, %d submissions left out\n", kMoments[m],
                peer->triangles[m], peer->batches[m].size(), peer->left_out[m]);
    }
    SetDrawThreads(threads);
    return peer;
}

bool DrawPeerFrame(int moment)
{
    Peer *peer = ThePeer();
    if (!peer) return false;
    velqbench::ClearGlPeerDepth();
    for (int batch : peer->batches[moment]) velqbench::DrawGlPeerBatch(batch);
    velqbench::FinishGlPeer();
    return true;
}

// VELQ_BENCH_SHOTS: each moment's frame as VELQ draws it (from the start, on the
// page as it was) and as the peer draws it.
void WriteShots(const char *dir)
{
    Demo *demo = TheDemo();
    if (!ThePeer()) return;
    std::vector<uint32_t> page = demo->page;
    for (int m = 0; m < 3; m++) {
        char path[4096];
        ExitFrame(demo, kMoments[m]);
        snprintf(path, sizeof path, "%s/velq-%d.png", dir, m);
        if (!SavePNG(path, demo->page.data(), kWidth, kHeight)) fprintf(stderr, "cannot write %s\n", path);
        DrawPeerFrame(m);
        snprintf(path, sizeof path, "%s/llvmpipe-%d.png", dir, m);
        if (!SavePNG(path, velqbench::GlPeerFrame(), kWidth, kHeight)) fprintf(stderr, "cannot write %s\n", path);
        demo->page = page;
    }
}

void BM_Llvmpipe(benchmark::State &state)
{
    if (!ThePeer()) {
        state.SkipWithError("OSMesa did not start");
        return;
    }
    for (auto _ : state) DrawPeerFrame((int)state.range(0));
}
BENCHMARK(BM_Llvmpipe)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LlvmpipeOneThread(benchmark::State &state)
{
    for (auto _ : state)
        if (!velqbench::DrawInOneThreadPeer((int)state.range(0))) {
            state.SkipWithError("the one-thread peer did not draw");
            break;
        }
}
BENCHMARK(BM_LlvmpipeOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExitFrameOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
using velqbench::WALL_TIME;
const velqbench::Comparison kComparisons[] = {
    {"BM_ExitFrameOneThread/0", "BM_MemcpyFrame", "frame at 3 s, one thread / memcpy (goal: time <= 10)"},
    {"BM_ExitFrameOneThread/1", "BM_MemcpyFrame", "frame at 9.5 s, one thread / memcpy (goal: time <= 10)"},
    {"BM_ExitFrameOneThread/2", "BM_MemcpyFrame", "frame at 25 s, one thread / memcpy (goal: time <= 10)"},
    {"BM_ExitFrame/0", "BM_Llvmpipe/0", "frame at 3 s, all threads / llvmpipe all (goal >= 2)", WALL_TIME},
    {"BM_ExitFrame/1", "BM_Llvmpipe/1", "frame at 9.5 s, all threads / llvmpipe all (goal >= 2)", WALL_TIME},
    {"BM_ExitFrame/2", "BM_Llvmpipe/2", "frame at 25 s, all threads / llvmpipe all (goal >= 2)", WALL_TIME},
    {"BM_ExitFrameOneThread/0", "BM_LlvmpipeOneThread/0", "frame at 3 s, one thread / llvmpipe one", WALL_TIME},
    {"BM_ExitFrameOneThread/1", "BM_LlvmpipeOneThread/1", "frame at 9.5 s, one thread / llvmpipe one", WALL_TIME},
    {"BM_ExitFrameOneThread/2", "BM_LlvmpipeOneThread/2", "frame at 25 s, one thread / llvmpipe one", WALL_TIME},
    {"BM_ExitFrame/0", "BM_ExitFrameOneThread/0", "frame at 3 s: all threads / one thread", WALL_TIME},
    {"BM_ExitFrame/1", "BM_ExitFrameOneThread/1", "frame at 9.5 s: all threads / one thread", WALL_TIME},
    {"BM_ExitFrame/2", "BM_ExitFrameOneThread/2", "frame at 25 s: all threads / one thread", WALL_TIME},
    {"BM_Receivers/0/2", "BM_Receivers/0/1", "receivers at 3 s: AVX2 / SSE2 (goal >= 1.5)"},
    {"BM_Receivers/1/2", "BM_Receivers/1/1", "receivers at 9.5 s: AVX2 / SSE2 (goal >= 1.5)"},
    {"BM_Receivers/2/2", "BM_Receivers/2/1", "receivers at 25 s: AVX2 / SSE2 (goal >= 1.5)"},
    {"BM_Receivers/0/0", "BM_Receivers/0/1", "receivers at 3 s: plain / SSE2"},
    {"BM_Receivers/1/0", "BM_Receivers/1/1", "receivers at 9.5 s: plain / SSE2"},
    {"BM_Receivers/2/0", "BM_Receivers/2/1", "receivers at 25 s: plain / SSE2"},
};
}  // namespace

int main(int argc, char **argv)
{
#ifdef VELQ_HAVE_OSMESA
    velqbench::ForkOneThreadPeer(DrawPeerFrame);  // before any thread exists
#endif
    std::vector<int64_t> paths;  // the pixel paths this processor has
    for (int path = RASTER_PLAIN; path <= BestRasterSimd(); path++) paths.push_back(path);
    benchmark::RegisterBenchmark("BM_Receivers", BM_Receivers)
        ->ArgsProduct({{0, 1, 2}, paths})
        ->Unit(benchmark::kMicrosecond);
    printf("draw threads: %d (VELQ_THREADS to change)\n", DrawThreads());
#ifdef VELQ_HAVE_OSMESA
    if (const char *dir = getenv("VELQ_BENCH_SHOTS")) WriteShots(dir);
#endif
    return velqbench::RunComparisons(argc, argv,
                                     "One exit-sequence frame of the demo's hand (clear, render, depth darkening, "
                                     "16-bit conversion), 640x480, speed as a multiple of the baseline's:",
                                     kComparisons);
}
