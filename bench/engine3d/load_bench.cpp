// Loading a scene whose faces name a texture that is missing, against the same
// scene whose texture is there: the loader looks a missing name up once per
// load, so the two cost about the same. 20000 faces in a folder with nothing
// else (ratio 1 means the missing name costs nothing more), and 5000 faces beside
// 2000 unrelated files, where every lookup of a name that does not match as
// written reads the whole folder.
//
// After each load the texture table's count is put back: slots are never reused,
// and a table that filled up would stop looking names up at all.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine3d/engine.h"
#include "engine3d/scene.h"
#include "engine3d/texture.h"
#include "engine3d/writer.h"

namespace {

// A 16 x 16 24-bit BMP of one colour.
bool WriteWoodBmp(const char *path)
{
    unsigned char bmp[54 + 16 * 16 * 3] = {'B', 'M'};
    auto put = [&bmp](int at, unsigned v) {
        for (int i = 0; i < 4; i++) bmp[at + i] = (unsigned char)(v >> (8 * i));
    };
    put(2, sizeof bmp);
    put(10, 54);
    put(14, 40);
    put(18, 16);
    put(22, 16);
    bmp[26] = 1;
    bmp[28] = 24;
    for (size_t i = 54; i < sizeof bmp; i++) bmp[i] = (unsigned char)(i * 7);
    FILE *f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(bmp, 1, sizeof bmp, f) == sizeof bmp;
    return fclose(f) == 0 && ok;
}

// One mesh of `faces` triangles over three vertices, every face naming `texture`.
bool WriteScene(const char *path, int faces, const char *texture)
{
    Scene scene;
    BeginScene(&scene);
    Mesh *mesh = AddMesh(&scene, 3, faces);
    if (!mesh) return false;
    mesh->model[0] = Vec3{0, 0, 10};
    mesh->model[1] = Vec3{1, 0, 10};
    mesh->model[2] = Vec3{0, 1, 10};
    for (int f = 0; f < faces; f++) {
        Face *face = &mesh->faces[f];
        face->vertex[0] = 0;
        face->vertex[1] = 1;
        face->vertex[2] = 2;
        snprintf(face->texture, sizeof face->texture, "%s", texture);
        face->flags = 1;
    }
    bool ok = SaveScene(path, &scene) != 0;
    FreeScene(&scene);
    return ok;
}

// A scratch folder with the flare sprite, the texture and the scenes of one
// case, and `unrelated` other files; the engine is started in the first one.
std::string MakeFolder(int faces, int unrelated)
{
    char dir[] = "/tmp/velq-bench-load-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0 || !SaveLensSprite("lens.bmp") || !WriteWoodBmp("wood.bmp")) abort();
    if (!WriteScene("present.p3d", faces, "wood") || !WriteScene("missing.p3d", faces, "absent")) abort();
    for (int i = 0; i < unrelated; i++) {
        std::string name = "unrelated" + std::to_string(i) + ".txt";
        FILE *f = fopen(name.c_str(), "wb");
        if (!f) abort();
        fclose(f);
    }
    if (!engine_state.zbuffer && !InitEngine(640, 480)) abort();
    return dir;
}

const std::string &Folder(int lonely)
{
    static std::string folders[2];
    std::string &folder = folders[lonely];
    if (folder.empty()) folder = lonely ? MakeFolder(20000, 0) : MakeFolder(5000, 2000);
    return folder;
}

// range(0): 1 the folder with nothing else, 0 the crowded one; range(1): 1 the
// scene whose texture is missing.
void BM_LoadScene(benchmark::State &state)
{
    if (chdir(Folder((int)state.range(0)).c_str()) != 0) abort();
    const char *file = state.range(1) ? "missing.p3d" : "present.p3d";
    void (*sink)(const char *) = engine_state.load_diagnostic_sink;
    engine_state.load_diagnostic_sink = nullptr;
    Scene scene;
    for (auto _ : state) {
        int slots = engine_state.texture_table.count;
        if (!LoadScene(&scene, file)) state.SkipWithError("the scene does not load");
        benchmark::DoNotOptimize(scene.objects);
        FreeScene(&scene);
        engine_state.texture_table.count = slots;
    }
    engine_state.load_diagnostic_sink = sink;
}

}  // namespace

BENCHMARK(BM_LoadScene)->Args({1, 0})->Args({1, 1})->Args({0, 0})->Args({0, 1});
