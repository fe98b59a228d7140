// Light maps, shadows, mirrors and bump lighting: the second-map coordinates of
// every light mode and of the double light, the depth map and the receiver,
// planar shadows stamped once and taken out again, the mirror's reflection and
// where it may show, and the bump light's tables and path. Frames are drawn
// through RenderScene and read back at chosen pixels.
#include <cstring>

#include "effect_scenes.h"
#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/lights.h"
#include "engine3d/pipeline.h"

namespace {

const int kWidth = 640;
const Placement kStill = {0, 0, 0, 0, 0, 0};

// The engine started in a scratch magazine; scenes are built in code, written,
// loaded and drawn from a camera at time 0.
struct Lights : EngineDir {
    RoundDownScope round_down;
    Scene scene = {};
    std::vector<uint32_t> frame = std::vector<uint32_t>(640 * 480, 0);
    void TearDown() override
    {
        FreeScene(&scene);
        EngineDir::TearDown();
    }
    void Load(Scene *built)
    {
        LoadResult result = LoadSceneBytes(&scene, EncodeAndFree(built));
        ASSERT_EQ(result.ok, 1) << result.printed;
        float end = 0.0f;
        PrepareTracks(&scene, &end);
    }
    void Render(Placement camera = kStill)
    {
        ClearZBuffer();
        RenderScene(frame.data(), &scene, 0.0f, camera);
    }
    // The colour of the frame pixel that world point p lands on, seen from
    // `camera` (a texel stamped with a shadow keeps its mark in bit 31).
    uint32_t PixelOf(Vec3 p, Placement camera = kStill)
    {
        SetCamera(camera);
        ScreenSpot spot = ProjectPoint(TransformPoint(p));
        return frame[spot.y * kWidth + spot.x] & 0xFFFFFF;
    }
};

// A triangle facing the camera around (0, 0, z), four units across.
Shape Triangle(float z, float x = 0.0f)
{
    Shape shape;
    shape.vertices = {{x - 2, -2, z}, {x + 2, -2, z}, {x, 2, z}};
    shape.faces.push_back(ShapeFace{{0, 1, 2}, {0, 0, 0}, {0, 0, 0}});
    return shape;
}

// ---- light maps ---------------------------------------------------------------------------

TEST(LightMaps, EachModeTakesItsCoordinatesFromTheCornersPlace)
{
    RoundDownScope round_down;
    const Vec3 v = {3, 4, 5}, p = {1, 1, 1};
    struct Case {
        int mode;
        float factor;
        float first, second;
    } cases[] = {
        {0, 2.0f, 4, 8},  // (x, z)
        {1, 2.0f, 4, 6},  // (x, y)
        {2, 2.0f, 6, 8},  // (y, z)
        {7, 2.0f, 0, 0},  // no such mode
    };
    for (const Case &c : cases) {
        TexCoord t = LightMapCoords(c.mode, c.factor, p, Vec3{}, LitCorner{v, v, Vec3{}}, 128);
        EXPECT_EQ(t.u, c.first) << "mode " << c.mode;
        EXPECT_EQ(t.v, c.second) << "mode " << c.mode;
    }
    // Mode 3: the distance; 10 units at factor 0.5 gives 5.
    TexCoord far = LightMapCoords(3, 0.5f, Vec3{1, 1, 1}, Vec3{}, LitCorner{{1, 1, 11}, {}, {}}, 128);
    EXPECT_EQ(far.u, 1.0f);
    EXPECT_EQ(far.v, 5.0f);
    // Mode 4: a corner straight ahead facing the eye, the light at the eye: the view
    // ray comes straight back to the light (column 0); with the light off to the
    // side it does not reach it (column = map width).
    LitCorner facing = {{0, 0, 10}, {0, 0, 10}, {0, 0, -1}};
    TexCoord lit = LightMapCoords(4, 1.0f, Vec3{0, 0, 0}, Vec3{0, 0, 0}, facing, 128);
    EXPECT_EQ(lit.u, 1.0f);
    EXPECT_NEAR(lit.v, 0.0f, 1e-4f);
    TexCoord aside = LightMapCoords(4, 1.0f, Vec3{10, 0, 10}, Vec3{10, 0, 10}, facing, 128);
    EXPECT_NEAR(aside.v, 128.0f, 1e-4f);
}

TEST(LightMaps, CoordinatesAreHeldToTheMap)
{
    EXPECT_EQ(ClampMapCoord(-3.0f, 128), 0.0f);
    EXPECT_EQ(ClampMapCoord(128.0f, 128), 127.0f);
    EXPECT_EQ(ClampMapCoord(500.0f, 64), 63.0f);
    EXPECT_EQ(ClampMapCoord(127.5f, 128), 127.5f);
    EXPECT_EQ(ClampMapCoord(NAN, 128), 0.0f);
}

// A black triangle whose map holds its own coordinates (red = row, green =
// column), added to the texture: the frame shows which map texel each pixel took.
void WriteCoordinateMap()
{
    WritePicture("black", 4, 4, 24, [](int, int) { return 0u; });
    WritePicture("coords", 128, 128, 24, [](int x, int y) { return Rgb(y, x, 0x80); });
}

TEST_F(Lights, ALitMeshTakesItsMapByTheLightsMode)
{
    WriteCoordinateMap();
    Scene built;
    BeginScene(&built);
    AddShape(&built, Triangle(20), "black", "coords", FaceLit | FaceMapAdd32);
    AddLight(&built, 0, 3, 1.0f, Vec3{0, 0, 50.5f});  // about 30.6 from the triangle's middle
    Load(&built);
    Render();
    EXPECT_EQ(frame[240 * kWidth + 320], Rgb(1, 30, 0x80));
}

// Light B names light A: B draws nothing itself, and the mesh takes row
// 128 - kB |v - PB| (47.3) and column kA |v - PA| (30.6).
TEST_F(Lights, TheDoubleLightTakesRowsFromOneLightAndColumnsFromTheOther)
{
    WriteCoordinateMap();
    Scene built;
    BeginScene(&built);
    AddShape(&built, Triangle(20), "black", "coords", FaceLit | FaceMapAdd32);
    AddLight(&built, 0, 3, 1.0f, Vec3{0, 0, 50.5f});    // A, object 1
    AddLight(&built, 1, 3, 2.0f, Vec3{0, 0, -20.25f});  // B names A
    Load(&built);
    Render();
    EXPECT_EQ(frame[240 * kWidth + 320], Rgb(47, 30, 0x80));
}

// ---- depth-map shadows ------------------------------------------------------------------

// A light at the origin looking along z at a small caster 20 ahead and a wall 60
// ahead (both cast and receive), seen by a camera 8 to the right: the caster's
// shadow on the wall is darkened by 0x66, the rest of the wall keeps its texels
// (there is no "zs_mask.bmp").
TEST_F(Lights, ADepthShadowDarkensWhatTheMapHides)
{
    WritePicture("gray", 4, 4, 24, [](int, int) { return Rgb(200, 200, 200); });
    Scene built;
    BeginScene(&built);
    AddShape(&built, Triangle(20), "gray", "", FaceDepthShadow);
    Shape wall;
    AddQuad(&wall, Vec3{0, 0, 60}, Vec3{30, 0, 0}, Vec3{0, 30, 0}, 4, 4);
    AddShape(&built, wall, "gray", "", FaceDepthShadow);
    DepthShadowData *light = AddSceneObject(&built, ZSHADOW)->depth_shadow;
    light->scale = 1.0f;
    Load(&built);
    const Placement camera = {-8, 0, 0, 0, 0, 0};
    Render(camera);
    // The shadow is the caster scaled by 3 on the wall: at height -2 it spans x -4..4.
    EXPECT_EQ(PixelOf(Vec3{0, -2, 60}, camera), Rgb(98, 98, 98));
    EXPECT_EQ(PixelOf(Vec3{8, 0, 60}, camera), Rgb(200, 200, 200));
    EXPECT_EQ(PixelOf(Vec3{0, -1, 20}, camera), Rgb(200, 200, 200));  // the caster itself is lit
    // The map: the caster 16 farther than it is, 2^18 / 36, at the map's centre.
    EXPECT_NEAR(engine_state.depth_map[128 * 256 + 128], 7281, 1);
    // Its corner (0, 2, 20) seen from the light: 12.8 above the centre, at map
    // (129, 116.2), at the light depth 2^34 / 20 (as a float). The light's yaw
    // is pi/2 - pi/2 in float and double, not quite 0.
    const DepthShadowEntry &entry = scene.objects[2].depth_shadow->entries[0];
    ASSERT_EQ(entry.prepared, 1);
    EXPECT_NEAR(entry.map_x[2], 129.0f, 1e-2f);
    EXPECT_NEAR(entry.map_y[2], 116.2f, 1e-2f);
    EXPECT_NEAR(entry.depth[2], 858993459, 128);
    EXPECT_EQ(scene.objects[2].depth_shadow->position.z, 0.0f);  // put back after the frame
}

// ---- projected face shadows ------------------------------------------------------------

// A floor flagged FaceShadowed under a floating cube (FaceCaster) and a sun above.
struct FaceShadows : Lights {
    const Placement camera = {0, -10, 15, -0.6f, 0, 0};
    void SetUp() override
    {
        Lights::SetUp();
        WritePicture("tiles", 64, 64, 24, [](int, int) { return Rgb(200, 100, 50); });
        WritePicture("crate", 4, 4, 24, [](int, int) { return Rgb(0, 0, 255); });
        Scene built;
        BeginScene(&built);
        Shape floor;
        AddQuad(&floor, Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{0, 0, 10}, 64, 64);
        AddShape(&built, floor, "tiles", "", FaceShadowed);
        AddShape(&built, Box(Vec3{0, 3, 0}, Vec3{1, 1, 1}, 4, 4), "crate", "", 1 | FaceCaster);
        AddSceneObject(&built, SUN)->flare->position = Vec3{0, 20, 0};
        Load(&built);
    }
    int FloorSlot() { return scene.objects[0].mesh->faces[0].texture_slot; }
};

// The cube's faces throw overlapping shadows, each floor pixel under them is
// halved once; the floor's texture is whole again after the frame.
TEST_F(FaceShadows, ShadowsAreStampedOnceAndTakenOutAfterTheFace)
{
    Render(camera);
    EXPECT_EQ(PixelOf(Vec3{0, 0, 0}, camera), Rgb(100, 50, 25));
    EXPECT_EQ(PixelOf(Vec3{0.9f, 0, -0.9f}, camera), Rgb(100, 50, 25));
    EXPECT_EQ(PixelOf(Vec3{5, 0, 5}, camera), Rgb(200, 100, 50));
    const Texture *tiles = &engine_state.texture_table.slots[FloorSlot()];
    for (int i = 0; i < 64 * 64; i++) ASSERT_EQ(tiles->pixels[i], Rgb(200, 100, 50)) << i;
    int backup = FindTexture("tiles@");
    ASSERT_GT(backup, 0);
    EXPECT_EQ(engine_state.texture_table.slots[backup].refs, 0);
    std::vector<uint32_t> first = frame;
    Render(camera);
    EXPECT_EQ(frame, first);
    EXPECT_EQ(FindTexture("tiles@"), backup);  // one backup, kept
}

// No room for the backup: the floor is drawn without shadows, one line says why,
// and the run goes on.
TEST_F(FaceShadows, AFullTextureTableDrawsTheFaceWithoutShadows)
{
    while (engine_state.texture_table.count < TEXTURE_SLOTS) AddTextureSlot("filler", nullptr, 0, 0, 4, 1);
    testing::internal::CaptureStdout();
    Render(camera);
    Render(camera);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "out of texs!\n");
    EXPECT_EQ(PixelOf(Vec3{0, 0, 0}, camera), Rgb(200, 100, 50));
}

// ---- mirrors ---------------------------------------------------------------------------

// A mirror in the plane z = 30 facing the camera, 24 across, and triangles in
// front of it (z = 26) and behind it (z = 34) facing either way. A face's mirror
// image is its other side: a triangle facing the mirror (turned away from the
// camera, so not drawn itself) is seen in the mirror, reflected to z = 34 (as
// (0.5, 0.5, 12) goes to (0.5, 0.5, 8) through a mirror at z = 10). Its image is
// only seen over the mirror; what lies behind the mirror is neither reflected
// nor seen through it.
TEST_F(Lights, AMirrorShowsWhatFacesItOnlyInsideItself)
{
    WritePicture("red", 4, 4, 24, [](int, int) { return Rgb(255, 0, 0); });
    WritePicture("green", 4, 4, 24, [](int, int) { return Rgb(0, 255, 0); });
    WritePicture("blue", 4, 4, 24, [](int, int) { return Rgb(0, 0, 255); });
    WritePicture("glass", 4, 4, 24, [](int, int) { return Rgb(1, 1, 1); });
    auto turned = [](Shape shape) {
        std::swap(shape.faces[0].v[1], shape.faces[0].v[2]);
        return shape;
    };
    Scene built;
    BeginScene(&built);
    AddShape(&built, turned(Triangle(26, 8)), "red", "", 1);
    AddShape(&built, turned(Triangle(26, 15)), "green", "", 1);
    Shape mirror;
    AddQuad(&mirror, Vec3{0, 0, 30}, Vec3{12, 0, 0}, Vec3{0, 12, 0}, 4, 4);
    AddShape(&built, mirror, "glass", "", FaceMirror);
    AddShape(&built, turned(Triangle(34, -8)), "blue", "", 1);
    AddShape(&built, Triangle(34, -3), "blue", "", 1);
    Load(&built);
    Render();
    EXPECT_EQ(PixelOf(Vec3{8, -0.3f, 26}), 0u);                        // the red triangle faces away
    EXPECT_EQ(PixelOf(Vec3{8, -0.3f, 34}), Rgb(255, 0, 0));            // its image in the mirror
    EXPECT_EQ(PixelOf(Vec3{15, -0.3f, 34}), 0u);                       // the green image falls beside the mirror
    EXPECT_EQ(PixelOf(Vec3{-3, -0.3f, 34}), 0u);                       // the mirror hides what is behind it
    for (uint32_t p : frame) ASSERT_NE(p & 0xFFFFFF, Rgb(0, 0, 255));  // and reflects none of it
}

// ---- bump lighting ---------------------------------------------------------------------

// A wall facing the camera, its texture gray and its height map flat (100) but
// for one raised texel at (10, 10).
struct Bump : Lights {
    BumpData *bump = nullptr;
    void SetUp() override
    {
        Lights::SetUp();
        WritePicture("stone", 128, 128, 24, [](int, int) { return Rgb(200, 200, 200); });
        WritePicture("stone_h", 128, 128, 8, [](int x, int y) { return x == 10 && y == 10 ? 200u : 100u; });
        Scene built;
        BeginScene(&built);
        Shape wall;
        AddQuad(&wall, Vec3{0, 0, 40}, Vec3{20, 0, 0}, Vec3{0, 20, 0}, 128, 128);
        AddShape(&built, wall, "stone", "stone_h", FaceBump);
        AddSceneObject(&built, BUMP)->bump->model = 0;
        engine_state.bump_light = BumpLight{0, 0, 0, 0};  // the load starts the light afresh
        Load(&built);
        bump = scene.objects[1].bump;
    }
};

static uint32_t Halves(int first, int second) { return (uint32_t)(uint16_t)first | (uint32_t)(uint16_t)second << 16; }

TEST_F(Bump, TheTablesOfABump)
{
    EXPECT_EQ(engine_state.bump_light.x, 64.0f);
    EXPECT_EQ(engine_state.bump_light.dx, 2.0f);
    // Offsets: (k - 64) x 1.3 x 256 / 128 across, likewise down.
    EXPECT_EQ(bump->offsets[0], Halves(-166, -166));
    EXPECT_EQ(bump->offsets[127], Halves(163, -166));
    EXPECT_EQ(bump->offsets[64 * 128 + 64], Halves(0, 0));
    // Gradients: to the next column in the low half, to the next row times 65536.
    EXPECT_EQ((int32_t)bump->gradients[10 * 128 + 9], 100);
    EXPECT_EQ((int32_t)bump->gradients[9 * 128 + 10], 100 * 65536);
    EXPECT_EQ((int32_t)bump->gradients[10 * 128 + 10], -100 - 100 * 65536);
    EXPECT_EQ(bump->gradients[127], 0u);  // the last column has no neighbour
    EXPECT_STREQ(engine_state.texture_table.slots[bump->light_slot].name, "$3dbmp$");
    EXPECT_EQ(engine_state.texture_table.slots[bump->light_slot].texel_bytes, 1);
    EXPECT_EQ(engine_state.texture_table.slots[bump->output_slot].refs, 1000000);
}

// Under the spot a flat wall facing the camera (its normals point at the offset
// table's centre) is lit most: the light map takes 3 off the texture there.
TEST_F(Bump, TheSpotLightsTheTextureUnderIt)
{
    Render();
    EXPECT_EQ(bump->light_map[64 * 128 + 64], 3);
    EXPECT_EQ(bump->output[64 * 128 + 64], Rgb(197, 197, 197));
    EXPECT_GT(bump->light_map[64 * 128 + 4], 100);  // darker further off
    // The wall drawn with the lit picture: bright under the spot, dark at a corner.
    EXPECT_GE(PixelOf(Vec3{0, 0, 40}) & 0xFF, 190u);
    EXPECT_LT(PixelOf(Vec3{-19, 19, 40}) & 0xFF, 100u);
}

// The spot moves by (2, 1) a frame and turns at the map's sides: at 130 after 33
// frames, back at 128 after one more.
TEST_F(Bump, TheSpotBouncesOffTheSidesOfTheMap)
{
    for (int i = 0; i < 33; i++) Render();
    EXPECT_EQ(engine_state.bump_light.x, 130.0f);
    EXPECT_EQ(engine_state.bump_light.dx, -2.0f);
    EXPECT_EQ(engine_state.bump_light.y, 97.0f);
    Render();
    EXPECT_EQ(engine_state.bump_light.x, 128.0f);
}

}  // namespace
