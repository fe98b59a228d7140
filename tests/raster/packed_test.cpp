// The packed SSE2 pixel loops against the plain ones: every mode, over random
// frames and depth buffers, with textures and maps of several sizes, must leave
// the same bits in the frame and the depth buffer.
#include <random>
#include <vector>

#include "raster/span.h"
#include "raster_fixture.h"

namespace {

struct Scene {
    std::vector<RasterVertex> positions;
    std::vector<TexCoord> coords, map_coords;
    std::vector<ScreenPoint> points;
    std::vector<float> light_depths;
};

// Triangles of every size over a 96 x 64 viewport and past its sides, at depths
// around z = 8 .. 60, many of them facing the viewer.
Scene RandomScene(unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Scene s;
    for (int t = 0; t < 120; t++) {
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

std::vector<uint32_t> Noise(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> v(count);
    for (uint32_t &p : v) p = random();
    return v;
}

// Draws the scene in one mode (0..11, as the benchmark numbers them) on the
// packed or the plain path, into a canvas of noise with depths of noise.
void Draw(Canvas &canvas, const Scene &s, int mode, int texture_side)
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
    std::vector<uint32_t> noise = Noise(canvas.frame.size() * 3 / 2, 8);
    std::copy(noise.begin(), noise.begin() + canvas.frame.size(), canvas.frame.data());
    const int16_t *depths = (const int16_t *)(noise.data() + canvas.frame.size());
    std::copy(depths, depths + canvas.depth.size(), canvas.depth.data());
    ScreenPoint out_points[3];
    float out_depths[3];
    for (size_t i = 0; i < s.positions.size(); i += 3) {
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
}

TEST(Packed, EveryModeGivesThePlainLoopsBits)
{
    Scene scene = RandomScene(11);
    int saved = raster_simd;
    for (int mode = 0; mode < 12; mode++)
        for (int side : {64, 8, 16}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", texture " << side << " wide");
            Canvas plain(96, 64, 0, 48.0f), packed(96, 64, 0, 48.0f);
            raster_simd = 0;
            SetDepthBuffer(plain.depth.data());
            Draw(plain, scene, mode, side);
            raster_simd = 1;
            SetDepthBuffer(packed.depth.data());
            Draw(packed, scene, mode, side);
            EXPECT_EQ(plain.frame.store, packed.frame.store);
            EXPECT_EQ(plain.depth.store, packed.depth.store);
            EXPECT_TRUE(plain.GuardsIntact() && packed.GuardsIntact());
        }
    raster_simd = saved;
}

}  // namespace
