/*
 * Builds scenes and camera paths in memory, turns them into little-endian byte images, and writes
 * each image whole through WriteFileReplacing. BeginScene must come first: it zeroes the Scene and
 * allocates the fixed object table. AddSceneObject and AddMesh then fill that table slot by slot,
 * and SetObjectKeys and SetObjectParent fill an object's track. EncodeScene checks each object and
 * sums the exact size with SceneBytes. Only then does it write through a ByteOut cursor into a
 * zeroed buffer, so every field it skips stays zero.
 */
#include "engine3d/writer.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "files/diskfile.h"
#include "files/memory.h"
#include "image/bmp_write.h"

// Byte sizes in an encoded scene. Only 12 of the 36-byte object header are written. A 70-byte face
// is 3 vertex ints (12), two sets of 3 floats (24), two 15-byte names (30) and a flags word (4).
enum {
    OBJECT_HEADER_BYTES = 36,
    FACE_BYTES = 70,
    FACE_NAME_BYTES = 15,
};

// Every buffer here comes from this function, zeroed and at least 1 byte long. A request for 0
// bytes, such as a mesh with no faces, still returns a non-null pointer that the null checks of
// AddMesh and SetObjectKeys accept.
static void *AllocZeroed(size_t size)
{
    void *block = MemAlloc(size > 0 ? size : 1);
    if (block) memset(block, 0, size > 0 ? size : 1);
    return block;
}

// ---- building in memory -------------------------------------------------------------

int BeginScene(Scene *scene)
{
    memset(scene, 0, sizeof *scene);
    scene->objects = (SceneObject *)AllocZeroed(sizeof(SceneObject) * SCENE_MAX_OBJECTS);
    if (!scene->objects) return 0;
    memcpy(scene->header.magic, "KV3D", 4);
    scene->header.version = P3D_VERSION_2;
    scene->header.marker = P3D_MARKER;
    return 1;
}

// Gives the bytes of the in-memory record for each writable type. Any other type gets 0, which
// AddSceneObject and EncodeScene both refuse.
static size_t RecordSize(int type)
{
    switch (type) {
    case MODEL: return sizeof(Mesh);
    case SUN: return sizeof(FlareData);
    case PARTICLE: return sizeof(EmitterData);
    case SHADOW: return sizeof(LightMapData);
    case SHADOW_LINK: return sizeof(LightLinkData);
    case BUMP: return sizeof(BumpData);
    case ZSHADOW: return sizeof(DepthShadowData);
    }
    return 0;
}

SceneObject *AddSceneObject(Scene *scene, int type)
{
    size_t size = RecordSize(type);
    // Refuses a null table, a full table, or a type RecordSize does not know. The record is
    // allocated before a slot is claimed, so a refusal or a failed allocation leaves object_count
    // unchanged.
    if (!scene->objects || scene->header.object_count >= SCENE_MAX_OBJECTS || size == 0) return nullptr;
    void *record = AllocZeroed(size);
    if (!record) return nullptr;
    SceneObject *object = &scene->objects[scene->header.object_count++];
    memset(object, 0, sizeof *object);
    object->type = type;
    object->track.link = NO_PARENT_LINK;
    object->record = record;
    return object;
}

Mesh *AddMesh(Scene *scene, int vertex_count, int face_count)
{
    if (vertex_count < 0 || vertex_count > MESH_MAX_VERTICES || face_count < 0) return nullptr;
    SceneObject *object = AddSceneObject(scene, MODEL);
    if (!object) return nullptr;
    Mesh *mesh = object->mesh;
    mesh->model = (Vec3 *)AllocZeroed(sizeof(Vec3) * (size_t)vertex_count);
    mesh->camera = (Vec3 *)AllocZeroed(sizeof(Vec3) * (size_t)vertex_count);
    mesh->normals = (Vec3 *)AllocZeroed(sizeof(Vec3) * (size_t)vertex_count);
    mesh->faces = (Face *)AllocZeroed(sizeof(Face) * (size_t)face_count);
    if (!mesh->model || !mesh->camera || !mesh->normals || !mesh->faces) return nullptr;  // FreeScene releases it
    mesh->vertex_count = vertex_count;
    mesh->face_count = face_count;
    return mesh;
}

int SetObjectKeys(SceneObject *object, int key_count)
{
    ObjectTrack *track = &object->track;
    // Keys can be given only once. A track that already has keys, or a count of 0 or less, returns
    // 0 and allocates nothing.
    if (key_count <= 0 || track->key_count > 0) return 0;
    int ok = 1;
    // Each float array takes 4 bytes per key. The non-short-circuit &= makes every allocation run
    // even after one fails, and ok stays 1 only if all of them succeed.
    for (float *&channel : track->channel) ok &= (channel = (float *)AllocZeroed(4 * (size_t)key_count)) != nullptr;
    for (SplineKey *&spline : track->spline)
        ok &= (spline = (SplineKey *)AllocZeroed(sizeof(SplineKey) * (size_t)key_count)) != nullptr;
    ok &= (track->times = (float *)AllocZeroed(4 * (size_t)key_count)) != nullptr;
    track->key_count = key_count;  // FreeScene releases whatever was made
    return ok;
}

void SetObjectParent(SceneObject *object, int parent)
{
    // Puts TRACK_LINK_TAG in the upper 16 bits and the parent index in the lower ones, so parent 5
    // gives (TRACK_LINK_TAG << 16) | 5. Any negative parent gives NO_PARENT_LINK.
    object->track.link = parent < 0 ? (uint32_t)NO_PARENT_LINK : (uint32_t)TRACK_LINK_TAG << 16 | (uint32_t)parent;
}

// ---- encoding -------------------------------------------------------------------------

struct ByteOut {
    // A write cursor into a buffer sized beforehand by SceneBytes or EncodeCameraPath. The Put
    // helpers only advance it, so the precomputed size must equal exactly what they write.
    uint8_t *at;
};

static void PutWord(ByteOut *out, uint32_t value)
{
    // Writes low byte first, so 0x11223344 goes out as 44 33 22 11.
    for (int i = 0; i < 4; i++) *out->at++ = (uint8_t)(value >> (8 * i));
}

static void PutInt(ByteOut *out, int32_t value) { PutWord(out, (uint32_t)value); }
static void PutFloat(ByteOut *out, float value) { PutWord(out, std::bit_cast<uint32_t>(value)); }

static void PutFloats(ByteOut *out, const float *values, int count)
{
    for (int i = 0; i < count; i++) PutFloat(out, values[i]);
}

static void PutVec3(ByteOut *out, Vec3 v)
{
    PutFloat(out, v.x);
    PutFloat(out, v.y);
    PutFloat(out, v.z);
}

static void PutBytes(ByteOut *out, const void *bytes, size_t size)
{
    memcpy(out->at, bytes, size);
    out->at += size;
}

// A name in its 15-byte field, cut to 14 characters so that a NUL ends it.
static void PutName(ByteOut *out, const char *name)
{
    uint8_t field[FACE_NAME_BYTES] = {};
    size_t n = strnlen(name, FACE_NAME_BYTES - 1);
    memcpy(field, name, n);
    PutBytes(out, field, sizeof field);
}

static size_t TypeRecordBytes(const SceneObject *object)
{
    // Encoded record sizes, indexed by type value. Each must equal what PutTypeRecord writes for
    // that type; for example, a ZSHADOW record is a Vec3 plus four floats, 12 + 16 = 28 bytes.
    static const size_t fixed[] = {0, 0, 16, 32, 52, 8, 4, 28};
    if (object->type == MODEL)
        return 8 + 12 * (size_t)object->mesh->vertex_count + FACE_BYTES * (size_t)object->mesh->face_count;
    return fixed[object->type];
}

static size_t SceneBytes(const Scene *scene)
{
    size_t size = P3D_HEADER_SIZE;
    for (int i = 0; i < scene->header.object_count; i++) {
        const SceneObject *object = &scene->objects[i];
        // Each object adds its header, one float per key in each of TRACK_CHANNELS channels, and
        // its record. Splines and times are not encoded and take no space.
        size += OBJECT_HEADER_BYTES + 4 * TRACK_CHANNELS * (size_t)object->track.key_count + TypeRecordBytes(object);
    }
    return size;
}

static void PutMesh(ByteOut *out, const Mesh *mesh)
{
    PutInt(out, mesh->vertex_count);
    PutInt(out, mesh->face_count);
    for (int v = 0; v < mesh->vertex_count; v++) PutVec3(out, mesh->model[v]);
    for (int f = 0; f < mesh->face_count; f++) {
        const Face *face = &mesh->faces[f];
        for (int k = 0; k < 3; k++) PutInt(out, face->vertex[k]);
        PutFloats(out, face->first, 3);
        PutFloats(out, face->second, 3);
        PutName(out, face->texture);
        PutName(out, face->map);
        PutWord(out, face->flags);
    }
}

static void PutTypeRecord(ByteOut *out, const SceneObject *object)
{
    switch (object->type) {
    case MODEL: PutMesh(out, object->mesh); break;
    case SUN:
        PutVec3(out, object->flare->position);
        // kind and size are each cut to 16 bits and written low byte first, so a SUN record is 12
        // + 2 + 2 = 16 bytes.
        for (int value : {object->flare->kind, object->flare->size}) {
            *out->at++ = (uint8_t)value;
            *out->at++ = (uint8_t)(value >> 8);
        }
        break;
    case PARTICLE:
        PutInt(out, object->emitter->kind);
        PutInt(out, object->emitter->count);
        PutVec3(out, object->emitter->position);
        PutVec3(out, object->emitter->direction);
        break;
    case SHADOW:
        PutVec3(out, object->light->position);
        PutBytes(out, object->light->reserved1, sizeof object->light->reserved1);
        PutInt(out, object->light->mode);
        PutFloat(out, object->light->factor);
        PutBytes(out, object->light->reserved2, sizeof object->light->reserved2);
        PutInt(out, object->light->model);
        break;
    case SHADOW_LINK:
        PutInt(out, object->link->model);
        PutInt(out, object->link->source);
        break;
    case BUMP: PutInt(out, object->bump->model); break;
    case ZSHADOW: {
        const DepthShadowData *shadow = object->depth_shadow;
        PutVec3(out, shadow->position);
        for (float value : {shadow->pitch, shadow->yaw, shadow->roll, shadow->scale}) PutFloat(out, value);
        break;
    }
    }
}

uint8_t *EncodeScene(const Scene *scene, size_t *size)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        const SceneObject *object = &scene->objects[i];
        // Every check runs before anything is allocated, so a refusal returns null with nothing to
        // free and *size untouched.
        if (RecordSize(object->type) == 0 || !object->record) return nullptr;  // LIGHT, BLOB, or no record
        if (object->type == MODEL && object->mesh->face_count > 0 && !object->mesh->faces) return nullptr;
    }
    *size = SceneBytes(scene);
    // The buffer starts zeroed, so the header padding and the 24 unwritten bytes of each object
    // header come out 0.
    uint8_t *bytes = (uint8_t *)AllocZeroed(*size);
    if (!bytes) return nullptr;
    ByteOut out = {bytes};
    PutBytes(&out, "KV3D", 4);
    PutInt(&out, P3D_VERSION_2);
    PutInt(&out, scene->header.object_count);
    PutWord(&out, P3D_MARKER);
    for (int32_t word : scene->header.reserved) PutInt(&out, word);
    // Jumps to P3D_HEADER_SIZE so the first object starts exactly where SceneBytes counted it.
    out.at = bytes + P3D_HEADER_SIZE;
    for (int i = 0; i < scene->header.object_count; i++) {
        const SceneObject *object = &scene->objects[i];
        const ObjectTrack *track = &object->track;
        PutInt(&out, object->type);
        PutInt(&out, track->key_count);
        PutWord(&out, track->link);
        out.at += OBJECT_HEADER_BYTES - 12;  // the skipped bytes stay zero
        for (int c = 0; c < TRACK_CHANNELS && track->key_count > 0; c++)
            PutFloats(&out, track->channel[c], track->key_count);
        PutTypeRecord(&out, object);
    }
    return bytes;
}

// ---- files ----------------------------------------------------------------------------

// Writes the bytes to a temporary beside `path` and renames them into place.
static int WriteWhole(const char *path, const uint8_t *bytes, size_t size)
{
    char why[FILE_REFUSAL_LENGTH];
    if (WriteFileReplacing(path, bytes, size, 0666, why, sizeof why)) return 1;
    fprintf(stderr, "%s: %s\n", path, why);
    return 0;
}

int SaveScene(const char *path, const Scene *scene)
{
    size_t size = 0;
    uint8_t *bytes = EncodeScene(scene, &size);
    if (!bytes) {
        fprintf(stderr, "%s: the scene cannot be encoded\n", path);
        return 0;
    }
    int ok = WriteWhole(path, bytes, size);
    MemFree(bytes);
    return ok;
}

static int PathTrackValid(const PathTrack *track) { return track->count >= 1 && track->count <= PATH_MAX_KEYS; }

static void PutPathTrack(ByteOut *out, const PathTrack *track, int with_roll)
{
    PutInt(out, track->count);
    for (int c = PATH_X; c <= PATH_Z; c++) PutFloats(out, track->value[c], track->count);
    if (with_roll) PutFloats(out, track->value[PATH_ROLL], track->count);
    PutFloats(out, track->duration, track->count);
}

uint8_t *EncodeCameraPath(const CameraPath *path, size_t *size)
{
    if (!PathTrackValid(&path->position) || !PathTrackValid(&path->target)) return nullptr;
    *size = 4 + 4 + 16 * (size_t)path->position.count + 4 + 20 * (size_t)path->target.count;
    uint8_t *bytes = (uint8_t *)AllocZeroed(*size);
    if (!bytes) return nullptr;
    ByteOut out = {bytes};
    PutBytes(&out, "KVK2", 4);
    PutPathTrack(&out, &path->position, 0);
    PutPathTrack(&out, &path->target, 1);
    return bytes;
}

int SaveCameraPath(const char *file, const CameraPath *path)
{
    size_t size = 0;
    uint8_t *bytes = EncodeCameraPath(path, &size);
    if (!bytes) {
        fprintf(stderr, "%s: a camera path needs 1 to %d keys in each track\n", file, PATH_MAX_KEYS);
        return 0;
    }
    int ok = WriteWhole(file, bytes, size);
    MemFree(bytes);
    return ok;
}

// ---- the stand-in flare sprite ----------------------------------------------------------

enum { LENS_SIDE = 64 };

uint8_t *EncodeLensSprite(size_t *size)
{
    uint32_t *pixels = (uint32_t *)MemAlloc((size_t)LENS_SIDE * LENS_SIDE * 4);
    if (!pixels) return nullptr;
    // A soft white glow round (32, 32) counted from the bottom row up, as the
    // sprite has always been drawn.
    for (int y = 0; y < LENS_SIDE; y++) {
        for (int x = 0; x < LENS_SIDE; x++) {
            int dx = x - LENS_SIDE / 2, dy = y - LENS_SIDE / 2;
            // Brightness falls with squared distance from the centre. It is 255 at (32, 32) and
            // 255 - 256 * 255 / 1024 = 192 at sixteen pixels away. From 32 pixels out it reaches 0
            // or below and is clamped to 0.
            int glow = 255 - (dx * dx + dy * dy) * 255 / (LENS_SIDE * LENS_SIDE / 4);
            // Halving caps the value at 127, and multiplying by 0x010101 copies that byte into all
            // three colour bytes, so the centre is 0x7F7F7F. Row y is stored as row 63 - y.
            pixels[(LENS_SIDE - 1 - y) * LENS_SIDE + x] = (uint32_t)(glow > 0 ? glow / 2 : 0) * 0x010101u;
        }
    }
    uint8_t *bytes = EncodeBMP(pixels, LENS_SIDE, LENS_SIDE, 24, size);
    MemFree(pixels);
    return bytes;
}

int SaveLensSprite(const char *path)
{
    size_t size = 0;
    uint8_t *bytes = EncodeLensSprite(&size);
    if (!bytes) {
        fprintf(stderr, "%s: out of memory\n", path);
        return 0;
    }
    int ok = WriteWhole(path, bytes, size);
    MemFree(bytes);
    return ok;
}
