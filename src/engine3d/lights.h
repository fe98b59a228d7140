// Light maps, shadows, mirrors and bump lighting: light-map lights (SHADOW,
// SHADOW_LINK), depth-map shadows (ZSHADOW), projected face shadows
// (FaceShadowed / FaceCaster), mirrors (FaceMirror) and bump lighting (BUMP).
//
// The depth-shadow buffers are made at engine start. The passes belong to the
// next step of the engine and are empty for now (BakeFaceShadows draws its face
// without stamping shadows into it): scenes that use them load and render, but
// show no light maps, shadows, reflections or bump lighting yet.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

extern int16_t *depth_map;   // 256 x 256 depth values seen from a ZSHADOW light
extern uint8_t *light_mask;  // 256 x 256 bytes: "zs_mask.bmp", or all 0 without it

// 0 when memory runs out.
int InitShadowBuffers();
void FreeShadowBuffers();

void DrawLitModel(uint32_t *frame, Scene *scene, int light, int model, Vec3 position);
void DrawDoubleLitModel(uint32_t *frame, Scene *scene, int light_a, int light_b, int model);
void RenderShadowDepth(Scene *scene, int i, float t);
void DrawShadowReceivers(uint32_t *frame, Scene *scene, int i);
void BakeFaceShadows(uint32_t *frame, Scene *scene, int model, int f);
void DrawMirror(uint32_t *frame, Scene *scene, int model, int f, int n);
// 1, or 0 when memory runs out (the scene load then fails).
int InitBump(BumpData *bump, Scene *scene, int map_slot);
void RenderNormalMap(Scene *scene, BumpData *bump);
void DrawBump(uint32_t *frame, Scene *scene, BumpData *bump);
