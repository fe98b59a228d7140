// Fixtures of the 3D engine tests: the files tests' scratch magazine directory
// with the engine started in it, BMP files of either depth, scenes built in code and written as
// P3D bytes, and the loaders' output lines.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../files/fixtures.h"
#include "engine3d/engine.h"
#include "engine3d/scene.h"
#include "engine3d/texture.h"
#include "engine3d/writer.h"
#include "files/memory.h"
#include "files/stream.h"
#include "raster/raster.h"

inline void WriteBytes(const std::string &path, const Bytes &bytes) { WriteFile(path, bytes); }

inline void PutLE32(Bytes &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[at + i] = (uint8_t)(value >> (8 * i));
}

// A bottom-up BMP of depth 24 (texel = 0x00RRGGBB) or 8 (texel = palette index).
inline Bytes MakeBmp(int width, int height, int depth, const std::function<uint32_t(int, int)> &texel)
{
    int data = depth == 8 ? 54 + 1024 : 54, row = depth == 8 ? width : width * 3, stride = (row + 3) & ~3;
    Bytes b((size_t)data + (size_t)stride * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE32(b, 2, (uint32_t)b.size());
    PutLE32(b, 10, (uint32_t)data);
    PutLE32(b, 14, 40);
    PutLE32(b, 18, (uint32_t)width);
    PutLE32(b, 22, (uint32_t)height);
    b[26] = 1;
    b[28] = (uint8_t)depth;
    for (int y = 0; y < height; y++) {
        uint8_t *p = &b[(size_t)data + (size_t)(height - 1 - y) * stride];
        for (int x = 0; x < width; x++) {
            uint32_t c = texel(x, y);
            if (depth == 8) {
                p[x] = (uint8_t)c;
            } else {
                p[3 * x] = (uint8_t)c;
                p[3 * x + 1] = (uint8_t)(c >> 8);
                p[3 * x + 2] = (uint8_t)(c >> 16);
            }
        }
    }
    return b;
}

inline void WriteSolidBmp(const std::string &path, int width, int height, int depth, uint32_t texel)
{
    WriteBytes(path, MakeBmp(width, height, depth, [texel](int, int) { return texel; }));
}

// Runs each test in a fresh magazine directory holding "lens.bmp".
class SceneDir : public MagazineDir {
protected:
    void SetUp() override
    {
        MagazineDir::SetUp();
        WriteSolidBmp("lens.bmp", 16, 16, 24, 0x404040);
    }
};

// The same with the engine started for 640 x 480 (and shut down afterwards).
class EngineDir : public SceneDir {
protected:
    void SetUp() override
    {
        SceneDir::SetUp();
        ASSERT_EQ(InitEngine(640, 480), 1) << "code " << engine_state.engine_error;
        ResetEngineFrame();  // no transform or flash left by another test
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();  // a test may leave textures: the report is not its subject
        ShutdownEngine();
        testing::internal::GetCapturedStdout();
        MagazineDir::TearDown();
    }
};

// Encodes `scene` and releases it.
inline Bytes EncodeAndFree(Scene *scene)
{
    size_t size = 0;
    uint8_t *bytes = EncodeScene(scene, &size);
    Bytes out;
    if (bytes) out.assign(bytes, bytes + size);
    MemFree(bytes);
    FreeScene(scene);
    return out;
}

// A face of three corners with texture coordinates 0 and the given names.
inline void SetFace(Mesh *mesh, int f, int a, int b, int c, const char *texture, const char *map, uint32_t flags)
{
    Face *face = &mesh->faces[f];
    face->vertex[0] = a;
    face->vertex[1] = b;
    face->vertex[2] = c;
    snprintf(face->texture, sizeof face->texture, "%s", texture);
    snprintf(face->map, sizeof face->map, "%s", map);
    face->flags = flags;
}

// A mesh of one triangle: corners (x0, y0, z), (x1, y1, z), (x2, y2, z).
inline Mesh *AddTriangle(Scene *scene, const float corners[3][3], const char *texture, uint32_t flags)
{
    Mesh *mesh = AddMesh(scene, 3, 1);
    if (!mesh) return nullptr;
    for (int k = 0; k < 3; k++) mesh->model[k] = Vec3{corners[k][0], corners[k][1], corners[k][2]};
    SetFace(mesh, 0, 0, 1, 2, texture, "", flags);
    return mesh;
}

// Loads `bytes` as "t.p3d"; the result and what the loader printed.
struct LoadResult {
    int ok;
    std::string printed;
};

inline LoadResult LoadSceneBytes(Scene *scene, const Bytes &bytes, const char *name = "t.p3d")
{
    WriteBytes(name, bytes);
    testing::internal::CaptureStdout();
    int ok = LoadScene(scene, name);
    return LoadResult{ok, testing::internal::GetCapturedStdout()};
}
