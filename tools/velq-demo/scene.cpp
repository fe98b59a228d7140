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

static const Material kPage = {"", "", FaceDepthShadow};  // the standard texture: the last screen
static const Material kPageEdge = {"bezel", "shade", FaceTwoMap | FaceMapSub8};
static const Material kFloor = {"floor", "", FaceDepthShadow};
static const Material kFrame = {"frame", "shade", FaceTwoMap | FaceMapSub8};
static const Material kGlass = {"glass", "", FaceMirror | FaceBlendHalf};
static const Material kSky = {"sky", "", FaceAffine};

// ---- the page ------------------------------------------------------------------------
// 1600 x 1200 on the floor, its face in the plane z = 600. The face is cut into
// cells so that the shadow pass's affine fill stays true to it when seen at an
// angle; its edges are a thin dark bezel just outside the first frame's view.

static const float kPageLeft = -800, kPageRight = 800, kPageTop = 1200, kPageZ = 600;
constexpr int PAGE_COLUMNS = 12, PAGE_ROWS = 9;

static void AddPageFace(MeshBuilder *mesh)
{
    int first = (int)mesh->vertices.size();
    for (int r = 0; r <= PAGE_ROWS; r++)
        for (int c = 0; c <= PAGE_COLUMNS; c++) {
            float x = kPageLeft + (kPageRight - kPageLeft) * c / PAGE_COLUMNS;
            float y = kPageTop - kPageTop * r / PAGE_ROWS;
            AddVertex(mesh, Vec3{x, y, kPageZ});
        }
    // The captured screen, 512 x 256, top row at the page's top; the last column
    // and row stop a hair short of the texture's width, where it would wrap.
    auto corner = [&](int r, int c) {
        return Corner{first + r * (PAGE_COLUMNS + 1) + c, 255.99f * r / PAGE_ROWS, 511.99f * c / PAGE_COLUMNS};
    };
    Vec3 viewer = {0, 600, -1000};
    for (int r = 0; r < PAGE_ROWS; r++)
        for (int c = 0; c < PAGE_COLUMNS; c++) {
            AddFacing(mesh, corner(r, c), corner(r, c + 1), corner(r + 1, c + 1), viewer, kPage);
            AddFacing(mesh, corner(r, c), corner(r + 1, c + 1), corner(r + 1, c), viewer, kPage);
        }
}

static void AddPage(Scene *scene)
{
    MeshBuilder page, rim;
    AddPageFace(&page);
    AddBuiltMesh(scene, page);
    // A rim a little proud of the face on its three free sides (the fourth stands
    // in the floor), and a plain back: a mesh of its own, drawn plainly, so that it
    // neither casts into the light's coarse depth map (its thin shadow would fray
    // along the page's top) nor needs the shadow pass.
    const float edge = 30, front = kPageZ - 6, back = kPageZ + 24, l = kPageLeft, r = kPageRight, t = kPageTop;
    AddBox(&rim, Vec3{l - edge, -edge, front}, Vec3{l, t + edge, back}, kPageEdge, 0.1f);
    AddBox(&rim, Vec3{r, -edge, front}, Vec3{r + edge, t + edge, back}, kPageEdge, 0.1f);
    AddBox(&rim, Vec3{l, t, front}, Vec3{r, t + edge, back}, kPageEdge, 0.1f);
    const Vec3 plate[4] = {{l, 0, back}, {r, 0, back}, {r, t, back}, {l, t, back}};
    const float coords[4][2] = {{0, 0}, {0, 160}, {120, 160}, {120, 0}};
    AddQuad(&rim, plate, coords, Vec3{0, 600, 5000}, kPageEdge);
    AddBuiltMesh(scene, rim);
}

// ---- the floor -------------------------------------------------------------------------
// A stage 2400 x 1600, 60 thick, in 200-unit cells, floating in the dark.

static void AddFloor(Scene *scene)
{
    MeshBuilder mesh;
    const float x0 = -1200, x1 = 1200, z0 = -600, z1 = 1000, cell = 200, texels = 256.0f / 400.0f;
    int columns = (int)((x1 - x0) / cell), rows = (int)((z1 - z0) / cell);
    int first = (int)mesh.vertices.size();
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c <= columns; c++) AddVertex(&mesh, Vec3{x0 + c * cell, 0, z0 + r * cell});
    auto corner = [&](int r, int c) {
        Vec3 p = mesh.vertices[(size_t)first + r * (columns + 1) + c];
        return Corner{first + r * (columns + 1) + c, p.z * texels, p.x * texels};
    };
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            Vec3 viewer = {x0 + (c + 0.5f) * cell, 1000, z0 + (r + 0.5f) * cell};
            AddFacing(&mesh, corner(r, c), corner(r, c + 1), corner(r + 1, c + 1), viewer, kFloor);
            AddFacing(&mesh, corner(r, c), corner(r + 1, c + 1), corner(r + 1, c), viewer, kFloor);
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
        AddQuad(&mesh, q, coords, Add(middle, Scale(Sub(middle, centre), 10)), kFloor);
    }
    AddBuiltMesh(scene, mesh);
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

static void AddSky(Scene *scene)
{
    const float radius = 2000;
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
    MeshBuilder mesh;
    AddLoft(&mesh, loft, LoftMap{SkyCorner, nullptr}, kSky);
    AddBuiltMesh(scene, mesh);
}

// ---- lamp and sparkles ---------------------------------------------------------------------

// The lamp: behind the camera's first place, up and to the right, near enough
// that the light's depth map keeps its precision over the stage (its values step
// by z^2 / 2^18 units, and a caster is pushed back by 16).
static const Vec3 kLamp = {800, 1300, -700};
static const Vec3 kLampAim = {-50, 500, 600};  // the middle of the page, low
static const float kLampScale = 1.0f;          // a cone of 90 degrees
// The flare's sprite is scaled by its distance: drawn at the lamp it would be a
// speck. It stands 0.6 of the way from the hand toward the lamp, where the
// hand sees it in the lamp's direction, and where the camera's path never has
// it in view but when it looks back at the lamp from behind the hand.
static const Vec3 kFlare = {480, 1000, -320};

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

KEYS(kEyeX, {0, 0}, {28, 0}, {60, -160}, {95, 520}, {130, 640}, {170, 0}, {192, -420}, {210, -560}, {250, -200},
     {290, 0}, {320, 0});
KEYS(kEyeY, {0, 600}, {28, 600}, {60, 560}, {95, 540}, {130, 380}, {170, 400}, {192, 260}, {210, 470}, {250, 880},
     {290, 620}, {320, 610});
KEYS(kEyeZ, {0, -200}, {28, -205}, {60, -330}, {95, -230}, {130, 380}, {170, 584}, {192, 360}, {210, -180}, {250, -640},
     {290, -430}, {320, -390});
KEYS(kAtX, {0, 0}, {28, 0}, {60, 0}, {95, -20}, {130, 0}, {170, 100}, {210, 0}, {250, 0}, {290, 0}, {320, 0});
KEYS(kAtY, {0, 600}, {28, 598}, {60, 480}, {95, 470}, {130, 480}, {170, 700}, {210, 470}, {250, 430}, {290, 520},
     {320, 520});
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

int BuildExitScene(Scene *scene, CameraPath *path)
{
    HandObjects hand;
    if (!AddHand(scene, EXIT_SCENE_LENGTH, &hand)) return 0;
    int before = scene->header.object_count;
    AddPage(scene);
    AddFloor(scene);
    int mirror = AddMirror(scene);
    AddSky(scene);
    if (!mirror || scene->header.object_count != before + 5) return 0;
    if (!AddLamp(scene) || !AddSparkles(scene, hand)) return 0;
    BuildPath(path);
    return 1;
}

// ---- files ---------------------------------------------------------------------------------

const char *const kSceneFiles[2] = {"handp.p3d", "handp.pkf"};

int WriteExitScene(const std::string &folder)
{
    Scene scene;
    static CameraPath path;
    int ok = BeginScene(&scene) && BuildExitScene(&scene, &path);
    if (!ok) fprintf(stderr, "velq-demo: out of memory for the exit scene\n");
    ok = ok && SaveScene((folder + "/" + kSceneFiles[0]).c_str(), &scene);
    FreeScene(&scene);
    return ok && SaveCameraPath((folder + "/" + kSceneFiles[1]).c_str(), &path);
}

int CheckExitScene(std::string *problem)
{
    if (!InitEngine(640, 480)) {
        *problem = "the engine does not start, code " + std::to_string(engine_error);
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
