// Test fixture shared by the tests that compare two ways of drawing the same
// faces (packed against plain loops, banded against one thread): random
// triangles of every size over a 96 x 64 viewport, drawn in any fill mode with
// noise textures and maps into a canvas of noise.
#pragma once

#include <random>
#include <vector>

#include "raster_fixture.h"

struct RandomScene {
    std::vector<RasterVertex> positions;
    std::vector<TexCoord> coords, map_coords;
    std::vector<ScreenPoint> points;
    std::vector<float> light_depths;
    size_t triangles() const { return positions.size() / 3; }
};

// Triangles of every size over a 96 x 64 viewport and past its sides, at depths
// around z = 8 .. 60, many of them facing the viewer.
inline RandomScene MakeRandomScene(unsigned seed, int count = 120)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    RandomScene s;
    for (int t = 0; t < count; t++) {
        float cx = unit(random) * 120 - 60, cy = unit(random) * 90 - 45, size = 1 + unit(random) * unit(random) * 70;
        float z = 8 + unit(random) * 52;
        for (int k = 0; k < 3; k++) {
            float angle = (float)k * 2.1f + unit(random);
            float sx = cx + size * std::cos(angle), sy = cy - size * std::sin(angle),
                  zk = z * (0.8f + 0.4f * unit(random));
            s.positions.push_back({sx * zk / 48, -sy * zk / 48, zk});
            s.points.push_back({sx, sy});
            s.coords.push_back({unit(random) * 300 - 150, unit(random) * 300 - 150});
            s.map_coords.push_back({unit(random) * 600 - 300, unit(random) * 600 - 300});
            s.light_depths.push_back(17179869184.0f / (zk + unit(random) * 30));
        }
    }
    return s;
}

inline std::vector<uint32_t> Noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> v(count);
    for (uint32_t &p : v) p = random();
    return v;
}

// Fills the canvas's frame and depth buffer with noise.
inline void FillWithNoise(Canvas &canvas)
{
    std::vector<uint32_t> noise = Noise(canvas.frame.size() * 3 / 2, 8);
    std::copy(noise.begin(), noise.begin() + canvas.frame.size(), canvas.frame.data());
    const int16_t *depths = (const int16_t *)(noise.data() + canvas.frame.size());
    std::copy(depths, depths + canvas.depth.size(), canvas.depth.data());
}

enum { RANDOM_SCENE_MODES = 12 };

// Draws triangle i of the scene in one mode, numbered as the benchmark numbers
// them: 0 perspective, 1 affine, 2 half, 3 add, 4 screen (2D), 5 depth tint, 6 map
// add 8, 7 map add 32, 8 map subtract 32, 9 map subtract 8, 10 depth only (into
// the canvas's depth buffer), 11 shadow receiver. The texture is `texture_side`
// texels wide.
inline void DrawRandomTriangle(Canvas &canvas, const RandomScene &s, size_t i, int mode, int texture_side)
{
    static const std::vector<uint32_t> texels = Noise(64 * 64, 3), map32 = Noise(32 * 32, 4);
    static const std::vector<uint32_t> map8_words = Noise(128 * 128 / 4, 5);
    static const std::vector<uint32_t> light_words = Noise(256 * 256 / 4, 6), depth_words = Noise(256 * 256 / 2, 7);
    RasterMap texture = {texels.data(), texture_side, 64 * 64 / texture_side, 4};
    RasterMap map8 = {map8_words.data(), 128, 128, 1}, map = {map32.data(), 32, 32, 4};
    const int16_t *depth_map = (const int16_t *)depth_words.data();
    const uint8_t *light_map = (const uint8_t *)light_words.data();
    static const uint32_t kFlags[] = {0, FaceAffine,   FaceBlendHalf, FaceBlendAdd, 0, FaceDepthTint,
                                      0, FaceMapAdd32, FaceMapSub32,  FaceMapSub8};
    ScreenPoint out_points[3];
    float out_depths[3];
    i *= 3;
    const RasterVertex *p = &s.positions[i];
    const TexCoord *t = &s.coords[i], *m = &s.map_coords[i];
    uint32_t *frame = canvas.pixels();
    switch (mode) {
    case 4: SubmitScreen(frame, 3, &s.points[i], t, texture); break;
    case 6:
    case 9: SubmitTwoMap(frame, 3, p, t, m, texture, map8, kFlags[mode]); break;
    case 7:
    case 8: SubmitTwoMap(frame, 3, p, t, m, texture, map, kFlags[mode]); break;
    case 10: SubmitShadowDepth(canvas.depth.data(), 3, p, out_points, out_depths); break;
    case 11:
        SubmitShadowReceiver(frame, 3, p, t, m, texture, depth_map, light_map, 256, 256, &s.light_depths[i]);
        break;
    default: SubmitFace(frame, 3, p, t, texture, kFlags[mode]); break;
    }
}
