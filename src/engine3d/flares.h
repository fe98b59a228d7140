// Lens flares, particles and vertex sprites: scene content that is not drawn as
// textured polygons. Points are projected with the viewport, tested against the
// depth buffer and added to the frame with saturation.
//
// The flare sprites are made at engine start (InitFlares: "lens.bmp" and four
// generated rings and glows). The drawing and particle functions belong to the
// next step of the engine and are empty for now: scenes load and render, but
// flares, particles and vertex sprites show nothing yet.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

enum { LENS_SPRITES = 5 };

extern int flash;  // whole-frame brightening accumulated by one frame's flares
extern uint32_t *lens_sprite[LENS_SPRITES];
extern int lens_size[LENS_SPRITES];  // sides at the viewport width: 160, 96, 76, 56, 14 at 640

// Makes the five sprites for the current viewport width; 0 when "lens.bmp" cannot
// be read or memory runs out.
int InitFlares();
void FreeFlares();

void DrawFlare(uint32_t *frame, FlareData *flare);
void SpawnParticle(EmitterData *emitter, int i);
void InitEmitter(EmitterData *emitter);
void AdvanceEmitter(EmitterData *emitter);
void DrawEmitter(uint32_t *frame, EmitterData *emitter);
void AdvanceEmitterObject(Scene *scene, int i, float t);
void DrawVertexSprites(uint32_t *frame, Mesh *mesh);
