// Fill modes: the choice by the face flags, each colour formula on hand-picked
// pixels, the depth format and test, texel addressing and wrap, perspective runs,
// the maps each mode refuses, and the drawers' report lines.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "raster_fixture.h"

namespace {

// A face parallel to the screen at depth z, covering screen x0..x1, y0..y1 (a
// counter-clockwise quad), with texture coordinates per corner: top-left,
// bottom-left, bottom-right, top-right.
struct Quad {
    RasterVertex p[4];
    TexCoord t[4];
    TexCoord t2[4];
};

Quad ScreenQuad(float x0, float y0, float x1, float y1, float z, TexCoord tex = {0, 0}, TexCoord map = {0, 0})
{
    float k = z / raster_state.viewport.projection_scale;
    Quad q;
    float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
    for (int i = 0; i < 4; i++) q.p[i] = {xs[i] * k, -ys[i] * k, z}, q.t[i] = tex, q.t2[i] = map;
    return q;
}

// Draws a 8 x 8 quad around the centre of a 32 x 32 canvas of `background`
// pixels at z = 16 (with the projection scale 16, screen coordinates are exact),
// and returns the centre pixel.
uint32_t DrawFace(uint32_t texel, uint32_t background, uint32_t flags, int16_t stored_depth = 0)
{
    Canvas canvas(32, 32, background, 16.0f);
    std::fill(canvas.depth.data(), canvas.depth.data() + canvas.depth.size(), stored_depth);
    TestTexture texture(4, 4, texel);
    Quad q = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 16.0f);
    SubmitFace(canvas.pixels(), 4, q.p, q.t, texture.map(), flags);
    EXPECT_TRUE(canvas.GuardsIntact());
    return canvas.at(0, 0);
}

TEST(Fill, FlagsChooseTheModeAndItsColourFormula)
{
    struct Case {
        const char *name;
        uint32_t flags, texel, frame, want;
    } cases[] = {
        {"perspective: the texel, all 32 bits", 0, 0x12345678, 0x00FFFFFF, 0x12345678},
        {"affine: the texel, all 32 bits", FaceAffine, 0x12345678, 0x00FFFFFF, 0x12345678},
        {"half: white over black", FaceBlendHalf, 0x00FFFFFF, 0x00000000, 0x007F7F7F},
        {"half: each channel floor(t/2) + floor(d/2), top byte 0", FaceBlendHalf, 0xFF0000FF, 0xFF00FF01, 0x00007F7F},
        {"add: saturates", FaceBlendAdd, 0x00808080, 0x00808080, 0x00FFFFFF},
        {"add: per channel, top byte of the texel", FaceBlendAdd, 0xAB102030, 0xCD0F0F0F, 0xAB1F2F3F},
        {"half wins over add", FaceBlendHalf | FaceBlendAdd, 0x00FFFFFF, 0x00000000, 0x007F7F7F},
        {"mirror alone: nothing", FaceMirror, 0x00FFFFFF, 0x00123456, 0x00123456},
        {"mirror with half: averaged", FaceMirror | FaceBlendHalf, 0x00FFFFFF, 0x00000000, 0x007F7F7F},
        // Over a cleared depth buffer the depth difference 16384 >> 3 caps the tint at 255.
        {"depth tint wins over every other flag", FaceDepthTint | FaceBlendAdd | FaceMirror | FaceWire, 0x00FFFFFF,
         0x7F406080, 0x7F000080},
        {"wire alone: the face is not filled", FaceWire, 0x00FFFFFF, 0x00000000, 0x00000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrawFace(c.texel, c.frame, c.flags), c.want);
    }
}

TEST(Fill, DepthTintDarkensGreenAndRedByTheDepthDifference)
{
    // A face at z = 16 has the depth 2^34 / 16 >> 16 = 16384.
    struct Case {
        int16_t stored;
        uint32_t frame, want;
    } cases[] = {
        {16384, 0x00FFFFFF, 0x00FFFFFF},         // equal depths: passes, δ = 0
        {16384 - 80, 0x0064050C, 0x005A000C},    // δ = 10: red 100 -> 90, green 5 -> 0, blue kept
        {16384 - 2040, 0xEEFFFFFF, 0xEE0000FF},  // δ = 255: green and red gone, top byte kept
        {16385, 0x00FFFFFF, 0x00FFFFFF},         // nearer surface in front: not touched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Canvas canvas(32, 32, c.frame, 16.0f);
        std::fill(canvas.depth.data(), canvas.depth.data() + canvas.depth.size(), c.stored);
        Quad q = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 16.0f);
        SubmitFace(canvas.pixels(), 4, q.p, q.t, RasterMap{nullptr, 0, 0, 4}, FaceDepthTint);
        EXPECT_EQ(canvas.at(0, 0), c.want);
        EXPECT_EQ(canvas.z(0, 0), std::max<int16_t>(c.stored, 16384));
    }
}

TEST(Fill, DepthIsTheUpperHalfOfTwoTo34OverZ)
{
    Canvas canvas(32, 32, 0, 16.0f);
    TestTexture red(4, 4, 0x00FF0000), blue(4, 4, 0x000000FF);
    Quad near10 = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 10.0f), far20 = ScreenQuad(-8.5f, -8.5f, 8.5f, 8.5f, 20.0f);
    SubmitFace(canvas.pixels(), 4, near10.p, near10.t, red.map(), FaceAffine);
    EXPECT_EQ(canvas.z(0, 0), 26214);
    SubmitFace(canvas.pixels(), 4, far20.p, far20.t, blue.map(), FaceAffine);  // behind: hidden there
    EXPECT_EQ(canvas.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(canvas.at(6, 6), 0x000000FFu);
    EXPECT_EQ(canvas.z(6, 6), 13107);  // 2^34 / 20 >> 16
    // Nearer than z = 8 the depth overflows to -32768: never drawn over a cleared buffer.
    Canvas cleared(32, 32, 0, 16.0f);
    Quad near6 = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 6.0f);
    SubmitFace(cleared.pixels(), 4, near6.p, near6.t, red.map(), 0);
    SubmitFace(cleared.pixels(), 4, near6.p, near6.t, red.map(), FaceAffine);
    EXPECT_EQ(cleared.CountNot(0), 0);
}

TEST(Fill, TexelAddressingWrapsByThePowerOfTwoPartOfEachSide)
{
    struct Case {
        int width, height;
        TexCoord at;
        uint32_t want;
    } cases[] = {
        {8, 4, {-1.0f, -1.0f}, 3 * 8 + 7},  // -1 is the last row and column
        {8, 4, {5.0f, 10.0f}, 1 * 8 + 2},   // 5 mod 4, 10 mod 8
        {8, 4, {2.75f, 3.5f}, 2 * 8 + 3},
        {6, 6, {1.0f, 3.0f}, 1 * 2 + 1},  // a side of 6 is addressed as 2: rows of 2 texels
        {2, 8, {7.0f, 5.0f}, 7 * 2 + 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.at.u << "," << c.at.v);
        TestTexture texture = TestTexture::Indexed(c.width, c.height);
        for (uint32_t flags : {0u, (uint32_t)FaceAffine}) {
            Canvas canvas(32, 32, 0xFFFFFFFF, 16.0f);
            Quad q = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 16.0f, c.at);
            SubmitFace(canvas.pixels(), 4, q.p, q.t, texture.map(), flags);
            EXPECT_EQ(canvas.at(0, 0), c.want);
            EXPECT_EQ(canvas.at(-4, 4), c.want);
        }
        Canvas canvas(32, 32, 0xFFFFFFFF, 16.0f);
        ScreenPoint points[3] = {{-4.5f, -4.5f}, {-4.5f, 4.5f}, {4.5f, 4.5f}};
        TexCoord coords[3] = {c.at, c.at, c.at};
        SubmitScreen(canvas.pixels(), 3, points, coords, texture.map());
        EXPECT_EQ(canvas.at(-3, 3), c.want);
    }
}

// One row of 16 or 17 pixels (columns 1..16 or 1..17) at z = 16, its column
// coordinate rising by 349525 / 2^20 texel per pixel: 21845 + 5/16 in 16.16, so
// every run of 16 pixels advances by exactly 349525, whose step rounds to 21845.
// The first pixel centre lies at the 16.16 coordinate 43693. The accumulator is
// stepped, never reset to the divided value, so pixel i shows column
// (43693 + 21845 i) >> 16 in every run, also on the 17th pixel (393213 -> 5,
// where 43693 + 349525 = 393218 would give 6).
TEST(Fill, PerspectiveRunsOf16PixelsAreSteppedNotReset)
{
    const uint32_t want[17] = {0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5};
    TestTexture texture = TestTexture::Indexed(64, 4);
    for (int count : {16, 17}) {
        SCOPED_TRACE(count);
        Canvas canvas(64, 16, 0xFFFFFFFF, 16.0f);
        const float v_left = 1048651.0f / 2097152.0f;  // 2^21
        float v_right = v_left + (float)count * (349525.0f / 1048576.0f);
        Quad q = ScreenQuad(0.5f, -0.5f, 0.5f + (float)count, 0.5f, 16.0f);
        for (int i = 0; i < 4; i++) q.t[i] = {0.0f, i < 2 ? v_left : v_right};
        SubmitFace(canvas.pixels(), 4, q.p, q.t, texture.map(), 0);
        EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFFFu);
        for (int i = 0; i < count; i++) EXPECT_EQ(canvas.at(1 + i, 0), want[i]) << "pixel " << i;
        EXPECT_EQ(canvas.at(1 + count, 0), 0xFFFFFFFFu);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

// A face receding from z = 16 to z = 80 across the screen (its texel column
// rising from 0 to 250) shows the perspective-correct texel at the first pixel
// of every run of 16, and rising texels in between; an affine fill of it would
// be off by up to 80 texels in the middle.
TEST(Fill, PerspectiveTextureIsCorrectAtEveryRunStart)
{
    Canvas canvas(256, 16, 0xFFFFFFFF, 128.0f);
    TestTexture texture = TestTexture::Indexed(256, 4);
    const double z0 = 16, z1 = 80, x0 = -15, x1 = 75;  // screen x -120 and 120
    RasterVertex p[4] = {{(float)x0, 0.05f, (float)z0},
                         {(float)x0, -0.05f, (float)z0},
                         {(float)x1, -0.25f, (float)z1},
                         {(float)x1, 0.25f, (float)z1}};
    TexCoord t[4] = {{0, 0}, {0, 0}, {0, 250}, {0, 250}};
    SubmitFace(canvas.pixels(), 4, p, t, texture.map(), 0);
    int first = -119, run_starts = 0;
    uint32_t previous = 0;
    ASSERT_EQ(canvas.at(first - 1, 0), 0xFFFFFFFFu);
    for (int c = first; c <= 120; c++) {
        uint32_t texel = canvas.at(c, 0);
        ASSERT_NE(texel, 0xFFFFFFFFu) << c;
        // v / z and 1 / z are linear in screen x.
        double s = (c - x0 * 128 / z0) / (x1 * 128 / z1 - x0 * 128 / z0);
        double v = (s * 250 / z1) / ((1 - s) / z0 + s / z1);
        EXPECT_GE(texel, previous) << "column " << c;
        previous = texel;
        if ((c - first) % 16 == 0 && std::fabs(v - std::round(v)) > 0.01) {
            EXPECT_EQ(texel, (uint32_t)std::floor(v)) << "run start " << c;
            run_starts++;
        }
    }
    EXPECT_GT(run_starts, 10);
}

TEST(Fill, SecondMapFormulas)
{
    std::vector<uint8_t> bytes(128 * 128, 0x20);
    std::vector<uint32_t> add32(4 * 4, 0x00F00101), sub32(4 * 4, 0x00200110);
    struct Case {
        const char *name;
        uint32_t flags;
        RasterMap map;
        uint32_t want;
    } cases[] = {
        {"add 8-bit", 0, {bytes.data(), 128, 128, 1}, 0x55304050},
        {"subtract 8-bit", FaceMapSub8, {bytes.data(), 128, 128, 1}, 0x55000010},
        {"add 32-bit, saturating per channel", FaceMapAdd32, {add32.data(), 4, 4, 4}, 0x55FF2131},
        {"subtract 32-bit, brighter map gives 0, never wraps", FaceMapSub32, {sub32.data(), 4, 4, 4}, 0x55001F20},
        {"subtract 8-bit wins", FaceMapSub8 | FaceMapAdd32, {bytes.data(), 128, 128, 1}, 0x55000010},
    };
    TestTexture texture(4, 4, 0x55102030);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(32, 32, 0, 16.0f);
        Quad q = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 16.0f);
        SubmitTwoMap(canvas.pixels(), 4, q.p, q.t, q.t2, texture.map(), c.map, c.flags);
        EXPECT_EQ(canvas.at(0, 0), c.want);
        EXPECT_EQ(canvas.z(0, 0), 16384);
    }
}

// The 8-bit map is always addressed as 128 x 128 bytes; its stated sides scale
// the coordinates, so they agree with the addressing only at 128 (64 x 64
// 32-bit texels hold the 16384 bytes, read bytewise).
TEST(Fill, EightBitMapIsAddressedAs128By128)
{
    std::vector<uint8_t> bytes(256 * 256);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (uint8_t)(i % 251);
    struct Case {
        int side;
        size_t byte;
        int texel_bytes;
    } cases[] = {{128, 5 * 128 + 9, 1}, {256, 2 * 128 + 4, 1}, {64, 10 * 128 + 18, 4}};
    TestTexture black(4, 4, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        Canvas canvas(32, 32, 0, 16.0f);
        Quad q = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 16.0f, {0, 0}, {5.0f, 9.0f});
        SubmitTwoMap(canvas.pixels(), 4, q.p, q.t, q.t2, black.map(), {bytes.data(), c.side, c.side, c.texel_bytes}, 0);
        EXPECT_EQ(canvas.at(0, 0), bytes[c.byte] * 0x010101u);
    }
}

// Maps whose reads would leave them are refused, silently; everything else draws.
TEST(Fill, MapsTooSmallForTheirModeAreRefused)
{
    std::vector<uint32_t> pixels(128 * 128, 0x00404040);
    std::vector<uint8_t> bytes(128 * 128, 0x10);
    const void *none = nullptr;
    struct Case {
        const char *name;
        RasterMap texture, map;
        uint32_t flags;
        bool two_map, drawn;
    } cases[] = {
        {"4 x 4", {pixels.data(), 4, 4, 4}, {}, FaceAffine, false, true},
        {"6 x 3, addressed as 2 x 2", {pixels.data(), 6, 3, 4}, {}, 0, false, true},
        {"a side of 1", {pixels.data(), 1, 4, 4}, {}, FaceAffine, false, false},
        {"a height of 1", {pixels.data(), 4, 1, 4}, {}, 0, false, false},
        {"no pixels", {none, 4, 4, 4}, {}, FaceBlendAdd, false, false},
        {"an 8-bit texture", {bytes.data(), 4, 4, 1}, {}, FaceAffine, false, false},
        {"no texture for a depth tint", {none, 0, 0, 4}, {}, FaceDepthTint, false, true},
        {"8-bit map of 128 x 128", {pixels.data(), 4, 4, 4}, {bytes.data(), 128, 128, 1}, 0, true, true},
        {"8-bit map of 64 x 64", {pixels.data(), 4, 4, 4}, {bytes.data(), 64, 64, 1}, 0, true, false},
        {"8-bit mode on 64 x 64 32-bit texels (16384 bytes)",
         {pixels.data(), 4, 4, 4},
         {pixels.data(), 64, 64, 4},
         FaceMapSub8,
         true,
         true},
        {"32-bit mode given an 8-bit map",
         {pixels.data(), 4, 4, 4},
         {bytes.data(), 128, 128, 1},
         FaceMapAdd32,
         true,
         false},
        {"32-bit map of 2 x 2", {pixels.data(), 4, 4, 4}, {pixels.data(), 2, 2, 4}, FaceMapSub32, true, true},
        {"32-bit map with a side of 1", {pixels.data(), 4, 4, 4}, {pixels.data(), 1, 2, 4}, FaceMapSub32, true, false},
        {"two-map texture with a side of 1", {pixels.data(), 4, 1, 4}, {bytes.data(), 128, 128, 1}, 0, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(32, 32, 0x00FFFFFF, 16.0f);
        Quad q = ScreenQuad(-4.5f, -4.5f, 4.5f, 4.5f, 16.0f);
        testing::internal::CaptureStdout();
        if (c.two_map)
            SubmitTwoMap(canvas.pixels(), 4, q.p, q.t, q.t2, c.texture, c.map, c.flags);
        else
            SubmitFace(canvas.pixels(), 4, q.p, q.t, c.texture, c.flags);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(canvas.at(0, 0) != 0x00FFFFFF, c.drawn);
        EXPECT_TRUE(canvas.GuardsIntact());
    }
}

TEST(Fill, DrawerReportsAndTheirLimits)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    TestTexture texture(4, 4, 0x00808080);
    Canvas canvas(32, 32, 0, 16.0f);
    std::vector<ScreenPoint> many(51, ScreenPoint{1.0f, 1.0f});
    std::vector<TexCoord> coords(51, TexCoord{0, 0});
    testing::internal::CaptureStdout();
    SubmitScreen(canvas.pixels(), 51, many.data(), coords.data(), texture.map());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TRI-Exception: [Wrong number of vertexes in KvDrawPoly!]\a\n");

    ScreenPoint nowhere[3] = {{1, kNaN}, {2, kNaN}, {3, kNaN}};
    testing::internal::CaptureStdout();
    SubmitScreen(canvas.pixels(), 3, nowhere, coords.data(), texture.map());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TRI-Exception: [strange error in KvDrawPoly, find first]\a\n");

    ScreenPoint two[2] = {{-5, -5}, {5, 5}}, flat[3] = {{-5, 2}, {0, 2}, {5, 2}};
    testing::internal::CaptureStdout();
    SubmitScreen(canvas.pixels(), 2, two, coords.data(), texture.map());
    SubmitScreen(canvas.pixels(), 3, flat, coords.data(), texture.map());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(canvas.CountNot(0), 0);
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(Fill, CallerArraysAreOnlyRead)
{
    Canvas canvas(32, 32, 0, 16.0f);
    TestTexture texture(4, 4, 0x00808080);
    RasterVertex p[3] = {{-40, 30, 3}, {-2, -30, 40}, {40, 3, 12}};
    TexCoord t[3] = {{1, 2}, {3, 4}, {5, 6}};
    RasterVertex p_copy[3];
    TexCoord t_copy[3];
    std::copy(p, p + 3, p_copy);
    std::copy(t, t + 3, t_copy);
    SubmitFace(canvas.pixels(), 3, p, t, texture.map(), FaceAffine);
    SubmitFace(canvas.pixels(), 3, p, t, texture.map(), 0);
    EXPECT_EQ(memcmp(p, p_copy, sizeof p), 0);
    EXPECT_EQ(memcmp(t, t_copy, sizeof t), 0);
}

}  // namespace
