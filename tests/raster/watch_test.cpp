// The submission watcher: every submission call reports what it was given, on
// entry, before anything is drawn, and only while a watcher is set.
#include <vector>

#include "raster_fixture.h"

namespace {

// One record per reported call; input pointers are kept only as present or absent, while target,
// texture and map pointers are kept so they can be compared with the buffers the test passed in.
struct Seen {
    SubmissionKind kind;
    const void *target;
    int n;
    bool has_positions, has_points, has_coords, has_map_coords;
    const void *texture, *map;
    uint32_t flags;
    uint32_t centre_pixel;  // the frame's centre pixel when the call was reported
};
// File-scope state, because the watcher is a plain function with no user data; `watched` must
// point at the canvas before the watcher is set, since `Note` reads from it.
std::vector<Seen> seen;
Canvas *watched = nullptr;

// Copies the submission's fields and also samples pixel (0, 0) at the moment of the report, so the
// test can tell whether the fill had drawn yet.
void Note(const Submission &s)
{
    seen.push_back({s.kind, s.target, s.n, s.positions != nullptr, s.points != nullptr, s.coords != nullptr,
                    s.map_coords != nullptr, s.texture.pixels, s.map.pixels, s.flags, watched->at(0, 0)});
}

TEST(Watch, EverySubmissionIsReportedBeforeItDraws)
{
    Canvas canvas(32, 32, 0, 16.0f);
    watched = &canvas;
    TestTexture texture(4, 4, 0x00808080), map(4, 4, 0x00101010);
    std::vector<uint8_t> bytes(256 * 256, 7);
    std::vector<int16_t> depth_map(256 * 256, 0);
    // A square over the centre at z = 16 (a unit is a pixel), counter-clockwise.
    RasterVertex p[3] = {{-8, -8, 16}, {8, -8, 16}, {0, 8, 16}};
    TexCoord t[3] = {{0, 0}, {3, 0}, {0, 3}};
    ScreenPoint points[3] = {{-8, 8}, {8, 8}, {0, -8}}, out[3];
    float depths[3] = {1e9f, 1e9f, 1e9f}, out_depths[3];
    // Drops any reports left from an earlier run so that indices 0 to 5 line up with the calls
    // below.
    seen.clear();
    raster_state.watch_submission = Note;
    SubmitFace(canvas.pixels(), 3, p, t, texture.map(), FaceAffine);
    // Clears the centre that the first face drew, so a zero seen by the next report proves it came
    // before that call drew.
    canvas.at(0, 0) = 0;
    SubmitTwoMap(canvas.pixels(), 3, p, t, t, texture.map(), map.map(), FaceMapSub32);
    SubmitScreen(canvas.pixels(), 3, points, t, texture.map());
    SubmitShadowDepth(depth_map.data(), 3, p, out, out_depths);
    // Cleared again for the shadow receiver, the third fill whose centre is checked.
    canvas.at(0, 0) = 0;
    SubmitShadowReceiver(canvas.pixels(), 3, p, t, t, texture.map(), depth_map.data(), bytes.data(), 256, 256, depths);
    StampPlanarShadow(3, points, texture.texels.data(), 4, 4, 0, 0, 4, 4);
    // With the watcher unset, the following `SubmitFace` must not be reported; the size check
    // against six entries proves that.
    raster_state.watch_submission = nullptr;
    SubmitFace(canvas.pixels(), 3, p, t, texture.map(), FaceAffine);
    // Reset after the watcher is gone, because `Note` would dereference it.
    watched = nullptr;

    // No count field, since every call in the test passes 3 corners.
    struct Expected {
        SubmissionKind kind;
        const void *target;
        bool positions, points, coords, map_coords;
        const void *texture, *map;
        uint32_t flags;
    };
    // Entries follow call order; screen and stamp calls carry points instead of positions, the
    // depth pass targets the depth map with no texture, and the stamp's target is the texture
    // itself.
    const Expected expected[] = {
        {SUBMIT_FACE, canvas.pixels(), true, false, true, false, texture.texels.data(), nullptr, FaceAffine},
        {SUBMIT_TWO_MAP, canvas.pixels(), true, false, true, true, texture.texels.data(), map.texels.data(),
         FaceMapSub32},
        {SUBMIT_SCREEN, canvas.pixels(), false, true, true, false, texture.texels.data(), nullptr, 0},
        {SUBMIT_SHADOW_DEPTH, depth_map.data(), true, false, false, false, nullptr, nullptr, 0},
        {SUBMIT_SHADOW_RECEIVER, canvas.pixels(), true, false, true, true, texture.texels.data(), bytes.data(), 0},
        {SUBMIT_STAMP, texture.texels.data(), false, true, false, false, texture.texels.data(), nullptr, 0},
    };
    // Asserted first so the loop and the `seen[4]` read below stay in bounds.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (size_t i = 0; i < seen.size(); i++) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        const Seen &s = seen[i];
        const Expected &e = expected[i];
        EXPECT_EQ(s.kind, e.kind);
        EXPECT_EQ(s.target, e.target);
        EXPECT_EQ(s.n, 3);
        EXPECT_EQ(s.has_positions, e.positions);
        EXPECT_EQ(s.has_points, e.points);
        EXPECT_EQ(s.has_coords, e.coords);
        EXPECT_EQ(s.has_map_coords, e.map_coords);
        EXPECT_EQ(s.texture, e.texture);
        EXPECT_EQ(s.map, e.map);
        EXPECT_EQ(s.flags, e.flags);
    }
    // The fills had not yet drawn when they were reported (each first clears the centre).
    EXPECT_EQ(seen[0].centre_pixel, 0u);
    EXPECT_EQ(seen[1].centre_pixel, 0u);
    EXPECT_EQ(seen[4].centre_pixel, 0u);
    // After the unwatched `SubmitFace` and the receiver, the centre is no longer zero.
    EXPECT_NE(canvas.at(0, 0), 0u);  // and they do draw
}

}  // namespace
