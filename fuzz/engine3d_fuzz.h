// What the scene and camera-path fuzz targets share: a private magazine
// directory with the pictures a scene may name ("lens.bmp" for the engine, a
// 16 x 16 picture "tex", a 128 x 128 8-bit map "map8"), the engine started in it
// (and restarted before the texture table fills up: slots are never reused), and
// a few frames of a scene drawn into a page surrounded by guard pixels.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/keyframe.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "image/pixels.h"
#include "raster/raster.h"

// A small frame keeps every run short; nothing in the engine depends on 640 x 480.
enum { FUZZ_WIDTH = 160, FUZZ_HEIGHT = 120, FUZZ_GUARD = 4096, FUZZ_GUARD_VALUE = 0x5A5A5A5A };

static char fuzz_magazine[] = "/tmp/velq-fuzz-engine3d-XXXXXX";

// A solid BMP of depth 24 or 8, rows padded to four bytes.
static void WriteSolidBmp(const char *name, int side, int depth, uint8_t value)
{
    int data = depth == 8 ? 54 + 1024 : 54, stride = (side * depth / 8 + 3) & ~3;
    std::vector<uint8_t> b((size_t)data + (size_t)stride * side, value);
    memset(b.data(), 0, (size_t)data);
    const uint32_t fields[][2] = {{2, (uint32_t)b.size()}, {10, (uint32_t)data}, {14, 40},
                                  {18, (uint32_t)side},    {22, (uint32_t)side}, {26, 1}};
    for (const auto &f : fields)
        for (int i = 0; i < 4; i++) b[f[0] + i] = (uint8_t)(f[1] >> (8 * i));
    b[0] = 'B';
    b[1] = 'M';
    b[28] = (uint8_t)depth;
    FILE *file = fopen(name, "wb");
    if (!file) abort();
    fwrite(b.data(), 1, b.size(), file);
    fclose(file);
}

// Enters the magazine (made at the first call) and returns the directory to go
// back to; libFuzzer writes its own files by relative paths.
static int EnterFuzzMagazine()
{
    static int ready = 0;
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (!ready) {
        if (!mkdtemp(fuzz_magazine)) abort();
        ready = 1;
        if (chdir(fuzz_magazine) != 0) abort();
        WriteSolidBmp("lens.bmp", 8, 24, 0x40);
        WriteSolidBmp("tex.bmp", 128, 24, 0x80);
        WriteSolidBmp("map8.bmp", 128, 8, 0x10);
    }
    if (home < 0 || chdir(fuzz_magazine) != 0) abort();
    return home;
}

static void EnsureEngine();

// Enters the magazine and writes the input there as `name`.
static int EnterWithInput(const char *name, const uint8_t *data, size_t size)
{
    int home = EnterFuzzMagazine();
    FILE *file = fopen(name, "wb");
    if (!file) abort();
    if (size) fwrite(data, 1, size, file);
    fclose(file);
    EnsureEngine();
    return home;
}

static void LeaveFuzzMagazine(int home)
{
    if (fchdir(home) != 0) abort();
    close(home);
}

static void EnsureEngine()
{
    static int started = 0;
    if (started && engine_state.texture_table.count < TEXTURE_SLOTS - 10) return;
    if (started) ShutdownEngine();
    if (!InitEngine(FUZZ_WIDTH, FUZZ_HEIGHT)) abort();
    started = 1;
}

// Draws `scene` from each camera at each time into a page with guard pixels on
// both sides, as the exit sequence does; the guards must stay untouched.
static void RenderFuzzFrames(Scene *scene, const Placement *cameras, int camera_count, const float *times,
                             int time_count)
{
    static std::vector<uint32_t> page(FUZZ_WIDTH * FUZZ_HEIGHT + 2 * FUZZ_GUARD, FUZZ_GUARD_VALUE);
    uint32_t *frame = page.data() + FUZZ_GUARD;
    RoundDownScope round_down;
    float end = 0.0f;
    PrepareTracks(scene, &end);
    for (int c = 0; c < camera_count; c++) {
        for (int k = 0; k < time_count; k++) {
            ClearZBuffer();
            RenderScene(frame, scene, times[k], cameras[c]);
            DarkMask16(frame, (const uint16_t *)engine_state.zbuffer, FUZZ_WIDTH, FUZZ_HEIGHT);
            // As the exit sequence does after each frame: the emitters move on.
            for (int i = 0; i < scene->header.object_count; i++)
                if (scene->objects[i].type == PARTICLE) AdvanceEmitterObject(scene, i, times[k]);
        }
    }
    for (int i = 0; i < FUZZ_GUARD; i++)
        if (page[i] != FUZZ_GUARD_VALUE || page[FUZZ_GUARD + FUZZ_WIDTH * FUZZ_HEIGHT + i] != FUZZ_GUARD_VALUE) abort();
}
