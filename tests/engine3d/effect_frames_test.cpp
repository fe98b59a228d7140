// One small scene for each of the engine's effects, rendered by `velq-scene
// render` as an author would, and compared pixel for pixel with its golden frame
// in tests/engine3d/golden; each is rendered on one draw thread and on four
// (VELQ_THREADS), which must both give the golden frame. After a deliberate change of the rendering, look at
// the new frames and rewrite the goldens with
//     VELQ_UPDATE_GOLDEN=1 ctest --test-dir build -R EffectFrames
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>

#include "effect_scenes.h"
#include "engine3d/texture.h"
#include "image/png.h"

extern char **environ;

namespace {

const float kPi = 3.14159265f;

// How a scene is looked at: the camera (position and pitch, yaw, roll), the time
// of the frame in tenths of a second, and a background picture or none.
struct View {
    Vec3 camera;
    float pitch, yaw, roll;
    float time;
    const char *background;
};

// Runs the tool with this environment and VELQ_THREADS=threads.
int RunScene(const std::vector<std::string> &arguments, int threads)
{
    std::vector<char *> argv;
    for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::string threads_setting = "VELQ_THREADS=" + std::to_string(threads);
    std::vector<char *> envp;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "VELQ_THREADS=", 13) != 0) envp.push_back(*e);
    envp.push_back(const_cast<char *>(threads_setting.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The golden frames: rewritten with VELQ_UPDATE_GOLDEN=1, otherwise compared; a
// frame that differs is kept in the build folder's failed-shots.
void ExpectGolden(const std::string &name, const std::string &frame)
{
    std::string golden = std::string(VELQ_SOURCE_DIR) + "/tests/engine3d/golden/" + name + ".png";
    const char *update = getenv("VELQ_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        std::filesystem::copy_file(frame, golden, std::filesystem::copy_options::overwrite_existing);
        return;
    }
    int width = 0, height = 0, golden_width = 0, golden_height = 0;
    uint32_t *shot = LoadPNG(frame.c_str(), &width, &height);
    uint32_t *expected = LoadPNG(golden.c_str(), &golden_width, &golden_height);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(expected, nullptr) << "no golden frame " << golden;
    int differing = 0;
    if (width == golden_width && height == golden_height)
        for (int i = 0; i < width * height; i++) differing += shot[i] != expected[i];
    MemFree(shot);
    MemFree(expected);
    EXPECT_TRUE(width == golden_width && height == golden_height && differing == 0)
        << name << ": " << differing << " pixels differ from the golden frame";
    if (::testing::Test::HasFailure()) {
        std::string kept = std::string(VELQ_BUILD_DIR) + "/failed-shots";
        std::filesystem::create_directories(kept);
        std::filesystem::copy_file(frame, kept + "/engine3d-" + name + ".png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Writes the scene as NAME.p3d into the test's directory (the pictures are there
// already), renders it and compares the frame.
void RenderAndCompare(const std::string &name, Scene *scene, const View &view)
{
    ASSERT_EQ(SaveScene((name + ".p3d").c_str(), scene), 1);
    FreeScene(scene);
    char camera[200];
    snprintf(camera, sizeof camera, "%.4f,%.4f,%.4f,%.4f,%.4f,%.4f", view.camera.x, view.camera.y, view.camera.z,
             view.pitch, view.yaw, view.roll);
    char time[32];
    snprintf(time, sizeof time, "%.1f", view.time);
    std::vector<std::string> arguments = {std::string(VELQ_BUILD_DIR) + "/velq-scene",
                                          "render",
                                          name + ".p3d",
                                          "--camera",
                                          camera,
                                          "--time",
                                          time,
                                          "-o",
                                          name + ".png"};
    if (view.background) {
        arguments.push_back("--background");
        arguments.push_back(view.background);
    }
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " draw threads");
        ASSERT_EQ(RunScene(arguments, threads), 0) << "velq-scene render " << name;
        ExpectGolden(name, name + ".png");
    }
}

// ---- pictures the scenes share -------------------------------------------------------

// A page like a magazine's: a dark ground with a faint grid, lines of "text" on
// the left, coloured tiles on the right and a ringed emblem in the middle, so
// that blends, reflections and flares have something to show.
uint32_t PageTexel(int x, int y)
{
    float band = 0.5f + 0.5f * sinf((float)x * 0.015f + (float)y * 0.01f);
    uint32_t ground = Rgb(20 + (int)(50 * band), 24, 48 + (int)(40 * (1.0f - band)));
    if (x % 40 == 0 || y % 40 == 0) ground = Rgb(60 + (int)(50 * band), 64, 88);
    float d = Distance((float)x, (float)y, 320, 240);
    if (d < 70 && d > 56) return Rgb(250, 210, 60);
    if (fabsf((float)x - 320) < 30 && fabsf((float)y - 240) < 30)
        return (x / 10 + y / 10) % 2 ? Rgb(220, 40, 40) : Rgb(250, 250, 250);
    if (x > 40 && x < 200 && y > 60 && y < 420 && y % 16 < 7 && (x * 7 + y) % 53 > 8) return Rgb(200, 200, 190);
    if (x > 460 && x < 600 && y > 80 && y < 400 && x % 50 > 4 && y % 50 > 4)
        return Rgb(60 + x / 3 % 150, 180 - y / 4 % 120, 120 + (x + y) / 5 % 120);
    return ground;
}

void WriteBackground() { WritePicture("back", 640, 480, 24, PageTexel); }

// Two-tone checks, `cells` to a side.
void WriteChecker(const char *name, int side, int cells, uint32_t light, uint32_t dark)
{
    WritePicture(name, side, side, 24,
                 [=](int x, int y) { return ((x * cells / side) + (y * cells / side)) % 2 ? dark : light; });
}

// A soft round glow: full `colour` in the middle, fading out towards the edge.
void WriteGlow(const char *name, int side, int r, int g, int b)
{
    WritePicture(name, side, side, 24, [=](int x, int y) {
        float d = Distance((float)x + 0.5f, (float)y + 0.5f, side / 2.0f, side / 2.0f) / (side / 2.0f);
        float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
        return Rgb((int)(r * a), (int)(g * a), (int)(b * a));
    });
}

// ---- the scenes -------------------------------------------------------------------------

using EffectFrames = SceneDir;

// An emitter of `kind` with `count` particles at `position`.
void AddEmitter(Scene *scene, int kind, int count, Vec3 position, Vec3 direction)
{
    EmitterData *emitter = AddSceneObject(scene, PARTICLE)->emitter;
    emitter->kind = kind;
    emitter->count = count;
    emitter->position = position;
    emitter->direction = direction;
}

// A dark wall filling the view `distance` ahead of a camera at the origin's
// height looking along z: drawn every frame, it clears what the frame before
// left (the page is never cleared between frames), so a frame shows the particles
// of its own time only.
void AddBackdrop(Scene *scene, float camera_z, float distance)
{
    WritePicture("night", 16, 16, 24, [](int, int) { return Rgb(12, 12, 24); });
    Shape wall;
    AddQuad(&wall, Vec3{0, 0, camera_z + distance}, Vec3{distance * 1.1f, 0, 0}, Vec3{0, distance * 0.85f, 0}, 16, 16);
    AddShape(scene, wall, "night", "", FaceAffine);
}

// The four kinds that fill a large space, after five seconds: kind 0's warm spray
// sinking from the top left, kind 1's jet thrown up to the right and falling
// away, kind 2's fountain rising from below and kind 8's sparks.
TEST_F(EffectFrames, ParticlesWide)
{
    Scene scene;
    BeginScene(&scene);
    AddBackdrop(&scene, -640, 1100);
    AddEmitter(&scene, 0, 600, Vec3{-420, 330, 0}, Vec3{0, 0, 0});
    AddEmitter(&scene, 1, 600, Vec3{-200, 120, 0}, Vec3{0.25f, 0.3f, 0});
    AddEmitter(&scene, 2, 600, Vec3{130, -430, 0}, Vec3{0, 0, 0});
    AddEmitter(&scene, 8, 600, Vec3{420, -60, 0}, Vec3{0, 0, 0});
    RenderAndCompare("particles_wide", &scene, View{{0, 0, -640}, 0, 0, 0, 50.0f, nullptr});
}

// The kinds that stay near their emitter, after five seconds: kind 3's smoke,
// kind 4's colour cycle, the red, green and blue glows of kinds 5 to 7. The last
// emitter, of kind 9, has no behaviour and shows nothing.
TEST_F(EffectFrames, ParticlesNear)
{
    Scene scene;
    BeginScene(&scene);
    AddBackdrop(&scene, -90, 300);
    const int kinds[6] = {3, 4, 5, 6, 7, 9};
    for (int k = 0; k < 6; k++)
        AddEmitter(&scene, kinds[k], 200, Vec3{-75.0f + 30.0f * (float)k, -8, 0}, Vec3{0, 1, 0});
    RenderAndCompare("particles_near", &scene, View{{0, 0, -90}, 0, 0, 0, 50.0f, nullptr});
}

// Two suns in the night beside a box, a third hidden behind it: the sprite of
// "lens.bmp" scaled by distance at each visible sun, four rings and glows on the
// line through it and the centre, and the whole frame lifted by the flash of the
// sun near the centre (the one far from it takes a little away).
TEST_F(EffectFrames, Flares)
{
    WriteChecker("crate", 64, 4, Rgb(150, 110, 60), Rgb(110, 75, 40));
    WritePicture("lens", 64, 64, 24, [](int x, int y) {
        float d = Distance((float)x + 0.5f, (float)y + 0.5f, 32, 32) / 32.0f;
        float core = d >= 1.0f ? 0.0f : powf(1.0f - d, 3.0f);
        float ring = expf(-powf((d - 0.8f) / 0.05f, 2.0f)) * 0.35f;
        return Rgb((int)(255 * core + 120 * ring), (int)(230 * core + 90 * ring), (int)(170 * core + 200 * ring));
    });
    Scene scene;
    BeginScene(&scene);
    AddShape(&scene, Box(Vec3{-40, -25, 60}, Vec3{15, 15, 15}, 64, 64), "crate", "", 1);
    const Vec3 suns[3] = {{-60, 40, 200}, {25, 12, 200}, {-87.5f, -54.7f, 250}};
    for (Vec3 sun : suns) AddSceneObject(&scene, SUN)->flare->position = sun;
    RenderAndCompare("flares", &scene, View{{0, 0, -100}, 0, 0, 0, 0.0f, nullptr});
}

// A helix of vertices, each showing the mesh's texture as a sprite scaled by its
// distance; the box in the middle hides the sprites behind it.
TEST_F(EffectFrames, VertexSprites)
{
    WriteGlow("spark", 32, 140, 200, 255);
    WriteChecker("crate", 64, 4, Rgb(150, 110, 60), Rgb(110, 75, 40));
    Scene scene;
    BeginScene(&scene);
    AddShape(&scene, Box(Vec3{0, 0, 300}, Vec3{25, 25, 25}, 64, 64), "crate", "", 1);
    Shape helix;
    for (int i = 0; i < 60; i++) {
        float a = (float)i * 0.42f;
        helix.vertices.push_back(Vec3{60.0f * cosf(a), -110.0f + 3.7f * (float)i, 300.0f + 60.0f * sinf(a)});
    }
    for (int i = 0; i + 2 < 60; i += 3) helix.faces.push_back(ShapeFace{{i, i + 1, i + 2}, {0, 0, 0}, {0, 0, 0}});
    AddShape(&scene, helix, "spark", "", FaceVertexSprites);
    RenderAndCompare("vertex_sprites", &scene, View{{0, 0, 0}, 0, 0, 0, 0.0f, nullptr});
}

// Over a checked board: an amber pane averaged with what lies behind it, and a
// blue pane added to it (saturating where it crosses the amber one).
TEST_F(EffectFrames, HalfAndAdditiveBlends)
{
    WriteBackground();
    WriteChecker("board", 64, 8, Rgb(210, 210, 200), Rgb(40, 60, 90));
    WritePicture("amber", 64, 64, 24,
                 [](int x, int y) { return (x / 8 + y / 8) % 2 ? Rgb(255, 170, 40) : Rgb(230, 120, 20); });
    WritePicture("azure", 64, 64, 24, [](int x, int y) {
        float d = Distance((float)x, (float)y, 32, 32);
        int ring = (int)(d / 6.0f) % 2 ? 40 : 0;
        return Rgb(0, 40 + ring, 150 + ring * 2);
    });
    Scene scene;
    BeginScene(&scene);
    const Vec3 x = {1, 0, 0}, y = {0, 1, 0};
    Shape board, half, add;
    AddQuad(&board, Vec3{0, 0, 30}, Scale(x, 26), Scale(y, 17), 64, 64);
    AddQuad(&half, Vec3{-9, 4, 18}, Scale(x, 13), Scale(y, 9), 64, 64);
    AddQuad(&add, Vec3{9, -4, 12}, Scale(x, 13), Scale(y, 9), 64, 64);
    AddShape(&scene, board, "board", "", 1);
    AddShape(&scene, half, "amber", "", FaceBlendHalf);
    AddShape(&scene, add, "azure", "", FaceBlendAdd);
    RenderAndCompare("blends", &scene, View{{0, 0, -25}, 0, 0, 0, 0.0f, "back.bmp"});
}

// A box outlined only, and a sphere filled (affine) and outlined: the glowing
// edges add up where faces share them.
TEST_F(EffectFrames, GlowWire)
{
    WriteChecker("dark", 64, 8, Rgb(40, 30, 70), Rgb(20, 20, 40));
    Scene scene;
    BeginScene(&scene);
    AddShape(&scene, Box(Vec3{-14, 0, 10}, Vec3{9, 9, 9}, 64, 64), "dark", "", FaceWire);
    AddShape(&scene, Sphere(Vec3{14, 0, 10}, 11, 8, 12, 64, 64), "dark", "", FaceAffine | FaceWire);
    RenderAndCompare("glow_wire", &scene, View{{0, 14, -45}, -0.28f, 0, 0, 0.0f, nullptr});
}

// A pool: a sandy floor shelving away under a depth-tint surface, which takes red
// and green from what lies beneath by its depth; a box stands up out of the water.
TEST_F(EffectFrames, DepthTint)
{
    WriteChecker("sand", 128, 8, Rgb(230, 210, 160), Rgb(200, 180, 130));
    WriteChecker("crate", 64, 4, Rgb(200, 80, 60), Rgb(150, 50, 40));
    Scene scene;
    BeginScene(&scene);
    const Vec3 x = {1, 0, 0}, z = {0, 0, 1};
    // The floor shelves from just under the surface at the near edge to 7 below at the far one.
    AddShape(&scene, Grid(Vec3{0, -4, 30}, Scale(x, 40), Vec3{0, -3.5f, 40}, 6, 128, 128), "sand", "", 1);
    AddShape(&scene, Box(Vec3{-8, 0, 24}, Vec3{6, 6, 6}, 64, 64), "crate", "", 1);
    AddShape(&scene, Grid(Vec3{0, 0, 30}, Scale(x, 40), Scale(z, 40), 4, 128, 128), "sand", "", FaceDepthTint);
    RenderAndCompare("depth_tint", &scene, View{{0, 22, -22}, -0.55f, 0, 0, 0.0f, nullptr});
}

// Two spheres mirroring the screen behind them through "$env$": the second one
// also shows the first.
TEST_F(EffectFrames, ScreenReflection)
{
    WriteBackground();
    WriteChecker("dark", 64, 8, Rgb(40, 30, 70), Rgb(20, 20, 40));
    Scene scene;
    BeginScene(&scene);
    AddShape(&scene, Sphere(Vec3{-10, 2, 30}, 11, 12, 18, 64, 64), "dark", "", FaceScreenEnv | FaceEnvMap);
    AddShape(&scene, Sphere(Vec3{13, -3, 26}, 7, 12, 18, 64, 64), "dark", "", FaceScreenEnv | FaceEnvMap);
    RenderAndCompare("screen_reflection", &scene, View{{0, 0, -10}, 0, 0, 0, 0.0f, "back.bmp"});
}

// A room corner lit by five light-map lights, one for each mode: a warm pool on
// the floor (mode 0, x and z), a cyan spot on the back wall (1, x and y), a green
// one on the side wall (2, y and z), a sphere lit by its distance from a light
// (3) and one with a highlight (4).
TEST_F(EffectFrames, LightMapModes)
{
    WriteChecker("tiles", 128, 8, Rgb(60, 60, 66), Rgb(40, 40, 46));
    WriteChecker("plaster", 128, 2, Rgb(52, 48, 46), Rgb(44, 42, 40));
    auto spot = [](const char *name, int r, int g, int b) {
        WritePicture(name, 128, 128, 24, [=](int x, int y) {
            float d = Distance((float)x, (float)y, 64, 64) / 60.0f;
            float a = d >= 1.0f ? 0.0f : (1.0f - d * d) * (1.0f - d * d);
            return Rgb((int)(r * a), (int)(g * a), (int)(b * a));
        });
    };
    auto ramp = [](const char *name, int r, int g, int b) {
        WritePicture(name, 128, 128, 24, [=](int x, int) {
            float a = (1.0f - (float)x / 128.0f) * (1.0f - (float)x / 128.0f);
            return Rgb((int)(r * a), (int)(g * a), (int)(b * a));
        });
    };
    spot("warm", 255, 190, 110);
    spot("cyan", 90, 220, 255);
    spot("green", 120, 255, 120);
    ramp("magenta", 255, 90, 230);
    ramp("white", 255, 255, 255);
    Scene scene;
    BeginScene(&scene);
    const Vec3 x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
    const uint32_t lit = FaceLit | FaceMapAdd32;
    Shape floor, back, side;
    AddQuad(&floor, Vec3{0, -10, 30}, Scale(x, 30), Scale(z, 30), 128, 128, 2);
    AddQuad(&back, Vec3{0, 10, 60}, Scale(x, 30), Scale(y, 20), 128, 128, 2);
    AddQuad(&side, Vec3{-30, 10, 30}, Scale(z, 30), Scale(y, 20), 128, 128, 2);
    AddShape(&scene, floor, "tiles", "warm", lit);
    AddShape(&scene, back, "plaster", "cyan", lit);
    AddShape(&scene, side, "plaster", "green", lit);
    AddShape(&scene, Sphere(Vec3{12, -3, 32}, 7, 12, 18, 128, 128), "plaster", "magenta", lit);
    AddShape(&scene, Sphere(Vec3{-12, -3, 22}, 7, 12, 18, 128, 128), "plaster", "white", lit);
    // Modes 0-2 put the map's centre 32 units (64 texels at factor 2) from P on both axes.
    AddLight(&scene, 0, 0, 2.0f, Vec3{-37, 0, -7});
    AddLight(&scene, 1, 1, 2.0f, Vec3{-17, -17, 0});
    AddLight(&scene, 2, 2, 2.0f, Vec3{0, -20, 3});
    AddLight(&scene, 3, 3, 6.0f, Vec3{22, 6, 26});
    AddLight(&scene, 4, 4, 1.0f, Vec3{-5, 15, 5});
    RenderAndCompare("light_maps", &scene, View{{6, 8, -28}, -0.15f, 0.2f, 0, 0.0f, nullptr});
}

// One floor lit by two lights at once: across the map the distance from the red
// light A, down it the distance from the blue light B.
TEST_F(EffectFrames, DoubleLight)
{
    WriteChecker("tiles", 128, 8, Rgb(60, 60, 66), Rgb(40, 40, 46));
    WritePicture("duo", 128, 128, 24, [](int x, int y) {
        float a = 1.0f - (float)x / 128.0f, b = (float)y / 128.0f;
        return Rgb((int)(255 * a * a), (int)(90 * a * a * b * b), (int)(255 * b * b));
    });
    Scene scene;
    BeginScene(&scene);
    const Vec3 x = {1, 0, 0}, z = {0, 0, 1};
    AddShape(&scene, Grid(Vec3{0, -10, 40}, Scale(x, 40), Scale(z, 40), 8, 128, 128), "tiles", "duo",
             FaceLit | FaceMapAdd32);
    AddLight(&scene, 0, 3, 2.5f, Vec3{-12, -8, 32});  // A: object 1
    AddLight(&scene, 1, 3, 2.5f, Vec3{12, -8, 48});   // B names A
    RenderAndCompare("double_light", &scene, View{{0, 24, -10}, -0.7f, 0, 0, 0.0f, nullptr});
}

// A stone wall whose texture is lit every frame by a spot wandering over its
// height map: raised stones catch the light on the side facing it.
TEST_F(EffectFrames, BumpLighting)
{
    auto height = [](int x, int y) {
        int row = y / 32, bx = (x + (row % 2) * 16) % 32, by = y % 32;
        int edge = std::min(std::min(bx, 31 - bx), std::min(by, 31 - by));
        return edge < 2 ? 40 : edge < 6 ? 40 + (edge - 1) * 36 : 220;
    };
    WritePicture("stone", 128, 128, 24, [&](int x, int y) {
        int h = height(x, y), grain = (x * 37 + y * 91) % 23;
        return h < 60 ? Rgb(90, 85, 80) : Rgb(180 + grain, 150 + grain, 120 + grain);
    });
    WritePicture("stone_h", 128, 128, 8, [&](int x, int y) { return (uint32_t)height(x, y); });
    Scene scene;
    BeginScene(&scene);
    Shape wall;
    AddQuad(&wall, Vec3{0, 0, 40}, Vec3{22, 0, 0}, Vec3{0, 22, 0}, 124, 124);
    for (ShapeFace &face : wall.faces) {
        // The map's last row and column are never lit: the wall shows texels 2..125.
        for (float &row : face.first) row += 2.0f;
        for (float &column : face.second) column += 2.0f;
    }
    AddShape(&scene, wall, "stone", "stone_h", FaceBump);
    AddSceneObject(&scene, BUMP)->bump->model = 0;
    RenderAndCompare("bump", &scene, View{{0, 0, 0}, 0, 0, 0, 3.0f, nullptr});
}

// A crate floating over a tiled floor, its shadow from the sun above stamped into
// the floor's texture while the floor is drawn.
TEST_F(EffectFrames, PlanarFaceShadows)
{
    WriteChecker("tiles", 128, 8, Rgb(220, 215, 200), Rgb(180, 170, 150));
    WriteChecker("crate", 64, 4, Rgb(150, 110, 60), Rgb(110, 75, 40));
    Scene scene;
    BeginScene(&scene);
    Shape floor;
    AddQuad(&floor, Vec3{0, -10, 30}, Vec3{30, 0, 0}, Vec3{0, 0, 30}, 128, 128);
    AddShape(&scene, floor, "tiles", "", FaceShadowed);
    AddShape(&scene, Box(Vec3{-2, 2, 28}, Vec3{5, 5, 5}, 64, 64), "crate", "", 1 | FaceCaster);
    AddSceneObject(&scene, SUN)->flare->position = Vec3{40, 50, 10};
    RenderAndCompare("face_shadows", &scene, View{{0, 16, -12}, -0.55f, 0, 0, 0.0f, nullptr});
}

// A depth-map light shining down on a floor, a crate and a ball (all three cast
// and receive): hidden from the light they are darkened, and "zs_mask.bmp" makes
// the light a round pool.
TEST_F(EffectFrames, DepthShadows)
{
    WriteChecker("sand", 128, 8, Rgb(230, 210, 160), Rgb(200, 180, 130));
    WriteChecker("crate", 64, 4, Rgb(200, 120, 70), Rgb(160, 90, 50));
    WriteChecker("ball", 64, 8, Rgb(120, 180, 240), Rgb(90, 140, 210));
    WritePicture("zs_mask", 256, 256, 8, [](int x, int y) {
        float d = Distance((float)x, (float)y, 128, 128) / 128.0f;
        return (uint32_t)std::min(230.0f, 230.0f * d * d);
    });
    Scene scene;
    BeginScene(&scene);
    const Vec3 x = {1, 0, 0}, z = {0, 0, 1};
    AddShape(&scene, Grid(Vec3{0, 0, 0}, Scale(x, 60), Scale(z, 60), 4, 128, 128), "sand", "", FaceDepthShadow);
    AddShape(&scene, Box(Vec3{-5, 30, 5}, Vec3{8, 8, 8}, 64, 64), "crate", "", FaceDepthShadow);
    AddShape(&scene, Sphere(Vec3{22, 20, -15}, 7, 10, 14, 64, 64), "ball", "", FaceDepthShadow);
    DepthShadowData *light = AddSceneObject(&scene, ZSHADOW)->depth_shadow;
    light->position = Vec3{-30, 90, -30};
    light->pitch = -1.13f;
    light->yaw = -kPi / 4;
    light->scale = 1.6f;
    RenderAndCompare("depth_shadows", &scene, View{{0, 55, -85}, -0.5f, 0, 0, 0.0f, nullptr});
}

// A mirror on the back wall with a faint blue tint added over it: the floor, the
// crate and the ball in front of it are seen again in it, and only in it.
TEST_F(EffectFrames, Mirror)
{
    WriteChecker("tiles", 128, 8, Rgb(220, 215, 200), Rgb(90, 80, 70));
    WriteChecker("plaster", 128, 2, Rgb(150, 140, 120), Rgb(140, 130, 112));
    WriteChecker("crate", 64, 4, Rgb(210, 70, 50), Rgb(160, 40, 30));
    WriteChecker("ball", 64, 8, Rgb(120, 200, 120), Rgb(60, 140, 60));
    WritePicture("glass", 16, 16, 24, [](int, int) { return Rgb(0, 10, 30); });
    Scene scene;
    BeginScene(&scene);
    const Vec3 x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
    Shape wall, mirror;
    AddQuad(&wall, Vec3{0, 10, 41}, Scale(x, 40), Scale(y, 20), 128, 128, 2);
    AddQuad(&mirror, Vec3{0, 5, 40}, Scale(x, 22), Scale(y, 15), 16, 16);
    // The mirror comes before the wall: its depth hides the wall behind it.
    AddShape(&scene, Grid(Vec3{0, -10, 10}, Scale(x, 40), Scale(z, 31), 4, 128, 128), "tiles", "", 1);
    AddShape(&scene, mirror, "glass", "", FaceMirror | FaceBlendAdd);
    AddShape(&scene, wall, "plaster", "", 1);
    AddShape(&scene, Box(Vec3{-14, -4, 24}, Vec3{6, 6, 6}, 64, 64), "crate", "", 1);
    AddShape(&scene, Sphere(Vec3{13, -3, 18}, 7, 12, 18, 64, 64), "ball", "", 1);
    RenderAndCompare("mirror", &scene, View{{-6, 9, -32}, -0.12f, -0.12f, 0, 0.0f, nullptr});
}

}  // namespace
