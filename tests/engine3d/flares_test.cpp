// Lens flares, particles and vertex sprites: where a flare shines and what it adds
// to the flash, the spawn and update rules of every particle kind and the ends of
// their ramps, kinds without behaviour, and where a vertex sprite lands.
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/pipeline.h"
#include "engine_fixtures.h"

namespace {

const int kWidth = 640, kHeight = 480;

// The engine started for 640 x 480 with an empty depth buffer, a black frame and
// the identity camera (EngineDir resets the frame state).
struct Points : EngineDir {
    RoundDownScope round_down;
    std::vector<uint32_t> frame = std::vector<uint32_t>(kWidth * kHeight, 0);
    int Changed() const
    {
        int n = 0;
        for (uint32_t p : frame) n += p != 0;
        return n;
    }
};

// ---- flares ----------------------------------------------------------------------------

// At depth 320 one unit is one pixel: x units right of the axis is x pixels right
// of the centre.
FlareData FlareAt(float x, float y, float z = 320.0f)
{
    FlareData flare = {};
    flare.position = Vec3{x, y, z};
    return flare;
}

TEST_F(Points, AFlareInTheCentreAddsAHundredAndOneFarOffTakesAway)
{
    struct Case {
        float x, y;
        int flash;
    } cases[] = {
        {0, 0, 100},        // the centre
        {100, 0, 4 - 10},   // 100 pixels off: 40000 / 100^2 - 10
        {0, -200, 1 - 10},  // 200 below: 40000 / 200^2 = 1
        {20, 0, 100 - 10},  // 20 off: 100 - 10
    };
    for (const Case &c : cases) {
        engine_state.flash = 0;
        FlareData flare = FlareAt(c.x, c.y);
        DrawFlare(frame.data(), &flare);
        EXPECT_EQ(engine_state.flash, c.flash) << c.x << ", " << c.y;
        EXPECT_EQ(flare.camera.z, 320.0f);  // the camera-space position is kept
    }
    // Flashes add up over a frame's flares.
    engine_state.flash = 0;
    FlareData centre = FlareAt(0, 0), far = FlareAt(100, 0);
    DrawFlare(frame.data(), &centre);
    DrawFlare(frame.data(), &far);
    EXPECT_EQ(engine_state.flash, 94);
}

// The sprite of "lens.bmp" (gray 0x40, 160 x 160 at this width, scale 1 at depth
// 320) centred on the flare, and the four generated sprites on the line from the
// flare through the centre: sprite 4 (14 x 14, factor -0.8) across the centre.
TEST_F(Points, AFlareAddsItsSpritesAlongTheLineThroughTheCentre)
{
    FlareData flare = FlareAt(250, 0);  // pixel (570, 240)
    DrawFlare(frame.data(), &flare);
    EXPECT_EQ(frame[240 * kWidth + 570], 0x404040u);
    EXPECT_EQ(frame[240 * kWidth + 490], 0x404040u);  // 80 columns left of it
    EXPECT_EQ(frame[240 * kWidth + 489], 0u);
    // Sprite 4's centre texel (red 224, blue 112) near 320 + 250 x -0.8 = 120: the
    // factor is the float nearest -0.8, a little beyond it, so the corner truncates
    // to 112 and the centre lands on 119.
    EXPECT_EQ(frame[240 * kWidth + 119], 0x00E00070u);
    EXPECT_EQ(frame[240 * kWidth + 113], 0x00200010u);  // its texel 1: A = 14 - 2 x 6
}

TEST_F(Points, AFlareOffTheFrameBehindTheCameraOrHiddenDoesNothing)
{
    // X = -60: more than 50 pixels left of the frame.
    FlareData left = FlareAt(-380, 0);
    DrawFlare(frame.data(), &left);
    EXPECT_EQ(engine_state.flash, 0);
    EXPECT_EQ(Changed(), 0);
    // Nearer than the near plane, or behind the camera.
    for (float z : {4.9f, -320.0f}) {
        FlareData near = FlareAt(0, 0, z);
        DrawFlare(frame.data(), &near);
    }
    EXPECT_EQ(engine_state.flash, 0);
    EXPECT_EQ(Changed(), 0);
    // Behind a nearer surface: the depth buffer at the pixel holds the flare's own
    // point depth (visible needs less).
    engine_state.zbuffer[240 * kWidth + 320] = (int16_t)PointDepth(320.0f);
    FlareData hidden = FlareAt(0, 0);
    DrawFlare(frame.data(), &hidden);
    EXPECT_EQ(engine_state.flash, 0);
    EXPECT_EQ(Changed(), 0);
    engine_state.zbuffer[240 * kWidth + 320] = (int16_t)(PointDepth(320.0f) - 1);
    DrawFlare(frame.data(), &hidden);
    EXPECT_EQ(engine_state.flash, 100);
}

// X = -50 still shines, when the point is visible at column 0 where it is tested.
TEST_F(Points, AFlareJustLeftOfTheFrameIsTestedAtColumnZero)
{
    FlareData flare = FlareAt(-370, 0);
    engine_state.zbuffer[240 * kWidth] = 32000;
    DrawFlare(frame.data(), &flare);
    EXPECT_EQ(Changed(), 0);
    engine_state.zbuffer[240 * kWidth] = 0;
    DrawFlare(frame.data(), &flare);
    EXPECT_GT(Changed(), 0);
    EXPECT_LT(engine_state.flash, 0);
}

// ---- particles ------------------------------------------------------------------------

struct Emitter {
    EmitterData data = {};
    std::vector<Particle> particles;
    Emitter(int kind, int count, Vec3 position, Vec3 direction)
    {
        particles.assign((size_t)count, Particle{});
        data.kind = kind;
        data.count = count;
        data.position = position;
        data.direction = direction;
        data.particles = particles.data();
        InitEmitter(&data);
    }
};

// The spawn box, the velocity on each axis and the life of every kind, and how
// the velocity changes in one frame: damping of x and z (with a random push of
// at most half the jitter), lift added to y.
struct KindCase {
    int kind;
    float low, high;  // each position axis: E + [low, high)
    float velocity[3][2];
    int lives;
    float damping, jitter, lift;
};

const KindCase kKinds[] = {
    {0, 0, 10, {{-0.5f, 0.49f}, {-0.5f, 0.49f}, {-0.5f, 0.49f}}, 250, 0.9f, 0.3f, -0.01f},
    {1, 0, 4, {{0, 0}, {2.0f, 6.95f}, {0, 0}}, 200, 0.98f, 0, -0.06f},
    {2, 0, 10, {{-0.5f, 0.49f}, {1.0f, 2.98f}, {-0.5f, 0.49f}}, 200, 0.96f, 0.2f, -0.01f},
    {3, 0, 5, {{-0.05f, 0.049f}, {0.1f, 0.43f}, {-0.05f, 0.049f}}, 100, 0.99f, 0, 0.001f},
    {4, 0, 5, {{-0.05f, 0.049f}, {-0.05f, 0.049f}, {-0.05f, 0.049f}}, 255, 1, 0, 0},
    {5, -5, 5, {{-0.05f, 0.049f}, {-0.1f, -0.001f}, {-0.05f, 0.049f}}, 255, 1, 0, 0},
    {7, -5, 5, {{-0.05f, 0.049f}, {-0.1f, -0.001f}, {-0.05f, 0.049f}}, 255, 1, 0, 0},
    {8, -5, 5, {{-0.5f, 0.49f}, {0, 0.99f}, {-0.5f, 0.49f}}, 255, 1, 0, 0},
};

TEST(Particles, EveryKindSpawnsInsideItsRulesAndChangesItsVelocityByThem)
{
    RoundDownScope round_down;
    const Vec3 e = {100, 200, 300};
    for (const KindCase &k : kKinds) {
        SCOPED_TRACE(k.kind);
        Emitter emitter(k.kind, 500, e, Vec3{0, 1, 0});
        for (const Particle &p : emitter.particles) EXPECT_EQ(p.life, 0);  // all respawn at the first advance
        AdvanceEmitter(&emitter.data);
        float lowest = 1e9f, highest = -1e9f;
        for (const Particle &p : emitter.particles) {
            const float position[3] = {p.position.x - e.x, p.position.y - e.y, p.position.z - e.z};
            const float velocity[3] = {p.velocity.x, p.velocity.y, p.velocity.z};
            for (int axis = 0; axis < 3; axis++) {
                EXPECT_GE(position[axis], k.low);
                EXPECT_LT(position[axis], k.high);
                EXPECT_GE(velocity[axis], k.velocity[axis][0] - 1e-5f);
                EXPECT_LE(velocity[axis], k.velocity[axis][1] + 1e-5f);
            }
            EXPECT_GE(p.life, 0);
            EXPECT_LT(p.life, k.lives);
            lowest = std::min(lowest, velocity[1]);
            highest = std::max(highest, velocity[1]);
        }
        EXPECT_LT(lowest, k.velocity[1][0] + 0.1f);  // the ranges are used, not just kept to
        EXPECT_GT(highest, k.velocity[1][1] - 0.1f);
        // One more frame for the particles that live on: they move by their velocity,
        // then it changes by the kind's rule.
        std::vector<Particle> before = emitter.particles;
        AdvanceEmitter(&emitter.data);
        for (size_t i = 0; i < before.size(); i++) {
            const Particle &a = before[i], &b = emitter.particles[i];
            if (a.life <= 1) continue;
            EXPECT_EQ(b.life, a.life - 1);
            EXPECT_EQ(b.position.x, a.position.x + a.velocity.x);
            EXPECT_EQ(b.position.y, a.position.y + a.velocity.y);
            EXPECT_NEAR(b.velocity.x, a.velocity.x * k.damping, k.jitter * 0.5f + 1e-6f);
            EXPECT_NEAR(b.velocity.z, a.velocity.z * k.damping, k.jitter * 0.5f + 1e-6f);
            EXPECT_FLOAT_EQ(b.velocity.y, a.velocity.y + k.lift);
        }
    }
}

// A particle whose life runs out is spawned again where the rules say, and does
// not move by its old velocity on the way.
TEST(Particles, AParticleAtTheEndOfItsLifeIsRespawnedWithoutMoving)
{
    RoundDownScope round_down;
    Emitter emitter(0, 1, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    emitter.particles[0].life = 1;
    emitter.particles[0].velocity = Vec3{1000, 1000, 1000};
    AdvanceEmitter(&emitter.data);
    EXPECT_LT(emitter.particles[0].position.x, 10.0f);
    EXPECT_LT(emitter.particles[0].velocity.x, 0.5f);
}

// The same emitter spawns the same particles on every load: rand(n) is the
// emitter's own seeded generator.
TEST(Particles, TheSameEmitterGivesTheSameParticles)
{
    RoundDownScope round_down;
    Emitter a(2, 50, Vec3{1, 2, 3}, Vec3{0, 1, 0}), b(2, 50, Vec3{1, 2, 3}, Vec3{0, 1, 0});
    for (int frame = 0; frame < 30; frame++) {
        AdvanceEmitter(&a.data);
        AdvanceEmitter(&b.data);
    }
    EXPECT_EQ(memcmp(a.particles.data(), b.particles.data(), 50 * sizeof(Particle)), 0);
    // Another emitter draws other numbers.
    Emitter moved(2, 50, Vec3{1, 2, 4}, Vec3{0, 1, 0}), same(2, 50, Vec3{1, 2, 3}, Vec3{0, 1, 0});
    AdvanceEmitter(&moved.data);
    AdvanceEmitter(&same.data);
    int same_lives = 0;
    for (int i = 0; i < 50; i++) same_lives += moved.particles[i].life == same.particles[i].life;
    EXPECT_LT(same_lives, 10);
}

uint32_t Rgb(int r, int g, int b) { return (uint32_t)(r << 16 | g << 8 | b); }

TEST(Particles, RampsAtTheirEnds)
{
    RoundDownScope round_down;
    struct Case {
        int kind, entry;
        uint32_t colour;
    } cases[] = {
        {0, 0, 0},
        {0, 255, Rgb(250, 250, 170)},
        {0, 128, Rgb(125, 125, 85)},
        {2, 255, Rgb(220, 120, 50)},
        {3, 99, Rgb(200, 200, 255)},
        {3, 60, Rgb(102, 102, 255)},
        {3, 59, Rgb(100, 100, 255)},
        {3, 0, Rgb(209, 159, 86)},
        {3, 100, 0},
        {4, 0, Rgb(255, 0, 0)},
        {4, 63, Rgb(3, 251, 0)},
        {4, 64, Rgb(0, 255, 0)},
        {4, 128, Rgb(0, 0, 255)},
        {4, 192, Rgb(255, 0, 255)},
        {4, 255, Rgb(3, 251, 3)},
        {5, 0, 0},
        {5, 255, Rgb(254, 63, 63)},
        {6, 255, Rgb(63, 254, 63)},
        {7, 255, Rgb(63, 63, 254)},
        {8, 0, Rgb(64, 0, 0)},
        {8, 255, Rgb(254, 207, 63)},
    };
    for (const Case &c : cases) {
        Emitter emitter(c.kind, 1, Vec3{0, 0, 0}, Vec3{0, 0, 0});
        EXPECT_EQ(emitter.data.ramp[c.entry], c.colour) << "kind " << c.kind << ", entry " << c.entry;
    }
    // The jet's red and green scale by 200 + rand(30) at every entry, its blue by 240.
    Emitter jet(1, 1, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    EXPECT_EQ(jet.data.ramp[0], 0u);
    uint32_t last = jet.data.ramp[255];
    EXPECT_EQ(last & 0xFF, 240u);
    EXPECT_GE(last >> 16, 200u);
    EXPECT_LE(last >> 16, 229u);
    EXPECT_GE(last >> 8 & 0xFF, 200u);
    EXPECT_LE(last >> 8 & 0xFF, 229u);
}

// A particle is a cross one row above its pixel: ramp[life] in the middle,
// ramp[life - 50] on the arms; none on the frame's outer two columns or rows.
TEST_F(Points, AParticleIsACrossAboveItsPixel)
{
    Emitter emitter(5, 1, Vec3{0, 0, 0}, Vec3{0, 0, 0});
    emitter.particles[0].position = Vec3{10, 0, 320};  // pixel (330, 240)
    emitter.particles[0].life = 255 - 1;
    DrawEmitter(frame.data(), &emitter.data);
    EXPECT_EQ(frame[239 * kWidth + 330], emitter.data.ramp[254]);
    for (int arm : {238 * kWidth + 330, 240 * kWidth + 330, 239 * kWidth + 329, 239 * kWidth + 331})
        EXPECT_EQ(frame[arm], emitter.data.ramp[204]);
    EXPECT_EQ(Changed(), 5);
    // Added with saturation.
    DrawEmitter(frame.data(), &emitter.data);
    EXPECT_EQ(frame[239 * kWidth + 330], 0x00FF7E7Eu);
    // Column 1 is left out, column 2 is drawn; behind the near plane nothing.
    std::fill(frame.begin(), frame.end(), 0);
    emitter.particles[0].position = Vec3{-319, 0, 320};
    DrawEmitter(frame.data(), &emitter.data);
    EXPECT_EQ(Changed(), 0);
    emitter.particles[0].position = Vec3{-318, 0, 320};
    DrawEmitter(frame.data(), &emitter.data);
    EXPECT_EQ(Changed(), 5);
    std::fill(frame.begin(), frame.end(), 0);
    emitter.particles[0].position = Vec3{0, 0, 5};
    DrawEmitter(frame.data(), &emitter.data);
    EXPECT_EQ(Changed(), 0);
}

// Kinds 9 and above (and below 0) have no behaviour: nothing spawns, moves or is
// drawn, and their lives never run down past 0.
TEST_F(Points, KindsWithoutBehaviourShowNothing)
{
    for (int kind : {9, 12, -1}) {
        Emitter emitter(kind, 3, Vec3{0, 0, 320}, Vec3{0, 0, 0});
        emitter.particles[1].position = Vec3{0, 0, 320};
        emitter.particles[1].life = 5;
        for (int i = 0; i < 10; i++) AdvanceEmitter(&emitter.data);
        EXPECT_EQ(emitter.particles[0].life, 0);
        EXPECT_EQ(emitter.particles[1].life, 5);
        EXPECT_EQ(emitter.particles[0].position.z, 0.0f);
        DrawEmitter(frame.data(), &emitter.data);
        EXPECT_EQ(Changed(), 0);
    }
}

// ---- vertex sprites ---------------------------------------------------------------------

// The sprite (the first face's texture, 16 x 8 here) is scaled by S / z and placed
// half its width up and left of the vertex on both axes: at depth 320 it is drawn
// at scale 1 from (312, 232), 16 columns and (a scale-1 blit drops its last row) 7
// rows.
TEST_F(Points, AVertexSpriteIsCentredByItsWidth)
{
    std::vector<uint32_t> texels(16 * 8, 0x00102030u);
    int slot = AddTextureSlot("sprite", texels.data(), 16, 8, 4, 1);
    Vec3 positions[3] = {{0, 0, 320}, {0, 0, 4}, {1000, 0, 320}};
    Face face = {};
    face.texture_slot = slot;
    face.flags = FaceVertexSprites;
    Mesh mesh = {positions, positions, positions, &face, 3, 1};
    DrawVertexSprites(frame.data(), &mesh);
    EXPECT_EQ(frame[232 * kWidth + 312], 0x00102030u);
    EXPECT_EQ(frame[238 * kWidth + 327], 0x00102030u);
    EXPECT_EQ(frame[239 * kWidth + 327], 0u);
    EXPECT_EQ(frame[232 * kWidth + 311], 0u);
    EXPECT_EQ(Changed(), 16 * 7);  // the vertex at z 4 draws nothing; the one off the frame is clipped away
    // A hidden vertex draws nothing.
    std::fill(frame.begin(), frame.end(), 0);
    engine_state.zbuffer[240 * kWidth + 320] = 30000;
    DrawVertexSprites(frame.data(), &mesh);
    EXPECT_EQ(Changed(), 0);
    engine_state.texture_table.slots[slot].pixels = nullptr;  // the vector owns them
}

}  // namespace
