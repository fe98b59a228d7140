// Engine start and shut-down, the fixed texture slots, the flare sprites, and the
// texture table's loading (its spellings, and refused files named with their
// reason), sharing and release rules.
#include <cstdio>
#include <cstring>

#include <jpeglib.h>  // needs FILE first

#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/hand.h"
#include "engine3d/lights.h"
#include "engine_fixtures.h"
#include "image/png.h"

namespace {

using EngineStart = SceneDir;

TEST_F(EngineStart, FixedSlotsViewportAndBuffers)
{
    ASSERT_EQ(InitEngine(640, 480), 1);
    EXPECT_EQ(engine_state.engine_error, 0);
    // The viewport of a 640 x 480 frame.
    EXPECT_EQ(raster_state.viewport.xmin, -321);
    EXPECT_EQ(raster_state.viewport.xmax, 319);
    EXPECT_EQ(raster_state.viewport.ymin, -240);
    EXPECT_EQ(raster_state.viewport.ymax, 239);
    EXPECT_EQ(raster_state.viewport.centre, 153920);
    EXPECT_EQ(raster_state.viewport.projection_scale, 320.0f);
    EXPECT_EQ(raster_state.viewport.zbuffer, engine_state.zbuffer);
    // Slot 0 without "standard.bmp": the blue-green gradient, name empty.
    const Texture &standard = engine_state.texture_table.slots[0];
    EXPECT_EQ(standard.width, 128);
    EXPECT_EQ(standard.pixels[3 * 128 + 5], 0x0000060Au);
    EXPECT_STREQ(standard.name, "");
    EXPECT_STREQ(engine_state.texture_table.slots[engine_state.env_slot].name, "$env$");
    EXPECT_EQ(engine_state.texture_table.slots[engine_state.env_slot].width, 256);
    EXPECT_STREQ(engine_state.texture_table.slots[engine_state.shadow_slot].name, "$shadow$");
    EXPECT_EQ(engine_state.texture_table.slots[engine_state.shadow_slot].width, 512);
    EXPECT_EQ(engine_state.texture_table.count, 3);
    for (int slot : {0, engine_state.env_slot, engine_state.shadow_slot})
        EXPECT_EQ(engine_state.texture_table.slots[slot].refs, 1000000000);
    EXPECT_NE(engine_state.depth_map, nullptr);
    EXPECT_EQ(engine_state.light_mask[12345], 0);  // no "zs_mask.bmp"
    engine_state.zbuffer[640 * 480 - 1] = 77;
    ClearZBuffer();
    EXPECT_EQ(engine_state.zbuffer[640 * 480 - 1], 0);
    testing::internal::CaptureStdout();
    ShutdownEngine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // nothing left behind
}

TEST_F(EngineStart, StandardBmpBecomesSlotZero)
{
    WriteSolidBmp("standard.bmp", 64, 32, 24, 0x00C0FFEE);
    ASSERT_EQ(InitEngine(320, 240), 1);
    EXPECT_EQ(engine_state.texture_table.slots[0].width, 64);
    EXPECT_EQ(engine_state.texture_table.slots[0].pixels[100], 0x00C0FFEEu);
    EXPECT_EQ(raster_state.viewport.centre, 320 * 240 / 2 + 160);
    ShutdownEngine();
}

TEST_F(EngineStart, WithoutLensBmpTheFlareStepFailsWithCode3AndReleasesWhatItMade)
{
    std::filesystem::remove("lens.bmp");
    EXPECT_EQ(InitEngine(640, 480), 0);
    EXPECT_EQ(engine_state.engine_error, 3);
    EXPECT_STREQ(EngineErrorText(engine_state.engine_error),
                 "the flare sprite cannot be made: 'lens.bmp' was not found");
    EXPECT_EQ(engine_state.zbuffer, nullptr);
    EXPECT_EQ(engine_state.texture_table.count, 0);  // nothing held (the sanitizer build checks for leaks)
    // A file that stands there but is no BMP: its reason, naming it.
    WriteFile("lens.bmp", Bytes{'G', 'I', 'F', '8', '9', 'a'});
    EXPECT_EQ(InitEngine(640, 480), 0);
    EXPECT_STREQ(EngineErrorText(engine_state.engine_error),
                 "the flare sprite cannot be made: 'lens.bmp' is not a BMP picture (it does not start with \"BM\")");
}

// A standard.bmp or zs_mask.bmp that stands there but is refused leaves the
// engine's own stand-in, and a diagnostic line says which file and why.
TEST_F(EngineStart, RefusedOptionalPicturesAreNamed)
{
    WriteFile("standard.bmp", Bytes{'n', 'o', 'p', 'e'});
    Bytes rle = MakeBmp(4, 4, 8, [](int, int) { return 1u; });
    rle[30] = 1;  // RLE8
    WriteFile("zs_mask.bmp", rle);
    testing::internal::CaptureStdout();
    ASSERT_EQ(InitEngine(640, 480), 1);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(engine_state.texture_table.slots[0].width, 128);  // the gradient
    EXPECT_NE(said.find("- the standard texture is refused, a gradient stands in: 'standard.bmp' is not a BMP "
                        "picture (it does not start with \"BM\")\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("- the spotlight mask is refused, an empty mask stands in: 'zs_mask.bmp' is an "
                        "RLE-compressed BMP"),
              std::string::npos)
        << said;
    ShutdownEngine();
}

TEST_F(EngineStart, ShutdownReportsTheTexturesStillHeld)
{
    ASSERT_EQ(InitEngine(640, 480), 1);
    WriteSolidBmp("wood.bmp", 4, 4, 24, 1);
    int wood = LoadTexture("wood.bmp");
    AddTextureRef(wood);
    testing::internal::CaptureStdout();
    ShutdownEngine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "- still textures in cache: {wood[1] }\n");
    EXPECT_EQ(engine_state.texture_table.slots[wood].pixels, nullptr);
}

TEST_F(EngineStart, FlareSpritesAtTheFrameWidth)
{
    ASSERT_EQ(InitEngine(640, 480), 1);
    const int sizes[LENS_SPRITES] = {160, 96, 76, 56, 14};
    for (int k = 0; k < LENS_SPRITES; k++) EXPECT_EQ(engine_state.lens_size[k], sizes[k]);
    EXPECT_EQ(engine_state.lens_sprite[0][0], 0x404040u);             // "lens.bmp", scaled
    EXPECT_EQ(engine_state.lens_sprite[4][7 * 14 + 7], 0x00E00070u);  // glow centre: red 224, blue 112
    EXPECT_EQ(engine_state.lens_sprite[4][0], 0u);
    // Sprite 1 (96): r = 48, band 9; ring between radius 39 and 48, a faint disc inside.
    EXPECT_EQ(engine_state.lens_sprite[1][48 * 96 + 48], 0x00000010u);
    EXPECT_EQ(engine_state.lens_sprite[1][48 * 96 + 48 + 44], 0x00080020u);
    EXPECT_EQ(engine_state.lens_sprite[1][0], 0u);
    EXPECT_EQ(engine_state.lens_sprite[2][38 * 76 + 38], 0u);  // rings 2 and 3 are hollow
    EXPECT_EQ(engine_state.lens_sprite[2][38 * 76 + 38 + 36], 0x00381030u);
    ShutdownEngine();
}

// ---- the texture table ------------------------------------------------------------------

using Textures = EngineDir;

TEST_F(Textures, NamesFindTheirSlotsAndZeroMeansAbsent)
{
    EXPECT_EQ(FindTexture(""), 0);
    EXPECT_EQ(FindTexture("absent"), 0);
    EXPECT_EQ(FindTexture("$env$"), engine_state.env_slot);
    EXPECT_EQ(LoadTexture("noextension"), 0);
    EXPECT_EQ(LoadTexture("a.gif"), 0);
    EXPECT_EQ(LoadTexture("missing.jpg"), 0);
    EXPECT_EQ(engine_state.texture_table.count, 3);
}

// A solid 8 x 8 JPEG of `rgb`.
Bytes SolidJpeg(uint32_t rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    uint8_t row[24];
    for (int x = 0; x < 8; x++)
        row[3 * x] = (uint8_t)(rgb >> 16), row[3 * x + 1] = (uint8_t)(rgb >> 8), row[3 * x + 2] = (uint8_t)rgb;
    JSAMPROW rows[1] = {row};
    while (info.next_scanline < 8) jpeg_write_scanlines(&info, rows, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    free(out);
    return bytes;
}

void WriteSolidPng(const char *name, int width, int height, uint32_t rgb)
{
    std::vector<uint32_t> pixels((size_t)width * height, rgb);
    ASSERT_EQ(SavePNG(name, pixels.data(), width, height), 1);
}

// PNG is the third spelling of a texture name, after BMP and JPG: a name that a
// BMP or JPG file answers keeps it, and a PNG answers where neither stands.
TEST_F(Textures, PngIsTheThirdSpellingOfATextureName)
{
    WriteSolidPng("leaf.png", 8, 4, 0x00AA00);
    WriteSolidPng("bark.png", 8, 4, 0x00AA00);
    WriteSolidBmp("bark.bmp", 4, 4, 24, 0x553311);
    WriteSolidPng("moss.png", 8, 4, 0x00AA00);
    WriteFile("moss.jpg", SolidJpeg(0x2040C0));
    struct Case {
        const char *name;
        int width, height;  // which file answered: PNGs 8 x 4, the BMP 4 x 4, the JPEG 8 x 8
    } cases[] = {{"leaf.bmp", 8, 4}, {"leaf.png", 8, 4}, {"bark.bmp", 4, 4}, {"bark.png", 8, 4}, {"moss.bmp", 8, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int slot = LoadTexture(c.name);
        ASSERT_GT(slot, 0);
        EXPECT_EQ(engine_state.texture_table.slots[slot].width, c.width);
        EXPECT_EQ(engine_state.texture_table.slots[slot].height, c.height);
    }
    EXPECT_STREQ(engine_state.texture_table.slots[FindTexture("leaf")].name, "leaf");
}

// A texture file that stands there but is refused gives slot 0 like a missing
// one, and the loader's diagnostic line names it with the reason, once.
TEST_F(Textures, ARefusedTextureFileIsNamedWithItsReason)
{
    WriteFile("cloth.bmp", Bytes{'B', 'M', 0, 0});
    std::string said;
    static std::string *sink_target;
    sink_target = &said;
    void (*old_sink)(const char *) = engine_state.load_diagnostic_sink;
    engine_state.load_diagnostic_sink = [](const char *line) { *sink_target += line; };
    EXPECT_EQ(LoadTexture("cloth.bmp"), 0);
    EXPECT_EQ(LoadTexture("gone.bmp"), 0);  // missing: nothing to say here
    WriteFile("grain.bmp", Bytes{'x'});
    EXPECT_EQ(LoadMapTexture("grain.bmp"), 0);
    engine_state.load_diagnostic_sink = old_sink;
    EXPECT_EQ(said, "- the texture cloth.bmp is refused, the standard texture stands in: 'cloth.bmp' is a BMP with "
                    "an information header of 0 bytes, which VELQ does not know\n"
                    "- the map grain.bmp is refused, no map stands in: 'grain.bmp' is not a BMP picture (it does not "
                    "start with \"BM\")\n");
}

TEST_F(Textures, AJpgNameFallsBackToTheBmpOfTheSameName)
{
    WriteSolidBmp("wood.bmp", 8, 4, 24, 0x123456);
    int slot = LoadTexture("wood.jpg");
    ASSERT_GT(slot, 0);
    EXPECT_STREQ(engine_state.texture_table.slots[slot].name, "wood");
    EXPECT_EQ(engine_state.texture_table.slots[slot].height, 4);
    EXPECT_EQ(engine_state.texture_table.slots[slot].refs, 0);
    EXPECT_EQ(FindTexture("wood"), slot);
}

TEST_F(Textures, MapsRecordTheirTexelSize)
{
    WriteSolidBmp("gray.bmp", 8, 8, 8, 200);
    WriteSolidBmp("color.bmp", 8, 8, 24, 0x010203);
    int gray = LoadMapTexture("gray.bmp"), color = LoadMapTexture("color.bmp");
    EXPECT_EQ(engine_state.texture_table.slots[gray].texel_bytes, 1);
    EXPECT_EQ(((uint8_t *)engine_state.texture_table.slots[gray].pixels)[63], 200);
    EXPECT_EQ(engine_state.texture_table.slots[color].texel_bytes, 4);
    EXPECT_EQ(engine_state.texture_table.slots[color].pixels[63], 0x010203u);
    EXPECT_FALSE(TextureServes(gray, USE_PICTURE));
    EXPECT_FALSE(TextureServes(gray, USE_MAP8));  // 64 bytes, not 128 x 128
    EXPECT_TRUE(TextureServes(color, USE_MAP32));
}

// A core-header (12-byte) BMP keeps its depth at byte 24, not 28: an 8-bit map in
// that form is still one byte per texel.
TEST_F(Textures, ACoreHeaderEightBitMapIsOneBytePerTexel)
{
    const int side = 8, palette = 256 * 3, offset = 14 + 12 + palette;
    Bytes bmp(offset + side * side, 0);
    auto put16 = [&](size_t at, int v) { bmp[at] = (uint8_t)v, bmp[at + 1] = (uint8_t)(v >> 8); };
    bmp[0] = 'B', bmp[1] = 'M';
    put16(2, (int)bmp.size()), put16(10, offset);
    put16(14, 12), put16(18, side), put16(20, side), put16(22, 1), put16(24, 8);
    for (int i = 0; i < 256; i++) bmp[26 + 3 * i] = bmp[27 + 3 * i] = bmp[28 + 3 * i] = (uint8_t)i;
    for (int i = 0; i < side * side; i++) bmp[offset + i] = 77;
    WriteFile("core8.bmp", bmp);
    int slot = LoadMapTexture("core8.bmp");
    ASSERT_GT(slot, 0);
    EXPECT_EQ(engine_state.texture_table.slots[slot].texel_bytes, 1);
    EXPECT_EQ(((uint8_t *)engine_state.texture_table.slots[slot].pixels)[0], 77);
}

// Freed slots keep their place and the name "$"; they are never found again, and
// a later load takes a new slot.
TEST_F(Textures, FreedSlotsAreNeverReusedNorFound)
{
    WriteSolidBmp("wood.bmp", 4, 4, 24, 1);
    int wood = LoadTexture("wood.bmp");
    AddTextureRef(wood);
    AddTextureRef(wood);
    ReleaseTextureRef(wood);
    EXPECT_NE(engine_state.texture_table.slots[wood].pixels, nullptr);
    ReleaseTextureRef(wood);
    EXPECT_STREQ(engine_state.texture_table.slots[wood].name, "$");
    EXPECT_EQ(engine_state.texture_table.slots[wood].pixels, nullptr);
    ReleaseTextureRef(wood);  // again: harmless
    EXPECT_EQ(FindTexture("$"), 0);
    EXPECT_EQ(FindTexture("wood"), 0);
    EXPECT_EQ(LoadTexture("wood.bmp"), wood + 1);
}

TEST_F(Textures, AFullTableGivesSlotZero)
{
    WriteSolidBmp("wood.bmp", 4, 4, 24, 1);
    while (engine_state.texture_table.count < TEXTURE_SLOTS) LoadTexture("wood.bmp");
    EXPECT_EQ(LoadTexture("wood.bmp"), 0);
    EXPECT_EQ(LoadMapTexture("wood.bmp"), 0);
    EXPECT_EQ(AddTextureSlot("x", nullptr, 0, 0, 4, 0), -1);
}

TEST_F(Textures, TheScreenReflectionLooksThroughTheFrame)
{
    std::vector<uint32_t> frame(640 * 480);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = (uint32_t)i | 0x01000000u;
    CopyScreenToEnv(frame.data());
    const uint32_t *env = engine_state.texture_table.slots[engine_state.env_slot].pixels;
    EXPECT_EQ(frame[0], 0u);                                  // blackened on the way
    EXPECT_EQ(env[128 * 256 + 128], frame[240 * 640 + 320]);  // b = a = 0: the centre
    EXPECT_EQ(env[0], 0u);                                    // b = -1: out of the frame
    // a = -0.5 moves up by 64 x 0.5 / sqrt(0.75) = 36.95 rows: row 203, truncated.
    EXPECT_EQ(engine_state.screen_env_table[128 * 256 + 64], 203 * 640 + 320);
}

// ---- the exit scene -----------------------------------------------------------------------

using HandScene = EngineDir;

TEST_F(HandScene, StartUpLoadsTheHandAndItsPath)
{
    Scene built;
    BeginScene(&built);
    const float corners[3][3] = {{0, 0, 20}, {1, 0, 20}, {0, 1, 20}};
    AddTriangle(&built, corners, "", 1);
    ASSERT_EQ(SaveScene("handp.p3d", &built), 1);
    FreeScene(&built);
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadHandModel(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "+ loading 3d\n");
    EXPECT_EQ(engine_state.hand_scene.header.object_count, 1);
    EXPECT_EQ(LoadHandPath(), 0);  // no "handp.pkf": silent, and start-up ends
    CameraPath path = {};
    path.position.count = path.target.count = 1;
    ASSERT_EQ(SaveCameraPath("handp.pkf", &path), 1);
    EXPECT_EQ(LoadHandPath(), 1);
    EXPECT_EQ(engine_state.hand_path.target.count, 1);
    FreeHandScene();
    EXPECT_EQ(engine_state.hand_scene.objects, nullptr);
    FreeHandScene();  // twice: harmless, as after a failed start
}

}  // namespace
