// The exit sequence against a host that stands in for the shell: a clock that
// advances one tick per presented frame and one per pump (as a play run's does),
// keys and a window close delivered by the pump at chosen frames, and a record of
// every frame, volume and report. The scene is one square wearing the standard
// texture (the captured page) in front of a page of one grey.
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "engine_fixtures.h"
#include "files/memory.h"

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;
const uint32_t kGrey = 0x00808080;

struct HostRecord {
    unsigned ticks = 0;
    int quit = 0, key = 0, volume = 64;
    int key_frame[2] = {-1, -1};                // deliver a key in the pump after these frames
    int quit_frame = -1;                        // close the window in the pump after this frame
    std::vector<std::vector<uint32_t>> frames;  // the few pixels the tests read, per frame
    std::vector<unsigned> frame_ticks;          // the clock when each frame was presented
    std::vector<int> volumes;
    std::vector<std::string> fatal;
};
HostRecord host_record;

unsigned RecordTicks() { return host_record.ticks; }
const int kSampled[][2] = {{0, 0}, {639, 479}, {320, 240}, {250, 240}};
enum { CORNER, FAR_CORNER, CENTRE, BESIDE };

void RecordPresent(const uint32_t *page, int count)
{
    ASSERT_EQ(count, kPixels);
    std::vector<uint32_t> sample;
    for (const auto &xy : kSampled) sample.push_back(page[xy[1] * kWidth + xy[0]]);
    host_record.frames.push_back(sample);
    host_record.frame_ticks.push_back(host_record.ticks);
    host_record.ticks++;
}
void RecordPump()
{
    int shown = (int)host_record.frames.size() - 1;
    if (shown == host_record.key_frame[0] || shown == host_record.key_frame[1])
        host_record.key = 'A';
    else
        host_record.ticks++;  // an idle pass
    if (shown == host_record.quit_frame) host_record.quit = 1;
}
int TakeRecordedKey()
{
    int key = host_record.key;
    host_record.key = 0;
    return key;
}
void RecordVolume(int volume) { host_record.volumes.push_back(volume); }
void RecordFatal(const char *text) { host_record.fatal.push_back(text); }

const ExitHost kHost = {RecordTicks,     RecordPresent,       RecordPump,   &host_record.quit,
                        TakeRecordedKey, &host_record.volume, RecordVolume, RecordFatal};

struct ExitSequence : EngineDir {
    Scene scene;
    CameraPath path = {};
    std::vector<uint32_t> page = std::vector<uint32_t>(kPixels, kGrey);

    void SetUp() override
    {
        EngineDir::SetUp();
        host_record = HostRecord();
        // A square of side 40 at z = 100 in front of a camera at the origin: it
        // covers the middle of the frame (128 pixels a side) and nothing else.
        ASSERT_EQ(BeginScene(&scene), 1);
        Mesh *mesh = AddMesh(&scene, 4, 2);
        const float corners[4][2] = {{-20, -20}, {20, -20}, {20, 20}, {-20, 20}};
        for (int k = 0; k < 4; k++) mesh->model[k] = Vec3{corners[k][0], corners[k][1], 100.0f};
        SetFace(mesh, 0, 0, 1, 2, "", "", 1);  // counter-clockwise as the camera sees them
        SetFace(mesh, 1, 0, 2, 3, "", "", 1);
        for (Face *face = mesh->faces; face < mesh->faces + 2; face++)
            for (int k = 0; k < 3; k++) face->first[k] = 100.0f, face->second[k] = 200.0f;
        path.position.count = path.target.count = 1;
        path.target.value[PATH_Z][0] = 100.0f;
    }
    void TearDown() override
    {
        FreeScene(&scene);
        EngineDir::TearDown();
    }
    void Run() { RunExitSequence(&kHost, &scene, &path, page.data()); }
};

TEST(ExitFade, MusicVolumeFallsLinearlyToSilence)
{
    const int cases[][3] = {{64, 0, 64}, {64, 128, 32}, {64, 254, 0}, {64, 2, 63}, {32, 200, 7}, {1, 255, 0}};
    for (const auto &c : cases) EXPECT_EQ(FadedVolume(c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

TEST(ExitFade, TimeIsTicksOverFive)
{
    RoundDownScope round_down;
    EXPECT_EQ(ExitTime(0), 0.0f);
    EXPECT_EQ(ExitTime(250), 50.0f);
    EXPECT_LE(ExitTime(1), 0.2f);
    EXPECT_GT(ExitTime(1), 0.19999f);
}

TEST_F(ExitSequence, FirstFrameShowsThePageOnTheSceneAndKeepsTheRest)
{
    host_record.quit_frame = 0;
    Run();
    ASSERT_EQ(host_record.frames.size(), 1u);
    EXPECT_EQ(host_record.frame_ticks[0], 0u);
    const std::vector<uint32_t> &frame = host_record.frames[0];
    // Uncovered pixels are the page as it was; the square shows the captured page,
    // darkened by 1 as everything nearer than about z = 1000 is.
    EXPECT_EQ(frame[CORNER], kGrey);
    EXPECT_EQ(frame[FAR_CORNER], kGrey);
    EXPECT_EQ(frame[CENTRE], 0x007F7F7Fu);
    EXPECT_EQ(frame[BESIDE], kGrey);
    // The capture became slot 0: 512 x 256 of the page, kept by a large count.
    const Texture &standard = engine_state.texture_table.slots[0];
    EXPECT_EQ(standard.width, 512);
    EXPECT_EQ(standard.height, 256);
    EXPECT_EQ(standard.pixels[300], kGrey);
    EXPECT_EQ(standard.refs, 1000000);
    EXPECT_TRUE(host_record.volumes.empty());  // a close does not fade
    EXPECT_TRUE(host_record.fatal.empty());
}

TEST_F(ExitSequence, FirstKeyFadesSecondKeyEnds)
{
    host_record.key_frame[0] = 10;
    host_record.key_frame[1] = 30;
    Run();
    // The second key ends the sequence after the frame it arrived behind.
    ASSERT_EQ(host_record.frames.size(), 31u);
    // Frames 11.. fade by v = 2 x (ticks since the key): the square, drawn afresh
    // each frame, by v alone; the uncovered pixels, never redrawn, more and more.
    unsigned fade_start = host_record.frame_ticks[10] + 1;
    for (int f = 11; f <= 30; f++) {
        int v = 2 * (int)(host_record.frame_ticks[f] - fade_start);
        uint32_t grey = 0x7F > v ? (uint32_t)(0x7F - v) : 0;
        EXPECT_EQ(host_record.frames[f][CENTRE], grey * 0x010101u) << "frame " << f;
        if (v > 0 && host_record.frames[f - 1][CORNER] != 0) {
            EXPECT_LT(host_record.frames[f][CORNER], host_record.frames[f - 1][CORNER]) << "frame " << f;
        }
    }
    // The volume falls with each faded frame, from 64.
    ASSERT_EQ(host_record.volumes.size(), 20u);
    for (size_t i = 1; i < host_record.volumes.size(); i++)
        EXPECT_LT(host_record.volumes[i], host_record.volumes[i - 1]);
    EXPECT_EQ(host_record.volumes[0], 64);
    EXPECT_EQ(host_record.key, 0);  // consumed
}

TEST_F(ExitSequence, WithoutKeysTheFadeStartsAfter268Point8AndEndsWhenItPasses255)
{
    Run();
    // Two ticks a frame: the fade starts in the frame after t passes 268.8 (tick
    // 1344) and the loop leaves once 2 x (ticks since then) passes 255.
    ASSERT_FALSE(host_record.frames.empty());
    unsigned last = host_record.frame_ticks.back();
    EXPECT_GE(last, 1344u + 126u);
    EXPECT_LE(last, 1344u + 132u);
    EXPECT_GE(host_record.volumes.size(), 62u);
    EXPECT_LE(host_record.volumes.size(), 64u);
    EXPECT_LE(host_record.volumes.back(), 1);
    // The last frame is black, the square (darkened by 252 or more) and the rest alike.
    EXPECT_EQ(host_record.frames.back()[CENTRE], 0u);
    EXPECT_EQ(host_record.frames.back()[CORNER], 0u);
}

TEST_F(ExitSequence, AClosedWindowEndsItAtOnceAndAClosedOneBeforeShowsNothing)
{
    host_record.key_frame[0] = 3;
    host_record.quit_frame = 5;
    Run();
    EXPECT_EQ(host_record.frames.size(), 6u);  // no frame after the close, no fade to the end
    EXPECT_EQ(host_record.volumes.size(), 2u);

    host_record = HostRecord();
    host_record.quit = 1;  // after a fatal error the pump has already seen the quit message
    Run();
    EXPECT_TRUE(host_record.frames.empty());
    EXPECT_TRUE(host_record.volumes.empty());
}

TEST_F(ExitSequence, WithoutItsCaptureItReportsOutOfMemAndShowsNothing)
{
    const uint32_t *standard = engine_state.texture_table.slots[0].pixels;
    SetAllocationRefusal(
        [](size_t size) { return size == (size_t)SCREEN_TEXTURE_WIDTH * SCREEN_TEXTURE_HEIGHT * 4 ? 1 : 0; });
    Run();
    SetAllocationRefusal(nullptr);
    EXPECT_EQ(host_record.fatal, std::vector<std::string>{"Out of mem!"});
    EXPECT_TRUE(host_record.frames.empty());
    EXPECT_TRUE(host_record.volumes.empty());
    EXPECT_EQ(engine_state.texture_table.slots[0].pixels, standard);  // slot 0 keeps what it held
}

}  // namespace
