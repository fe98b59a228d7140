// Light and shadow without per-vertex lighting:
// - light-map lights (SHADOW, SHADOW_LINK): a mesh is drawn with a second map
//   whose coordinates come from each vertex's place relative to a light, in one
//   of five modes, or relative to two lights at once (the double light);
// - depth-map shadows (ZSHADOW): meshes flagged FaceDepthShadow are drawn from
//   the light into a 256 x 256 depth map, then drawn with the shadow-receiver
//   fill, darkened where the map hides them and by "zs_mask.bmp" elsewhere;
// - projected face shadows (FaceShadowed, FaceCaster): the caster faces'
//   shadows from the last SUN are stamped into a receiving face's texture while
//   it is drawn, and the texture is put back from a backup afterwards.
// - mirrors (FaceMirror, mirror.cpp): the other meshes are reflected through the
//   mirror's plane and drawn only where the mirror itself is seen;
// - bump lighting (BUMP, bump.cpp): a light spot wandering over a height map
//   lights a mesh's texture every frame.
#pragma once
#include <cstdint>

#include "engine3d/scene.h"
#include "raster/raster.h"

enum { LIGHT_MODES = 5 };

// 0 when memory runs out.
int InitShadowBuffers();
// Also releases the mirrors' work areas.
void FreeShadowBuffers();

// Second-map coordinates (first, second) of a corner at model-space v, for a
// light at P (in the mesh's space) with the given mode and factor k:
//   0: ((v.x - P.x) k, (v.z - P.z) k)      1: ((v.x - P.x) k, (v.y - P.y) k)
//   2: ((v.y - P.y) k, (v.z - P.z) k)      3: (1, |v - P| k)
//   4: a highlight: (1, (1 - s) x map width), s = max(0, -(r . l)) with r the
//      view ray reflected about the normal and l the direction from the light
// before they are held to the map (ClampMapCoord). An unknown mode gives (0, 0).
struct LitCorner {
    Vec3 model;   // v
    Vec3 camera;  // the corner in camera space
    Vec3 normal;  // its camera-space normal (mode 4)
};
TexCoord LightMapCoords(int mode, float factor, Vec3 light, Vec3 light_camera, const LitCorner &corner, int map_width);
// A map coordinate held to [0, bound - 1]: negative (or not a number) gives 0,
// bound or above gives bound - 1.
float ClampMapCoord(float value, int bound);

// Draws `model` lit by the SHADOW object `light` at `position` (the light in the
// mesh's own space). Nothing when the light lights no mesh itself (it is the
// second light of a double light); when another SHADOW names `light` as its
// model, both light the mesh together (DrawDoubleLitModel).
void DrawLitModel(uint32_t *frame, Scene *scene, int light, int model, Vec3 position);
// Second-map coordinates (map width - kB |v - PB|, kA |v - PA|).
void DrawDoubleLitModel(uint32_t *frame, Scene *scene, int light_a, int light_b, int model);

// The ZSHADOW object i, whose record holds its camera for this frame, draws every
// FaceDepthShadow mesh into depth_map and keeps each vertex's map position and
// light depth in its per-mesh entry.
void RenderShadowDepth(Scene *scene, int i, float t);
// Every FaceDepthShadow mesh drawn with the receiver fill against light i's entry.
void DrawShadowReceivers(uint32_t *frame, Scene *scene, int i);

// Draws face f of `model` (flagged FaceShadowed) with the shadows of the caster
// faces stamped into its texture. The texture is put back from a backup slot
// "NAME@" made at the first use; when no backup can be made (a full texture table,
// no memory) the face is drawn without shadows and one line says why.
void BakeFaceShadows(uint32_t *frame, Scene *scene, int model, int f);

// ---- mirrors (mirror.cpp) ---------------------------------------------------------

// Faces f .. f + n - 1 of `model` are one mirror. Where that mirror passes the
// frame's depth buffer it is marked (its depth written there), and every other
// mesh's faces that lie at least partly in front of its plane are reflected
// through the plane and drawn against a mask that lets them through only over
// the marked area. Reflected faces have two corners swapped: a reflection turns
// the winding round, and the back-face test would otherwise drop them. Nothing is
// drawn when the work areas cannot be had.
void DrawMirror(uint32_t *frame, Scene *scene, int model, int f, int n);
// The mirrors' work areas, kept from one mirror to the next; released with the
// shadow buffers.
void FreeMirrorWork();

// ---- bump lighting (bump.cpp) -----------------------------------------------------

// The light spot all BUMP objects share: position and velocity in map texels.
// It starts at (64, 64) moving by (2, 1) per frame, bouncing off the map's sides,
// and starts there again whenever a scene with a BUMP loads.
struct BumpLight {
    float x, y, dx, dy;
};
constexpr BumpLight BUMP_LIGHT_START = {64.0f, 64.0f, 2.0f, 1.0f};

// Makes the bump's work tables for its map of width x height texels (map_slot,
// 8-bit) and its two "$3dbmp$" slots: the light map (8-bit) and the lit picture.
// 1, or 0 when memory or the texture table runs out (the scene load then fails).
int InitBump(BumpData *bump, Scene *scene, int map_slot);
// Draws the mesh's normals into the normal map through its texture layout: each
// covered texel gets the offset-table entry its normal points at.
void RenderNormalMap(Scene *scene, BumpData *bump);
// One frame: the normal map, the light map around the spot (from the height map's
// gradients and the normals), the lit picture = the mesh's texture minus the light
// map, the spot's move, and the mesh drawn with the lit picture.
void DrawBump(uint32_t *frame, Scene *scene, BumpData *bump);
