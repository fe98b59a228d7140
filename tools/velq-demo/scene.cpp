// The exit scene's stage and camera (see stage.h).
#include "scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/texture.h"
#include "engine3d/writer.h"
#include "hand.h"
#include "meshes.h"
#include "raster/raster.h"

static const float kPi = 3.14159265f;

// The page, which the lamp lights, comes in three meshes of cells:
// the cells inside the lamp's view receive its shadows; a copy of those, averaged
// over them, softens the shadows to half (the darkening of a texel in shadow is
// fixed, and the reader's screen is often dark: alone the shadow was black); the
// other cells are drawn plainly, affine like the shadow pass, so that both match
// where they meet (the lamp's light takes nothing away: see DrawSpotMask).
struct StageLook {
    Material lit, over, plain;
};
static const StageLook kPageLook = {{"", "", FaceDepthShadow}, {"", "", FaceBlendHalf}, {"", "", FaceAffine}};
static const Material kFloor = {"floor", "", FaceAffine};
// The checks' copies (scene.h): the page as plain as their floor.
static const StageLook kCopyPageLook = {
    {"floor", "", FaceDepthShadow}, {"floor", "", FaceBlendHalf}, {"floor", "", FaceAffine}};
static const Material kPageEdge = {"bezel", "shade", FaceTwoMap | FaceMapSub8};
static const Material kFrame = {"frame", "shade", FaceTwoMap | FaceMapSub8};
static const Material kGlass = {"glass", "", FaceMirror | FaceBlendHalf};
static const Material kSky = {"sky", "", FaceAffine};

// ---- the lamp --------------------------------------------------------------------------------
// Far off to the right in front of the stage, a little above the hand, shining
// past it at the page: the hand's shadow falls on the page beside it, the whole
// of it (the light comes in low enough that even the sleeve's reaches the page
// above the floor, which the lamp only grazes and which takes no shadow). Its
// view (the depth map's 256 x 256 texels) is narrowed to what the hand's
// stand-ins cover, seen from the lamp, from the moment they set off: texels of
// about 4 units on the page. Only the page's cells inside that view receive
// shadows (LampSees): a point beyond it reads the depth map's border, and takes
// whatever lies there for its own shadow.
static const Vec3 kLamp = {1200, 880, -2400};
static const Vec3 kLampAim = {527, 706, -1071};
static const float kLampScale = 6.8f;  // the view's half width: 1 / 6.8 of its distance
// The flare's sprite is scaled by its distance: drawn at the lamp it would be a
// speck. It stands 0.6 of the way from the hand toward the lamp, where the
// hand sees it in the lamp's direction, and where the camera's path has it in
// view only when it looks back at the lamp from behind the hand.
static const Vec3 kFlare = {720, 768, -1340};

// 1 when the point lies in the lamp's view, 2 texels inside its edge.
static int LampSees(Vec3 p)
{
    Vec3 forward = Normalize(Sub(kLampAim, kLamp));
    Vec3 right = Normalize(Cross(Vec3{0, 1, 0}, forward)), up = Cross(forward, right);
    Vec3 d = Sub(p, kLamp);
    float depth = Dot(d, forward), limit = depth * 126.0f / (128.0f * kLampScale);
    return depth > 0 && std::fabs(Dot(d, right)) <= limit && std::fabs(Dot(d, up)) <= limit;
}

static int AddLamp(Scene *scene)
{
    SceneObject *sun = AddSceneObject(scene, SUN);
    SceneObject *light = AddSceneObject(scene, ZSHADOW);
    if (!sun || !light) return 0;
    sun->flare->position = kFlare;
    sun->flare->kind = 1;
    sun->flare->size = 100;
    // The light looks along (sin(-yaw) cos(pitch), sin(pitch), cos(-yaw) cos(pitch)).
    Vec3 d = Normalize(Sub(kLampAim, kLamp));
    DepthShadowData *zs = light->depth_shadow;
    zs->position = kLamp;
    zs->pitch = std::asin(d.y);
    zs->yaw = -std::atan2(d.x, d.z);
    zs->roll = 0;
    zs->scale = kLampScale;
    return 1;
}

// A grid of cells over a flat part of the stage, each cell two faces seen from
// `viewer` above it, sorted into the three meshes of `look` by whether the lamp
// sees all four corners.
struct StageMeshes {
    MeshBuilder lit, over, plain;
};

static void AddStageCells(StageMeshes *meshes, const StageLook &look, int columns, int rows,
                          Vec3 (*point)(int r, int c), Corner (*texel)(int r, int c), Vec3 viewer_offset)
{
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            Vec3 p[4] = {point(r, c), point(r, c + 1), point(r + 1, c + 1), point(r + 1, c)};
            Corner t[4] = {texel(r, c), texel(r, c + 1), texel(r + 1, c + 1), texel(r + 1, c)};
            bool lit = LampSees(p[0]) && LampSees(p[1]) && LampSees(p[2]) && LampSees(p[3]);
            const float coords[4][2] = {
                {t[0].row, t[0].column}, {t[1].row, t[1].column}, {t[2].row, t[2].column}, {t[3].row, t[3].column}};
            Vec3 viewer = Add(Scale(Add(p[0], p[2]), 0.5f), viewer_offset);
            AddQuad(lit ? &meshes->lit : &meshes->plain, p, coords, viewer, lit ? look.lit : look.plain);
            if (lit) AddQuad(&meshes->over, p, coords, viewer, look.over);
        }
}

// The three meshes in the table, receivers first; each one only when it has a
// cell. 0 when memory runs out.
static int AddStageMeshes(Scene *scene, const StageMeshes &meshes)
{
    for (const MeshBuilder *mesh : {&meshes.lit, &meshes.over, &meshes.plain})
        if (!mesh->faces.empty() && !AddBuiltMesh(scene, *mesh)) return 0;
    return 1;
}

// ---- the page ------------------------------------------------------------------------
// 1600 x 1200 on the floor, its face in the plane z = 600. The face is cut into
// cells so that the shadow pass's affine fill stays true to it when seen at an
// angle; its edges are a thin dark bezel just outside the first frame's view,
// clear of the face, so that none of it reaches the frame's first column or row.

static const float kPageLeft = -800, kPageRight = 800, kPageTop = 1200, kPageZ = 600;
constexpr int PAGE_COLUMNS = 32, PAGE_ROWS = 24;

// The face reaches 10 units beyond the page on its three free sides (its texture
// held at the edge there), into the rim: the page's edges lie exactly on the
// first frame's, where rounding would leave the first column or row to whatever
// lies behind. The rim stands 8 units off (AddPage): its front, 6 units nearer
// the camera, looks larger, and its inner side would reach into the frame's
// first column; the face's reach ends inside the rim, so no crack opens between.
static const float kPageReach = 10;

static Vec3 PagePoint(int r, int c)
{
    float x = kPageLeft + (kPageRight - kPageLeft) * c / PAGE_COLUMNS, y = kPageTop - kPageTop * r / PAGE_ROWS;
    x += c == 0 ? -kPageReach : c == PAGE_COLUMNS ? kPageReach : 0;
    y += r == 0 ? kPageReach : 0;
    return Vec3{x, y, kPageZ};
}

// The captured screen, 512 x 256, top row at the page's top; the last column and
// row stop a hair short of the texture's width, where it would wrap.
static Corner PageTexel(int r, int c) { return Corner{0, 255.99f * r / PAGE_ROWS, 511.99f * c / PAGE_COLUMNS}; }

static int AddPage(Scene *scene, const StageLook &look)
{
    StageMeshes page;
    AddStageCells(&page, look, PAGE_COLUMNS, PAGE_ROWS, PagePoint, PageTexel, Vec3{0, 0, -1000});
    if (!AddStageMeshes(scene, page)) return 0;
    MeshBuilder rim;
    // A rim a little proud of the face on its three free sides (the fourth stands
    // in the floor), and a plain back: a mesh of its own, drawn plainly, so that it
    // needs no shadow pass.
    const float edge = 30, gap = 8, front = kPageZ - 6, back = kPageZ + 24;
    const float l = kPageLeft, r = kPageRight, t = kPageTop;
    AddBox(&rim, Vec3{l - edge, -edge, front}, Vec3{l - gap, t + edge, back}, kPageEdge, 0.1f);
    AddBox(&rim, Vec3{r + gap, -edge, front}, Vec3{r + edge, t + edge, back}, kPageEdge, 0.1f);
    AddBox(&rim, Vec3{l - gap, t + gap, front}, Vec3{r + gap, t + edge, back}, kPageEdge, 0.1f);
    const Vec3 plate[4] = {{l - gap, 0, back}, {r + gap, 0, back}, {r + gap, t + gap, back}, {l - gap, t + gap, back}};
    const float coords[4][2] = {{0, 0}, {0, 160}, {120, 160}, {120, 0}};
    AddQuad(&rim, plate, coords, Vec3{0, 600, 5000}, kPageEdge);
    return AddBuiltMesh(scene, rim) != nullptr;
}

// ---- the floor -------------------------------------------------------------------------
// A stage 2400 x 1600, 60 thick, floating in the dark, drawn plainly (affine, in
// 100-unit cells, small enough that its tiles stay straight). Its texture
// repeats every 400 units.

static int AddFloor(Scene *scene, const Material &material)
{
    MeshBuilder mesh;
    const float x0 = -1200, x1 = 1200, z0 = -600, z1 = 1000, cell = 100, texels = 256.0f / 400.0f;
    int columns = (int)((x1 - x0) / cell), rows = (int)((z1 - z0) / cell);
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            float xa = x0 + c * cell, xb = xa + cell, za = z0 + r * cell, zb = za + cell;
            const Vec3 q[4] = {{xa, 0, za}, {xb, 0, za}, {xb, 0, zb}, {xa, 0, zb}};
            const float coords[4][2] = {{za * texels, xa * texels},
                                        {za * texels, xb * texels},
                                        {zb * texels, xb * texels},
                                        {zb * texels, xa * texels}};
            AddQuad(&mesh, q, coords, Vec3{(xa + xb) / 2, 1000, (za + zb) / 2}, material);
        }
    // The four sides and the underside of a slab 60 thick.
    const float y0 = -60;
    const Vec3 sides[5][4] = {{{x0, y0, z0}, {x1, y0, z0}, {x1, 0, z0}, {x0, 0, z0}},
                              {{x0, y0, z1}, {x1, y0, z1}, {x1, 0, z1}, {x0, 0, z1}},
                              {{x0, y0, z0}, {x0, y0, z1}, {x0, 0, z1}, {x0, 0, z0}},
                              {{x1, y0, z0}, {x1, y0, z1}, {x1, 0, z1}, {x1, 0, z0}},
                              {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}};
    const Vec3 centre = {(x0 + x1) / 2, y0 / 2, (z0 + z1) / 2};
    for (const auto &q : sides) {
        float coords[4][2];
        for (int k = 0; k < 4; k++)
            coords[k][0] = (q[k].y + q[k].z) * texels, coords[k][1] = (q[k].x + q[k].z) * texels;
        Vec3 middle = Scale(Add(q[0], q[2]), 0.5f);
        AddQuad(&mesh, q, coords, Add(middle, Scale(Sub(middle, centre), 10)), material);
    }
    return AddBuiltMesh(scene, mesh) != nullptr;
}

// ---- the mirror ------------------------------------------------------------------------
// A cheval mirror: a walnut frame on two posts, the glass a quad of two faces
// (FaceMirror with FaceBlendHalf: the reflection, then the glass averaged over
// it). It stands back on the left, turned to show the hand's other side to the
// camera on the right, and rises out of the stage once the page has gone back.

#define KEYS(name, ...) static const TimedValue name[] = {__VA_ARGS__}
#define COUNT(name) (int)(sizeof name / sizeof name[0])

static const float kGlassHalfWidth = 240, kGlassHalfHeight = 380, kFrameBorder = 42, kMirrorLift = 110;
static const float kMirrorHeight = kGlassHalfHeight + kFrameBorder + kMirrorLift;  // glass centre over the feet
KEYS(kMirrorRise, {0, -1000}, {40, -1000}, {72, 0}, {320, 0});

static void MirrorPose(const void *, float t, float pose[6])
{
    pose[0] = -620;
    pose[1] = kMirrorHeight + EaseKeys(kMirrorRise, COUNT(kMirrorRise), t);
    pose[2] = 430;
    pose[3] = pose[5] = 0;
    pose[4] = -1.17f;  // its face, -z, turned to (0.92, 0, -0.39): between the hand and the camera at 9.5 s
}

static int AddMirror(Scene *scene)
{
    MeshBuilder mesh;
    const float w = kGlassHalfWidth, h = kGlassHalfHeight, border = kFrameBorder, back = 20, lift = kMirrorLift;
    // Frame first: its shading decides the normals pass of the mesh.
    AddBox(&mesh, Vec3{-w - border, -h - border, -10}, Vec3{-w, h + border, back}, kFrame, 0.5f);
    AddBox(&mesh, Vec3{w, -h - border, -10}, Vec3{w + border, h + border, back}, kFrame, 0.5f);
    AddBox(&mesh, Vec3{-w, h, -10}, Vec3{w, h + border, back}, kFrame, 0.5f);
    AddBox(&mesh, Vec3{-w, -h - border, -10}, Vec3{w, -h, back}, kFrame, 0.5f);
    const Vec3 board[4] = {{-w, -h, back}, {w, -h, back}, {w, h, back}, {-w, h, back}};
    const float board_coords[4][2] = {{0, 0}, {0, 240}, {380, 240}, {380, 0}};
    AddQuad(&mesh, board, board_coords, Vec3{0, 0, 1000}, kFrame);  // the back board
    for (float side : {-1.0f, 1.0f}) {                              // posts and feet
        float x = side * (w + border * 0.5f);
        AddBox(&mesh, Vec3{x - 16, -h - border - lift, -6}, Vec3{x + 16, -h - border, 16}, kFrame, 0.5f);
        AddBox(&mesh, Vec3{x - 22, -h - border - lift, -90}, Vec3{x + 22, -h - border - lift + 24, 100}, kFrame, 0.5f);
    }
    int g = (int)mesh.vertices.size();
    const float corners[4][2] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    for (const auto &c : corners) AddVertex(&mesh, Vec3{c[0], c[1], -2});
    auto glass = [&](int k) { return Corner{g + k, k >= 2 ? 127.9f : 0.0f, (k == 1 || k == 2) ? 127.9f : 0.0f}; };
    Vec3 viewer = {0, 0, -1000};
    AddFacing(&mesh, glass(0), glass(1), glass(2), viewer, kGlass);
    AddFacing(&mesh, glass(0), glass(2), glass(3), viewer, kGlass);
    if (!AddBuiltMesh(scene, mesh)) return 0;
    PoseFunction pose = {MirrorPose, nullptr};
    return SampleTrack(&scene->objects[scene->header.object_count - 1], pose, EXIT_SCENE_LENGTH, 5.0f);
}

// ---- the sky -----------------------------------------------------------------------------

static Corner SkyCorner(const void *, int ring, int point, const Material &)
{
    return Corner{0, (float)(ring + 1) * 255.9f / 10, (float)point / 16 * 1023.9f};
}

// A dome of `radius` around the stage, seen from inside.
static void AddDome(MeshBuilder *mesh, float radius)
{
    const Vec3 centre = {0, 0, 200};
    Loft loft;
    for (int k = 1; k < 10; k++) {  // latitudes from just above the south pole to just below the north
        float latitude = -kPi / 2 + kPi * k / 10;
        std::vector<Vec3> ring;
        for (int j = 0; j < 16; j++) {
            float longitude = 2 * kPi * j / 16;
            ring.push_back(
                Add(centre, Vec3{radius * std::cos(latitude) * std::cos(longitude), radius * std::sin(latitude),
                                 radius * std::cos(latitude) * std::sin(longitude)}));
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(centre);
    }
    loft.first_pole = loft.last_pole = 1;
    loft.first_tip = Add(centre, Vec3{0, -radius, 0});
    loft.last_tip = Add(centre, Vec3{0, radius, 0});
    loft.inside = 1;
    AddLoft(mesh, loft, LoftMap{SkyCorner, nullptr}, kSky);
}

// The sky: a dome, and a second one just behind it. Faces cut to the frame (or
// at the near plane) are cut each on its own, so two neighbours can leave a pixel open
// along their shared edge; the outer dome, the same sky a little farther off,
// fills it (the page is never cleared: an open pixel would smear).
static int AddSky(Scene *scene)
{
    MeshBuilder mesh;
    AddDome(&mesh, 2000);
    AddDome(&mesh, 2060);
    return AddBuiltMesh(scene, mesh) != nullptr;
}

// ---- sparkles ------------------------------------------------------------------------------

// Golden dust from the index fingertip: kind 0 drifts and falls slowly, and the
// emitter moves with the finger, so the dust trails where the hand has been.
static int AddSparkles(Scene *scene, const HandObjects &hand)
{
    SceneObject *object = AddSceneObject(scene, PARTICLE);
    if (!object) return 0;
    SetObjectParent(object, hand.fingertip);
    EmitterData *e = object->emitter;
    e->kind = 0;
    e->count = 700;
    e->position = Vec3{0, 0, hand.fingertip_reach};
    e->direction = Vec3{0, 1, 0};
    return 1;
}

// ---- the camera ------------------------------------------------------------------------------
// Held on the page for two seconds, then back and round to the left (the mirror
// shows the hand's other side), low under the hand looking up into the lamp,
// round to the right, up over the stage, and back in front.

KEYS(kEyeX, {0, 0}, {28, 0}, {60, -200}, {95, 520}, {130, 760}, {170, 40}, {182, -520}, {194, -700}, {210, -720},
     {250, -200}, {290, 0}, {320, 0});
KEYS(kEyeY, {0, 600}, {28, 600}, {60, 600}, {95, 540}, {130, 420}, {170, 400}, {182, 400}, {194, 440}, {210, 500},
     {250, 880}, {290, 620}, {320, 610});
KEYS(kEyeZ, {0, -200}, {28, -205}, {60, -560}, {95, -230}, {130, -160}, {170, 470}, {182, 320}, {194, -500},
     {210, -820}, {250, -640}, {290, -430}, {320, -390});
KEYS(kAtX, {0, 0}, {28, 0}, {44, -200}, {60, -60}, {95, -20}, {130, 120}, {170, 100}, {192, -260}, {210, 0}, {250, 0},
     {290, 0}, {320, 0});
KEYS(kAtY, {0, 600}, {28, 598}, {60, 540}, {95, 530}, {130, 540}, {170, 760}, {210, 530}, {250, 490}, {290, 580},
     {320, 580});
KEYS(kAtZ, {0, 600}, {28, 600}, {60, 250}, {95, 260}, {130, 260}, {170, -300}, {210, 250}, {250, 260}, {290, 280},
     {320, 280});
KEYS(kRoll, {0, 0}, {28, 0}, {60, 0.02f}, {95, -0.04f}, {130, -0.02f}, {170, 0.12f}, {210, 0.05f}, {250, 0}, {320, 0});

constexpr int PATH_STEP = 5;  // tenths of a second between the path's keys

static void BuildPath(CameraPath *path)
{
    memset(path, 0, sizeof *path);
    int count = (int)(EXIT_SCENE_LENGTH / PATH_STEP) + 1;
    for (int k = 0; k < count; k++) {
        float t = (float)(k * PATH_STEP);
        path->position.value[PATH_X][k] = FlowKeys(kEyeX, COUNT(kEyeX), t);
        path->position.value[PATH_Y][k] = FlowKeys(kEyeY, COUNT(kEyeY), t);
        path->position.value[PATH_Z][k] = FlowKeys(kEyeZ, COUNT(kEyeZ), t);
        path->target.value[PATH_X][k] = FlowKeys(kAtX, COUNT(kAtX), t);
        path->target.value[PATH_Y][k] = FlowKeys(kAtY, COUNT(kAtY), t);
        path->target.value[PATH_Z][k] = FlowKeys(kAtZ, COUNT(kAtZ), t);
        path->target.value[PATH_ROLL][k] = FlowKeys(kRoll, COUNT(kRoll), t);
        path->position.duration[k] = path->target.duration[k] = k == 0 ? 0.0f : (float)PATH_STEP;
    }
    path->position.count = path->target.count = count;
}

int BuildExitScene(Scene *scene, CameraPath *path, ExitSceneVariant variant)
{
    HandObjects hand;
    if (!AddHand(scene, EXIT_SCENE_LENGTH, variant != EXIT_BARE, &hand)) return 0;
    if (!AddPage(scene, variant == EXIT_AS_SHOWN ? kPageLook : kCopyPageLook) || !AddFloor(scene, kFloor) ||
        !AddMirror(scene) || !AddSky(scene))
        return 0;
    if (!AddLamp(scene) || !AddSparkles(scene, hand)) return 0;
    BuildPath(path);
    return 1;
}

// ---- files ---------------------------------------------------------------------------------

const char *const kSceneFiles[2] = {"handp.p3d", "handp.pkf"};

int WriteExitScene(const std::string &folder, ExitSceneVariant variant)
{
    Scene scene;
    static CameraPath path;
    int ok = BeginScene(&scene) && BuildExitScene(&scene, &path, variant);
    if (!ok) fprintf(stderr, "velq-demo: out of memory for the exit scene\n");
    ok = ok && SaveScene((folder + "/" + kSceneFiles[0]).c_str(), &scene);
    FreeScene(&scene);
    return ok && SaveCameraPath((folder + "/" + kSceneFiles[1]).c_str(), &path);
}

int CheckExitScene(std::string *problem)
{
    if (!InitEngine(640, 480)) {
        *problem = "the engine does not start, code " + std::to_string(engine_state.engine_error);
        return 0;
    }
    Scene scene;
    static CameraPath path;
    int ok = 1;
    if (!LoadScene(&scene, kSceneFiles[0])) *problem = std::string(kSceneFiles[0]) + " does not load", ok = 0;
    if (ok && !LoadCameraPath(&path, kSceneFiles[1])) *problem = std::string(kSceneFiles[1]) + " does not load", ok = 0;
    if (ok && path.length < EXIT_SCENE_LENGTH) *problem = "the camera path is shorter than the sequence", ok = 0;
    FreeScene(&scene);
    ShutdownEngine();
    return ok;
}
