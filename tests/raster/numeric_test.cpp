// Numeric conventions and the viewport: the float-to-integer conversions with
// their out-of-range rule, texture sides, the rounding scope, the viewport setters.
#include <cfenv>
#include <cmath>
#include <limits>

#include "raster_fixture.h"

namespace {

// The value both conversions give for NaN, infinities and anything outside int32; its bits are
// those of -2^31 too, so that input and a rejected one read the same.
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const int32_t kInvalid = (int32_t)0x80000000;

// Floor rounds toward minus infinity and truncation toward zero, so -0.25 gives -1 and 0, and even
// -1e-30 floors to -1; 2147483520 is the largest float below 2^31.
TEST(Numeric, FloorAndTruncateWithTheOutOfRangeRule)
{
    RoundDownScope round_down;
    struct Case {
        float x;
        int32_t floor, trunc;
    } cases[] = {
        {2.5f, 2, 2},
        {-2.5f, -3, -2},
        {-0.25f, -1, 0},
        {7.0f, 7, 7},
        {-7.0f, -7, -7},
        {1e-30f, 0, 0},
        {-1e-30f, -1, 0},
        {2147483520.0f, 2147483520, 2147483520},
        {-2147483648.0f, kInvalid, kInvalid},  // exactly -2^31: in range, and the same bits
        {2147483648.0f, kInvalid, kInvalid},
        {-2147483904.0f, kInvalid, kInvalid},
        {kInf, kInvalid, kInvalid},
        {-kInf, kInvalid, kInvalid},
        {kNaN, kInvalid, kInvalid},
        {1e30f, kInvalid, kInvalid},
    };
    for (const Case &c : cases) {
        // Tags each failure with the input that caused it.
        SCOPED_TRACE(c.x);
        EXPECT_EQ(FloorToInt(c.x), c.floor);
        EXPECT_EQ(TruncToInt(c.x), c.trunc);
    }
}

// Sides that are powers of two from 2 to 4096 give their exponent; every other side here gives 1,
// including 1, 0, negatives, non-powers and 8192.
TEST(Numeric, TextureLog2AddressesOddSidesAsTwo)
{
    struct Case {
        int size, log2;
    } cases[] = {{4, 2}, {8, 3},  {128, 7}, {4096, 12}, {2, 1},    {1, 1},
                 {0, 1}, {-4, 1}, {3, 1},   {6, 1},     {8192, 1}, {5000, 1}};
    for (const Case &c : cases) EXPECT_EQ(TextureLog2(c.size), c.log2) << c.size;
}

TEST(Numeric, RoundDownScopeRestoresTheModeAndNests)
{
    ASSERT_EQ(fesetround(FE_TONEAREST), 0);
    {
        RoundDownScope outer;
        EXPECT_EQ(fegetround(), FE_DOWNWARD);
        // Volatile forces the division to happen at run time under the current mode, not to be
        // folded into a constant at compile time.
        volatile float third = 1.0f, three = 3.0f;
        EXPECT_EQ(third / three, 0.333333313465118408203125f);  // rounded down, not to nearest
        {
            RoundDownScope inner;
            EXPECT_EQ(fegetround(), FE_DOWNWARD);
        }
        // Leaving the inner scope puts back the mode it found, which was already downward.
        EXPECT_EQ(fegetround(), FE_DOWNWARD);
    }
    EXPECT_EQ(fegetround(), FE_TONEAREST);
    // A scope also restores a mode other than to-nearest.
    fesetround(FE_UPWARD);
    {
        RoundDownScope scope;
    }
    EXPECT_EQ(fegetround(), FE_UPWARD);
    // Later tests expect to-nearest again.
    fesetround(FE_TONEAREST);
}

TEST(Viewport, SettersGiveTheClipRectangleCentreAndScale)
{
    struct Case {
        int w, h, xmin, xmax, ymin, ymax, centre;
        float scale;
    } cases[] = {
        {640, 480, -321, 319, -240, 239, 153920, 320.0f},
        {256, 256, -129, 127, -128, 127, 32896, 128.0f},
    };
    for (const Case &c : cases) {
        SetViewport(c.w, c.h);
        EXPECT_EQ(raster_state.viewport.width, c.w);
        EXPECT_EQ(raster_state.viewport.height, c.h);
        EXPECT_EQ(raster_state.viewport.xmin, c.xmin);
        EXPECT_EQ(raster_state.viewport.xmax, c.xmax);
        EXPECT_EQ(raster_state.viewport.ymin, c.ymin);
        EXPECT_EQ(raster_state.viewport.ymax, c.ymax);
        EXPECT_EQ(raster_state.viewport.centre, c.centre);
        EXPECT_EQ(raster_state.viewport.projection_scale, c.scale);
    }
}

// Only the rectangle and centre are saved and put back, so a scale or depth buffer set while the
// map viewport is in use survives the restore.
TEST(Viewport, MapViewportIsUndoneExactlyAndKeepsScaleAndDepthBuffer)
{
    int16_t zbuffer[4], mask[4];
    SetViewport(640, 480);
    SetDepthBuffer(zbuffer);
    UseMapViewport(256, 128);
    EXPECT_EQ(raster_state.viewport.width, 256);
    EXPECT_EQ(raster_state.viewport.height, 128);
    EXPECT_EQ(raster_state.viewport.xmin, 0);
    EXPECT_EQ(raster_state.viewport.xmax, 255);
    EXPECT_EQ(raster_state.viewport.ymin, 0);
    EXPECT_EQ(raster_state.viewport.ymax, 127);
    EXPECT_EQ(raster_state.viewport.centre, 0);
    SetProjectionScale(99.0f);
    SetDepthBuffer(mask);
    RestoreViewport();
    EXPECT_EQ(raster_state.viewport.width, 640);
    EXPECT_EQ(raster_state.viewport.height, 480);
    EXPECT_EQ(raster_state.viewport.xmin, -321);
    EXPECT_EQ(raster_state.viewport.ymax, 239);
    EXPECT_EQ(raster_state.viewport.centre, 153920);
    EXPECT_EQ(raster_state.viewport.projection_scale, 99.0f);
    EXPECT_EQ(raster_state.viewport.zbuffer, mask);
    // Clears the pointer to the local array so no later test draws through it.
    SetDepthBuffer(nullptr);
}

}  // namespace
