// Small scenes drawn straight through the submission calls, compared to the
// pixel with golden PNGs in tests/raster/golden/. After a deliberate change to
// the drawing, regenerate them with
//     VELQ_UPDATE_GOLDEN=1 ./build/tests/test_raster --gtest_filter='Golden*'
// and look at every changed PNG before committing it.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/memory.h"
#include "image/png.h"
#include "raster_fixture.h"

namespace {

const int kWidth = 128, kHeight = 96;

void ExpectGolden(const char *name, const uint32_t *pixels, int width, int height)
{
    std::string path = std::string(VELQ_SOURCE_DIR) + "/tests/raster/golden/" + name;
    const char *update = getenv("VELQ_UPDATE_GOLDEN");
    if (update && update[0] == '1') {
        ASSERT_EQ(SavePNG(path.c_str(), pixels, width, height), 1);
        return;
    }
    int w = 0, h = 0;
    uint32_t *golden = LoadPNG(path.c_str(), &w, &h);
    ASSERT_NE(golden, nullptr) << path;
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    int differing = 0;
    for (int i = 0; i < width * height; i++) differing += (golden[i] & 0xFFFFFF) != (pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << path;
    MemFree(golden);
}

// A 32 x 32 checkerboard of 8 x 8 squares with a thin border in each square.
TestTexture Checker(uint32_t a, uint32_t b)
{
    TestTexture t(32, 32, 0);
    for (int r = 0; r < 32; r++)
        for (int c = 0; c < 32; c++)
            t.texels[r * 32 + c] = (r % 8 == 0 || c % 8 == 0) ? 0x00F0F0F0 : ((r / 8 + c / 8) % 2 ? a : b);
    return t;
}

void FillGradient(Canvas &canvas)
{
    for (int y = 0; y < canvas.height; y++)
        for (int x = 0; x < canvas.width; x++)
            canvas.pixels()[y * canvas.width + x] = (uint32_t)(0x20 + y) << 8 | (uint32_t)(0x30 + x / 2);
}

TEST(Golden, TexturedFacesBlendsTintAndWire)
{
    Canvas canvas(kWidth, kHeight, 0, 64.0f);
    FillGradient(canvas);
    TestTexture checker = Checker(0x00C03020, 0x00206090), plain(4, 4, 0x00906020);
    // A floor receding from z = 12 to z = 120, perspective-correct.
    RasterVertex floor[4] = {{-14, -9, 12}, {14, -9, 12}, {60, -9, 120}, {-60, -9, 120}};
    TexCoord floor_t[4] = {{0, 0}, {0, 64}, {192, 64}, {192, 0}};
    SubmitFace(canvas.pixels(), 4, floor, floor_t, checker.map(), 0);
    // The same texture, affine, on a tilted triangle.
    RasterVertex tilted[3] = {{-30, 20, 40}, {-36, -4, 30}, {-6, 8, 50}};
    TexCoord tilted_t[3] = {{0, 0}, {40, 0}, {20, 40}};
    SubmitFace(canvas.pixels(), 3, tilted, tilted_t, checker.map(), FaceAffine);
    // Averaged and added over what is drawn.
    RasterVertex half[4] = {{-10, 12, 24}, {-10, -2, 24}, {8, -2, 24}, {8, 12, 24}};
    TexCoord quad_t[4] = {{0, 0}, {32, 0}, {32, 32}, {0, 32}};
    SubmitFace(canvas.pixels(), 4, half, quad_t, checker.map(), FaceBlendHalf);
    RasterVertex add[4] = {{2, 8, 20}, {2, -4, 20}, {16, -4, 20}, {16, 8, 20}};
    SubmitFace(canvas.pixels(), 4, add, quad_t, plain.map(), FaceBlendAdd);
    // Outlined only, and filled and outlined.
    RasterVertex wire[3] = {{20, 14, 30}, {18, 2, 30}, {34, 10, 30}};
    SubmitFace(canvas.pixels(), 3, wire, tilted_t, checker.map(), FaceWire);
    RasterVertex both[3] = {{24, 0, 40}, {22, -12, 40}, {42, -4, 40}};
    SubmitFace(canvas.pixels(), 3, both, tilted_t, checker.map(), FaceAffine | FaceWire);
    // The depth tint of a wall at z = 60 over everything behind it.
    RasterVertex wall[4] = {{-200, 200, 60}, {-200, -200, 60}, {200, -200, 60}, {200, 200, 60}};
    SubmitFace(canvas.pixels(), 4, wall, quad_t, RasterMap{nullptr, 0, 0, 4}, FaceDepthTint);
    // A screen-space triangle without depth.
    ScreenPoint screen[3] = {{-62.5f, -46.5f}, {-62.5f, -20.5f}, {-30.5f, -40.5f}};
    TexCoord screen_t[3] = {{0, 0}, {26, 0}, {6, 32}};
    SubmitScreen(canvas.pixels(), 3, screen, screen_t, checker.map());
    EXPECT_TRUE(canvas.GuardsIntact());
    ExpectGolden("faces.png", canvas.pixels(), kWidth, kHeight);
}

TEST(Golden, SecondMapsAndAShadowReceiver)
{
    Canvas canvas(kWidth, kHeight, 0x00303030, 64.0f);
    TestTexture checker = Checker(0x00A08040, 0x00405080);
    std::vector<uint8_t> bytes(128 * 128);
    for (int r = 0; r < 128; r++)
        for (int c = 0; c < 128; c++) bytes[r * 128 + c] = (uint8_t)(((r / 16 + c / 16) % 2) * 96 + r / 2);
    std::vector<uint32_t> rgb(16 * 16);
    for (int i = 0; i < 256; i++) rgb[i] = (uint32_t)((i % 16) * 16) << 16 | (uint32_t)((i / 16) * 16);
    RasterMap map8 = {bytes.data(), 128, 128, 1}, map32 = {rgb.data(), 16, 16, 4};
    struct Tile {
        float x;
        uint32_t flags;
        RasterMap map;
    } tiles[4] = {{-58, 0, map8}, {-28, FaceMapSub8, map8}, {2, FaceMapAdd32, map32}, {32, FaceMapSub32, map32}};
    for (const Tile &tile : tiles) {
        float x0 = tile.x * 0.25f, x1 = (tile.x + 26) * 0.25f;
        RasterVertex p[4] = {{x0, 11.5f, 16}, {x0, 2, 16}, {x1, 2, 16}, {x1, 11.5f, 16}};
        TexCoord t[4] = {{0, 0}, {40, 0}, {40, 32}, {0, 32}};
        TexCoord m[4] = {{0, 0}, {128, 16}, {128, 144}, {0, 128}};
        SubmitTwoMap(canvas.pixels(), 4, p, t, m, checker.map(), tile.map, tile.flags);
    }

    // A caster seen from a light into a 256 x 256 depth map, then a receiver
    // floor whose map coordinates are its corners seen from that light.
    std::vector<int16_t> depth_map(256 * 256, 0);
    std::vector<uint8_t> light_map(256 * 256);
    for (int r = 0; r < 256; r++)
        for (int c = 0; c < 256; c++) light_map[r * 256 + c] = (uint8_t)((std::abs(r - 128) + std::abs(c - 128)) / 2);
    Viewport main_view = raster_state.viewport;
    UseMapViewport(256, 256);
    SetViewport(256, 256);
    SetProjectionScale(128.0f);
    RasterVertex caster[3] = {{-6, 8, 30}, {-10, -6, 30}, {8, -2, 30}};
    ScreenPoint caster_points[3];
    float caster_depths[3];
    SubmitShadowDepth(depth_map.data(), 3, caster, caster_points, caster_depths);
    RasterVertex floor_light[4] = {{-30, 30, 50}, {-30, -30, 50}, {30, -30, 50}, {30, 30, 50}};
    ScreenPoint floor_points[4];
    float floor_depths[4];
    SubmitShadowDepth(depth_map.data(), 4, floor_light, floor_points, floor_depths);  // behind the caster
    RestoreViewport();
    raster_state.viewport = main_view;
    RasterVertex floor[4] = {{-30, -2, 60}, {-30, -14, 20}, {30, -14, 20}, {30, -2, 60}};
    TexCoord floor_t[4] = {{0, 0}, {64, 0}, {64, 64}, {0, 64}}, floor_m[4];
    for (int i = 0; i < 4; i++) floor_m[i] = {floor_points[i].y + 129, floor_points[i].x + 129};
    SubmitShadowReceiver(canvas.pixels(), 4, floor, floor_t, floor_m, checker.map(), depth_map.data(), light_map.data(),
                         256, 256, floor_depths);
    EXPECT_TRUE(canvas.GuardsIntact());
    ExpectGolden("maps.png", canvas.pixels(), kWidth, kHeight);
}

TEST(Golden, PlanarShadowStamps)
{
    RoundDownScope round_down;
    TestTexture picture = Checker(0x00E0A060, 0x0060A0E0);
    std::vector<uint32_t> buffer(64 * 64);
    for (int i = 0; i < 64 * 64; i++) buffer[i] = picture.texels[(i / 64 % 32) * 32 + i % 32];
    ScreenPoint a[3] = {{4.5f, 6.25f}, {10.5f, 40.75f}, {40.5f, 20.5f}};
    ScreenPoint b[3] = {{20.5f, 10.5f}, {18.25f, 50.5f}, {60.5f, 44.5f}};
    ScreenPoint c[4] = {{-10.5f, 44.5f}, {-10.5f, 70.5f}, {30.5f, 70.5f}, {30.5f, 44.5f}};
    StampPlanarShadow(3, a, buffer.data(), 64, 64, 0, 0, 64, 64);
    StampPlanarShadow(3, b, buffer.data(), 64, 64, 0, 0, 64, 64);  // overlaps a: darkened once
    StampPlanarShadow(4, c, buffer.data(), 64, 64, 2, 2, 62, 62);  // clipped to the rectangle
    ExpectGolden("stamps.png", buffer.data(), 64, 64);
}

}  // namespace
