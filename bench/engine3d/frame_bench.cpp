// One frame of the exit sequence's kind against memcpy of the frame: a mesh of
// 5000 textured triangles (a gently waved sheet, 256 x 256 texture) placed,
// transformed and drawn, with the depth buffer cleared before and the depth
// darkening after, as every frame does. Perspective-correct faces (first argument
// 0) and affine faces (1); the sheet filling the whole 640 x 480 frame (second
// argument 0) or, twice as far away, about a quarter of it (1), as a model in the
// middle of the exit scene does. "Transform" places the mesh without drawing it
// (its faces are light-mapped, drawn by no pass): the part of the frame that is
// the engine's own.
//
// Baseline: memcpy of the 1.2 MB frame. Goal: the whole frame within 10 times it
// (a "time" of 10 or less in the table). The frames are drawn on one thread
// (SetDrawThreads(1)), so that the CPU time measured is all of their work; the
// exit benchmark measures frames on every thread, in wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/harness.h"
#include "engine3d/engine.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "engine3d/writer.h"
#include "files/memory.h"
#include "image/pixels.h"
#include "raster/raster.h"

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;
const int kGrid = 50;  // 50 x 50 quads: 5000 triangles
const int kTextureSide = 256;

// The engine started in a scratch directory (it needs "lens.bmp"), one scene per
// face flag word, built once.
struct Bench {
    Scene scenes[2][2];  // [affine][far]
    std::vector<uint32_t> frame = std::vector<uint32_t>(kPixels);
};

void BuildSheet(Scene *scene, int texture, uint32_t flags, float distance)
{
    BeginScene(scene);
    Mesh *mesh = AddMesh(scene, (kGrid + 1) * (kGrid + 1), 2 * kGrid * kGrid);
    for (int j = 0; j <= kGrid; j++) {
        for (int i = 0; i <= kGrid; i++) {
            float x = -24.0f + 48.0f * (float)i / kGrid, y = -18.0f + 36.0f * (float)j / kGrid;
            mesh->model[j * (kGrid + 1) + i] = Vec3{x, y, distance + 2.0f * sinf(x / 4.0f) * cosf(y / 4.0f)};
        }
    }
    int f = 0;
    for (int j = 0; j < kGrid; j++) {
        for (int i = 0; i < kGrid; i++) {
            int a = j * (kGrid + 1) + i, b = a + 1, c = a + kGrid + 1, d = c + 1;
            const int corners[2][3] = {{a, b, c}, {b, d, c}};  // counter-clockwise as the camera sees them
            for (const auto &tri : corners) {
                Face *face = &mesh->faces[f++];
                for (int k = 0; k < 3; k++) {
                    int v = tri[k], column = v % (kGrid + 1), row = v / (kGrid + 1);
                    face->vertex[k] = v;
                    face->first[k] = (float)(kGrid - row) * kTextureSide / kGrid;
                    face->second[k] = (float)column * kTextureSide / kGrid;
                }
                face->flags = flags;
                face->texture_slot = texture;
            }
        }
    }
}

Bench *Setup()
{
    static Bench *bench = nullptr;
    if (bench) return bench;
    char dir[] = "/tmp/velq-bench-engine3d-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0 || !SaveLensSprite("lens.bmp")) abort();
    DetectMMX();  // as start-up does: the packed pixel paths
    SetDrawThreads(1);
    if (!engine_state.zbuffer && !InitEngine(kWidth, kHeight)) abort();  // the load cases may have started it
    bench = new Bench;
    uint32_t *pixels = (uint32_t *)MemAlloc((size_t)kTextureSide * kTextureSide * 4);
    for (int i = 0; i < kTextureSide * kTextureSide; i++)
        pixels[i] = (uint32_t)((i % kTextureSide) ^ (i / kTextureSide)) * 0x010101u;
    int texture = AddTextureSlot("sheet", pixels, kTextureSide, kTextureSide, 4, 1);
    for (int far = 0; far < 2; far++) {
        BuildSheet(&bench->scenes[0][far], texture, 1, far ? 44.0f : 22.0f);
        BuildSheet(&bench->scenes[1][far], texture, FaceAffine, far ? 44.0f : 22.0f);
    }
    return bench;
}

void RenderFrame(Bench *bench, Scene *scene)
{
    ClearZBuffer();
    RenderScene(bench->frame.data(), scene, 0.0f, Placement{0, 0, 0, 0, 0, 0});
    DarkMask16(bench->frame.data(), (const uint16_t *)engine_state.zbuffer, kWidth, kHeight);
}

void BM_MemcpyFrame(benchmark::State &state) { velqbench::MemcpyBaseline(state, kPixels * 4); }

void BM_Frame(benchmark::State &state)
{
    Bench *bench = Setup();
    Scene *scene = &bench->scenes[state.range(0)][state.range(1)];
    RoundDownScope round_down;
    for (auto _ : state) {
        RenderFrame(bench, scene);
        benchmark::DoNotOptimize(bench->frame.data());
    }
}

void BM_Transform(benchmark::State &state)
{
    Bench *bench = Setup();
    Scene *scene = &bench->scenes[0][0];
    RoundDownScope round_down;
    uint32_t flags = scene->objects[0].mesh->faces[0].flags;
    scene->objects[0].mesh->faces[0].flags = FaceLit;  // placed, drawn by no pass
    for (auto _ : state) {
        RenderScene(bench->frame.data(), scene, 0.0f, Placement{0, 0, 0, 0, 0, 0});
        benchmark::DoNotOptimize(scene->objects[0].mesh->camera);
    }
    scene->objects[0].mesh->faces[0].flags = flags;
}

}  // namespace

BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_Frame)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});
BENCHMARK(BM_Transform);

namespace {
const velqbench::Comparison kComparisons[] = {
    {"BM_Frame/0/0", "BM_MemcpyFrame", "frame, 5000 perspective faces over the whole frame"},
    {"BM_Frame/1/0", "BM_MemcpyFrame", "frame, 5000 affine faces over the whole frame"},
    {"BM_Frame/0/1", "BM_MemcpyFrame", "frame, 5000 perspective faces over a quarter"},
    {"BM_Frame/1/1", "BM_MemcpyFrame", "frame, 5000 affine faces over a quarter"},
    {"BM_Transform", "BM_MemcpyFrame", "placement of the 2601 vertices alone"},
    {"BM_LoadScene/1/1", "BM_LoadScene/1/0", "load, 20000 faces naming a missing texture / present"},
    {"BM_LoadScene/0/1", "BM_LoadScene/0/0", "load, 5000 faces beside 2000 files, missing / present"},
};
}  // namespace

int main(int argc, char **argv)
{
    return velqbench::RunComparisons(argc, argv,
                                     "One exit-sequence frame (clear, 5000 textured faces, depth darkening), 640x480, "
                                     "speed as a multiple of memcpy of the frame; a scene's load with a missing "
                                     "texture as a multiple of the same load with it present:",
                                     kComparisons);
}
