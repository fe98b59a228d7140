// The packed pixel loops (SSE2, four pixels at a time; AVX2, eight, where the
// processor has it) against the plain ones: every mode, over random frames and
// depth buffers, with textures and maps of several sizes, and runs of every
// length around the packed widths, must leave the same bits in the frame and the
// depth buffer.
#include "random_scene.h"
#include "raster/span.h"

namespace {

// The packed paths this processor can run.
std::vector<int> PackedPaths()
{
    std::vector<int> paths = {RASTER_SSE2};
    if (BestRasterSimd() == RASTER_AVX2) paths.push_back(RASTER_AVX2);
    return paths;
}

// Draws the scene in one mode on one path, into a
// canvas of noise with depths of noise.
void Draw(Canvas &canvas, const RandomScene &s, int mode, int texture_side, int path)
{
    int saved = raster_state.raster_simd;
    raster_state.raster_simd = path;
    SetDepthBuffer(canvas.depth.data());
    FillWithNoise(canvas);
    for (size_t i = 0; i < s.triangles(); i++) DrawRandomTriangle(canvas, s, i, mode, texture_side);
    raster_state.raster_simd = saved;
}

void ExpectSameBits(const RandomScene &scene, int mode, int side)
{
    Canvas plain(96, 64, 0, 48.0f);
    Draw(plain, scene, mode, side, RASTER_PLAIN);
    for (int path : PackedPaths()) {
        SCOPED_TRACE(testing::Message() << "path " << path);
        Canvas packed(96, 64, 0, 48.0f);
        Draw(packed, scene, mode, side, path);
        EXPECT_EQ(plain.frame.store, packed.frame.store);
        EXPECT_EQ(plain.depth.store, packed.depth.store);
        EXPECT_TRUE(plain.GuardsIntact() && packed.GuardsIntact());
    }
}

TEST(Packed, EveryModeGivesThePlainLoopsBits)
{
    RandomScene scene = MakeRandomScene(11);
    for (int mode = 0; mode < RANDOM_SCENE_MODES; mode++)
        for (int side : {64, 8, 16}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", texture " << side << " wide");
            ExpectSameBits(scene, mode, side);
        }
}

// Rectangles whose rows are runs of exactly 1 to 40 pixels (z = 48 against a
// projection scale of 48: a unit is a pixel), tilted in depth so that the
// depth test passes on some pixels of a run and fails on others.
RandomScene RunsOfEveryLength()
{
    RandomScene s;
    for (int length = 1; length <= 40; length++) {
        float left = -47.5f + (float)(length % 7), right = left + (float)length;
        float top = -31.5f + (float)((length * 5) % 50), bottom = top + 6.0f;
        float z_left = 48.0f - (float)(length % 5), z_right = 48.0f + (float)(length % 3);
        auto corner = [&](float x, float y, float z) {
            s.positions.push_back({x * z / 48.0f, -y * z / 48.0f, z});
            s.points.push_back({x, y});
            s.coords.push_back({y * 1.5f + 3, x * 2.25f - 7});
            s.map_coords.push_back({y * 3.5f, x * 5.0f + 11});
            s.light_depths.push_back(17179869184.0f / (z + (float)(length % 9)));
        };
        // Two triangles, counter-clockwise on the screen.
        corner(left, top, z_left), corner(left, bottom, z_left), corner(right, bottom, z_right);
        corner(left, top, z_left), corner(right, bottom, z_right), corner(right, top, z_right);
    }
    return s;
}

TEST(Packed, RunsOfEveryLengthGiveThePlainLoopsBits)
{
    RandomScene scene = RunsOfEveryLength();
    for (int mode = 0; mode < RANDOM_SCENE_MODES; mode++) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ExpectSameBits(scene, mode, 64);
    }
}

}  // namespace
