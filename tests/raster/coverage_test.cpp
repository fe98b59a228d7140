// Which pixels a polygon covers: the fill convention (top and bottom rows
// inclusive, left column exclusive, right inclusive), shared edges, coverage of
// a mesh exactly once, clipping against the near plane and every screen side.
#include <cmath>
#include <random>
#include <vector>

#include "raster/polygon.h"
#include "raster_fixture.h"

namespace {

struct Point {
    double x, y;  // centred screen coordinates, y down
};

// 0 = not covered, 1 = covered, 2 = either (an exact edge within `tolerance` of
// the pixel's column, where the float edge walk may decide either way).
enum { OUT = 0, IN = 1, EITHER = 2 };

// The fill convention on the exact polygon (convex, any orientation that draws):
// pixel (c, r) is covered when ceil(y_top) <= r <= floor(y_bottom) and
// x_left(r) < c <= x_right(r), inside the clip columns xmin+1..xmax and rows
// ymin..ymax of the current viewport.
int Expected(const std::vector<Point> &poly, int c, int r, double tolerance = 0.001)
{
    if (c < raster_state.viewport.xmin + 1 || c > raster_state.viewport.xmax || r < raster_state.viewport.ymin ||
        r > raster_state.viewport.ymax)
        return OUT;
    double lo = INFINITY, hi = -INFINITY;
    for (size_t i = 0; i < poly.size(); i++) {
        Point p = poly[i], q = poly[(i + 1) % poly.size()];
        if (p.y == q.y || r < std::min(p.y, q.y) || r > std::max(p.y, q.y)) continue;
        double x = p.x + (r - p.y) * (q.x - p.x) / (q.y - p.y);
        lo = std::min(lo, x), hi = std::max(hi, x);
    }
    if (lo > hi) return OUT;
    if (std::fabs(c - lo) < tolerance || std::fabs(c - hi) < tolerance) return EITHER;
    return lo < c && c <= hi ? IN : OUT;
}

const uint32_t kInk = 0x00123456;

// Draws a polygon given in screen coordinates with SubmitScreen and a texture of
// one colour; returns the canvas.
void DrawScreen(Canvas &canvas, const std::vector<Point> &poly)
{
    TestTexture ink(4, 4, kInk);
    std::vector<ScreenPoint> points;
    for (Point p : poly) points.push_back({(float)p.x, (float)p.y});
    std::vector<TexCoord> coords(poly.size(), TexCoord{0.0f, 0.0f});
    SubmitScreen(canvas.pixels(), (int)poly.size(), points.data(), coords.data(), ink.map());
}

// Compares the canvas with the expected coverage of `poly`; returns the number of
// pixels checked as covered.
int ExpectCoverage(Canvas &canvas, const std::vector<Point> &poly)
{
    int covered = 0, wrong = 0;
    for (int r = -canvas.height / 2; r < canvas.height - canvas.height / 2; r++)
        for (int c = -canvas.width / 2; c < canvas.width - canvas.width / 2; c++) {
            int want = Expected(poly, c, r);
            bool drawn = canvas.at(c, r) == kInk;
            covered += want == IN;
            if (want != EITHER && drawn != (want == IN) && wrong++ < 5)
                ADD_FAILURE() << "pixel (" << c << ", " << r << ") " << (drawn ? "drawn" : "not drawn");
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(canvas.GuardsIntact());
    return covered;
}

// Counts coverage: faces at z = 16 under a projection scale of 16 land exactly
// on their (x, -y) and are added (texel 1 in every channel) to a black frame.
void DrawCounted(Canvas &canvas, const std::vector<Point> &poly)
{
    TestTexture one(4, 4, 0x00010101);
    std::vector<RasterVertex> positions;
    for (Point p : poly) positions.push_back({(float)p.x, (float)-p.y, 16.0f});
    std::vector<TexCoord> coords(poly.size(), TexCoord{0.0f, 0.0f});
    SubmitFace(canvas.pixels(), (int)poly.size(), positions.data(), coords.data(), one.map(), FaceBlendAdd);
}

TEST(Coverage, RowsAndColumnsOfTheFillConvention)
{
    struct Case {
        double x0, y0, x1, y1;
        int first_column, last_column, first_row, last_row;
    } cases[] = {
        {3.0, 10.0, 7.0, 20.0, 4, 7, 10, 20},   // integer edges: top and bottom rows, right column drawn
        {3.0, 10.25, 7.0, 20.0, 4, 7, 11, 20},  // a top below row 10 starts at 11
        {2.5, 10.0, 7.9, 19.75, 3, 7, 10, 19},
        {-6.5, -3.5, -6.25, 2.5, 0, -1, 0, -1},   // narrower than a column, between centres: nothing
        {-6.5, -3.5, -5.75, 2.5, -6, -6, -3, 2},  // ... holding one centre: one column
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " .. " << c.x1 << "," << c.y1);
        Canvas canvas(64, 48, 0, 16.0f);
        DrawCounted(canvas, {{c.x0, c.y0}, {c.x0, c.y1}, {c.x1, c.y1}, {c.x1, c.y0}});
        for (int r = -24; r < 24; r++)
            for (int col = -32; col < 32; col++) {
                bool inside = col >= c.first_column && col <= c.last_column && r >= c.first_row && r <= c.last_row;
                ASSERT_EQ(canvas.at(col, r), inside ? 0x00010101u : 0u) << "pixel " << col << ", " << r;
            }
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(Coverage, SharedEdges)
{
    Canvas canvas(64, 48, 0, 16.0f);
    // A horizontal edge on row 10, shared by a triangle above and one below: both draw it.
    DrawCounted(canvas, {{-20.5, 2.5}, {-20.5, 10.0}, {-10.5, 10.0}});
    DrawCounted(canvas, {{-20.5, 10.0}, {-20.5, 17.5}, {-10.5, 10.0}});
    for (int c = -20; c <= -11; c++) EXPECT_EQ(canvas.at(c, 10), 0x00020202u) << c;
    EXPECT_EQ(canvas.at(-15, 9), 0x00010101u);
    EXPECT_EQ(canvas.at(-15, 11), 0x00010101u);
    // A vertical edge at x = 5.0: only the triangle on its left covers column 5.
    DrawCounted(canvas, {{5.0, -20.5}, {0.5, -10.5}, {5.0, -0.5}});
    DrawCounted(canvas, {{5.0, -20.5}, {5.0, -0.5}, {9.5, -10.5}});
    for (int r = -18; r <= -3; r++) {
        EXPECT_EQ(canvas.at(5, r), 0x00010101u) << r;
        EXPECT_EQ(canvas.at(4, r), 0x00010101u) << r;
        EXPECT_EQ(canvas.at(6, r), 0x00010101u) << r;
    }
    EXPECT_EQ(canvas.at(0, -11), 0u);  // left of x_left(r) = 0.5 + ...
    EXPECT_TRUE(canvas.GuardsIntact());
}

// A grid of quads with every vertex moved by a random sub-pixel offset (kept off
// integer rows), each split into two triangles, covers every pixel inside it
// exactly once.
TEST(Coverage, AMeshOfTrianglesCoversEveryPixelOnce)
{
    const int kCells = 12, kCell = 5;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-0.45, 0.45);
    for (int round = 0; round < 4; round++) {
        Canvas canvas(96, 80, 0, 16.0f);
        Point grid[kCells + 1][kCells + 1];
        for (int i = 0; i <= kCells; i++)
            for (int j = 0; j <= kCells; j++) {
                double y = -30 + i * kCell + offset(random);
                if (std::fabs(y - std::round(y)) < 0.01) y += 0.02;
                grid[i][j] = {-30 + j * kCell + offset(random), y};
            }
        std::vector<std::vector<Point>> triangles;
        for (int i = 0; i < kCells; i++)
            for (int j = 0; j < kCells; j++) {
                Point tl = grid[i][j], tr = grid[i][j + 1], bl = grid[i + 1][j], br = grid[i + 1][j + 1];
                triangles.push_back({tl, bl, br});
                triangles.push_back({tl, br, tr});
            }
        for (const auto &t : triangles) DrawCounted(canvas, t);
        int checked = 0, wrong = 0;
        for (int r = -40; r < 40; r++)
            for (int c = -48; c < 48; c++) {
                int want = 0;
                bool either = false;
                for (const auto &t : triangles) {
                    int e = Expected(t, c, r);
                    want += e == IN;
                    either |= e == EITHER;
                }
                uint32_t count = canvas.at(c, r) & 255;
                if (either) continue;
                checked++;
                if (count != (uint32_t)want && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << c << ", " << r << ") drawn " << count << " times, want " << want;
                if (want > 1) ADD_FAILURE() << "the reference overlaps at " << c << ", " << r;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(checked, 3000);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(Coverage, ClippedToEverySideOfTheViewport)
{
    struct Case {
        const char *name;
        std::vector<Point> poly;
        bool drawn;
    } cases[] = {
        {"inside", {{-10.3, -9.6}, {-4.2, 12.7}, {14.8, 3.1}}, true},
        {"beyond left", {{-60.3, -9.6}, {-4.2, 12.7}, {14.8, 3.1}}, true},
        {"beyond right", {{-10.3, -9.6}, {-4.2, 12.7}, {74.8, 3.1}}, true},
        {"beyond top", {{-10.3, -49.6}, {-4.2, 12.7}, {14.8, 3.1}}, true},
        {"beyond bottom", {{-10.3, -9.6}, {-4.2, 52.7}, {14.8, 3.1}}, true},
        {"a corner (two passes)", {{-50.3, -40.6}, {-20.2, 12.7}, {14.8, 3.1}}, true},
        {"over the whole viewport", {{-900.3, -700.6}, {-300.2, 912.7}, {1400.8, -30.1}}, true},
        {"on the clip bounds", {{-33.0, -24.0}, {-33.0, 23.0}, {31.0, 23.0}}, true},
        {"all beyond left", {{-60.3, -9.6}, {-34.2, 12.7}, {-40.8, 3.1}}, false},
        {"all beyond bottom", {{-10.3, 29.6}, {-4.2, 42.7}, {14.8, 24.1}}, false},
        {"reversed winding", {{-10.3, -9.6}, {14.8, 3.1}, {-4.2, 12.7}}, false},
        {"reversed and clipped", {{-60.3, -40.6}, {14.8, 3.1}, {-20.2, 52.7}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(64, 48);
        DrawScreen(canvas, c.poly);
        if (c.drawn)
            EXPECT_GT(ExpectCoverage(canvas, c.poly), 20);
        else
            EXPECT_EQ(canvas.CountNot(0), 0);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(Coverage, NearPlane)
{
    Canvas canvas(64, 48, 0, 16.0f);
    // Nearer than z = 8 the depth overflows to -32768, which passes only over -32768.
    std::fill(canvas.depth.data(), canvas.depth.data() + canvas.depth.size(), (int16_t)-32768);
    TestTexture ink(4, 4, kInk);
    TexCoord coords[3] = {};
    RasterVertex behind[3] = {{-8, 0, 4.9f}, {8, 0, 4.0f}, {0, 8, 1.0f}};
    SubmitFace(canvas.pixels(), 3, behind, coords, ink.map(), FaceAffine);
    EXPECT_EQ(canvas.CountNot(0), 0);
    // Crossing the plane: only what lies at z >= 5 is drawn; at z = 5 the scale
    // 16 / 5 puts the cut edge's end points at x = 0 and (-12.8, -12.8).
    RasterVertex crossing[3] = {{-8, 0, 3}, {8, 0, 7}, {0, 8, 7}};
    SubmitFace(canvas.pixels(), 3, crossing, coords, ink.map(), FaceAffine);
    std::vector<Point> clipped = {{0, 0}, {8 * 16 / 7.0, 0}, {0, -8 * 16 / 7.0}, {-4 * 16 / 5.0, -4 * 16 / 5.0}};
    EXPECT_GT(ExpectCoverage(canvas, clipped), 100);
}

TEST(Clipping, NearPlaneCutsFromTheVertexBehind)
{
    RoundDownScope round_down;
    CameraVertex in[3] = {{-8, 0, 3, {0, 10}}, {8, 0, 7, {4, 20}}, {0, 8, 7, {8, 30}}};
    CameraVertex out[CLIP_CAPACITY];
    ASSERT_EQ(ClipNear(in, 3, 2, out), 4);
    struct Want {
        float x, y, z, u, v;
    } want[4] = {{0, 0, 5, 2, 15}, {8, 0, 7, 4, 20}, {0, 8, 7, 8, 30}, {-4, 4, 5, 4, 20}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].x, want[i].x);
        EXPECT_EQ(out[i].y, want[i].y);
        EXPECT_EQ(out[i].z, want[i].z);
        EXPECT_EQ(out[i].a[0], want[i].u);
        EXPECT_EQ(out[i].a[1], want[i].v);
    }
    EXPECT_EQ(in[0].z, 3.0f);  // the input is only read
}

TEST(Clipping, EachScreenSideCutsExactlyOnItsBound)
{
    RoundDownScope round_down;
    ClipRect rect = {-10, 10, -6, 6};
    struct Case {
        ClipSide side;
        ScreenVertex in[3];
        int count;
        float want[4][3];  // x, y, attribute 0
    } cases[] = {
        {CLIP_LEFT,
         {{-30, 0, {0}}, {10, -8, {8}}, {10, 8, {16}}},
         4,
         {{-10, -4, 4}, {10, -8, 8}, {10, 8, 16}, {-10, 4, 8}}},
        {CLIP_RIGHT,
         {{30, 0, {0}}, {-10, 8, {8}}, {-10, -8, {16}}},
         4,
         {{10, 4, 4}, {-10, 8, 8}, {-10, -8, 16}, {10, -4, 8}}},
        {CLIP_TOP, {{0, -18, {0}}, {-8, 6, {8}}, {8, 6, {16}}}, 4, {{-4, -6, 4}, {-8, 6, 8}, {8, 6, 16}, {4, -6, 8}}},
        {CLIP_BOTTOM,
         {{-8, -6, {8}}, {0, 18, {0}}, {8, -6, {16}}},
         4,
         {{-8, -6, 8}, {-4, 6, 4}, {4, 6, 8}, {8, -6, 16}}},
        // Only a vertex on the bound inside: both edges through it are cut there.
        {CLIP_LEFT, {{-30, 0, {0}}, {-20, -8, {8}}, {-10, 8, {16}}}, 3, {{-10, 8, 16}, {-10, 8, 16}, {-10, 8, 16}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        ScreenVertex out[CLIP_CAPACITY];
        ASSERT_EQ(ClipScreenEdge(c.side, rect, c.in, 3, 1, out), c.count);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(out[i].x, c.want[i][0]) << i;
            EXPECT_EQ(out[i].y, c.want[i][1]) << i;
            EXPECT_EQ(out[i].a[0], c.want[i][2]) << i;
        }
    }
}

// Far apart end points: b + (f - b) * t can round past f (by about 1e26 for
// points near 1e33), which would put a cut beyond a side no vertex was beyond,
// and so past the clipping into the drawer. Every cut stays between its ends.
TEST(Clipping, CutsStayBetweenFarApartEndPoints)
{
    RoundDownScope round_down;
    ClipRect rect = {-321, 319, -240, 239};
    std::mt19937 random(3);
    std::uniform_real_distribution<float> near(-500.0f, 500.0f), exponent(10.0f, 37.0f);
    int cuts = 0;
    for (int i = 0; i < 2000; i++) {
        float far = std::pow(10.0f, exponent(random));
        ScreenVertex outside = {-far, random() % 2 ? far : -far, {}}, inside = {near(random), near(random), {}};
        for (ClipSide side : {CLIP_LEFT, CLIP_TOP}) {
            ScreenVertex in[2] = {outside, inside}, out[CLIP_CAPACITY];
            int count = ClipScreenEdge(side, rect, in, 2, 0, out);
            for (int k = 0; k < count; k++, cuts++) {
                float lo = std::min(outside.x, inside.x), hi = std::max(outside.x, inside.x);
                ASSERT_TRUE(out[k].x >= lo && out[k].x <= hi) << out[k].x;
                lo = std::min(outside.y, inside.y), hi = std::max(outside.y, inside.y);
                ASSERT_TRUE(out[k].y >= lo && out[k].y <= hi) << out[k].y;
            }
        }
    }
    EXPECT_GT(cuts, 2000);
}

}  // namespace
