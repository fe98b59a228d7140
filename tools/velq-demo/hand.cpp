// The exit scene's hand (see hand.h): its shapes and its choreography.
#include "hand.h"

#include <cmath>
#include <vector>

#include "engine3d/texture.h"
#include "engine3d/writer.h"
#include "meshes.h"
#include "raster/raster.h"

static const float kPi = 3.14159265f;

// ---- materials ----------------------------------------------------------------------

static const uint32_t kShaded = FaceTwoMap | FaceMapSub8;  // texture minus the shading map
static const Material kSkin = {"skin", "shade", kShaded};
static const Material kNail = {"nail", "shade", kShaded};
static const Material kSleeve = {"", "shade", kShaded};  // the standard texture: the last screen
static const Material kSleeveEnd = {"bezel", "shade", kShaded};
static const Material kStandIn = {"inner", "", FaceDepthShadow};

constexpr float SKIN_TEXELS_PER_MM = 4;  // "skin" (128 x 128) repeats every 32 mm
constexpr float NAIL_SIDE = 64;          // "nail" is 64 x 64
enum { SEGMENT_SIDES = 12, PALM_SIDES = 16, STAND_IN_SIDES = 6 };

// ---- phalanges ------------------------------------------------------------------------

// One phalanx in its own space: from its near joint at the origin along +z to its
// far joint at `length`, with round ends centred on the joints (a joint turning
// about x keeps each end's round part in place, so bent joints stay closed). The
// back is +y; the palm side is a little flatter.
struct Phalanx {
    float length;  // mm, joint to joint
    float r0, r1;  // half thickness at the near and far joint, mm
    float width;   // width over thickness
    int nail;      // 1: a nail over the back of the far end
};

static const float kPalmSideFlat = 0.85f;

// The stations along z (mm) and the scale of the joint's half thickness there.
struct Station {
    float z, radius;
};

static std::vector<Station> PhalanxStations(const Phalanx &p)
{
    const float c30 = 0.8660254f, s30 = 0.5f;
    return {{-c30 * p.r0, s30 * p.r0},
            {-s30 * p.r0, c30 * p.r0},
            {0, p.r0},
            {0.45f * p.length, p.r0 + 0.45f * (p.r1 - p.r0)},
            {p.length, p.r1},
            {p.length + s30 * p.r1, c30 * p.r1},
            {p.length + c30 * p.r1, s30 * p.r1}};
}

enum { NAIL_FIRST_RING = 3, NAIL_LAST_RING = 5, NAIL_FIRST_POINT = 4, NAIL_LAST_POINT = 8 };

static Vec3 RingPoint(float a, float b, int j, int sides, float flat)
{
    float theta = -kPi / 2 + 2 * kPi * (float)j / (float)sides;
    float s = std::sin(theta);
    return Vec3{a * std::cos(theta), b * s * (s < 0 ? flat : 1.0f), 0};
}

// A phalanx-shaped loft through `stations`, closed by poles a step beyond the
// first and the last.
static Loft PhalanxLoft(const std::vector<Station> &stations, float width, int sides, float first_tip, float last_tip)
{
    Loft loft;
    for (const Station &s : stations) {
        std::vector<Vec3> ring;
        for (int j = 0; j < sides; j++) {
            Vec3 q = RingPoint(width * s.radius, s.radius, j, sides, kPalmSideFlat);
            ring.push_back(Vec3{q.x, q.y, s.z});
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(Vec3{0, 0, s.z});
    }
    loft.first_pole = loft.last_pole = 1;
    loft.first_tip = Vec3{0, 0, first_tip};
    loft.last_tip = Vec3{0, 0, last_tip};
    loft.inside = 0;
    return loft;
}

struct PhalanxMap {
    std::vector<Station> stations;
    float circumference;  // mm, around the middle
    float pole_z[2];
};

static float StationZ(const PhalanxMap &m, int ring)
{
    if (ring < 0) return m.pole_z[0];
    if (ring >= (int)m.stations.size()) return m.pole_z[1];
    return m.stations[ring].z;
}

static Corner PhalanxCorner(const void *context, int ring, int point, const Material &material)
{
    const PhalanxMap &m = *(const PhalanxMap *)context;
    float z = StationZ(m, ring);
    if (&material == &kNail) {
        // The nail picture spans the patch: columns across, rows from the root out.
        float z0 = m.stations[NAIL_FIRST_RING].z, z1 = m.stations[NAIL_LAST_RING].z;
        float across = (float)(point - NAIL_FIRST_POINT) / (NAIL_LAST_POINT - NAIL_FIRST_POINT);
        return Corner{0, (z - z0) / (z1 - z0) * (NAIL_SIDE - 0.1f), across * (NAIL_SIDE - 0.1f)};
    }
    return Corner{0, z * SKIN_TEXELS_PER_MM,
                  (float)point / (float)SEGMENT_SIDES * m.circumference * SKIN_TEXELS_PER_MM};
}

static const Material *NailPatch(const void *, int ring, int point)
{
    bool in = ring >= NAIL_FIRST_RING && ring < NAIL_LAST_RING && point >= NAIL_FIRST_POINT && point < NAIL_LAST_POINT;
    return in ? &kNail : nullptr;
}

// The phalanx's skin (and nail) in mm, its own space.
static void AddPhalanxSkin(MeshBuilder *mesh, const Phalanx &p)
{
    PhalanxMap map;
    map.stations = PhalanxStations(p);
    float middle = (p.r0 + p.r1) * 0.5f;
    map.circumference = kPi * middle * (1 + p.width);
    map.pole_z[0] = -p.r0;
    map.pole_z[1] = p.length + p.r1;
    Loft loft = PhalanxLoft(map.stations, p.width, SEGMENT_SIDES, map.pole_z[0], map.pole_z[1]);
    AddLoft(mesh, loft, LoftMap{PhalanxCorner, &map}, kSkin, p.nail ? NailPatch : nullptr);
}

static Corner PlainCorner(const void *, int ring, int point, const Material &)
{
    return Corner{0, (float)(ring + 1) * 2.0f, (float)point * 2.0f};
}

// The shadow stand-in: a hexagonal prism well inside the phalanx, from a third
// of the way into one round end to a third of the way into the other. Turned inside out: from any side
// only its far wall faces the viewer (the near one is culled), and that wall lies
// a whole finger's thickness behind the skin, farther than a step of the depth
// buffer even where the mirror shows the hand from far away. It still casts the
// same outline into the lamp's depth map (through its far wall).
static void AddPhalanxStandIn(MeshBuilder *mesh, const Phalanx &p)
{
    const float inset = 0.66f;
    const std::vector<Station> stations = {{-0.35f * p.r0, 0.55f * p.r0},
                                           {0, inset * p.r0},
                                           {p.length, inset * p.r1},
                                           {p.length + 0.35f * p.r1, 0.55f * p.r1}};
    Loft loft = PhalanxLoft(stations, p.width, STAND_IN_SIDES, stations[0].z, stations[3].z);
    loft.inside = 1;
    AddLoft(mesh, loft, LoftMap{PlainCorner, nullptr}, kStandIn);
}

// ---- palm and sleeve ----------------------------------------------------------------------

// A section of the palm: half width, half thickness and the height of its middle,
// mm, at z; the sides are a superellipse (squarer than an ellipse).
struct PalmSection {
    float z, a, b, y;
};

static const PalmSection kPalm[] = {
    {-34, 28.0f, 17.0f, 0},    {-20, 29.5f, 16.0f, 0},    {-6, 32.5f, 15.0f, 0},    {10, 36.5f, 14.4f, -0.5f},
    {30, 39.5f, 14.0f, -1.0f}, {55, 41.5f, 13.4f, -0.5f}, {76, 42.0f, 12.6f, 0.5f}, {90, 40.0f, 11.2f, 1.0f},
    {99, 33.0f, 8.6f, 1.0f},   {104, 21.0f, 5.4f, 1.0f},
};
static const float kPalmTip = 106.5f;

static Vec3 SuperellipsePoint(float a, float b, int j, int sides, float flat)
{
    const float e = 0.8f;  // exponent 2 / 2.5
    float theta = -kPi / 2 + 2 * kPi * (float)j / (float)sides;
    float c = std::cos(theta), s = std::sin(theta);
    float x = a * std::copysign(std::pow(std::fabs(c), e), c);
    float y = b * std::copysign(std::pow(std::fabs(s), e), s) * (s < 0 ? flat : 1.0f);
    return Vec3{x, y, 0};
}

static Loft PalmLoft(float scale, int sides, float z_from)
{
    Loft loft;
    for (const PalmSection &s : kPalm) {
        if (s.z < z_from) continue;
        std::vector<Vec3> ring;
        for (int j = 0; j < sides; j++) {
            Vec3 q = SuperellipsePoint(s.a * scale, s.b * scale, j, sides, 0.9f);
            ring.push_back(Vec3{q.x, q.y + s.y, s.z});
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(Vec3{0, s.y, s.z});
    }
    loft.first_pole = 0;
    loft.last_pole = 1;
    loft.last_tip = Vec3{0, 1.0f, 104 + (kPalmTip - 104) * scale};
    loft.inside = 0;
    return loft;
}

struct PalmMap {
    const Loft *loft;
};

// Planar over the back and the palm: rows along the hand, columns across it.
static Corner PalmCorner(const void *context, int ring, int point, const Material &)
{
    const Loft &loft = *((const PalmMap *)context)->loft;
    int k = ring < 0 ? 0 : ring >= (int)loft.rings.size() ? (int)loft.rings.size() - 1 : ring;
    Vec3 p = loft.rings[k][point % loft.rings[k].size()];
    float z = ring >= (int)loft.rings.size() ? loft.last_tip.z : p.z;
    return Corner{0, z * SKIN_TEXELS_PER_MM, (p.x + 64.0f) * SKIN_TEXELS_PER_MM};
}

// The sleeve: a turned-back cuff around the wrist and a short tube, closed at its
// far end. It wears the captured screen, twice around.
// The cuff's inner edge (the first section) lies inside the palm where the palm
// enters it, so that no gap between them opens a view into the sleeve.
static const PalmSection kSleeveSections[] = {
    {-30, 26.0f, 14.0f, 0}, {-29, 41.0f, 35.0f, 0}, {-34, 42.5f, 36.0f, 0},
    {-42, 40.5f, 34.5f, 0}, {-80, 39.5f, 33.5f, 0},
};
static const float kSleeveEndZ = -80;
static const float kSleeveRows[] = {0, 8, 20, 40, 200};

static Corner SleeveCorner(const void *, int ring, int point, const Material &material)
{
    if (&material == &kSleeveEnd) return Corner{0, 8.0f, (float)point * 4.0f};
    int k = ring < 0 ? 0 : ring > 4 ? 4 : ring;
    return Corner{0, kSleeveRows[k], (float)point / (float)PALM_SIDES * 2 * 511.9f};
}

static const Material *SleeveEnd(const void *, int ring, int) { return ring == 4 ? &kSleeveEnd : nullptr; }

static void AddSleeve(MeshBuilder *mesh)
{
    Loft loft;
    for (const PalmSection &s : kSleeveSections) {
        std::vector<Vec3> ring;
        for (int j = 0; j < PALM_SIDES; j++) {
            Vec3 q = SuperellipsePoint(s.a, s.b, j, PALM_SIDES, 1.0f);
            ring.push_back(Vec3{q.x, q.y, s.z});
        }
        loft.rings.push_back(ring);
        loft.centres.push_back(Vec3{0, 0, s.z});
    }
    // The flat lip between wrist and cuff faces forward: it is "outside" too, as
    // one surface with the tube; the far end closes with a pole.
    loft.first_pole = 0;
    loft.last_pole = 1;
    loft.last_tip = Vec3{0, 0, kSleeveEndZ};
    loft.inside = 0;
    AddLoft(mesh, loft, LoftMap{SleeveCorner, nullptr}, kSleeve, SleeveEnd);
}

static void AddPalmStandIn(MeshBuilder *mesh)
{
    Loft palm = PalmLoft(0.78f, 8, -26.0f);
    palm.first_pole = 1;
    palm.first_tip = Vec3{0, 0, -26};
    palm.inside = 1;  // inside out, as the phalanges' stand-ins
    AddLoft(mesh, palm, LoftMap{PlainCorner, nullptr}, kStandIn);
    // Inside the sleeve: a coarse tube back to its end.
    Loft sleeve;
    for (float z : {-36.0f, kSleeveEndZ + 4}) {
        std::vector<Vec3> ring;
        for (int j = 0; j < 8; j++) {
            Vec3 q = SuperellipsePoint(33.0f, 27.0f, j, 8, 1.0f);
            ring.push_back(Vec3{q.x, q.y, z});
        }
        sleeve.rings.push_back(ring);
        sleeve.centres.push_back(Vec3{0, 0, z});
    }
    sleeve.first_pole = sleeve.last_pole = 1;
    sleeve.first_tip = Vec3{0, 0, -36};
    sleeve.last_tip = Vec3{0, 0, kSleeveEndZ + 4};
    sleeve.inside = 1;
    AddLoft(mesh, sleeve, LoftMap{PlainCorner, nullptr}, kStandIn);
}

// ---- the hand's plan ----------------------------------------------------------------------

struct FingerPlan {
    Vec3 knuckle;     // mm, palm space
    float length[3];  // the three phalanges, mm
    float radius[4];  // half thickness at the knuckle, the two finger joints and the tip
    float splay;      // rest angle about the finger's own y (toward the little finger)
    float spread;     // added when the hand spreads wide
};

static const float kFingerWidth = 1.16f;

static const FingerPlan kFingers[4] = {
    {{-27, 2.0f, 92}, {40, 24, 19}, {9.5f, 8.2f, 7.4f, 6.6f}, -0.05f, -0.16f},  // index
    {{-9, 2.5f, 97}, {45, 28, 21}, {9.8f, 8.5f, 7.6f, 6.8f}, 0.0f, -0.03f},     // middle
    {{9.5f, 2.0f, 94}, {42, 27, 20}, {9.2f, 8.0f, 7.2f, 6.4f}, 0.04f, 0.10f},   // ring
    {{26, 0.5f, 85}, {33, 19, 17}, {8.2f, 7.0f, 6.3f, 5.6f}, 0.10f, 0.24f},     // little
};

// The thumb lies in a plane tilted down from the palm's and moves about that
// plane's y: its phalanges point along `kThumbAxis`, their backs (and the nail)
// toward `kThumbBack`, their width along the palm's y.
static const Vec3 kThumbBase = {-21, -9, 10};
static const float kThumbLength[3] = {40, 30, 25};
static const float kThumbRadius[4] = {16.0f, 11.5f, 10.0f, 8.6f};  // a thick base: the ball of the thumb
static const float kThumbWidth = 1.15f;
static const float kThumbTilt = 0.45f;  // about the palm's x
static const float kThumbOut = 0.60f;   // the rest direction's angle out from +z, toward -x

static Basis ThumbBasis()
{
    Vec3 axis = {-std::sin(kThumbOut), 0, std::cos(kThumbOut)};
    Vec3 back = {-std::cos(kThumbOut), 0, -std::sin(kThumbOut)};
    return Basis{Cross(back, axis), back, axis};
}

// ---- choreography -------------------------------------------------------------------------
// Times in tenths of a second. A finger's curl c runs from 0 (straight) to 1
// (a fist); its three joints bend by c times kCurlAngles.

static const float kCurlAngles[3] = {1.45f, 1.70f, 1.10f};

float EaseKeys(const TimedValue *keys, int count, float t)
{
    if (t <= keys[0].t) return keys[0].value;
    for (int i = 0; i + 1 < count; i++) {
        if (t <= keys[i + 1].t) {
            float u = (t - keys[i].t) / (keys[i + 1].t - keys[i].t);
            float smooth = u * u * (3 - 2 * u);
            return keys[i].value + (keys[i + 1].value - keys[i].value) * smooth;
        }
    }
    return keys[count - 1].value;
}

float FlowKeys(const TimedValue *keys, int count, float t)
{
    if (t <= keys[0].t) return keys[0].value;
    for (int i = 0; i + 1 < count; i++) {
        if (t > keys[i + 1].t) continue;
        // Catmull-Rom with tangents from the neighbours' slopes (zero at the ends).
        float t0 = keys[i].t, t1 = keys[i + 1].t, h = t1 - t0;
        float p0 = keys[i].value, p1 = keys[i + 1].value;
        float m0 = i > 0 ? (p1 - keys[i - 1].value) / (t1 - keys[i - 1].t) * h : 0;
        float m1 = i + 2 < count ? (keys[i + 2].value - p0) / (keys[i + 2].t - t0) * h : 0;
        float u = (t - t0) / h, u2 = u * u, u3 = u2 * u;
        return (2 * u3 - 3 * u2 + 1) * p0 + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * p1 + (u3 - u2) * m1;
    }
    return keys[count - 1].value;
}

#define KEYS(name, ...) static const TimedValue name[] = {__VA_ARGS__}
#define COUNT(name) (int)(sizeof name / sizeof name[0])

// Curls of index, middle, ring and little finger: rise relaxed, open wide, close
// into a fist from the little finger on, count to four, beckon twice, ripple
// like a pianist, wave goodbye open.
KEYS(kCurlIndex, {0, 0.32f}, {30, 0.10f}, {45, -0.06f}, {62, 0.0f}, {80, 0.0f}, {98, 1.0f}, {112, 1.0f}, {120, 0.0f},
     {160, 0.05f}, {168, 0.75f}, {176, 0.12f}, {184, 0.75f}, {192, 0.12f}, {214, 0.05f}, {222, 0.5f}, {230, 0.05f},
     {238, 0.5f}, {246, 0.05f}, {262, 0.0f}, {320, 0.1f});
KEYS(kCurlMiddle, {0, 0.36f}, {30, 0.12f}, {45, -0.05f}, {62, 0.0f}, {75, 0.0f}, {93, 1.0f}, {122, 1.0f}, {130, 0.0f},
     {160, 0.05f}, {169, 0.78f}, {177, 0.12f}, {185, 0.78f}, {193, 0.12f}, {210, 0.05f}, {218, 0.5f}, {226, 0.05f},
     {234, 0.5f}, {242, 0.05f}, {262, 0.0f}, {320, 0.12f});
KEYS(kCurlRing, {0, 0.40f}, {30, 0.14f}, {45, -0.04f}, {62, 0.0f}, {70, 0.0f}, {88, 1.0f}, {132, 1.0f}, {140, 0.0f},
     {160, 0.06f}, {170, 0.80f}, {178, 0.14f}, {186, 0.80f}, {194, 0.14f}, {206, 0.05f}, {214, 0.5f}, {222, 0.05f},
     {230, 0.5f}, {238, 0.05f}, {262, 0.0f}, {320, 0.14f});
KEYS(kCurlLittle, {0, 0.44f}, {30, 0.16f}, {45, -0.03f}, {62, 0.0f}, {65, 0.0f}, {83, 1.0f}, {142, 1.0f}, {150, 0.0f},
     {160, 0.08f}, {171, 0.82f}, {179, 0.16f}, {187, 0.82f}, {195, 0.16f}, {202, 0.05f}, {210, 0.5f}, {218, 0.05f},
     {226, 0.5f}, {234, 0.05f}, {262, 0.0f}, {320, 0.16f});
static const TimedValue *const kCurls[4] = {kCurlIndex, kCurlMiddle, kCurlRing, kCurlLittle};
static const int kCurlCounts[4] = {COUNT(kCurlIndex), COUNT(kCurlMiddle), COUNT(kCurlRing), COUNT(kCurlLittle)};

// How wide the fingers spread (0 together, 1 wide).
KEYS(kSpread, {0, 0.2f}, {30, 0.5f}, {45, 1.0f}, {62, 0.8f}, {80, 0.3f}, {98, 0.0f}, {150, 0.5f}, {160, 0.2f},
     {200, 0.2f}, {210, 0.4f}, {250, 0.4f}, {262, 0.9f}, {300, 0.8f}, {320, 0.5f});

// The thumb: 0 out beside the hand, 1 folded across the palm under the fingers.
KEYS(kThumbFold, {0, 0.35f}, {30, 0.25f}, {45, -0.1f}, {62, 0.1f}, {86, 0.15f}, {104, 1.0f}, {150, 1.0f}, {160, 0.2f},
     {200, 0.3f}, {250, 0.25f}, {262, 0.0f}, {320, 0.25f});

// The palm: where the wrist is (scene units) and how the hand is held: it waits
// off stage while the camera holds on the page, then slides in from the left
// (away from the lamp's side, so that its shadow follows it onto the page rather
// than sweeping across it ahead of it) as the camera draws back, upright
// (about -pi/2 about x: fingers up, the back toward the start of the camera's
// path), turned about its length by `turn`, tilted sideways by `sway`.
KEYS(kPalmX, {0, -1000}, {24, -1000}, {60, 0}, {100, -20}, {130, 0}, {320, 0});  // eased: no overshoot
KEYS(kPalmY, {0, 270}, {24, 270}, {60, 385}, {100, 410}, {130, 400}, {165, 410}, {200, 420}, {245, 400}, {255, 390},
     {320, 385});
KEYS(kPalmZ, {0, 300}, {24, 300}, {60, 240}, {100, 230}, {130, 240}, {160, 80}, {195, 80}, {220, 250}, {245, 260},
     {255, 250}, {320, 250});
KEYS(kPalmPitch, {0, -1.30f}, {24, -1.30f}, {60, -1.50f}, {100, -1.40f}, {130, -1.55f}, {165, -1.40f}, {200, -1.50f},
     {245, -1.50f}, {255, -1.55f}, {320, -1.52f});
// Turned a little toward the camera where it stands, then once round while the
// fingers ripple.
KEYS(kPalmTurn, {0, 0.35f}, {24, 0.35f}, {60, 0.15f}, {100, -0.30f}, {130, -0.50f}, {165, 0.0f}, {200, 0.0f},
     {245, 6.28f}, {255, 6.38f}, {320, 6.38f});
KEYS(kPalmSway, {0, -0.45f}, {24, -0.45f}, {60, 0.05f}, {100, 0.0f}, {255, 0.0f}, {263, 0.32f}, {272, -0.30f},
     {281, 0.32f}, {290, -0.30f}, {300, 0.0f}, {320, 0.0f});

// Where the wrist stands across the stage (scene x) at time t.
static float PalmSideways(float t) { return EaseKeys(kPalmX, COUNT(kPalmX), t); }

static void PalmPose(const void *, float t, float pose[6])
{
    pose[0] = PalmSideways(t);
    pose[1] = FlowKeys(kPalmY, COUNT(kPalmY), t);
    pose[2] = FlowKeys(kPalmZ, COUNT(kPalmZ), t);
    pose[3] = FlowKeys(kPalmPitch, COUNT(kPalmPitch), t);
    pose[4] = EaseKeys(kPalmSway, COUNT(kPalmSway), t);
    pose[5] = FlowKeys(kPalmTurn, COUNT(kPalmTurn), t);
}

// A finger phalanx: the finger's number, which phalanx, where its joint sits.
struct PhalanxPose {
    int finger;  // 0..3 index to little, 4 the thumb
    int joint;   // 0, 1, 2
    Vec3 at;     // scene units, in the parent's space
};

static void FingerPose(const void *context, float t, float pose[6])
{
    const PhalanxPose &p = *(const PhalanxPose *)context;
    pose[0] = p.at.x;
    pose[1] = p.at.y;
    pose[2] = p.at.z;
    pose[3] = pose[4] = pose[5] = 0;
    if (p.finger < 4) {
        float curl = EaseKeys(kCurls[p.finger], kCurlCounts[p.finger], t);
        pose[3] = curl * kCurlAngles[p.joint];
        if (p.joint == 0) {
            const FingerPlan &f = kFingers[p.finger];
            pose[4] = f.splay + f.spread * EaseKeys(kSpread, COUNT(kSpread), t);
        }
        return;
    }
    float fold = EaseKeys(kThumbFold, COUNT(kThumbFold), t);
    static const float swing[3] = {0.95f, 0.55f, 0.75f};  // about the thumb plane's y, per joint
    pose[4] = fold * swing[p.joint];
    if (p.joint == 0) pose[3] = kThumbTilt;
}

int SampleTrack(SceneObject *object, const PoseFunction &pose, float length, float step)
{
    int count = (int)std::ceil(length / step) + 1;
    if (!SetObjectKeys(object, count)) return 0;
    for (int k = 0; k < count; k++) {
        float t = k * step, values[6];
        pose.at(pose.context, t, values);
        for (int c = 0; c < 6; c++) object->track.channel[c][k] = values[c];
        object->track.channel[KEY_DURATION][k] = k == 0 ? 0.0f : step;
    }
    return 1;
}

// ---- assembling -------------------------------------------------------------------------

static const float kSampleStep = 5.0f;  // tenths of a second between keys

// Scales millimetres to scene units through `basis`.
static void PlaceInUnits(MeshBuilder *mesh, const Basis &basis)
{
    Basis scaled = {Scale(basis.x, HAND_SCALE), Scale(basis.y, HAND_SCALE), Scale(basis.z, HAND_SCALE)};
    PlaceVertices(mesh, 0, scaled, Vec3{0, 0, 0});
}

// A model object from a builder, with a parent and a sampled track (or none).
static int AddPart(Scene *scene, const MeshBuilder &mesh, int parent, const PoseFunction *pose, float length)
{
    if (!AddBuiltMesh(scene, mesh)) return -1;
    int index = scene->header.object_count - 1;
    SceneObject *object = &scene->objects[index];
    SetObjectParent(object, parent);
    if (pose && !SampleTrack(object, *pose, length, kSampleStep)) return -1;
    return index;
}

// One part of the hand: its skin, its stand-in, the part it hangs from (an index
// into the plan, -1 for none) and its motion.
struct HandPart {
    MeshBuilder skin, stand_in;
    int parent;
    PoseFunction pose;
};

// The palm (with the sleeve) and the fifteen phalanges, each after the part it
// hangs from. The poses (`phalanx_poses`, 5 x 3) must outlive the plan.
static std::vector<HandPart> PlanHand(PhalanxPose *phalanx_poses, HandObjects *objects)
{
    static const Basis identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<HandPart> parts(1);
    Loft palm_loft = PalmLoft(1.0f, PALM_SIDES, -1000.0f);
    PalmMap palm_map = {&palm_loft};
    AddLoft(&parts[0].skin, palm_loft, LoftMap{PalmCorner, &palm_map}, kSkin);
    AddSleeve(&parts[0].skin);
    AddPalmStandIn(&parts[0].stand_in);
    PlaceInUnits(&parts[0].skin, identity);
    PlaceInUnits(&parts[0].stand_in, identity);
    parts[0].parent = -1;
    parts[0].pose = PoseFunction{PalmPose, nullptr};
    for (int f = 0; f < 5; f++) {
        bool thumb = f == 4;
        Basis basis = thumb ? ThumbBasis() : identity;
        const float *lengths = thumb ? kThumbLength : kFingers[f].length;
        const float *radii = thumb ? kThumbRadius : kFingers[f].radius;
        int parent = 0;
        Vec3 at = Scale(thumb ? kThumbBase : kFingers[f].knuckle, HAND_SCALE);
        for (int j = 0; j < 3; j++) {
            Phalanx shape = {lengths[j], radii[j], radii[j + 1], thumb ? kThumbWidth : kFingerWidth, j == 2};
            PhalanxPose *pose = &phalanx_poses[f * 3 + j];
            *pose = PhalanxPose{f, j, at};
            HandPart part;
            AddPhalanxSkin(&part.skin, shape);
            AddPhalanxStandIn(&part.stand_in, shape);
            PlaceInUnits(&part.skin, basis);
            PlaceInUnits(&part.stand_in, basis);
            part.parent = parent;
            part.pose = PoseFunction{FingerPose, pose};
            parent = (int)parts.size();
            parts.push_back(part);
            at = Apply(basis, Vec3{0, 0, lengths[j] * HAND_SCALE});
            if (f == 0 && j == 2) objects->fingertip_reach = (lengths[2] + radii[3]) * HAND_SCALE;
        }
    }
    return parts;
}

int AddHand(Scene *scene, float length, int stand_ins, HandObjects *objects)
{
    // The poses live as long as the sampling needs them: the tracks are sampled here.
    PhalanxPose poses[5 * 3];
    std::vector<HandPart> parts = PlanHand(poses, objects);
    // The stand-ins come first in the table, each a child without keys of its part:
    // where one lies exactly as deep as some skin (the mirror's depth test takes
    // the later of two equal depths), the skin wins.
    int first = scene->header.object_count, skins = first + (stand_ins ? (int)parts.size() : 0);
    for (size_t k = 0; stand_ins && k < parts.size(); k++)
        if (AddPart(scene, parts[k].stand_in, skins + (int)k, nullptr, length) < 0) return 0;
    for (const HandPart &part : parts)
        if (AddPart(scene, part.skin, part.parent < 0 ? -1 : skins + part.parent, &part.pose, length) < 0) return 0;
    objects->palm = skins;
    objects->fingertip = skins + 3;  // the index finger's third phalanx
    return 1;
}
