// Shadow passes: the casters' depth map and its outputs, the receiver's shadow
// test and light map, the planar stamp with its mark bit and its row rule.
#include <vector>

#include "raster_fixture.h"

namespace {

const float kUnseenDepth = 3435973632.0f;  // 2^34 * 0.2 rounded down to float

// A 256 x 256 depth map drawn through a centred viewport with the scale 128,
// as the engine draws one from a light.
struct LightView {
    RoundDownScope round_down;
    std::vector<int16_t> map = std::vector<int16_t>(256 * 256, 0);
    LightView()
    {
        SetViewport(256, 256);
        SetProjectionScale(128.0f);
    }
    int16_t at(int column, int row) const { return map[raster_state.viewport.centre + row * 256 + column]; }
};

TEST(ShadowDepth, CasterIsWrittenSixteenUnitsFartherAndReportsItsVertices)
{
    LightView light;
    RasterVertex caster[3] = {{-5, 5, 10}, {-5, -5, 10}, {5, -5, 10}};
    ScreenPoint points[3];
    float depths[3];
    SubmitShadowDepth(light.map.data(), 3, caster, points, depths);
    EXPECT_EQ(light.at(-30, 30), 10082);  // 2^34 / (10 + 16) >> 16
    EXPECT_EQ(light.at(30, -30), 0);      // outside the triangle
    float want_x[3] = {-64, -64, 64}, want_y[3] = {-64, 64, 64};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(points[i].x, want_x[i]);
        EXPECT_EQ(points[i].y, want_y[i]);
        EXPECT_EQ(depths[i], 1717986816.0f);  // (1 / 10 rounded down) * 2^34
    }
    // A farther caster does not cover the nearer one; a nearer one does.
    RasterVertex farther[3] = {{-40, 40, 40}, {-40, -40, 40}, {40, -40, 40}};
    SubmitShadowDepth(light.map.data(), 3, farther, points, depths);
    EXPECT_EQ(light.at(-30, 30), 10082);
    EXPECT_EQ(light.at(-70, 70), 4681);  // 2^18 / 56
    RasterVertex nearer[3] = {{-2, 2, 8}, {-2, -2, 8}, {2, -2, 8}};
    SubmitShadowDepth(light.map.data(), 3, nearer, points, depths);
    EXPECT_EQ(light.at(-30, 30), 10922);  // 2^18 / 24
}

TEST(ShadowDepth, RejectedCastersLeaveTheMapAndTheirOutputs)
{
    LightView light;
    ScreenPoint points[3];
    float depths[3];
    // A vertex nearer than z = 5: no clipping here, nothing drawn, outputs at their defaults.
    RasterVertex near[3] = {{-5, 5, 10}, {-5, -5, 4.9f}, {5, -5, 10}};
    SubmitShadowDepth(light.map.data(), 3, near, points, depths);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(points[i].x, 0.0f);
        EXPECT_EQ(points[i].y, 0.0f);
        EXPECT_EQ(depths[i], kUnseenDepth);
    }
    // Facing away: not drawn, but the projected outputs stay.
    RasterVertex away[3] = {{-5, 5, 10}, {5, -5, 10}, {-5, -5, 10}};
    SubmitShadowDepth(light.map.data(), 3, away, points, depths);
    EXPECT_EQ(points[1].x, 64.0f);
    EXPECT_EQ(depths[1], 1717986816.0f);
    EXPECT_EQ(std::count(light.map.begin(), light.map.end(), 0), 256 * 256);
}

// A receiver at z = 16 whose map coordinates all name texel (5, 7) and whose
// light depth is 1000 << 16.
struct ReceiverCase {
    const char *name;
    int16_t map_depth;
    uint8_t light;
    uint32_t want;
};

TEST(ShadowReceiver, HiddenTexelsDarkenByShadowDarkenOthersByTheLightMap)
{
    ReceiverCase cases[] = {
        {"equal depth counts as lit; light 0 keeps the texel", 1000, 0, 0x11A0B0C0},
        {"a nearer caster in the map: shadowed", 1001, 0, 0x113A4A5A},
        {"shadowed ignores the light map", 1001, 200, 0x113A4A5A},
        {"light map 255 turns it black", 999, 255, 0x11000000},
        {"light map subtracted from each channel", 999, 0x20, 0x118090A0},
    };
    for (const ReceiverCase &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(32, 32, 0, 16.0f);
        std::vector<int16_t> depth_map(256 * 256, 30000);
        std::vector<uint8_t> light_map(256 * 256, 77);
        depth_map[5 * 256 + 7] = c.map_depth;
        light_map[5 * 256 + 7] = c.light;
        TestTexture texture(4, 4, 0x11A0B0C0);
        RasterVertex p[3] = {{-4.5f, 4.5f, 16}, {-4.5f, -4.5f, 16}, {4.5f, -4.5f, 16}};
        TexCoord t[3] = {}, m[3] = {{5, 7}, {5, 7}, {5, 7}};
        float light[3] = {65536000.0f, 65536000.0f, 65536000.0f};
        SubmitShadowReceiver(canvas.pixels(), 3, p, t, m, texture.map(), depth_map.data(), light_map.data(), 256, 256,
                             light);
        EXPECT_EQ(canvas.at(-2, 2), c.want);
        EXPECT_EQ(canvas.z(-2, 2), 16384);
        // Maps stated smaller than 256 x 256 are not read at all.
        Canvas refused(32, 32, 0, 16.0f);
        SubmitShadowReceiver(refused.pixels(), 3, p, t, m, texture.map(), depth_map.data(), light_map.data(), 128, 256,
                             light);
        EXPECT_EQ(refused.CountNot(0), 0);
    }
}

// The light depth is clipped like every other attribute: a receiver reaching
// beyond the left side, with L = 10 (x + 60.5) << 16 along it, over a depth map
// of 500 everywhere, is shadowed where L >> 16 < 500. L is stepped from the
// clipped edge at x = -33 without a sub-pixel correction, so pixel c takes the
// value of x = c - 1: shadowed up to column -10 (495), lit from -9 (505).
TEST(ShadowReceiver, LightDepthIsCarriedThroughClipping)
{
    Canvas canvas(64, 16, 0, 16.0f);
    std::vector<int16_t> depth_map(256 * 256, 500);
    std::vector<uint8_t> light_map(256 * 256, 0);
    TestTexture texture(4, 4, 0x00808080);
    RasterVertex p[4] = {{-60.5f, 2.5f, 16}, {-60.5f, -2.5f, 16}, {20.5f, -2.5f, 16}, {20.5f, 2.5f, 16}};
    TexCoord t[4] = {}, m[4] = {};
    float light[4] = {0.0f, 0.0f, 810.0f * 65536, 810.0f * 65536};
    SubmitShadowReceiver(canvas.pixels(), 4, p, t, m, texture.map(), depth_map.data(), light_map.data(), 256, 256,
                         light);
    for (int c = -32; c <= 20; c++) EXPECT_EQ(canvas.at(c, 0), c <= -10 ? 0x001A1A1Au : 0x00808080u) << c;
    EXPECT_TRUE(canvas.GuardsIntact());
}

// The stamp on a 16 x 12 buffer of 0x00FEFEFE pixels.
struct StampBuffer {
    RoundDownScope round_down;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(16 * 12 + 2, 0x00FEFEFE);  // a guard on each side
    uint32_t *data() { return pixels.data() + 1; }
    uint32_t at(int x, int y) { return data()[y * 16 + x]; }
    int Stamp(std::vector<ScreenPoint> points, int x0 = 0, int y0 = 0, int x1 = 16, int y1 = 12)
    {
        return StampPlanarShadow((int)points.size(), points.data(), data(), 16, 12, x0, y0, x1, y1);
    }
    int Marked() { return (int)std::count(pixels.begin(), pixels.end(), 0x807F7F7Fu); }
    bool GuardsIntact() { return pixels.front() == 0x00FEFEFE && pixels.back() == 0x00FEFEFE; }
};

TEST(Stamp, DarkensAndMarksEachPixelOnce)
{
    StampBuffer buffer;
    std::vector<ScreenPoint> square = {{2.5f, 3.5f}, {2.5f, 7.5f}, {6.5f, 7.5f}, {6.5f, 3.5f}};
    EXPECT_EQ(buffer.Stamp(square), 1);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 16; x++) {
            bool inside = x >= 3 && x <= 6 && y >= 4 && y <= 7;
            ASSERT_EQ(buffer.at(x, y), inside ? 0x807F7F7Fu : 0x00FEFEFEu) << x << ", " << y;
        }
    EXPECT_EQ(buffer.Stamp(square), 1);  // the same polygon again: already marked
    EXPECT_EQ(buffer.Marked(), 16);
    buffer.data()[5 * 16 + 4] = 0x80123456;  // a marked pixel keeps its value
    EXPECT_EQ(buffer.Stamp(square), 1);
    EXPECT_EQ(buffer.at(4, 5), 0x80123456u);
    EXPECT_EQ(buffer.Marked(), 15);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(Stamp, RowsReachingOutsideTheBufferAreLeftOutWhole)
{
    StampBuffer buffer;
    // The clip rectangle reaches 5 columns left of the buffer: rows whose left end
    // falls at column -1 or further left are not stamped, not even in part.
    std::vector<ScreenPoint> triangle = {{-3.5f, 0.5f}, {-3.5f, 10.5f}, {8.5f, 10.5f}};
    EXPECT_EQ(buffer.Stamp(triangle, -5, 0, 16, 12), 1);
    EXPECT_EQ(buffer.Marked(), 0);
    // A slanted left edge: row y starts at column floor(-3.5 + (y - 0.5) + 1).
    std::vector<ScreenPoint> slanted = {{-3.5f, 0.5f}, {6.5f, 10.5f}, {14.5f, 10.5f}, {14.5f, 0.5f}};
    EXPECT_EQ(buffer.Stamp(slanted, -5, 0, 16, 12), 1);
    for (int y = 1; y <= 10; y++) {
        int first = y - 3;
        for (int x = 0; x < 16; x++) {
            bool marked = first >= 0 && x >= first && x <= 14;
            ASSERT_EQ(buffer.at(x, y) == 0x807F7F7Fu, marked) << x << ", " << y;
        }
    }
    // Likewise on the right: rows ending at column 16 (the width) are left out.
    StampBuffer right;
    EXPECT_EQ(right.Stamp({{10.5f, 2.5f}, {10.5f, 4.5f}, {16.5f, 4.5f}, {16.5f, 2.5f}}, 0, 0, 20, 12), 1);
    EXPECT_EQ(right.Marked(), 0);
    EXPECT_TRUE(buffer.GuardsIntact() && right.GuardsIntact());
}

TEST(Stamp, RejectsPolygonsWhollyBeyondOneSide)
{
    StampBuffer buffer;
    EXPECT_EQ(buffer.Stamp({{-9, 2}, {-9, 6}, {-1, 4}}), 0);
    EXPECT_EQ(buffer.Stamp({{2, 12}, {2, 20}, {8, 15}}), 0);
    EXPECT_EQ(buffer.Stamp({{2, 2}, {8, 2}, {2, 8}}), 1);  // clockwise: reaches the stamp, draws nothing
    EXPECT_EQ(buffer.Stamp({{2, 2}, {2, 8}}), 1);          // too few vertices for the stamp
    EXPECT_EQ(buffer.Marked(), 0);
}

}  // namespace
