#include "engine3d/keyframe.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "files/stream.h"
#include "raster/raster.h"

// π/2 and π as the double constants they were; sums with them are rounded to
// float at once, as the single-precision FPU did.
static const double HALF_PI = 1.5707963267948966;
static const double PI = 3.141592653589793;

// ---- splines ------------------------------------------------------------------------

// Natural cubic spline (second derivatives 0 at both ends), solved with the
// tridiagonal elimination written out step by step: the order of operations
// decides the float results. `keys` holds `count` keys from `t` and `y`.
static void SolveSplineRun(int count, SplineKey *keys, const float *t, const float *y)
{
    keys[0] = SplineKey{0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 1; i <= count - 2; i++) keys[i].diagonal = (t[i + 1] - t[i - 1]) * 2.0f;
    for (int i = 0; i <= count - 2; i++) keys[i].interval = t[i + 1] - t[i];
    for (int i = 1; i <= count - 2; i++)
        keys[i].rhs = ((y[i + 1] - y[i]) / keys[i].interval - (y[i] - y[i - 1]) / keys[i - 1].interval) * 6.0f;
    keys[0].second = 0.0f;
    keys[count - 1].second = 0.0f;
    for (int i = 1; i <= count - 3; i++) {
        keys[i + 1].rhs -= keys[i].rhs * keys[i].interval / keys[i].diagonal;
        keys[i + 1].diagonal -= keys[i].interval * keys[i].interval / keys[i].diagonal;
    }
    for (int i = count - 2; i >= 1; i--)
        keys[i].second = (keys[i].rhs - keys[i].interval * keys[i + 1].second) / keys[i].diagonal;
}

// Two keys at the same time (a zero duration) would put a division by zero into
// the elimination, and its infinity into every segment of the track. They break
// the track instead: each run of keys between such pairs is a natural spline of
// its own, ending and starting with a second derivative of 0, and the track jumps
// from one run's last value to the next run's first. A track without such a pair
// is one run, solved exactly as before.
void SplineSetup(int count, SplineKey *keys, const float *t, const float *y)
{
    if (count <= 0) return;
    int first = 0;
    for (int i = 0; i < count; i++) {
        if (i + 1 < count && t[i + 1] - t[i] != 0.0f) continue;
        SolveSplineRun(i - first + 1, keys + first, t + first, y + first);
        if (i + 1 < count) keys[i].interval = 0.0f;  // the run's last key starts the zero-length segment
        first = i + 1;
    }
}

static float CubeLess(float s) { return s * s * s - s; }

// A time after the last key is held at it; one before the first key extrapolates
// the first segment. A time equal to a key time belongs to the segment that ends
// there. The segment search stops at the last key whatever the times hold
// (x never exceeds t[count-1] after the clamp, and a NaN compares false).
float SplineEval(int count, const SplineKey *keys, const float *t, const float *y, float x)
{
    if (count <= 0) return 0.0f;
    if (count == 1) return y[0];
    if (x > t[count - 1]) x = t[count - 1];
    int i = 0;
    while (i < count - 2 && x > t[i + 1]) i++;
    float h = keys[i].interval;
    if (h == 0.0f) return y[0];
    float a = (x - t[i]) / h;
    return (CubeLess(a) * keys[i + 1].second + CubeLess(1.0f - a) * keys[i].second) * (h * h) / 6.0f + a * y[i + 1] +
           (1.0f - a) * y[i];
}

void SumKeyTimes(int count, const float *durations, float *times)
{
    if (count <= 0) return;
    times[0] = 0.0f;
    for (int i = 1; i < count; i++) times[i] = times[i - 1] + durations[i];
}

int FindZeroDuration(int count, const float *durations, int from)
{
    for (int i = from < 1 ? 1 : from; i < count; i++)
        if (durations[i] == 0.0f) return i;
    return -1;
}

// ---- object tracks --------------------------------------------------------------------

void PrepareTracks(Scene *scene, float *end)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        ObjectTrack *track = &scene->objects[i].track;
        int n = track->key_count;
        if (n <= 0) continue;
        SumKeyTimes(n, track->channel[KEY_DURATION], track->times);
        for (int c = 0; c < KEY_DURATION; c++) SplineSetup(n, track->spline[c], track->times, track->channel[c]);
        if (track->times[n - 1] > *end) *end = track->times[n - 1];
    }
}

Placement EvalTrack(const ObjectTrack *track, float t)
{
    float v[KEY_DURATION] = {0, 0, 0, 0, 0, 0};
    for (int c = 0; c < KEY_DURATION && track->key_count > 0; c++)
        v[c] = SplineEval(track->key_count, track->spline[c], track->times, track->channel[c], t);
    return Placement{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// ---- the camera path --------------------------------------------------------------------

float Heading(float dx, float dz)
{
    if (dx == 0.0f) return dz > 0.0f ? 1.5707964f : -1.5707964f;
    float angle = atanf(dz / dx);
    if (dx <= 0.0f) angle = (float)((double)angle + PI);
    return angle;
}

static float EvalPathChannel(const PathTrack *track, int channel, float t)
{
    return SplineEval(track->count, track->spline[channel], track->times, track->value[channel], t);
}

Placement EvalCameraPath(const CameraPath *path, float t)
{
    const PathTrack *p = &path->position, *q = &path->target;
    // SplineEval holds a time after the last key at it, which is the rule here.
    float px = EvalPathChannel(p, PATH_X, t), py = EvalPathChannel(p, PATH_Y, t), pz = EvalPathChannel(p, PATH_Z, t);
    float qx = EvalPathChannel(q, PATH_X, t), qy = EvalPathChannel(q, PATH_Y, t), qz = EvalPathChannel(q, PATH_Z, t);
    float roll = EvalPathChannel(q, PATH_ROLL, t);
    return CameraLookingAt(Vec3{px, py, pz}, Vec3{qx, qy, qz}, roll);
}

Placement CameraLookingAt(Vec3 position, Vec3 target, float roll)
{
    float px = position.x, py = position.y, pz = position.z, qx = target.x, qy = target.y, qz = target.z;
    float pitch = -atanf((py - qy) / sqrtf((pz - qz) * (pz - qz) + (px - qx) * (px - qx)));
    float yaw = (float)((double)Heading(px - qx, pz - qz) + HALF_PI);
    return Placement{-px, -py, -pz, pitch, yaw, roll};
}

// ---- the keyframe file ------------------------------------------------------------------

static int ReadWords(Stream *stream, uint32_t *out, int count)
{
    uint8_t bytes[4 * PATH_MAX_KEYS];
    if (StreamRead(bytes, 4, count, stream) != count) return 0;
    for (int i = 0; i < count; i++) {
        const uint8_t *p = bytes + 4 * i;
        out[i] = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    }
    return 1;
}

static int ReadFloats(Stream *stream, float *out, int count)
{
    uint32_t words[PATH_MAX_KEYS];
    if (!ReadWords(stream, words, count)) return 0;
    for (int i = 0; i < count; i++) out[i] = std::bit_cast<float>(words[i]);
    return 1;
}

// Reads one track: its key count, x, y and z, the roll (when the file has one)
// and the durations. 0 after a line on standard output.
static int ReadPathTrack(Stream *stream, PathTrack *track, int has_roll, const char *name)
{
    uint32_t count = 0;
    if (!ReadWords(stream, &count, 1)) return ReportLoadProblem("file too short! [%s]\n", name);
    int32_t n = (int32_t)count;
    if (n < 1 || n > PATH_MAX_KEYS) return ReportLoadProblem("bad key count! [%i]\n", (int)n);
    track->count = n;
    int ok = ReadFloats(stream, track->value[PATH_X], n) && ReadFloats(stream, track->value[PATH_Y], n) &&
             ReadFloats(stream, track->value[PATH_Z], n) &&
             (!has_roll || ReadFloats(stream, track->value[PATH_ROLL], n)) && ReadFloats(stream, track->duration, n);
    return ok || ReportLoadProblem("file too short! [%s]\n", name);
}

static void PreparePathTrack(PathTrack *track)
{
    SumKeyTimes(track->count, track->duration, track->times);
    for (int c = 0; c < PATH_CHANNELS; c++) SplineSetup(track->count, track->spline[c], track->times, track->value[c]);
}

int LoadCameraPath(CameraPath *path, const char *name)
{
    RoundDownScope round_down;
    memset(path, 0, sizeof *path);
    char magic[5] = "TEST";
    NoteLoadProblem("");
    Stream *stream = StreamOpen(name, "rb");
    if (!stream) {
        NoteLoadProblem("file not found");  // silent, as it always was
        return 0;
    }
    StreamRead(magic, 1, 4, stream);
    int second = strcmp(magic, "KVK2") == 0;
    if (!second && strcmp(magic, "KVKF") != 0) {
        StreamClose(stream);
        return ReportLoadProblem("bad type! [%s]\n", magic);
    }
    int ok = ReadPathTrack(stream, &path->position, 0, name) && ReadPathTrack(stream, &path->target, second, name);
    StreamClose(stream);
    if (!ok) {
        memset(path, 0, sizeof *path);
        return 0;
    }
    PreparePathTrack(&path->position);
    PreparePathTrack(&path->target);
    float end_p = path->position.times[path->position.count - 1];
    float end_q = path->target.times[path->target.count - 1];
    path->length = end_p > end_q ? end_p : end_q;
    return 1;
}
