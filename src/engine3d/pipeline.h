// The frame pipeline: the engine's working transform, the object hierarchy, the
// placement of every object in camera space and the drawing passes of a frame.
//
// Points are row vectors, p' = p x M, with the translation in the fourth row.
// Camera space: x right, y up, z away from the viewer; the rasteriser projects to
// x = cx + S x / z, y = cy - S y / z (S = width / 2 after SetViewport: a
// horizontal field of view of 90 degrees) and clips at z = 5.
//
// Everything here computes in single precision under the engine's rounding mode:
// callers hold a RoundDownScope around a frame. The caller clears the depth
// buffer before each frame (ClearZBuffer).
#pragma once
#include <cstdint>

#include "engine3d/keyframe.h"
#include "engine3d/scene.h"
#include "raster/raster.h"

struct Matrix4 {
    float m[4][4];
};
constexpr Matrix4 IDENTITY_MATRIX = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// CurrentMatrix = T(x, y, z) x Ry(ay) x Rx(ax) x Rz(az): with the negated camera
// position and pitch, yaw and roll, the view transform. All zeros: the identity.
void SetCamera(float x, float y, float z, float ax, float ay, float az);
inline void SetCamera(const Placement &c) { SetCamera(c.x, c.y, c.z, c.ax, c.ay, c.az); }
// CurrentMatrix = Ry(ay) x Rz(az) x Rx(ax) x T(x, y, z) x CurrentMatrix: an
// object's local transform rotates about y, then z, then x, then translates.
void PushObjectTransform(float x, float y, float z, float ax, float ay, float az);
// CurrentMatrix = T(x, y, z) x Rx(ax) x Rz(az) x Ry(ay) x CurrentMatrix; with the
// six values negated it undoes PushObjectTransform.
void PushInverseTransform(float x, float y, float z, float ax, float ay, float az);

// Parent chain first, then object i's own track at time t: afterwards a point of
// object i's space maps through Local(i) x Local(parent) x ... x (the matrix
// before the call).
void ApplyObjectChain(float t, const Scene *scene, int i);
// The inverse: afterwards CurrentMatrix maps world space into object i's space.
void ApplyInverseChain(float t, const Scene *scene, int i);
int RootObject(const Scene *scene, int i);
Vec3 TransformPoint(Vec3 p);
void TransformObject(Scene *scene, int i);

// One frame of `scene` at time t seen from `cam` (SetCamera's six numbers) into
// `frame` (the viewport's width x height pixels). The frame is drawn by the draw
// threads (raster.h), open for bands while the objects are drawn; it is finished
// when this returns.
void RenderScene(uint32_t *frame, Scene *scene, float t, Placement cam);
// BrightAll of the whole viewport-sized frame, and DarkMask16 of a width x height
// frame by its depth values, each split into bands of rows on the draw threads.
void BrightenFrame(uint32_t *frame, int amount);
void DarkenByDepth(uint32_t *frame, const int16_t *depth, int width, int height);
void DrawObjects(uint32_t *frame, Scene *scene);
void DrawModel(uint32_t *frame, Scene *scene, int i);
void DrawFace(uint32_t *frame, const Mesh *mesh, int f, int slot, uint32_t flags);
void DrawTwoMapFace(uint32_t *frame, const Mesh *mesh, int f, uint32_t flags);
void DrawBareFace(uint32_t *frame, const Mesh *mesh, int f, uint32_t flags);
// A face's corners in camera space.
void FaceCorners(const Mesh *mesh, const Face *face, RasterVertex corners[3]);
// The texture coordinates of a face drawn beside a second map (two maps, light
// maps, shadow receivers, reflections): with FaceEnvMap from the vertex normals,
// row from n.x and column from n.y, otherwise the face's own.
void TwoMapCoords(const Mesh *mesh, const Face *face, TexCoord coords[3]);
// Area-weighted camera-space vertex normals from the faces' camera-space corners.
void ComputeVertexNormals(Mesh *mesh);
