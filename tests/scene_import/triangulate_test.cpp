// Ear clipping of polygon faces: convex and concave outlines, keyholes, corners
// that add no area, either turn and any plane, and outlines that cross themselves.
#include "triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<Vec3> Flat(const std::vector<std::pair<float, float>> &points)
{
    std::vector<Vec3> corners;
    for (auto [x, y] : points) corners.push_back(Vec3{x, y, 0});
    return corners;
}

double Cross2(const Vec3 &a, const Vec3 &b, const Vec3 &c)
{
    return ((double)b.x - a.x) * ((double)c.y - a.y) - ((double)b.y - a.y) * ((double)c.x - a.x);
}

// Signed area of the outline in the x-y plane (positive counter-clockwise).
double OutlineArea(const std::vector<Vec3> &corners)
{
    double area = 0;
    for (size_t i = 0; i < corners.size(); i++) {
        const Vec3 &a = corners[i], &b = corners[(i + 1) % corners.size()];
        area += (double)a.x * b.y - (double)b.x * a.y;
    }
    return area / 2;
}

// Checks the triangles of an x-y outline: indices in range, each turning the way
// the outline turns, their areas adding up to the outline's. Returns the count
// (n - 2 for n corners, fewer where a corner adds no area).
int CheckCut(const std::vector<Vec3> &corners, const std::vector<int> &triangles)
{
    double sign = OutlineArea(corners) > 0 ? 1 : -1, total = 0;
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        for (int k = 0; k < 3; k++) {
            EXPECT_GE(triangles[t + k], 0);
            EXPECT_LT(triangles[t + k], (int)corners.size());
        }
        double turn = Cross2(corners[triangles[t]], corners[triangles[t + 1]], corners[triangles[t + 2]]) * sign;
        EXPECT_GT(turn, 0) << "triangle " << t / 3 << " turns the other way or has no area";
        total += turn / 2;
    }
    EXPECT_NEAR(total, std::fabs(OutlineArea(corners)), 1e-3 * std::fabs(OutlineArea(corners)) + 1e-9);
    return (int)triangles.size() / 3;
}

// A ring drawn as one outline: round the outside, in along a bridge, round the
// hole the other way and back out along the bridge (66 corners for 32 + 32).
std::vector<Vec3> Keyhole(int n, float outer, float inner)
{
    std::vector<Vec3> corners;
    auto at = [&](float r, int k) {
        double a = 2 * M_PI * k / n;
        return Vec3{(float)(r * std::cos(a)), (float)(r * std::sin(a)), 0};
    };
    for (int k = 0; k < n; k++) corners.push_back(at(outer, k));
    corners.push_back(at(outer, 0));
    corners.push_back(at(inner, 0));
    for (int k = n - 1; k >= 1; k--) corners.push_back(at(inner, k));
    corners.push_back(at(inner, 0));
    return corners;
}

bool Inside(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &p)
{
    double d1 = Cross2(a, b, p), d2 = Cross2(b, c, p), d3 = Cross2(c, a, p);
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

TEST(Triangulate, CutsConvexAndConcaveOutlinesIntoTrianglesOfTheirTurn)
{
    struct {
        const char *name;
        std::vector<std::pair<float, float>> points;
        int triangles;
    } cases[] = {
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 1},
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 2},
        {"square clockwise", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 2},
        {"L", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 4},
        {"arrow", {{0, 0}, {4, 2}, {0, 4}, {1, 2}}, 2},
        {"star", {{0, 5}, {1, 1}, {5, 0}, {1, -1}, {0, -5}, {-1, -1}, {-5, 0}, {-1, 1}}, 6},
        {"comb",
         {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 1}, {2, 1}, {2, 3}, {0, 3}},
         10},  // corners along y = 3 may end up in a row and be left out
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec3> corners = Flat(c.points);
        std::vector<int> triangles;
        ASSERT_EQ(TriangulatePolygon(corners.data(), (int)corners.size(), &triangles), 1);
        int count = CheckCut(corners, triangles);
        EXPECT_LE(count, c.triangles);
        EXPECT_GE(count, c.triangles - 2);
    }
}

TEST(Triangulate, AConvexPolygonIsAFanRoundItsLastCorner)
{
    std::vector<Vec3> pentagon = Flat({{0, 0}, {2, 0}, {3, 2}, {1, 3}, {-1, 2}});
    std::vector<int> triangles;
    ASSERT_EQ(TriangulatePolygon(pentagon.data(), 5, &triangles), 1);
    EXPECT_EQ(triangles, (std::vector<int>{4, 0, 1, 4, 1, 2, 4, 2, 3}));
    std::vector<Vec3> triangle = Flat({{0, 0}, {2, 0}, {3, 2}});
    triangles.clear();
    ASSERT_EQ(TriangulatePolygon(triangle.data(), 3, &triangles), 1);
    EXPECT_EQ(triangles, (std::vector<int>{0, 1, 2}));
}

TEST(Triangulate, AKeyholeRingKeepsItsHole)
{
    std::vector<Vec3> corners = Keyhole(32, 20, 9);
    ASSERT_EQ(corners.size(), 66u);
    std::vector<int> triangles;
    ASSERT_EQ(TriangulatePolygon(corners.data(), 66, &triangles), 1);
    EXPECT_EQ(CheckCut(corners, triangles), 64);  // every one of the 64 ring vertices used, no wedge missing
    // Nothing covers the hole: its centre and points round it lie in no triangle.
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{5, 0.5f, 0}, Vec3{-6, -3, 0}, Vec3{0, 8, 0}})
        for (size_t t = 0; t < triangles.size(); t += 3)
            EXPECT_FALSE(Inside(corners[triangles[t]], corners[triangles[t + 1]], corners[triangles[t + 2]], p))
                << "triangle " << t / 3 << " covers the hole at " << p.x << ", " << p.y;
}

TEST(Triangulate, CornersWithoutAreaAreLeftOut)
{
    // A repeated corner and one in the middle of the bottom edge: no triangle
    // without area, the square covered.
    std::vector<Vec3> corners = Flat({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}});
    std::vector<int> triangles;
    ASSERT_EQ(TriangulatePolygon(corners.data(), 6, &triangles), 1);
    EXPECT_LE(CheckCut(corners, triangles), 3);
    // All corners on one line: no triangle at all.
    std::vector<Vec3> line = Flat({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    triangles.clear();
    ASSERT_EQ(TriangulatePolygon(line.data(), 4, &triangles), 1);
    EXPECT_TRUE(triangles.empty());
}

TEST(Triangulate, WorksInAnyPlaneAndKeepsTheFaceFrontOnTheSameSide)
{
    // An L in the plane x = 5, counter-clockwise in (y, z) and so facing +x, and
    // the same with y and z swapped, facing -x.
    std::vector<std::pair<float, float>> l = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    for (int facing : {1, -1}) {
        std::vector<Vec3> corners;
        for (auto [a, b] : l) corners.push_back(facing > 0 ? Vec3{5, a, b} : Vec3{5, b, a});
        std::vector<int> triangles;
        ASSERT_EQ(TriangulatePolygon(corners.data(), 6, &triangles), 1);
        ASSERT_EQ(triangles.size(), 12u);
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const Vec3 &a = corners[triangles[t]], &b = corners[triangles[t + 1]], &c = corners[triangles[t + 2]];
            double nx = ((double)b.y - a.y) * ((double)c.z - a.z) - ((double)b.z - a.z) * ((double)c.y - a.y);
            EXPECT_GT(nx * facing, 0) << "triangle " << t / 3 << " faces the other way";
        }
    }
}

TEST(Triangulate, AFaceFarFromFlatKeepsBothHalves)
{
    // Folded at right angles: flattened, two corners fall on one place.
    std::vector<Vec3> folded = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 8}};
    std::vector<int> triangles;
    ASSERT_EQ(TriangulatePolygon(folded.data(), 4, &triangles), 1);
    ASSERT_EQ(triangles.size(), 6u);
    // Split along a diagonal: every corner in one triangle or both, none missing.
    std::vector<int> used(4, 0);
    for (int i : triangles) used[i]++;
    for (int k = 0; k < 4; k++) EXPECT_GE(used[k], 1) << k;
    EXPECT_TRUE((used[0] == 2 && used[2] == 2) || (used[1] == 2 && used[3] == 2));
}

TEST(Triangulate, AnOutlineThatCrossesItselfIsRefused)
{
    std::vector<Vec3> bowtie = Flat({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    std::vector<int> triangles;
    EXPECT_EQ(TriangulatePolygon(bowtie.data(), 4, &triangles), 0);
    std::vector<Vec3> figure8 = Flat({{0, 0}, {4, 0}, {4, 2}, {1, -2}, {1, 4}, {0, 4}});
    triangles.clear();
    EXPECT_EQ(TriangulatePolygon(figure8.data(), 6, &triangles), 0);
}

}  // namespace
