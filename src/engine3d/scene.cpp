// LoadScene and FreeScene. The loader believes no number in the file: every
// count is checked against the bytes that remain before anything is allocated
// from it, and every index is checked against the table it points into, so that a
// damaged or hostile file is refused with one line instead of read past.
#include "engine3d/scene.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/lights.h"
#include "engine3d/texture.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "raster/raster.h"

enum {
    OBJECT_HEADER_SIZE = 36,  // type, key count, link word, 24 skipped bytes
    FACE_SIZE_1 = 46,         // 3 corners, 3 + 3 coordinates, 10-byte name
    FACE_SIZE_2 = 70,         // 3 corners, 3 + 3 coordinates, two 15-byte names, flags
    SUN_SIZE = 16,
    PARTICLE_SIZE = 32,
    SHADOW_SIZE = 52,
    SHADOW_LINK_SIZE = 8,
    BUMP_SIZE = 4,
    ZSHADOW_SIZE = 28,
    NAME_SIZE_1 = 10,
    NAME_SIZE_2 = 15,
    TEXTURE_NAME_BUMP = 0x81,  // first-version name prefixes: the mesh is bump-lit...
    TEXTURE_NAME_ENV = 0x94,   // ...or environment-mapped
};

// The file as the loader reads it: the bytes left are known, so a count can be
// checked against them before it is believed.
struct SceneReader {
    Stream *stream;
    long long left;
};

static int ReadBytes(SceneReader *reader, void *out, long long size)
{
    if (size < 0 || size > reader->left) return 0;
    if (StreamRead(out, 1, (int)size, reader->stream) != (int)size) return 0;
    reader->left -= size;
    return 1;
}

static int HasRoom(const SceneReader *reader, long long count, long long size)
{
    return count >= 0 && count * size <= reader->left;
}

static int32_t LittleInt(const uint8_t *p)
{
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}

static float LittleFloat(const uint8_t *p) { return std::bit_cast<float>(LittleInt(p)); }

// Reads `count` little-endian 32-bit words straight into `out` (int32, uint32 or
// float32), swapping them in place on a big-endian host.
static int ReadWords(SceneReader *reader, void *out, long long count)
{
    if (!ReadBytes(reader, out, count * 4)) return 0;
    if constexpr (std::endian::native == std::endian::big) {
        uint32_t *words = (uint32_t *)out;
        for (long long i = 0; i < count; i++) words[i] = LittleInt((const uint8_t *)&words[i]);
    }
    return 1;
}

static void *AllocZeroed(long long size)
{
    void *block = MemAlloc((size_t)(size > 0 ? size : 1));
    if (block) memset(block, 0, (size_t)(size > 0 ? size : 1));
    return block;
}

// ---- diagnostics ----------------------------------------------------------------------

void PrintLoadDiagnostic(const char *line) { fputs(line, stdout); }

static char last_problem[400];

int ReportLoadProblem(const char *format, ...)
{
    char line[sizeof last_problem];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    NoteLoadProblem(line);
    if (engine_state.load_diagnostic_sink) engine_state.load_diagnostic_sink(line);
    return 0;
}

void NoteLoadProblem(const char *line)
{
    snprintf(last_problem, sizeof last_problem, "%s", line);
    last_problem[strcspn(last_problem, "\n")] = 0;
}

const char *LastLoadProblem() { return last_problem; }

static int Refuse(const char *message) { return ReportLoadProblem("%s", message); }

int ParentObject(const Scene *scene, int i)
{
    uint32_t link = scene->objects[i].track.link;
    if (link == NO_PARENT_LINK) return -1;
    return (int)(link & 0xFFFF);
}

// ---- textures of the faces ---------------------------------------------------------

static int (*stop_check)() = nullptr;

void SetSceneStopCheck(int (*stop)()) { stop_check = stop; }

// 1 when the load must end now; the caller refuses with "- load stopped!".
static int LoadMustStop() { return stop_check && stop_check(); }

// The object whose faces are being resolved, for the missing-name records.
static int resolving_object = 0;

// The names that found no picture during this load. Without them every face of a
// large model that names a missing picture looked it up again, each time in
// every spelling under every search folder (20000 such faces took seconds, and a
// folder with thousands of files beside them minutes). Open addressing; half full
// at most, so a probe ends at an empty entry. A load with more distinct missing
// names looks the rest up face by face, as before.
enum { MISSED_NAMES = 2048 };

struct MissedName {
    char name[FACE_NAME_SIZE];
    uint8_t used, is_map;
};

static MissedName missed_names[MISSED_NAMES];
static int missed_count = 0;

static void ForgetMissedNames()
{
    memset(missed_names, 0, sizeof missed_names);
    missed_count = 0;
}

// The entry holding (name, is_map), or the empty one where it would go.
static MissedName *MissedEntry(const char *name, int is_map)
{
    uint32_t hash = 2166136261u ^ (uint32_t)is_map;  // FNV-1a
    for (const char *p = name; *p; p++) hash = (hash ^ (uint8_t)*p) * 16777619u;
    for (int i = 0;; i++) {
        MissedName *entry = &missed_names[(hash + (uint32_t)i) % MISSED_NAMES];
        if (!entry->used || (entry->is_map == is_map && strcmp(entry->name, name) == 0)) return entry;
    }
}

static int WasMissed(const char *name, int is_map) { return MissedEntry(name, is_map)->used; }

static void RememberMissed(const char *name, int is_map)
{
    if (missed_count >= MISSED_NAMES / 2) return;
    MissedName *entry = MissedEntry(name, is_map);
    if (entry->used) return;
    snprintf(entry->name, sizeof entry->name, "%s", name);
    entry->used = 1;
    entry->is_map = (uint8_t)is_map;
    missed_count++;
}

// Why `file` gave no slot. The texture loader tries its other spellings last, so
// a BMP that stands there but is refused is asked again for its reason.
static void DescribeMissing(const char *file, int table_full, char *reason, int size)
{
    if (table_full) {
        snprintf(reason, (size_t)size, "the texture table is full (%d slots)", TEXTURE_SLOTS);
        return;
    }
    if (!PictureFailure()[0]) BmpPixelDepth(file);
    if (PictureFailure()[0])
        snprintf(reason, (size_t)size, "%s", PictureFailure());
    else
        snprintf(reason, (size_t)size, "no picture file has this name");
}

// The engine's own slots are named "$...$"; no face name of that form is a file.
static int IsEngineSlotName(const char *name)
{
    size_t length = strlen(name);
    return length >= 2 && name[0] == '$' && name[length - 1] == '$';
}

// One record per object and name. `reason` null: the name was missed before in
// this load, and a record of it says why.
static void RecordMissing(const char *name, int is_map, const char *reason)
{
    if (IsEngineSlotName(name)) return;
    int kept = engine_state.scene_missing_count < SCENE_MISSING_RECORDS ? engine_state.scene_missing_count
                                                                        : SCENE_MISSING_RECORDS;
    const char *known = "no picture file has this name";
    for (int i = 0; i < kept; i++) {
        const MissingTexture *m = &engine_state.scene_missing[i];
        if (m->is_map != is_map || strcmp(m->name, name) != 0) continue;
        if (m->object == resolving_object) return;
        known = m->reason;
    }
    if (engine_state.scene_missing_count < SCENE_MISSING_RECORDS) {
        MissingTexture *m = &engine_state.scene_missing[engine_state.scene_missing_count];
        m->object = resolving_object;
        m->is_map = is_map;
        snprintf(m->name, sizeof m->name, "%s", name);
        snprintf(m->reason, sizeof m->reason, "%s", reason ? reason : known);
    }
    if (engine_state.scene_missing_count <= SCENE_MISSING_RECORDS) engine_state.scene_missing_count++;
}

// A name not in the table yet is loaded as NAME.bmp (LoadTexture then tries the
// other spellings); a failed load leaves slot 0, the standard texture, and is
// remembered for the rest of the load. An empty name (the standard texture, or
// no map) names no file.
static int ResolveSlot(const char *name, int is_map)
{
    if (!name[0]) return 0;
    int slot = FindTexture(name);
    if (slot != 0) return slot;
    if (WasMissed(name, is_map)) {
        RecordMissing(name, is_map, nullptr);
        return 0;
    }
    char file[FACE_NAME_SIZE + 8];
    snprintf(file, sizeof file, "%s.bmp", name);
    int table_full = engine_state.texture_table.count >= TEXTURE_SLOTS;
    slot = is_map ? LoadMapTexture(file) : LoadTexture(file);
    if (slot != 0) return slot;
    char reason[SCENE_MISSING_REASON];
    DescribeMissing(file, table_full, reason, sizeof reason);
    RecordMissing(name, is_map, reason);
    if (!table_full) RememberMissed(name, is_map);
    return 0;
}

static void CopyName(char *field, const uint8_t *bytes, int size)
{
    memcpy(field, bytes, (size_t)size);
    field[size] = 0;  // a name that fills its field ends here
}

static void DecodeCorners(Face *face, const uint8_t *p)
{
    for (int k = 0; k < 3; k++) {
        face->vertex[k] = LittleInt(p + 4 * k);
        face->first[k] = LittleFloat(p + 12 + 4 * k);
        face->second[k] = LittleFloat(p + 24 + 4 * k);
    }
}

// A first-version mesh takes its texture from its first face: the prefix byte
// 0x81 or 0x94 makes the whole mesh bump-lit or environment-mapped under the
// name that follows.
static void ResolveFirstVersionTextures(Mesh *mesh)
{
    const char *name = mesh->faces[0].texture;
    uint32_t flags = 1;
    if ((uint8_t)name[0] == TEXTURE_NAME_BUMP) flags = FaceBump;
    if ((uint8_t)name[0] == TEXTURE_NAME_ENV) flags = FaceEnvMap;
    char stripped[FACE_NAME_SIZE];
    snprintf(stripped, sizeof stripped, "%s", flags == 1 ? name : name + 1);
    int slot = ResolveSlot(stripped, 0);
    for (int f = 0; f < mesh->face_count; f++) {
        Face *face = &mesh->faces[f];
        if (flags != 1) memcpy(face->texture, stripped, sizeof stripped);
        face->flags = flags;
        face->texture_slot = slot;
        face->map[0] = 0;
        face->map_slot = 0;
        AddTextureRef(slot);
    }
}

// Faces not reached when the load is stopped keep slot 0 and take no reference.
static int ResolveSecondVersionTextures(Mesh *mesh)
{
    for (int f = 0; f < mesh->face_count; f++) {
        if (LoadMustStop()) return Refuse("- load stopped!\n");
        Face *face = &mesh->faces[f];
        face->texture_slot = ResolveSlot(face->texture, 0);
        AddTextureRef(face->texture_slot);
        face->map_slot = ResolveSlot(face->map, 1);
    }
    return 1;
}

// ---- meshes ---------------------------------------------------------------------------

static int ReadFaces(SceneReader *reader, Mesh *mesh, int version)
{
    uint8_t bytes[FACE_SIZE_2];
    int size = version == P3D_VERSION_1 ? FACE_SIZE_1 : FACE_SIZE_2;
    for (int f = 0; f < mesh->face_count; f++) {
        Face *face = &mesh->faces[f];
        if (!ReadBytes(reader, bytes, size)) return Refuse("- file too short!\n");
        DecodeCorners(face, bytes);
        if (version == P3D_VERSION_1) {
            CopyName(face->texture, bytes + 36, NAME_SIZE_1);
        } else {
            CopyName(face->texture, bytes + 36, NAME_SIZE_2);
            CopyName(face->map, bytes + 36 + NAME_SIZE_2, NAME_SIZE_2);
            face->flags = (uint32_t)LittleInt(bytes + 36 + 2 * NAME_SIZE_2);
        }
        for (int k = 0; k < 3; k++)
            if (face->vertex[k] < 0 || face->vertex[k] >= mesh->vertex_count) return Refuse("- bad vertex index!\n");
    }
    return 1;
}

static int ReadMesh(SceneReader *reader, SceneObject *object, int version)
{
    int first = version == P3D_VERSION_1;
    Mesh *mesh = (Mesh *)AllocZeroed(sizeof(Mesh));
    if (!mesh) return Refuse(first ? "- data is NULL!\n" : "- data null!\n");
    object->mesh = mesh;
    int32_t counts[2];
    if (!ReadWords(reader, counts, 2)) return Refuse("- file too short!\n");
    int32_t vertices = counts[0], faces = counts[1];
    if (vertices > MESH_MAX_VERTICES) {
        return ReportLoadProblem("- too many vertexes! (over %i)\n", MESH_MAX_VERTICES);
    }
    if (vertices < 0) return Refuse("- bad vertex count!\n");
    if (faces < 0) return Refuse("- bad face count!\n");
    if (faces == 0) return Refuse("- model without faces!\n");
    long long face_size = first ? FACE_SIZE_1 : FACE_SIZE_2;
    if (!HasRoom(reader, vertices, 12) || !HasRoom(reader, faces, face_size) ||
        vertices * 12LL + faces * face_size > reader->left)
        return Refuse("- file too short!\n");
    mesh->model = (Vec3 *)AllocZeroed(vertices * (long long)sizeof(Vec3));
    mesh->camera = (Vec3 *)AllocZeroed(vertices * (long long)sizeof(Vec3));
    mesh->normals = (Vec3 *)AllocZeroed(vertices * (long long)sizeof(Vec3));
    mesh->faces = (Face *)AllocZeroed(faces * (long long)sizeof(Face));
    if (!mesh->model || !mesh->camera || !mesh->normals || !mesh->faces)
        return Refuse(first ? "- out of mem!\n" : "- mem-probs!\n");
    mesh->vertex_count = vertices;
    mesh->face_count = faces;
    if (!ReadWords(reader, mesh->model, vertices * 3LL)) return Refuse("- file too short!\n");
    if (!ReadFaces(reader, mesh, version)) return 0;
    if (!first) return ResolveSecondVersionTextures(mesh);
    ResolveFirstVersionTextures(mesh);
    return 1;
}

// ---- second-version objects -----------------------------------------------------------

// The link word decides: with the tag 0x4242 in its high half the object has a
// track and its low half names the parent (0x4242: none); otherwise it has
// neither, whatever the file says.
static int ReadTrack(SceneReader *reader, ObjectTrack *track, int32_t key_count, uint32_t link)
{
    if ((link >> 16) != TRACK_LINK_TAG) {
        key_count = 0;
        link = NO_PARENT_LINK;
    }
    if (key_count < 0) key_count = 0;
    track->link = link;
    if (key_count == 0) return 1;
    if (!HasRoom(reader, key_count, 4LL * TRACK_CHANNELS)) return Refuse("- file too short!\n");
    track->key_count = key_count;
    int ok = 1;
    for (int c = 0; c < TRACK_CHANNELS; c++)
        ok &= (track->channel[c] = (float *)AllocZeroed(key_count * 4LL)) != nullptr;
    for (int c = 0; c < KEY_DURATION; c++)
        ok &= (track->spline[c] = (SplineKey *)AllocZeroed(key_count * (long long)sizeof(SplineKey))) != nullptr;
    ok &= (track->times = (float *)AllocZeroed(key_count * 4LL)) != nullptr;
    if (!ok) return Refuse("- out of mem!\n");
    for (int c = 0; c < TRACK_CHANNELS; c++)
        if (!ReadWords(reader, track->channel[c], key_count)) return Refuse("- file too short!\n");
    return 1;
}

static void ReadVec3(const uint8_t *p, Vec3 *v)
{
    v->x = LittleFloat(p);
    v->y = LittleFloat(p + 4);
    v->z = LittleFloat(p + 8);
}

// Reads a record of `size` bytes into `bytes` and allocates the zeroed record the
// object keeps; `memory_message` is the line for a failed allocation.
static void *ReadRecord(SceneReader *reader, SceneObject *object, uint8_t *bytes, int size, long long record_size,
                        const char *memory_message)
{
    object->record = AllocZeroed(record_size);
    const char *problem = !object->record                   ? memory_message
                          : !ReadBytes(reader, bytes, size) ? "- file too short!\n"
                                                            : nullptr;
    if (!problem) return object->record;
    Refuse(problem);
    return nullptr;
}

static int ReadEmitter(SceneReader *reader, SceneObject *object)
{
    uint8_t bytes[PARTICLE_SIZE];
    EmitterData *emitter = (EmitterData *)ReadRecord(reader, object, bytes, PARTICLE_SIZE, sizeof(EmitterData),
                                                     "- problems with part (mem)!\n");
    if (!emitter) return 0;
    emitter->kind = LittleInt(bytes);
    emitter->count = LittleInt(bytes + 4);
    ReadVec3(bytes + 8, &emitter->position);
    ReadVec3(bytes + 20, &emitter->direction);
    if (emitter->count < 0) return Refuse("- bad particle count!\n");
    if (emitter->count > EMITTER_MAX_PARTICLES) {
        return ReportLoadProblem("- too many particles! (over %i)\n", EMITTER_MAX_PARTICLES);
    }
    emitter->particles = (Particle *)AllocZeroed(emitter->count * (long long)sizeof(Particle));
    if (!emitter->particles) return Refuse("- problems with part[dat] (mem)!\n");
    InitEmitter(emitter);
    return 1;
}

// A bump light lights an earlier mesh whose first face's map is an 8-bit height
// map of the same size as its texture: the bump pass reads both at that size.
static int ReadBump(SceneReader *reader, Scene *scene, int i)
{
    uint8_t bytes[BUMP_SIZE];
    BumpData *bump =
        (BumpData *)ReadRecord(reader, &scene->objects[i], bytes, BUMP_SIZE, sizeof(BumpData), "- out of mem!\n");
    if (!bump) return 0;
    bump->model = LittleInt(bytes);
    if (bump->model < 0 || bump->model >= i || scene->objects[bump->model].type != MODEL)
        return Refuse("- bump names no earlier model!\n");
    const Face *face = &scene->objects[bump->model].mesh->faces[0];
    const Texture *map = &engine_state.texture_table.slots[face->map_slot];
    const Texture *texture = &engine_state.texture_table.slots[face->texture_slot];
    if (!map->pixels || map->texel_bytes != 1 || map->width != texture->width || map->height != texture->height)
        return Refuse("- bump map is no 8-bit map of its texture's size!\n");
    bump->width = map->width;
    bump->height = map->height;
    if (!InitBump(bump, scene, face->map_slot)) return Refuse("- problems with bump (mem)!\n");
    return 1;
}

static int ReadTypeRecord(SceneReader *reader, Scene *scene, int i)
{
    SceneObject *object = &scene->objects[i];
    uint8_t bytes[SHADOW_SIZE];
    switch (object->type) {
    case MODEL: return ReadMesh(reader, object, P3D_VERSION_2);
    case SUN: {
        FlareData *flare = (FlareData *)ReadRecord(reader, object, bytes, SUN_SIZE, sizeof(FlareData),
                                                   "- problems with lens (mem)!\n");
        if (!flare) return 0;
        ReadVec3(bytes, &flare->position);
        flare->kind = bytes[12] | bytes[13] << 8;
        flare->size = bytes[14] | bytes[15] << 8;
        return 1;
    }
    case PARTICLE: return ReadEmitter(reader, object);
    case SHADOW: {
        LightMapData *light =
            (LightMapData *)ReadRecord(reader, object, bytes, SHADOW_SIZE, sizeof(LightMapData), "- out of mem!\n");
        if (!light) return 0;
        ReadVec3(bytes, &light->position);
        memcpy(light->reserved1, bytes + 12, sizeof light->reserved1);
        light->mode = LittleInt(bytes + 24);
        light->factor = LittleFloat(bytes + 28);
        memcpy(light->reserved2, bytes + 32, sizeof light->reserved2);
        light->model = LittleInt(bytes + 48);
        return 1;
    }
    case SHADOW_LINK: {
        LightLinkData *link = (LightLinkData *)ReadRecord(reader, object, bytes, SHADOW_LINK_SIZE,
                                                          sizeof(LightLinkData), "- out of mem!\n");
        if (!link) return 0;
        link->model = LittleInt(bytes);
        link->source = LittleInt(bytes + 4);
        return 1;
    }
    case BUMP: return ReadBump(reader, scene, i);
    case ZSHADOW: {
        DepthShadowData *shadow = (DepthShadowData *)ReadRecord(reader, object, bytes, ZSHADOW_SIZE,
                                                                sizeof(DepthShadowData), "- out of mem!\n");
        if (!shadow) return 0;
        ReadVec3(bytes, &shadow->position);
        shadow->pitch = LittleFloat(bytes + 12);
        shadow->yaw = LittleFloat(bytes + 16);
        shadow->roll = LittleFloat(bytes + 20);
        shadow->scale = LittleFloat(bytes + 24);
        return 1;  // the prepared flags are clear: the record was zeroed
    }
    }
    return Refuse("- unknown object!\n");
}

static int ReadSecondVersionObject(SceneReader *reader, Scene *scene, int i)
{
    uint8_t bytes[OBJECT_HEADER_SIZE];
    if (!ReadBytes(reader, bytes, OBJECT_HEADER_SIZE)) return Refuse("- file too short!\n");
    int32_t type = LittleInt(bytes);
    if (!ReadTrack(reader, &scene->objects[i].track, LittleInt(bytes + 4), (uint32_t)LittleInt(bytes + 8))) return 0;
    if (type < MODEL || type > ZSHADOW || type == LIGHT) return Refuse("- unknown object!\n");
    scene->objects[i].type = type;
    return ReadTypeRecord(reader, scene, i);
}

// ---- checks across objects ----------------------------------------------------------

static int IsObject(const Scene *scene, int index, int type)
{
    return index >= 0 && index < scene->header.object_count && scene->objects[index].type == type;
}

// Parents lie inside the table and form no cycle: the object chains of a frame
// follow them recursively.
static int CheckParents(const Scene *scene)
{
    int count = scene->header.object_count;
    for (int i = 0; i < count; i++) {
        int parent = ParentObject(scene, i);
        if (parent >= count) return Refuse("- bad parent!\n");
        int steps = 0;
        for (int j = parent; j >= 0; j = ParentObject(scene, j))
            if (++steps > count) return Refuse("- parent loop!\n");
    }
    return 1;
}

// A light lights a mesh, or another light that lights a mesh (the double light);
// a link joins a light to a mesh.
static int CheckLights(const Scene *scene)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        const SceneObject *object = &scene->objects[i];
        if (object->type == SHADOW) {
            int k = object->light->model;
            int ok = IsObject(scene, k, MODEL) ||
                     (IsObject(scene, k, SHADOW) && IsObject(scene, scene->objects[k].light->model, MODEL));
            if (!ok) return Refuse("- shadow names no model!\n");
        }
        if (object->type == SHADOW_LINK &&
            (!IsObject(scene, object->link->source, SHADOW) || !IsObject(scene, object->link->model, MODEL)))
            return Refuse("- bad shadow link!\n");
    }
    return 1;
}

// A mesh drawn with its second map by a light or link.
static int IsLitModel(const Scene *scene, int model)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        const SceneObject *object = &scene->objects[i];
        if (object->type == SHADOW && object->light->model == model) return 1;
        if (object->type == SHADOW_LINK && object->link->model == model) return 1;
    }
    return 0;
}

// "- texture not usable! [NAME] (why)": the face's name, and why the slot it got
// cannot serve, naming the file; a name that got slot 0 found no usable file and
// the standard texture stood in.
static int RefuseTextureUse(const char *kind, const char *name, int slot, int use)
{
    char why[300];
    DescribeUnservedTexture(slot, use, why, sizeof why);
    const char *stand_in = name[0] && slot == 0 ? "no file of that name could be used, and " : "";
    return ReportLoadProblem("- %s not usable! [%s] (%s%s)\n", kind, name, stand_in, why);
}

// Every texture is checked once, here, against what its faces will read: 32-bit
// pixels for the face texture, and for a face drawn with a second map (its own
// FaceTwoMap, or a light on its mesh) the map format its flags select.
static int CheckTextureUses(const Scene *scene)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        if (scene->objects[i].type != MODEL) continue;
        const Mesh *mesh = scene->objects[i].mesh;
        int lit = IsLitModel(scene, i);
        for (int f = 0; f < mesh->face_count; f++) {
            const Face *face = &mesh->faces[f];
            if (!TextureServes(face->texture_slot, USE_PICTURE))
                return RefuseTextureUse("texture", face->texture, face->texture_slot, USE_PICTURE);
            int map_use = MapUseForFlags(face->flags);
            if ((lit || (face->flags & FaceTwoMap)) && !TextureServes(face->map_slot, map_use))
                return RefuseTextureUse("map", face->map, face->map_slot, map_use);
        }
    }
    return 1;
}

// ---- LoadScene ------------------------------------------------------------------------

static int ReadObjects(SceneReader *reader, Scene *scene, int count, int version)
{
    scene->objects = (SceneObject *)AllocZeroed(count * (long long)sizeof(SceneObject));
    if (!scene->objects) return Refuse("- out of mem!\n");
    for (int i = 0; i < count; i++) {
        if (LoadMustStop()) return Refuse("- load stopped!\n");
        scene->header.object_count = i + 1;  // what FreeScene releases if this object fails
        resolving_object = i;
        SceneObject *object = &scene->objects[i];
        object->track.link = NO_PARENT_LINK;
        int ok =
            version == P3D_VERSION_1 ? ReadMesh(reader, object, version) : ReadSecondVersionObject(reader, scene, i);
        if (!ok) return 0;
    }
    scene->header.object_count = count;
    return CheckParents(scene) && CheckLights(scene) && CheckTextureUses(scene);
}

static int ReadScene(SceneReader *reader, Scene *scene)
{
    SceneHeader *header = &scene->header;
    if (!ReadBytes(reader, header, P3D_HEADER_SIZE) || memcmp(header->magic, "KV3D", 4) != 0) {
        memset(header, 0, sizeof *header);
        return Refuse("- no P3D-File!\n");
    }
    header->version = LittleInt((const uint8_t *)&header->version);
    header->marker = (uint32_t)LittleInt((const uint8_t *)&header->marker);
    int32_t count = LittleInt((const uint8_t *)&header->object_count);
    header->object_count = 0;
    if (header->version != P3D_VERSION_1 && header->version != P3D_VERSION_2) {
        memset(header, 0, sizeof *header);
        return Refuse("- p3d-version not supported!\n");
    }
    if (count < 0) return Refuse("- bad object count!\n");
    if (count > SCENE_MAX_OBJECTS) {
        return ReportLoadProblem("- too many objects! (over %i)\n", SCENE_MAX_OBJECTS);
    }
    if (header->marker != P3D_MARKER) {
        memset(header->reserved, 0, sizeof header->reserved);
        header->marker = P3D_MARKER;
    }
    return ReadObjects(reader, scene, count, header->version);
}

int LoadScene(Scene *scene, const char *name)
{
    RoundDownScope round_down;
    memset(scene, 0, sizeof *scene);
    NoteLoadProblem("");
    engine_state.scene_missing_count = 0;
    ForgetMissedNames();
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) return Refuse("- file not found!\n");
    SceneReader reader = {stream, 0};
    StreamSeek(stream, 0, 2);
    reader.left = StreamTell(stream);
    StreamSeek(stream, 0, 0);
    int ok = ReadScene(&reader, scene);
    StreamClose(stream);
    if (!ok) FreeScene(scene);
    return ok;
}

// ---- FreeScene ------------------------------------------------------------------------

static void FreeMesh(Mesh *mesh)
{
    if (!mesh) return;
    if (mesh->faces) {
        for (int f = 0; f < mesh->face_count; f++) {
            ReleaseTextureRef(mesh->faces[f].texture_slot);
            ReleaseTextureRef(mesh->faces[f].map_slot);
        }
    }
    MemFree(mesh->model);
    MemFree(mesh->camera);
    MemFree(mesh->normals);
    MemFree(mesh->faces);
}

static void FreeTypeRecord(SceneObject *object)
{
    switch (object->type) {
    case MODEL: FreeMesh(object->mesh); break;
    case PARTICLE:
        if (object->emitter) MemFree(object->emitter->particles);
        break;
    case BUMP:
        if (object->bump) {
            MemFree(object->bump->offsets);
            MemFree(object->bump->normals);
            MemFree(object->bump->gradients);
        }
        break;
    case ZSHADOW:
        if (object->depth_shadow) {
            for (DepthShadowEntry &entry : object->depth_shadow->entries) {
                MemFree(entry.map_x);
                MemFree(entry.map_y);
                MemFree(entry.depth);
            }
        }
        break;
    case SUN:
    case SHADOW:
    case SHADOW_LINK: break;
    default:
        // The loader makes no other type: the table has been overwritten.
        fputs("FATAL! error freeing kv3d!\a\a\a\n", stdout);
        fflush(stdout);
        abort();
    }
}

void FreeScene(Scene *scene)
{
    for (int i = scene->header.object_count - 1; i >= 0 && scene->objects; i--) {
        SceneObject *object = &scene->objects[i];
        FreeTypeRecord(object);
        for (float *channel : object->track.channel) MemFree(channel);
        for (SplineKey *spline : object->track.spline) MemFree(spline);
        MemFree(object->track.times);
        MemFree(object->record);
    }
    MemFree(scene->objects);
    memset(scene, 0, sizeof *scene);
}
