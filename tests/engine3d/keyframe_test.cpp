// Splines, object tracks and camera paths: the evaluation rules at and between
// key times, the camera angles, and the keyframe file with its refusals.
#include <cmath>
#include <cstring>

#include "engine3d/keyframe.h"
#include "engine_fixtures.h"

namespace {

// One spline channel over `times` and `values`, set up as the engine does.
struct Channel {
    std::vector<float> t, y;
    std::vector<SplineKey> keys;
    Channel(std::vector<float> times, std::vector<float> values) : t(times), y(values), keys(times.size())
    {
        RoundDownScope round_down;
        SplineSetup((int)t.size(), keys.data(), t.data(), y.data());
    }
    float At(float x) const
    {
        RoundDownScope round_down;
        return SplineEval((int)t.size(), keys.data(), t.data(), y.data(), x);
    }
};

TEST(Spline, OneKeyIsConstantAndTwoKeysAreLinear)
{
    Channel one({0}, {7.5f});
    for (float x : {-10.0f, 0.0f, 3.0f}) EXPECT_EQ(one.At(x), 7.5f);
    Channel two({0, 10}, {2, 12});
    EXPECT_EQ(two.keys[0].second, 0.0f);
    EXPECT_EQ(two.keys[1].second, 0.0f);
    EXPECT_FLOAT_EQ(two.At(2.5f), 4.5f);
    EXPECT_FLOAT_EQ(two.At(-5.0f), -3.0f);  // before the first key the first segment extrapolates
    EXPECT_EQ(two.At(50.0f), 12.0f);        // after the last key: the last value
    EXPECT_EQ(Channel({}, {}).At(1.0f), 0.0f);
}

TEST(Spline, KeyTimesBelongToTheSegmentThatEndsThere)
{
    Channel c({0, 4, 10, 12}, {1, -3, 8, 2});
    for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(c.At(c.t[i]), c.y[i]) << i;
    // Natural ends, a curve between: not the straight line through the keys.
    EXPECT_EQ(c.keys[0].second, 0.0f);
    EXPECT_EQ(c.keys[3].second, 0.0f);
    EXPECT_GT(std::fabs(c.At(7.0f) - 2.5f), 0.5f);
    // At exactly t[1] the first segment is used: a = 1, y[1]. Just after it, the second segment.
    EXPECT_NEAR(c.At(4.001f), -3.0f, 0.05f);
}

// Keys at the same time: the segment between them returns the track's first
// value, wherever that key stands.
TEST(Spline, AZeroIntervalReturnsTheFirstKeysValue)
{
    Channel same({2, 2}, {8, 9});
    EXPECT_EQ(same.At(2.0f), 8.0f);
    EXPECT_EQ(same.At(-1.0f), 8.0f);
    Channel first({0, 0, 5}, {3, 4, 6});
    EXPECT_EQ(first.At(-1.0f), 3.0f);
    EXPECT_EQ(first.At(0.0f), 3.0f);
    EXPECT_FLOAT_EQ(first.At(2.5f), 5.0f);  // after the pair: the line from the second key on
}

// A zero duration after the first key breaks the track into runs, each the
// natural spline its keys alone would make: finite everywhere, and the track
// jumps to the next run at the shared time.
TEST(Spline, AZeroDurationBreaksTheTrackIntoRunsOfTheirOwn)
{
    Channel broken({0, 4, 8, 8, 12, 16}, {1, 5, 2, 7, 3, 9});
    Channel before({0, 4, 8}, {1, 5, 2}), after({8, 12, 16}, {7, 3, 9});
    for (float x = -4.0f; x <= 20.0f; x += 0.25f) {
        float value = broken.At(x);
        ASSERT_TRUE(std::isfinite(value)) << x;
        EXPECT_EQ(value, x <= 8.0f ? before.At(x) : after.At(x)) << x;
    }
    EXPECT_EQ(broken.At(8.0f), 2.0f);  // the shared time still ends the first run
    EXPECT_EQ(broken.keys[2].second, 0.0f);
    EXPECT_EQ(broken.keys[3].second, 0.0f);
    EXPECT_EQ(broken.keys[2].interval, 0.0f);
    // Two pairs in a row and a pair at the end leave single keys and lines.
    Channel lines({0, 5, 5, 5, 10, 10}, {0, 10, 20, 30, 40, 50});
    EXPECT_FLOAT_EQ(lines.At(2.5f), 5.0f);
    EXPECT_FLOAT_EQ(lines.At(7.5f), 35.0f);
    EXPECT_EQ(lines.At(10.0f), 40.0f);
    EXPECT_EQ(lines.At(99.0f), 40.0f);
}

TEST(Camera, HeadingAndPitch)
{
    RoundDownScope round_down;
    const float half_pi = 1.5707964f;
    EXPECT_EQ(Heading(0.0f, 5.0f), half_pi);
    EXPECT_EQ(Heading(0.0f, -5.0f), -half_pi);
    EXPECT_EQ(Heading(0.0f, 0.0f), -half_pi);
    EXPECT_EQ(Heading(-0.0f, 1.0f), half_pi);
    EXPECT_FLOAT_EQ(Heading(-1.0f, 0.0f), 3.14159265f);
    EXPECT_FLOAT_EQ(Heading(1.0f, 1.0f), 0.78539816f);

    CameraPath path = {};
    path.position = PathTrack{};
    path.position.count = path.target.count = 1;
    path.position.value[PATH_Y][0] = 10.0f;  // 10 units straight above the target
    path.position.value[PATH_X][0] = 2.0f;
    path.target.value[PATH_X][0] = 2.0f;
    path.target.value[PATH_ROLL][0] = 0.25f;
    Placement cam = EvalCameraPath(&path, 3.0f);
    EXPECT_FLOAT_EQ(cam.ax, -half_pi);
    EXPECT_EQ(cam.x, -2.0f);
    EXPECT_EQ(cam.y, -10.0f);
    EXPECT_EQ(cam.az, 0.25f);
    // Behind the target on -z, looking along +z: yaw 0.
    path.position.value[PATH_Y][0] = 0.0f;
    path.position.value[PATH_Z][0] = -10.0f;
    cam = EvalCameraPath(&path, 0.0f);
    EXPECT_NEAR(cam.ay, 0.0f, 1e-6f);
    EXPECT_EQ(cam.ax, 0.0f);
}

TEST(Tracks, PrepareTracksSumsDurationsAndRaisesTheEnd)
{
    Scene scene;
    BeginScene(&scene);
    SceneObject *object = AddSceneObject(&scene, SUN);
    SetObjectKeys(object, 3);
    float durations[3] = {99, 4, 6};  // the first duration is not used
    memcpy(object->track.channel[KEY_DURATION], durations, sizeof durations);
    for (int k = 0; k < 3; k++) object->track.channel[KEY_X][k] = (float)(k * k);
    AddSceneObject(&scene, SUN);  // no keys: skipped
    RoundDownScope round_down;
    float end = 5.0f;
    PrepareTracks(&scene, &end);
    EXPECT_EQ(end, 10.0f);
    EXPECT_EQ(object->track.times[1], 4.0f);
    EXPECT_EQ(EvalTrack(&object->track, 10.0f).x, 4.0f);
    EXPECT_EQ(EvalTrack(&object->track, 4.0f).x, 1.0f);
    Placement none = EvalTrack(&scene.objects[1].track, 4.0f);
    EXPECT_EQ(none.x + none.y + none.z + none.ax + none.ay + none.az, 0.0f);
    float later = 20.0f;
    PrepareTracks(&scene, &later);
    EXPECT_EQ(later, 20.0f);
    FreeScene(&scene);
}

// ---- the keyframe file ----------------------------------------------------------------

struct PathFile : SceneDir {
    CameraPath path;
    // Loads `bytes` as "p.pkf"; the result and what was printed.
    LoadResult Load(const Bytes &bytes)
    {
        WriteBytes("p.pkf", bytes);
        testing::internal::CaptureStdout();
        int ok = LoadCameraPath(&path, "p.pkf");
        return LoadResult{ok, testing::internal::GetCapturedStdout()};
    }
};

CameraPath SamplePath()
{
    CameraPath path = {};
    path.position.count = 3;
    path.target.count = 2;
    for (int k = 0; k < 3; k++) {
        path.position.value[PATH_X][k] = (float)k;
        path.position.value[PATH_Z][k] = -20.0f;
        path.position.duration[k] = 10.0f;
    }
    for (int k = 0; k < 2; k++) {
        path.target.value[PATH_ROLL][k] = 0.5f;
        path.target.duration[k] = 30.0f;
    }
    return path;
}

Bytes Encode(const CameraPath &path)
{
    size_t size = 0;
    uint8_t *bytes = EncodeCameraPath(&path, &size);
    Bytes out(bytes, bytes + size);
    MemFree(bytes);
    return out;
}

TEST_F(PathFile, KVK2RoundTripsAndKVKFHasNoRoll)
{
    Bytes kvk2 = Encode(SamplePath());
    ASSERT_EQ(Load(kvk2).ok, 1);
    EXPECT_EQ(path.position.count, 3);
    EXPECT_EQ(path.position.times[2], 20.0f);
    EXPECT_EQ(path.length, 30.0f);  // the later of the two tracks
    RoundDownScope round_down;
    EXPECT_EQ(EvalCameraPath(&path, 100.0f).x, -2.0f);  // held at the last key
    EXPECT_FLOAT_EQ(EvalCameraPath(&path, 7.0f).az, 0.5f);

    // "KVKF": the same without the roll array of the target track.
    Bytes kvkf = kvk2;
    memcpy(kvkf.data(), "KVKF", 4);
    size_t roll_at = 4 + 4 + 3 * 16 + 4 + 2 * 12;
    kvkf.erase(kvkf.begin() + (long)roll_at, kvkf.begin() + (long)roll_at + 8);
    ASSERT_EQ(Load(kvkf).ok, 1);
    EXPECT_EQ(path.target.times[1], 30.0f);
    for (float t : {0.0f, 12.0f, 40.0f}) EXPECT_EQ(EvalCameraPath(&path, t).az, 0.0f);
}

TEST_F(PathFile, DamagedFilesAreRefusedAndLeaveThePathEmpty)
{
    Bytes good = Encode(SamplePath());
    struct Case {
        const char *what;
        size_t at;
        uint32_t count;
        const char *line;
    } cases[] = {
        {"no position key", 4, 0, "bad key count! [0]\n"},
        {"negative count", 4, 0xFFFFFFFF, "bad key count! [-1]\n"},
        {"101 keys", 4, 101, "bad key count! [101]\n"},
        {"no target key", 4 + 4 + 48, 0, "bad key count! [0]\n"},
        {"more keys than the file", 4, 50, "file too short! [p.pkf]\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        PutLE32(bytes, c.at, c.count);
        LoadResult r = Load(bytes);
        EXPECT_EQ(r.ok, 0);
        EXPECT_EQ(r.printed, c.line);
        EXPECT_EQ(path.position.count, 0);
        EXPECT_EQ(path.target.count, 0);
    }
    Bytes cut = good;
    cut.pop_back();
    EXPECT_EQ(Load(cut).printed, "file too short! [p.pkf]\n");
    EXPECT_EQ(Load(Bytes{'K', 'V', 'X', 'X', 1}).printed, "bad type! [KVXX]\n");
    EXPECT_EQ(Load(Bytes{'K', 'V'}).printed, "bad type! [KVST]\n");  // what is left of "TEST"
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadCameraPath(&path, "absent.pkf"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // silent, but the reason is kept
    EXPECT_STREQ(LastLoadProblem(), "file not found");
}

}  // namespace
