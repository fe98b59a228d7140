// Writing scenes and camera paths: the P3D and keyframe files the engine reads,
// for the author's tool, the demo builder and the tests. Scenes are built in
// memory as the same `Scene` records LoadScene fills (and released with
// FreeScene), then encoded as version-0x200 P3D files; camera paths are encoded
// as "KVK2" files.
//
// Files are written through a temporary beside their final name and renamed into
// place (WriteFileReplacing), so a failed write never leaves a half file; writers
// return 1, or 0 after a line on standard error naming the file and the reason.
#pragma once
#include <cstddef>
#include <cstdint>

#include "engine3d/keyframe.h"
#include "engine3d/scene.h"

// An empty version-0x200 scene with room for SCENE_MAX_OBJECTS objects; 0 when
// memory runs out.
int BeginScene(Scene *scene);
// Appends an object of `type` with a zeroed record, no track and no parent; null
// when the table is full or memory runs out. A MODEL gets its mesh from AddMesh.
SceneObject *AddSceneObject(Scene *scene, int type);
// Appends a MODEL with room for its vertices and faces (all zero, slots 0).
Mesh *AddMesh(Scene *scene, int vertex_count, int face_count);
// Gives an object `key_count` zeroed keys (all seven channels); 0 when memory
// runs out.
int SetObjectKeys(SceneObject *object, int key_count);
// Makes `parent` (an index into the table, or -1 for none) the object's parent.
void SetObjectParent(SceneObject *object, int parent);

// The scene as P3D bytes (version 0x200), MemAlloc'ed; null when memory runs out
// or an object has no record to write.
uint8_t *EncodeScene(const Scene *scene, size_t *size);
int SaveScene(const char *path, const Scene *scene);
// The path as "KVK2" bytes, MemAlloc'ed; null when a track has no key or more
// than PATH_MAX_KEYS, or memory runs out.
uint8_t *EncodeCameraPath(const CameraPath *path, size_t *size);
int SaveCameraPath(const char *file, const CameraPath *path);

// A flare sprite for a magazine or scene without its own "lens.bmp": a 64 x 64
// 24-bit BMP of a soft white glow, MemAlloc'ed (null when memory runs out).
uint8_t *EncodeLensSprite(size_t *size);
int SaveLensSprite(const char *path);
