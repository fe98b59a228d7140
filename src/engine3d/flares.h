// Lens flares, particles and vertex sprites: scene content that is not drawn as
// textured polygons. A single camera-space point is projected with the viewport, tested
// against the depth buffer and pictures are added to the frame with saturation.
//
// Points. A camera-space point (x, y, z) lands at sx = x S / z + width/2,
// sy = -y S / z + height/2 (S the projection scale, integer halves), on the
// pixel (trunc sx, trunc sy). Its point depth is trunc(2^22 / z) >> 4, the
// value the rasteriser stores for depth z; the point is visible when the depth
// buffer holds less than that at its pixel.
//
// The flare sprites are made at engine start (InitFlares): "lens.bmp" scaled to
// 80 x 80 at a frame width of 320 (160 at 640), and four generated rings and
// glows of 48, 38, 28 and 7 (96, 76, 56, 14 at 640).
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

enum { LENS_SPRITES = 5 };

constexpr float POINT_NEAR_Z = 5.0f;  // flares, particles and sprites need z above this

// A camera-space point on the frame: its projection and the pixel under it.
struct ScreenSpot {
    float sx, sy;
    int x, y;
};

ScreenSpot ProjectPoint(Vec3 q);
// The depth the rasteriser would store for a point at depth z.
int PointDepth(float z);
// 1 when the depth buffer at pixel (x, y), which must lie on the frame, holds
// less than the point depth for z.
int PointVisible(int x, int y, float z);

// Makes the five sprites for the current viewport width; 0 when "lens.bmp" cannot
// be read or memory runs out, and FlareFailure says why (naming the file).
int InitFlares();
const char *FlareFailure();
void FreeFlares();

// A SUN's flare: its world position is moved into camera space (kept in the
// record); a visible flare adds its sprite scaled by distance, four sprites on
// the line through it and the frame centre, and its share of `flash`.
void DrawFlare(uint32_t *frame, FlareData *flare);
// The texture of the mesh's first face, scaled by distance, added at every
// visible vertex.
void DrawVertexSprites(uint32_t *frame, const Mesh *mesh);

// ---- particles (particles.cpp) ----------------------------------------------------
//
// Particle emitters: a PARTICLE object's particles are spawned around the
// emitter, move by their velocity once per frame of the exit sequence, change
// their velocity by the emitter's kind and are drawn as small crosses coloured
// from the kind's 256-entry ramp by their remaining life.
//
// Kinds 0..8 have behaviour (a spray, a jet along the emitter's direction, a
// fountain, rising smoke, drifting colour cycles, three slow glows and sparks);
// any other kind has none: its particles are never spawned, never move and are
// never drawn, and its ramp is never read.
//
// rand(n) is each emitter's own generator (xorshift with a multiply-high range
// step), seeded by InitEmitter from the emitter's record: the same scene gives
// the same particles on every load and every run.
enum { PARTICLE_KINDS = 9, RAMP_ENTRIES = 256 };

// A uniform integer in [0, n) from the emitter's generator.
int ParticleRandom(EmitterData *emitter, int n);

// Applies the kind's spawn rule to particle i: position around the emitter,
// velocity and life.
void SpawnParticle(EmitterData *emitter, int i);
// Seeds the generator, spawns every particle, then sets every life to 0 (so the
// first advance respawns them all) and builds the kind's ramp.
void InitEmitter(EmitterData *emitter);
// One frame: every particle loses a life; one whose life is over is respawned
// where it stands still this frame, the others move and change their velocity.
void AdvanceEmitter(EmitterData *emitter);
// AdvanceEmitter for the PARTICLE object i at time t: when the object's root is
// animated, the emitter's position and direction are moved by its object chain
// into world space for the advance, so the particles live in world space.
void AdvanceEmitterObject(Scene *scene, int i, float t);
// Every particle in front of the camera and visible: a five-pixel cross centred
// one row above its pixel, the centre coloured by ramp[life] and the arms by
// ramp[max(life - 50, 0)], added with saturation. CurrentMatrix holds the camera.
void DrawEmitter(uint32_t *frame, const EmitterData *emitter);
