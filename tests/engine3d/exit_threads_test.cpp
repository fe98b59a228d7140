// The demo magazine's exit scene drawn on several threads: a run through the whole
// sequence, frame after frame (the page is never cleared, the sparkles carry their
// state), gives byte for byte the frames of the same run on one thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "engine3d/keyframe.h"
#include "engine3d/scene.h"
#include "files/memory.h"
#include "files/stream.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "raster/raster.h"

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;

// The demo's scene and camera path with the engine started in the built demo
// magazine, its menu background as the last screen; back where it was after.
class DemoExit : public testing::Test {
protected:
    std::string previous_directory;
    Scene one = {}, many = {};
    CameraPath path = {};
    std::vector<uint32_t> page_one = std::vector<uint32_t>(kPixels), page_many = std::vector<uint32_t>(kPixels);
    int saved_threads = DrawThreads();

    void SetUp() override
    {
#ifndef VELQ_DEMO_BUILT
        GTEST_SKIP() << "this build makes no demo magazine";
#endif
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_directory = here;
        ASSERT_EQ(chdir(VELQ_DEMO_DIR), 0) << "no demo magazine in " << VELQ_DEMO_DIR << " (the 'demo' target)";
        SetArchive("data\\velq.dat");
        DetectMMX();
        testing::internal::CaptureStdout();
        int started = InitEngine(kWidth, kHeight);
        int loaded = started && LoadScene(&one, "handp.p3d") && LoadScene(&many, "handp.p3d") &&
                     LoadCameraPath(&path, "handp.pkf");
        std::string said = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(started && loaded) << said;
        bitmap_t background = LoadPicture("_full.jpg");
        ASSERT_NE(background.pixels, nullptr);
        DrawBMP(page_one.data(), kWidth, kHeight, 0, 0, background);
        MemFree(background.pixels);
        page_many = page_one;
        uint32_t *capture = (uint32_t *)MemAlloc((size_t)SCREEN_TEXTURE_WIDTH * SCREEN_TEXTURE_HEIGHT * 4);
        ASSERT_NE(capture, nullptr);
        ScreenToTexture(capture, page_one.data());
        RoundDownScope round_down;
        float end = 0.0f;
        PrepareTracks(&one, &end);
        PrepareTracks(&many, &end);
    }

    void TearDown() override
    {
        SetDrawThreads(saved_threads);
        if (previous_directory.empty()) return;  // skipped before it started anything
        testing::internal::CaptureStdout();
        FreeScene(&one);
        FreeScene(&many);
        ShutdownEngine();
        testing::internal::GetCapturedStdout();
        SetArchive("");
        ASSERT_EQ(chdir(previous_directory.c_str()), 0);
    }

    // One frame of a scene's run at time t on `threads` threads, then its emitters' step.
    void Frame(Scene *scene, uint32_t *page, float t, int threads)
    {
        SetDrawThreads(threads);
        Placement camera;
        {
            RoundDownScope round_down;
            camera = EvalCameraPath(&path, t);
        }
        RenderExitFrame(page, scene, camera, t);
        AdvanceExitEmitters(scene, t);
    }
};

TEST_F(DemoExit, ThreadsDrawTheOneThreadFrames)
{
    const int kFrames = 72;
    const int kThreads[] = {2, 3, 4, (int)MAX_DRAW_THREADS};
    int differing_frames = 0;
    for (int k = 0; k < kFrames; k++) {
        float t = 268.0f * (float)k / (float)(kFrames - 1);  // the whole sequence, up to the fade
        Frame(&one, page_one.data(), t, 1);
        Frame(&many, page_many.data(), t, kThreads[k % 4]);
        if (page_one != page_many && differing_frames++ < 5) {
            int pixels = 0;
            for (int i = 0; i < kPixels; i++) pixels += page_one[i] != page_many[i];
            ADD_FAILURE() << "t = " << t << " on " << kThreads[k % 4] << " threads: " << pixels << " pixels differ";
        }
    }
    EXPECT_EQ(differing_frames, 0);
}

}  // namespace
