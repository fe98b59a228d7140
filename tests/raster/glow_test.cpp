// Glow wireframe: the brightness sum, the dot pattern and its rows, Bresenham's
// steps, the margin cut, and whole faces (shared edges, near plane, facing away).
#include <limits>
#include <set>
#include <utility>

#include "raster/glow.h"
#include "raster_fixture.h"

namespace {

using Dots = std::set<std::pair<int, int>>;

// The pixels holding a dot's centre value (128, on a black frame), as buffer (x, y).
Dots Centres(Canvas &canvas)
{
    Dots dots;
    for (int y = 0; y < canvas.height; y++)
        for (int x = 0; x < canvas.width; x++)
            if ((canvas.pixels()[y * canvas.width + x] & 255) >= 128) dots.insert({x, y});
    return dots;
}

TEST(Glow, AddBrightnessSaturatesAndClearsTheTopByte)
{
    EXPECT_EQ(AddBrightness(0x00C86400, 128), 0x00FFE480u);  // (200, 100, 0) -> (255, 228, 128)
    EXPECT_EQ(AddBrightness(0xFF000000, 0), 0u);
    EXPECT_EQ(AddBrightness(0x7F010203, 32), 0x00212223u);
}

TEST(Glow, DotPatternAndTheRowsItSkips)
{
    Canvas canvas(32, 16);
    raster_state.glow_target = canvas.pixels();
    uint32_t *p = canvas.pixels();
    AddGlowDot(5, 2, 128);
    EXPECT_EQ(p[2 * 32 + 5], 0x00808080u);
    for (int neighbour : {2 * 32 + 4, 2 * 32 + 6, 1 * 32 + 5, 3 * 32 + 5}) EXPECT_EQ(p[neighbour], 0x00202020u);
    EXPECT_EQ(canvas.CountNot(0), 5);
    AddGlowDot(9, 1, 128);   // row 1
    AddGlowDot(9, 15, 128);  // row height - 1
    AddGlowDot(9, 0, 128);
    EXPECT_EQ(canvas.CountNot(0), 5);
    AddGlowDot(9, 14, 128);  // row height - 2: drawn, its lower neighbour on the last row
    EXPECT_EQ(p[15 * 32 + 9], 0x00202020u);
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(Glow, LinesFollowBresenhamsSteps)
{
    struct Case {
        int x1, y1, x2, y2;
        Dots want;  // centred coordinates
    } cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},        // either direction
        {0, 0, 2, -5, {{0, 0}, {0, -1}, {1, -2}, {1, -3}, {2, -4}, {2, -5}}},  // steep, ordered by y
        {0, 0, -3, 3, {{0, 0}, {-1, 1}, {-2, 2}, {-3, 3}}},
        {4, -2, 4, -2, {{4, -2}}},  // a single point: one dot
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2);
        Canvas canvas(64, 48);
        raster_state.glow_target = canvas.pixels();
        DrawGlowLine(c.x1, c.y1, c.x2, c.y2);
        Dots want;
        for (auto [x, y] : c.want) want.insert({x + 32, y + 24});
        EXPECT_EQ(Centres(canvas), want);
    }
}

TEST(Glow, LinesStayFourPixelsInsideTheClipRectangle)
{
    Canvas canvas(640, 480);
    raster_state.glow_target = canvas.pixels();
    DrawGlowLine(-400, 0, -300, 0);  // cut at xmin + 4 = -317: buffer column 3
    Dots dots = Centres(canvas);
    ASSERT_EQ(dots.size(), 18u);
    EXPECT_EQ(dots.begin()->first, 3);
    EXPECT_EQ(canvas.pixels()[240 * 640 + 2], 0x00202020u);  // only the glow of the first dot
    DrawGlowLine(0, -1000, 0, 1000);                         // rows ymin + 4 .. ymax - 4: 4 .. 475
    Dots vertical = Centres(canvas);
    EXPECT_EQ(vertical.size(), 18u + 472u);
    EXPECT_TRUE(vertical.count({320, 4}) && vertical.count({320, 475}) && !vertical.count({320, 476}));
    // Wholly outside the shrunken rectangle, or far out at 0x80000000: nothing, no fault.
    Canvas other(640, 480);
    raster_state.glow_target = other.pixels();
    DrawGlowLine(-319, -100, -318, 100);
    DrawGlowLine(INT32_MIN, INT32_MIN, INT32_MIN, 7);
    EXPECT_EQ(other.CountNot(0), 0);
    DrawGlowLine(INT32_MIN, INT32_MIN, 2147483520, 2147483520);  // crosses the screen diagonally
    EXPECT_GT(other.CountNot(0), 400);
    EXPECT_TRUE(canvas.GuardsIntact() && other.GuardsIntact());
}

TEST(Glow, FacesAreOutlinedAndSharedEdgesAddUp)
{
    Canvas canvas(64, 48, 0, 16.0f);
    // Two counter-clockwise triangles at z = 16 sharing the edge (0, 0) - (10, 10) on the screen.
    RasterVertex a[3] = {{0, 0, 16}, {0, -10, 16}, {10, -10, 16}}, b[3] = {{0, 0, 16}, {10, -10, 16}, {10, 0, 16}};
    DrawGlowWire(canvas.pixels(), 3, a);
    DrawGlowWire(canvas.pixels(), 3, b);
    uint32_t *p = canvas.pixels();
    int shared = (24 + 5) * 64 + 32 + 5, single = (24 + 5) * 64 + 32 + 0;
    EXPECT_EQ(p[shared] & 255, 255u);              // 128 + 128, saturated
    EXPECT_EQ(p[single] & 255, 128u + 32u + 32u);  // the dot and its neighbours on the same column
    // Facing away, or a vertex behind the near plane: not outlined.
    Canvas none(64, 48, 0, 16.0f);
    RasterVertex away[3] = {{0, 0, 16}, {10, -10, 16}, {0, -10, 16}},
                 near[3] = {{0, 0, 16}, {0, -10, 4.9f}, {10, -10, 16}};
    DrawGlowWire(none.pixels(), 3, away);
    DrawGlowWire(none.pixels(), 3, near);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    RasterVertex nan[3] = {{kNaN, 0, 16}, {0, -10, 16}, {10, -10, 16}};
    DrawGlowWire(none.pixels(), 3, nan);
    EXPECT_EQ(none.CountNot(0), 0);
    // FaceWire over an affine fill: filled, then outlined.
    Canvas both(64, 48, 0, 16.0f);
    TestTexture texture(4, 4, 0x00101010);
    TexCoord t[3] = {};
    SubmitFace(both.pixels(), 3, a, t, texture.map(), FaceAffine | FaceWire);
    EXPECT_EQ(both.at(3, 7), 0x00101010u);  // inside, away from the edges
    EXPECT_EQ(both.at(1, 5), 0x00303030u);  // filled, then brightened by the left edge's dot beside it
    EXPECT_TRUE(canvas.GuardsIntact() && none.GuardsIntact() && both.GuardsIntact());
}

}  // namespace
