// Keyframe animation: natural cubic splines through keys, the object tracks of a
// scene and the camera path of a keyframe file.
//
// A keyframe file ("KVKF" or "KVK2", little-endian) holds a position track and a
// target track, each with 1 to 100 keys; "KVK2" adds a roll channel to the target
// track. A key's duration is the time since the previous key of its track (the
// first duration is not used); times are in tenths of a second where the exit
// sequence drives them. A file with a track of no keys, of a negative count or of
// more than 100 keys, or one cut short, is refused with one line on standard
// output and leaves the path empty.
//
// Every function here computes in single precision under the engine's rounding
// mode: callers hold a RoundDownScope (LoadCameraPath takes its own).
#pragma once
#include <cstdint>

#include "engine3d/scene.h"

enum { PATH_MAX_KEYS = 100 };

enum PathChannel { PATH_X, PATH_Y, PATH_Z, PATH_ROLL, PATH_CHANNELS };

// One track of a camera path; the position track leaves its roll channel at 0.
struct PathTrack {
    int32_t count;
    float value[PATH_CHANNELS][PATH_MAX_KEYS];
    float duration[PATH_MAX_KEYS];
    SplineKey spline[PATH_CHANNELS][PATH_MAX_KEYS];
    float times[PATH_MAX_KEYS];  // cumulative key times
};

struct CameraPath {
    PathTrack position, target;
    float length;  // the later of the two tracks' last key times
};

// The six numbers of a placement: position (or negated camera position) and the
// angles about x, y and z (for a camera: pitch, yaw, roll).
struct Placement {
    float x, y, z, ax, ay, az;
};

int LoadCameraPath(CameraPath *path, const char *name);

void SplineSetup(int count, SplineKey *keys, const float *times, const float *values);
float SplineEval(int count, const SplineKey *keys, const float *times, const float *values, float x);
// Cumulative times from the durations: T[0] = 0, T[i] = T[i-1] + duration[i].
void SumKeyTimes(int count, const float *durations, float *times);
// The first key from `from` on, never the first key of the track, whose duration
// is 0 (it comes at the same time as the key before: the track jumps to it), or
// -1. The tools warn about such keys.
int FindZeroDuration(int count, const float *durations, int from = 1);

void PrepareTracks(Scene *scene, float *end);
Placement EvalTrack(const ObjectTrack *track, float t);
// The camera at time t, ready for SetCamera: (-P, pitch, yaw, roll).
Placement EvalCameraPath(const CameraPath *path, float t);
// A camera at `position` looking at `target`, turned by `roll`, as the path's
// camera is placed from its two tracks: (-position, pitch, yaw, roll).
Placement CameraLookingAt(Vec3 position, Vec3 target, float roll);
float Heading(float dx, float dz);
