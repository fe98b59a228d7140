// The starter magazine's exit scene (see starter.h): the reader's last screen as a
// page standing on a tiled floor, under a sky that closes the scene all round, and
// a camera that starts on the page and draws back from it.
//
// World: y up, the floor at y = 0, the page in the plane z = 600 facing -z. The
// camera's first place frames the page exactly as the screen was (the page is
// 1600 x 1200 units, 800 units ahead: a 90-degree view), so the first frame is the
// reader's screen.
#include <cmath>
#include <cstring>

#include "engine3d/keyframe.h"
#include "engine3d/writer.h"
#include "hand.h"
#include "meshes.h"
#include "raster/raster.h"
#include "starter.h"

static const float kPi = 3.14159265f;

// The standard texture (the captured screen, 512 x 256 texels), plain; the floor
// and the sky from their pictures. The sky is far and its faces small on screen:
// the affine fill serves it.
static const Material kScreenPage = {"", "", 1};
static const Material kTiles = {"floor", "", 1};
static const Material kDome = {"sky", "", FaceAffine};

// The sky's radius: the floor's corners and every place of the camera lie inside.
static const float kSkyRadius = 2600, kFloorHalf = 1800;

// A flat grid of columns x rows cells from `origin` along `across` and `down`
// (whole edges), every corner's texel coordinates from `texel` (row, column) of
// its cell position (0..1 each way), faces seen from `viewer`.
struct GridPlan {
    Vec3 origin, across, down;
    int columns, rows;
    float rows_of_texels, columns_of_texels;  // the texel span over the whole grid
    Vec3 viewer;
};

static void AddGrid(MeshBuilder *mesh, const GridPlan &plan, const Material &material)
{
    int first = (int)mesh->vertices.size();
    for (int r = 0; r <= plan.rows; r++)
        for (int c = 0; c <= plan.columns; c++) {
            float u = (float)c / plan.columns, v = (float)r / plan.rows;
            AddVertex(mesh, Add(plan.origin, Add(Scale(plan.across, u), Scale(plan.down, v))));
        }
    auto corner = [&](int r, int c) {
        return Corner{first + r * (plan.columns + 1) + c, plan.rows_of_texels * r / plan.rows,
                      plan.columns_of_texels * c / plan.columns};
    };
    for (int r = 0; r < plan.rows; r++)
        for (int c = 0; c < plan.columns; c++) {
            AddFacing(mesh, corner(r, c), corner(r, c + 1), corner(r + 1, c + 1), plan.viewer, material);
            AddFacing(mesh, corner(r, c), corner(r + 1, c + 1), corner(r + 1, c), plan.viewer, material);
        }
}

// The page: the capture's top row at the page's top; the last row and column stop
// a hair short of the texture's size, where its addresses would wrap. Cut into
// cells, so that each face stays small when the camera stands close.
static int AddScreenPage(Scene *scene)
{
    MeshBuilder mesh;
    AddGrid(&mesh,
            GridPlan{Vec3{-800, 1200, 600}, Vec3{1600, 0, 0}, Vec3{0, -1200, 0}, 8, 6, 255.99f, 511.99f,
                     Vec3{0, 600, -1000}},
            kScreenPage);
    return AddBuiltMesh(scene, mesh) != nullptr;
}

// The floor: a square of tiles seen from above, a 128-texel tile every 400 units.
static int AddTiledFloor(Scene *scene)
{
    MeshBuilder mesh;
    const float side = 2 * kFloorHalf, tiles = side / 400;
    AddGrid(&mesh,
            GridPlan{Vec3{-kFloorHalf, 0, -kFloorHalf}, Vec3{side, 0, 0}, Vec3{0, 0, side}, 9, 9, 128 * tiles,
                     128 * tiles, Vec3{0, 5000, 0}},
            kTiles);
    return AddBuiltMesh(scene, mesh) != nullptr;
}

// The sky: a sphere seen from inside, 12 rings of 16 points closed by two poles.
// Texel rows run from the zenith (row 0) to the nadir (row 255); the 256 columns
// go round four times.
constexpr int SKY_RINGS = 12, SKY_POINTS = 16;

static Corner DomeCorner(const void *, int ring, int point, const Material &)
{
    return Corner{0, 255.9f - (float)(ring + 1) * 255.9f / (SKY_RINGS + 1), (float)point / SKY_POINTS * 1023.9f};
}

static int AddSkyDome(Scene *scene)
{
    Loft loft;
    for (int k = 1; k <= SKY_RINGS; k++) {  // from just above the nadir to just below the zenith
        float latitude = -kPi / 2 + kPi * k / (SKY_RINGS + 1);
        std::vector<Vec3> ring;
        for (int j = 0; j < SKY_POINTS; j++) {
            float longitude = 2 * kPi * j / SKY_POINTS;
            ring.push_back(Vec3{kSkyRadius * std::cos(latitude) * std::cos(longitude), kSkyRadius * std::sin(latitude),
                                kSkyRadius * std::cos(latitude) * std::sin(longitude)});
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(Vec3{0, 0, 0});
    }
    loft.first_pole = loft.last_pole = 1;
    loft.first_tip = Vec3{0, -kSkyRadius, 0};
    loft.last_tip = Vec3{0, kSkyRadius, 0};
    loft.inside = 1;
    MeshBuilder mesh;
    AddLoft(&mesh, loft, LoftMap{DomeCorner, nullptr}, kDome);
    return AddBuiltMesh(scene, mesh) != nullptr;
}

// ---- the camera ------------------------------------------------------------------------
// On the page for two seconds, then back, up and a little round to the right,
// slowly round to the left, and settling in front of the page from afar.

#define STARTER_KEYS(name, ...) static const TimedValue name[] = {__VA_ARGS__}
#define STARTER_COUNT(name) (int)(sizeof name / sizeof name[0])

STARTER_KEYS(kFromX, {0, 0}, {20, 0}, {90, 420}, {170, 150}, {250, -450}, {320, -150});
STARTER_KEYS(kFromY, {0, 600}, {20, 600}, {90, 820}, {170, 1050}, {250, 900}, {320, 800});
STARTER_KEYS(kFromZ, {0, -200}, {20, -200}, {90, -900}, {170, -1400}, {250, -1200}, {320, -1500});
STARTER_KEYS(kToY, {0, 600}, {20, 600}, {90, 560}, {170, 480}, {320, 520});

constexpr float STARTER_PATH_STEP = 5;  // tenths of a second between the path's keys

static void BuildStarterPath(CameraPath *path)
{
    memset(path, 0, sizeof *path);
    int count = (int)(STARTER_SCENE_LENGTH / STARTER_PATH_STEP) + 1;
    for (int k = 0; k < count; k++) {
        float t = k * STARTER_PATH_STEP;
        path->position.value[PATH_X][k] = FlowKeys(kFromX, STARTER_COUNT(kFromX), t);
        path->position.value[PATH_Y][k] = FlowKeys(kFromY, STARTER_COUNT(kFromY), t);
        path->position.value[PATH_Z][k] = FlowKeys(kFromZ, STARTER_COUNT(kFromZ), t);
        path->target.value[PATH_X][k] = 0;
        path->target.value[PATH_Y][k] = FlowKeys(kToY, STARTER_COUNT(kToY), t);
        path->target.value[PATH_Z][k] = 600;
        path->position.duration[k] = path->target.duration[k] = k == 0 ? 0.0f : STARTER_PATH_STEP;
    }
    path->position.count = path->target.count = count;
}

int WriteStarterScene(const std::string &folder)
{
    Scene scene;
    static CameraPath path;
    int ok = BeginScene(&scene) && AddScreenPage(&scene) && AddTiledFloor(&scene) && AddSkyDome(&scene);
    if (!ok) fprintf(stderr, "velq-demo: out of memory for the exit scene\n");
    ok = ok && SaveScene((folder + "/handp.p3d").c_str(), &scene);
    FreeScene(&scene);
    BuildStarterPath(&path);
    return ok && SaveCameraPath((folder + "/handp.pkf").c_str(), &path) &&
           SaveLensSprite((folder + "/lens.bmp").c_str());
}
