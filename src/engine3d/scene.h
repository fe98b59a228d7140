// Scenes of the 3D engine: the P3D file, its objects and LoadScene / FreeScene.
//
// A P3D file is a 256-byte header ("KV3D", version 0x100 or 0x200, object count,
// marker 0x11223344) and the objects. A version-0x100 object is a bare mesh; a
// version-0x200 object is a 36-byte object header (type, key count, link word),
// an optional keyframe track and the record of its type. All numbers are
// little-endian int32 / uint32 / float32.
//
// Limits, each refused with one diagnostic line on standard output and an empty
// scene: 100 objects, 30000 vertices per mesh, 30000 particles per emitter, and
// no count larger than the file can hold. Every index a file gives (face corners,
// parents, the objects a light, link or bump names) is checked before it is used.
#pragma once
#include <cstdint>

enum {
    SCENE_MAX_OBJECTS = 100,
    MESH_MAX_VERTICES = 30000,
    EMITTER_MAX_PARTICLES = 30000,
    P3D_HEADER_SIZE = 256,
    P3D_VERSION_1 = 0x100,
    P3D_VERSION_2 = 0x200,
    P3D_MARKER = 0x11223344,
    NO_PARENT_LINK = 0x42424242,  // link word of an object without parent
    TRACK_LINK_TAG = 0x4242,      // high half of a link word that carries a track
    FACE_NAME_SIZE = 16,
};

// Object types; the names are the engine's own.
enum ObjectType {
    MODEL = 0,
    LIGHT = 1,  // not loadable
    SUN = 2,
    PARTICLE = 3,
    SHADOW = 4,
    SHADOW_LINK = 5,
    BUMP = 6,
    ZSHADOW = 7,
    BLOB = 8,  // not loadable
};

struct Vec3 {
    float x, y, z;
};

struct SceneHeader {
    char magic[4];  // "KV3D", no terminator
    int32_t version;
    int32_t object_count;
    uint32_t marker;
    int32_t reserved[3];
    uint8_t unused[228];
};
static_assert(sizeof(SceneHeader) == P3D_HEADER_SIZE, "the header is read in one block");

// One key of one spline channel.
struct SplineKey {
    float diagonal, interval, rhs, second;
};

enum TrackChannel { KEY_X, KEY_Y, KEY_Z, KEY_ANGLE_X, KEY_ANGLE_Y, KEY_ANGLE_Z, KEY_DURATION, TRACK_CHANNELS };

// A keyframe track; with key_count 0 none of the arrays exists.
struct ObjectTrack {
    int32_t key_count;
    uint32_t link;                    // parent index in the low half, or NO_PARENT_LINK
    float *channel[TRACK_CHANNELS];   // key_count values each
    float *times;                     // cumulative key times (PrepareTracks)
    SplineKey *spline[KEY_DURATION];  // one array per value channel (PrepareTracks)
};

struct Face {
    int32_t vertex[3];  // 0-based corner indices into the mesh
    float first[3];     // texel row of each corner
    float second[3];    // texel column of each corner
    char texture[FACE_NAME_SIZE];
    char map[FACE_NAME_SIZE];
    uint32_t flags;  // FaceFlags
    int32_t texture_slot, map_slot;
};

struct Mesh {
    Vec3 *model;    // model-space vertex positions, from the file
    Vec3 *camera;   // camera-space positions, rewritten every frame
    Vec3 *normals;  // vertex normals, rewritten when a pass needs them
    Face *faces;
    int32_t vertex_count, face_count;
};

struct FlareData {  // SUN
    Vec3 position;  // world position during a frame, the file's between frames
    Vec3 camera;
    int32_t kind, size;  // carried, change nothing that is drawn
};

struct Particle {
    Vec3 position, velocity;
    int32_t life;  // remaining frames
};

struct EmitterData {  // PARTICLE
    int32_t kind;
    int32_t count;
    Vec3 position, direction;
    Particle *particles;
    uint32_t ramp[256];
    uint32_t random;  // the emitter's own generator state (flares.h, ParticleRandom)
};

struct LightMapData {  // SHADOW
    Vec3 position;     // in the lit model's space during a frame, the file's between frames
    Vec3 camera;
    uint8_t reserved1[12];
    int32_t mode;  // 0..4
    float factor;
    uint8_t reserved2[16];
    int32_t model;  // the object this light lights
};

struct LightLinkData {  // SHADOW_LINK
    Vec3 position;
    int32_t model;
    int32_t source;  // the SHADOW whose position and parameters are used
};

struct BumpData {  // BUMP
    int32_t model;
    int32_t light_slot, output_slot;  // the two "$3dbmp$" slots
    int32_t width, height;            // of the map of the model's first face
    uint8_t *light_map;               // width x height bytes, the first slot's texels
    uint32_t *output;                 // width x height pixels, the second slot's
    uint32_t *offsets, *normals, *gradients;
};

struct DepthShadowEntry {
    int32_t prepared;
    float *map_x, *map_y;
    int32_t *depth;
};

struct DepthShadowData {  // ZSHADOW
    Vec3 position;
    float pitch, yaw, roll;
    float scale;
    DepthShadowEntry entries[SCENE_MAX_OBJECTS];
};

struct SceneObject {
    int32_t type;  // ObjectType
    ObjectTrack track;
    union {  // the type record, owned
        void *record;
        Mesh *mesh;
        FlareData *flare;
        EmitterData *emitter;
        LightMapData *light;
        LightLinkData *link;
        BumpData *bump;
        DepthShadowData *depth_shadow;
    };
};

struct Scene {
    SceneHeader header;    // header.object_count objects
    SceneObject *objects;  // in file order
};

int LoadScene(Scene *scene, const char *name);

// The face names of the last LoadScene that found no usable picture, so their
// faces show the standard texture (or no map): one record per object and name,
// kept in engine_state.scene_missing (engine.h).
// Empty names and the names of slots already in the table (the fixed "$env$",
// "$shadow$", ...) are never missing. The loader looks each name up once per
// load, however many faces repeat it.
enum { SCENE_MISSING_RECORDS = 64, SCENE_MISSING_REASON = 160 };
struct MissingTexture {
    int object;  // index of the object whose faces name it
    int is_map;  // 1: a face's second map
    char name[FACE_NAME_SIZE];
    char reason[SCENE_MISSING_REASON];  // "no picture file has this name", a refusal, or a full table
};

// Installs the check LoadScene makes before every object and face: when it
// returns 1 (the process is asked to end) the load stops at once with
// "- load stopped!" and an empty scene. Null, the default, never stops.
void SetSceneStopCheck(int (*stop)());

// The loaders' diagnostic lines (LoadScene, LoadCameraPath) go to standard output
// unless a tool sets another sink (null: nowhere). LastLoadProblem is the last
// load's problem either way, without its newline ("" after a clean load); it also
// names a missing keyframe file, which its loader does not report. The sink is
// engine_state.load_diagnostic_sink (engine.h).
void PrintLoadDiagnostic(const char *line);  // the default sink
const char *LastLoadProblem();
// Reports a problem line (printf-style) through the sink; returns 0.
int ReportLoadProblem(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Keeps `line` as the last problem without reporting it.
void NoteLoadProblem(const char *line);
void FreeScene(Scene *scene);

// The parent of object i, or -1 when it has none.
int ParentObject(const Scene *scene, int i);
