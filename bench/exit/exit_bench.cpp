// One whole frame of the exit sequence with the demo magazine's hand, as the
// viewer draws it for a 16-bit display: clear the depth buffer, render the scene
// (its depth-shadow light, the hand, page, floor, mirror, sky, flare and
// sparkles), darken by depth, convert to 5-6-5 pixels. The scene is read from the
// built demo magazine; its page shows the menu's background picture, and the
// sparkles have run for 200 frames. Frames are taken at three moments of the
// camera's path (tenths of a second): 30 (the hand before the page), 95 (the
// stage from the front right, the mirror in view) and 250 (the stage from above).
//
// Baselines, in the same run:
//   Memcpy    a memcpy of the 1.2 MB frame. Goal: a frame within 10 times it.
//   Llvmpipe  the frame's triangles (every face the camera sees the front of,
//             with its texture; nearest texels, perspective-correct, depth-tested)
//             drawn by Mesa's llvmpipe through OSMesa on one thread, cleared and
//             finished every iteration. Goal: VELQ's frame no slower. Built only
//             when OSMesa is installed.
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
#include "engine3d/pipeline.h"
#include "engine3d/scene.h"
#include "engine3d/texture.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "raster/raster.h"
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

#ifdef VELQ_HAVE_OSMESA
// The faces the camera sees the front of at time t, with their first texture
// coordinates, grouped by texture slot: what VELQ's frame submits to be filled
// (the shading maps, blends and the passes that draw a mesh twice left aside).
std::map<int, std::vector<velqbench::PeerVertex>> VisibleTriangles(Demo *demo, float t)
{
    ExitFrame(demo, t);  // leaves every mesh's vertices in this frame's camera space
    std::map<int, std::vector<velqbench::PeerVertex>> groups;
    for (int i = 0; i < demo->scene.header.object_count; i++) {
        const SceneObject &object = demo->scene.objects[i];
        if (object.type != MODEL) continue;
        const Mesh *mesh = object.mesh;
        for (int f = 0; f < mesh->face_count; f++) {
            const Face &face = mesh->faces[f];
            Vec3 c[3];
            for (int k = 0; k < 3; k++) c[k] = mesh->camera[face.vertex[k]];
            if (c[0].z < NEAR_Z || c[1].z < NEAR_Z || c[2].z < NEAR_Z) continue;
            // Front faces run counter-clockwise on the screen (y up): a positive area.
            float x[3], y[3];
            for (int k = 0; k < 3; k++) x[k] = c[k].x / c[k].z, y[k] = c[k].y / c[k].z;
            if ((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]) <= 0) continue;
            for (int k = 0; k < 3; k++)
                groups[face.texture_slot].push_back({c[k].x, c[k].y, c[k].z, face.first[k], face.second[k]});
        }
    }
    return groups;
}

struct Peer {
    std::vector<int> batches[3];
    int triangles[3] = {0, 0, 0};
};

Peer *ThePeer()
{
    static Peer *peer = nullptr;
    if (peer) return peer;
    Demo *demo = TheDemo();
    if (!velqbench::StartGlPeer(kWidth, kHeight, 320.0f, NEAR_Z, 8000.0f)) return nullptr;
    fprintf(stderr, "peer: %s\n", velqbench::GlPeerRenderer());
    peer = new Peer;
    std::map<int, int> handles;
    for (int m = 0; m < 3; m++) {
        for (const auto &[slot, vertices] : VisibleTriangles(demo, kMoments[m])) {
            if (!handles.count(slot)) {
                const Texture &texture = texture_table.slots[slot];
                handles[slot] = velqbench::MakeGlPeerTexture(texture.pixels, texture.width, texture.height);
            }
            peer->batches[m].push_back(
                velqbench::MakeGlPeerBatch(handles[slot], vertices.data(), (int)vertices.size()));
            peer->triangles[m] += (int)vertices.size() / 3;
        }
        fprintf(stderr, "t = %.0f: %d triangles in %zu textures\n", kMoments[m], peer->triangles[m],
                peer->batches[m].size());
    }
    return peer;
}

void BM_Llvmpipe(benchmark::State &state)
{
    Peer *peer = ThePeer();
    if (!peer) {
        state.SkipWithError("OSMesa did not start");
        return;
    }
    const std::vector<int> &batches = peer->batches[state.range(0)];
    for (auto _ : state) {
        velqbench::ClearGlPeer(0);
        for (int batch : batches) velqbench::DrawGlPeerBatch(batch, velqbench::PEER_OPAQUE);
        velqbench::FinishGlPeer();
    }
}
BENCHMARK(BM_Llvmpipe)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExitFrame)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

namespace {
const velqbench::Comparison kComparisons[] = {
    {"BM_ExitFrame/0", "BM_MemcpyFrame", "exit frame at 3 s, the hand before the page (goal: time <= 10)"},
    {"BM_ExitFrame/1", "BM_MemcpyFrame", "exit frame at 9.5 s, the stage and the mirror (goal: time <= 10)"},
    {"BM_ExitFrame/2", "BM_MemcpyFrame", "exit frame at 25 s, the stage from above (goal: time <= 10)"},
    {"BM_ExitFrame/0", "BM_Llvmpipe/0", "exit frame at 3 s against llvmpipe (goal: speed >= 1)"},
    {"BM_ExitFrame/1", "BM_Llvmpipe/1", "exit frame at 9.5 s against llvmpipe (goal: speed >= 1)"},
    {"BM_ExitFrame/2", "BM_Llvmpipe/2", "exit frame at 25 s against llvmpipe (goal: speed >= 1)"},
};
}  // namespace

int main(int argc, char **argv)
{
    return velqbench::RunComparisons(argc, argv,
                                     "One exit-sequence frame of the demo's hand (clear, render, depth darkening, "
                                     "16-bit conversion), 640x480, speed as a multiple of the baseline's:",
                                     kComparisons);
}
