// The resource sequence: pages, the 3D engine, the four screen pictures (all tried
// before the report), the exit scene, and the release of whatever was loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <sys/stat.h>

#include <cstdio>

#include "../shell/shell_fixture.h"
#include "../viewer/fixtures.h"
#include "app/startup.h"
#include "engine3d/engine.h"
#include "engine3d/hand.h"
#include "engine3d/writer.h"
#include "shell/globals.h"
#include "sound/sound.h"

// The exit scene's three files: the flare sprite, a one-triangle hand and a
// camera path of one key per track.
static bool WriteExitScene()
{
    Scene hand;
    if (!BeginScene(&hand)) return false;
    Mesh *mesh = AddMesh(&hand, 3, 1);
    if (mesh) {
        mesh->model[1] = Vec3{1, 0, 20};
        mesh->model[2] = Vec3{0, 1, 20};
        mesh->faces[0].vertex[1] = 1;
        mesh->faces[0].vertex[2] = 2;
        mesh->faces[0].flags = 1;
    }
    bool ok = mesh && SaveScene("handp.p3d", &hand);
    FreeScene(&hand);
    CameraPath path = {};
    path.position.count = path.target.count = 1;
    return ok && SaveCameraPath("handp.pkf", &path) && SaveLensSprite("lens.bmp");
}

static bool Solid(const char *file, int width, int height, uint32_t color)
{
    return WriteBMP24(file, width, height, [color](int, int) { return color; });
}

class Resources : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_FALSE(scratch.path.empty());
        // The smallest magazine the sequence accepts: clock digits, one topic and
        // the menu font; no sound, so no samples are loaded.
        sound_state.music_on = sound_state.sfx_on = 0;
        ASSERT_TRUE(Solid("_clkfont.bmp", 100, 12, 0xFFFFFF));
        FILE *catalogue = fopen("velq.cfg", "w");
        ASSERT_NE(catalogue, nullptr);
        fputs("topic one The only topic\none one.txt First~Only\n", catalogue);
        fclose(catalogue);
        mkdir("DATA", 0700);
        std::string copy = "cp " VELQ_FONT_DIR "/DejaVuSans.ttf DATA/verdana.ttf";
        ASSERT_EQ(system(copy.c_str()), 0);
        ASSERT_TRUE(WriteExitScene());
    }
    void TearDown() override
    {
        FreeResources();
        sound_state.music_on = sound_state.sfx_on = 1;
        ShellTest::TearDown();
    }
    ScratchDir scratch;  // the test runs inside it
};

TEST_F(Resources, AllFourPicturesAreTriedBeforeTheFailureIsReported)
{
    // BMPs under the JPEG names: either format may stand behind either name.
    ASSERT_TRUE(Solid("_full.jpg", 640, 400, 0x204060));
    ASSERT_TRUE(Solid("_help1.jpg", 640, 80, 0x802020));
    ASSERT_TRUE(Solid("_help2.jpg", 640, 80, 0x208020));
    testing::internal::CaptureStderr();
    EXPECT_EQ(InitResources(), 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(recorded_boxes.size(), 1u);
    EXPECT_EQ(recorded_boxes[0].caption, "Error");
    // The report names the picture that failed.
    EXPECT_EQ(recorded_boxes[0].text, "VELQ EXCEPTION: '- bitmaps not loaded!'\n'_topbar.jpg' was not found\n");
    EXPECT_NE(screen_pages.pic_full.pixels, nullptr);
    EXPECT_NE(screen_pages.pic_help1.pixels, nullptr);
    EXPECT_NE(screen_pages.pic_help2.pixels, nullptr);
    EXPECT_EQ(screen_pages.pic_topbar.pixels, nullptr);
    EXPECT_NE(screen_pages.screen_page, nullptr);  // the pages came first
    EXPECT_EQ(shell_input.fatal_flag, 1);
}

TEST_F(Resources, ASuccessfulLoadIsReleasedCompletely)
{
    ASSERT_TRUE(Solid("_full.jpg", 640, 400, 0x204060));
    ASSERT_TRUE(Solid("_help1.jpg", 640, 80, 0x802020));
    ASSERT_TRUE(Solid("_help2.jpg", 640, 80, 0x208020));
    ASSERT_TRUE(Solid("_topbar.jpg", 640, 20, 0x101010));
    ASSERT_EQ(InitResources(), 1);
    EXPECT_TRUE(recorded_boxes.empty());
    EXPECT_EQ(screen_pages.pic_full.width, 640);
    EXPECT_EQ(screen_pages.pic_full.height, 400);
    EXPECT_EQ(screen_pages.pic_full.pixels[0] & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(screen_pages.pic_topbar.height, 20);
    ASSERT_NE(screen_pages.work_page, nullptr);
    ASSERT_NE(screen_pages.back_page, nullptr);
    EXPECT_EQ(screen_pages.screen_page[640 * 480 - 1], 0u);  // pages start black
    EXPECT_EQ(engine_state.engine_width, 640);
    EXPECT_EQ(engine_state.hand_scene.header.object_count, 1);
    EXPECT_EQ(engine_state.hand_path.position.count, 1);
    testing::internal::CaptureStdout();
    FreeResources();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("still textures"), std::string::npos) << printed;  // the hand gave its textures back
    EXPECT_EQ(engine_state.hand_scene.objects, nullptr);
    EXPECT_EQ(engine_state.zbuffer, nullptr);  // the engine is down
    EXPECT_EQ(screen_pages.screen_page, nullptr);
    EXPECT_EQ(screen_pages.work_page, nullptr);
    EXPECT_EQ(screen_pages.pic_full.pixels, nullptr);
    EXPECT_EQ(screen_pages.pic_help2.width, 0);
}

// A load that fails halfway is released like a whole one: the pages and the three
// pictures that did load go, and a second release does nothing.
TEST_F(Resources, AFailedLoadIsReleasedAsFarAsItWent)
{
    ASSERT_TRUE(Solid("_full.jpg", 640, 400, 0x204060));
    ASSERT_TRUE(Solid("_help1.jpg", 640, 80, 0x802020));
    ASSERT_TRUE(Solid("_help2.jpg", 640, 80, 0x208020));
    testing::internal::CaptureStderr();
    ASSERT_EQ(InitResources(), 0);  // _topbar.jpg is missing
    testing::internal::GetCapturedStderr();
    ASSERT_NE(screen_pages.pic_help2.pixels, nullptr);
    testing::internal::CaptureStdout();
    FreeResources();
    FreeResources();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(screen_pages.screen_page, nullptr);
    EXPECT_EQ(screen_pages.pic_full.pixels, nullptr);
    EXPECT_EQ(screen_pages.pic_help2.pixels, nullptr);
    EXPECT_EQ(printed, "+ stackheap closed. (emulated)\n");  // once, by the first release
}
