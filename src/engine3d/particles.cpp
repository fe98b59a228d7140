// Particle emitters: the nine kinds' spawn rules, velocity changes and colour
// ramps, the per-emitter generator, and drawing.
#include <cstring>

#include "engine3d/flares.h"
#include "engine3d/keyframe.h"
#include "engine3d/pipeline.h"
#include "raster/raster.h"

// ---- the generator ----------------------------------------------------------------

int ParticleRandom(EmitterData *emitter, int n)
{
    uint32_t x = emitter->random;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    emitter->random = x;
    return (int)(((uint64_t)x * (uint32_t)n) >> 32);
}

// FNV-1a over the emitter's file values; xorshift needs a state other than 0.
static uint32_t EmitterSeed(const EmitterData *emitter)
{
    uint8_t bytes[32];
    memcpy(bytes, &emitter->kind, 4);
    memcpy(bytes + 4, &emitter->count, 4);
    memcpy(bytes + 8, &emitter->position, 12);
    memcpy(bytes + 20, &emitter->direction, 12);
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash ? hash : 0x9E3779B9u;
}

// ---- the kinds ----------------------------------------------------------------------

// Spawn: position E + (rand(spread) + offset) on each axis, velocity on each axis
// rand(100) / divisor + bias (kind 1: the direction times a speed), life
// rand(lives).
struct VelocityRule {
    float divisor, bias;
};

// Per frame: vx = vx * damping + (rand(100) / 100 - 0.5) * jitter, vz likewise
// (the random term only where jitter is not 0), vy += lift.
struct KindRule {
    int spread, offset;
    VelocityRule velocity[3];
    int lives;
    int moves;  // 0: the velocity never changes
    float damping, jitter, lift;
};

static const KindRule KINDS[PARTICLE_KINDS] = {
    {10, 0, {{100, -0.5f}, {100, -0.5f}, {100, -0.5f}}, 250, 1, 0.9f, 0.3f, -0.01f},
    {4, 0, {{20, 2.0f}, {20, 2.0f}, {20, 2.0f}}, 200, 1, 0.98f, 0.0f, -0.06f},  // speed along the direction
    {10, 0, {{100, -0.5f}, {50, 1.0f}, {100, -0.5f}}, 200, 1, 0.96f, 0.2f, -0.01f},
    {5, 0, {{1000, -0.05f}, {300, 0.1f}, {1000, -0.05f}}, 100, 1, 0.99f, 0.0f, 0.001f},
    {5, 0, {{1000, -0.05f}, {1000, -0.05f}, {1000, -0.05f}}, 255, 0, 1, 0, 0},
    {10, -5, {{1000, -0.05f}, {1000, -0.1f}, {1000, -0.05f}}, 255, 0, 1, 0, 0},
    {10, -5, {{1000, -0.05f}, {1000, -0.1f}, {1000, -0.05f}}, 255, 0, 1, 0, 0},
    {10, -5, {{1000, -0.05f}, {1000, -0.1f}, {1000, -0.05f}}, 255, 0, 1, 0, 0},
    {10, -5, {{100, -0.5f}, {100, 0.0f}, {100, -0.5f}}, 255, 0, 1, 0, 0},
};

enum { JET_KIND = 1 };

static int KnownKind(int kind) { return kind >= 0 && kind < PARTICLE_KINDS; }

static float RandomVelocity(EmitterData *emitter, VelocityRule rule)
{
    return (float)ParticleRandom(emitter, 100) / rule.divisor + rule.bias;
}

// The random terms are drawn in the order x, y, z of the position, then the
// velocity, then the life; the jet's speed comes first of all.
void SpawnParticle(EmitterData *emitter, int i)
{
    if (!KnownKind(emitter->kind)) return;
    const KindRule *rule = &KINDS[emitter->kind];
    Particle *p = &emitter->particles[i];
    float speed = emitter->kind == JET_KIND ? RandomVelocity(emitter, rule->velocity[0]) : 0.0f;
    Vec3 e = emitter->position;
    p->position.x = e.x + (float)(ParticleRandom(emitter, rule->spread) + rule->offset);
    p->position.y = e.y + (float)(ParticleRandom(emitter, rule->spread) + rule->offset);
    p->position.z = e.z + (float)(ParticleRandom(emitter, rule->spread) + rule->offset);
    if (emitter->kind == JET_KIND) {
        Vec3 d = emitter->direction;
        p->velocity = Vec3{d.x * speed, d.y * speed, d.z * speed};
    } else {
        p->velocity.x = RandomVelocity(emitter, rule->velocity[0]);
        p->velocity.y = RandomVelocity(emitter, rule->velocity[1]);
        p->velocity.z = RandomVelocity(emitter, rule->velocity[2]);
    }
    p->life = ParticleRandom(emitter, rule->lives);
}

static float Jitter(EmitterData *emitter, float jitter)
{
    if (jitter == 0.0f) return 0.0f;
    return ((float)ParticleRandom(emitter, 100) / 100.0f - 0.5f) * jitter;
}

static void ChangeVelocity(EmitterData *emitter, Particle *p)
{
    const KindRule *rule = &KINDS[emitter->kind];
    if (!rule->moves) return;
    p->velocity.x = p->velocity.x * rule->damping + Jitter(emitter, rule->jitter);
    p->velocity.z = p->velocity.z * rule->damping + Jitter(emitter, rule->jitter);
    p->velocity.y += rule->lift;
}

void AdvanceEmitter(EmitterData *emitter)
{
    if (!KnownKind(emitter->kind)) return;
    for (int i = 0; i < emitter->count; i++) {
        Particle *p = &emitter->particles[i];
        p->life -= 1;
        if (p->life <= 0) {
            SpawnParticle(emitter, i);
            continue;
        }
        p->position = Vec3{p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z};
        ChangeVelocity(emitter, p);
    }
}

// ---- ramps ----------------------------------------------------------------------------

static uint32_t Rgb(int red, int green, int blue) { return (uint32_t)(red << 16 | green << 8 | blue); }

// Entry i = (red, green, blue) x i / 255, in double and truncated. The jet's red
// and green scale by 200 + rand(30) drawn afresh for every entry, red first.
static void BuildScaledRamp(EmitterData *emitter, int red, int green, int blue, int jitter)
{
    for (int i = 0; i < RAMP_ENTRIES; i++) {
        int r = red + (jitter ? ParticleRandom(emitter, jitter) : 0);
        int g = green + (jitter ? ParticleRandom(emitter, jitter) : 0);
        emitter->ramp[i] =
            Rgb((int)((double)r * i / 255.0), (int)((double)g * i / 255.0), (int)((double)blue * i / 255.0));
    }
}

// n entries from `from` on, adding (to - from) / n per entry in float; the last
// entry stops one step short of `to`.
static void BuildGradient(uint32_t *ramp, int n, const int from[3], const int to[3])
{
    float value[3], step[3];
    for (int c = 0; c < 3; c++) {
        value[c] = (float)from[c];
        step[c] = (float)(to[c] - from[c]) / (float)n;
    }
    for (int i = 0; i < n; i++) {
        ramp[i] = Rgb(TruncToInt(value[0]), TruncToInt(value[1]), TruncToInt(value[2]));
        for (int c = 0; c < 3; c++) value[c] += step[c];
    }
}

// Smoke: life stays below 100. From entry 99 down to 60 a fading blue-white, from
// 59 down to 0 a turn from pale blue towards orange-gray.
static void BuildSmokeRamp(uint32_t *ramp)
{
    for (int j = 0; j < 40; j++) {
        int grey = (int)(200.0 - 2.5 * j);
        ramp[99 - j] = Rgb(grey, grey, 255);
    }
    for (int j = 0; j < 60; j++)
        ramp[59 - j] = Rgb((int)(100.0 + 130.0 * j / 70.0), (int)(100.0 + j), (int)(255.0 - 200.0 * j / 70.0));
}

static void BuildRamp(EmitterData *emitter)
{
    static const int black[3] = {0, 0, 0};
    static const int cycle[5][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 0}};
    static const int glow[3][3] = {{255, 64, 64}, {64, 255, 64}, {64, 64, 255}};
    static const int spark_from[3] = {64, 0, 0}, spark_to[3] = {255, 208, 64};
    uint32_t *ramp = emitter->ramp;
    switch (emitter->kind) {
    case 0: BuildScaledRamp(emitter, 250, 250, 170, 0); break;
    case 1: BuildScaledRamp(emitter, 200, 200, 240, 30); break;
    case 2: BuildScaledRamp(emitter, 220, 120, 50, 0); break;
    case 3: BuildSmokeRamp(ramp); break;
    case 4:
        for (int k = 0; k < 4; k++) BuildGradient(ramp + 64 * k, 64, cycle[k], cycle[k + 1]);
        break;
    case 5:
    case 6:
    case 7: BuildGradient(ramp, RAMP_ENTRIES, black, glow[emitter->kind - 5]); break;
    case 8: BuildGradient(ramp, RAMP_ENTRIES, spark_from, spark_to); break;
    }
}

void InitEmitter(EmitterData *emitter)
{
    emitter->random = EmitterSeed(emitter);
    for (int i = 0; i < emitter->count; i++) SpawnParticle(emitter, i);
    for (int i = 0; i < emitter->count; i++) emitter->particles[i].life = 0;
    BuildRamp(emitter);
}

// ---- placement and drawing -----------------------------------------------------------------

void AdvanceEmitterObject(Scene *scene, int i, float t)
{
    EmitterData *emitter = scene->objects[i].emitter;
    if (scene->objects[RootObject(scene, i)].track.key_count <= 0) {
        AdvanceEmitter(emitter);
        return;
    }
    SetCamera(0, 0, 0, 0, 0, 0);
    ApplyObjectChain(t, scene, i);
    Vec3 position = emitter->position, direction = emitter->direction;
    // The direction goes through the whole transform, translation included.
    emitter->position = TransformPoint(position);
    emitter->direction = TransformPoint(direction);
    AdvanceEmitter(emitter);
    emitter->position = position;
    emitter->direction = direction;
}

// Each channel of `colour` added to the pixel's, held at 255; the top byte stays.
static void AddSaturated(uint32_t *pixel, uint32_t colour)
{
    uint32_t d = *pixel, out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = ((d >> shift) & 0xFF) + ((colour >> shift) & 0xFF);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    *pixel = out;
}

void DrawEmitter(uint32_t *frame, const EmitterData *emitter)
{
    if (!KnownKind(emitter->kind)) return;
    DrawQueuedFaces();  // the crosses read the depth buffer and add to the frame
    int width = raster_state.viewport.width, height = raster_state.viewport.height;
    for (int i = 0; i < emitter->count; i++) {
        const Particle *p = &emitter->particles[i];
        Vec3 q = TransformPoint(p->position);
        if (!(q.z > POINT_NEAR_Z)) continue;
        ScreenSpot spot = ProjectPoint(q);
        if (spot.x <= 1 || spot.x >= width - 1 || spot.y <= 1 || spot.y >= height - 1) continue;
        if (!PointVisible(spot.x, spot.y, q.z)) continue;
        // Lives stay in 0..254 for every kind with behaviour.
        int life = p->life, arm = life > 50 ? life - 50 : 0;
        uint32_t *centre = frame + (spot.y - 1) * width + spot.x;
        AddSaturated(centre, emitter->ramp[life]);
        AddSaturated(centre - 1, emitter->ramp[arm]);
        AddSaturated(centre + 1, emitter->ramp[arm]);
        AddSaturated(centre - width, emitter->ramp[arm]);
        AddSaturated(centre + width, emitter->ramp[arm]);
    }
}
