// The remembered reading place: stored per magazine directory under
// $XDG_STATE_HOME, read back only for the same magazine, never from a damaged
// file, and not at all when off (play runs).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures.h"
#include "viewer/catalogue.h"
#include "viewer/resume.h"
#include "viewer/viewerstate.h"

// XDG_STATE_HOME points into a scratch directory that holds two magazine folders; a test picks a
// magazine by changing into its folder, and ResumePath follows the current directory.
class ResumeTest : public ::testing::Test {
protected:
    ScratchDir state;
    std::string magazine_a, magazine_b;
    void SetUp() override
    {
        // This is set before any resume call, so every state file is written inside the scratch
        // directory.
        setenv("XDG_STATE_HOME", state.path.c_str(), 1);
        magazine_a = state.File("mag-a");
        magazine_b = state.File("mag-b");
        mkdir(magazine_a.c_str(), 0700);
        mkdir(magazine_b.c_str(), 0700);
        ResetViewerState();
        // Remembering is on by default here; OffMeansNeitherRememberedNorWritten turns it off
        // itself.
        viewer_state.resume_on = 1;
    }
    void TearDown() override
    {
        // The tests change into magazine folders, so the working directory is moved back to the
        // scratch root first.
        ASSERT_EQ(chdir(state.path.c_str()), 0);
        unsetenv("XDG_STATE_HOME");
        ResetViewerState();
    }
    // This builds a valid place; snprintf cuts a topic that is too long down to the field's size.
    static ResumePlace Place(const char *topic, int article, int page)
    {
        ResumePlace place = {1, "", article, page};
        snprintf(place.topic, sizeof place.topic, "%s", topic);
        return place;
    }
    // The check is EXPECT_EQ because gtest's ASSERT macros can only be used in functions that
    // return void.
    static std::string StateFile()
    {
        char path[RESUME_PATH_LENGTH];
        EXPECT_EQ(ResumePath(path, sizeof path), 1);
        return path;
    }
};

TEST_F(ResumeTest, EachMagazineKeepsItsOwnPlace)
{
    ASSERT_EQ(chdir(magazine_a.c_str()), 0);
    EXPECT_EQ(LoadResumePlace(), 0);  // a first run: nothing remembered
    ResumePlace a = Place("news", 2, 5);
    ASSERT_EQ(SaveResumePlace(&a), 1);
    std::string file_a = StateFile();
    // Each magazine's file lies under $XDG_STATE_HOME/velq/ with a "resume-" name.
    EXPECT_EQ(file_a.rfind(state.path + "/velq/resume-", 0), 0u) << file_a;

    ASSERT_EQ(chdir(magazine_b.c_str()), 0);
    EXPECT_NE(StateFile(), file_a);
    EXPECT_EQ(LoadResumePlace(), 0);
    ResumePlace b = Place("lab", 0, 1);
    ASSERT_EQ(SaveResumePlace(&b), 1);

    ASSERT_EQ(chdir(magazine_a.c_str()), 0);
    // Magazine a's place is read back unchanged even though magazine b saved its own place after
    // it.
    ASSERT_EQ(LoadResumePlace(), 1);
    EXPECT_STREQ(viewer_state.resume_place.topic, "news");
    EXPECT_EQ(viewer_state.resume_place.article, 2);
    EXPECT_EQ(viewer_state.resume_place.page, 5);
    struct stat info;
    ASSERT_EQ(stat(file_a.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);  // what a reader reads is nobody else's business
}

// Each case overwrites the real state file with bad text, and the load must both return 0 and
// leave no valid place.
TEST_F(ResumeTest, DamagedOrForeignFilesStartAtTheTop)
{
    ASSERT_EQ(chdir(magazine_a.c_str()), 0);
    ResumePlace a = Place("news", 1, 1);
    ASSERT_EQ(SaveResumePlace(&a), 1);
    std::string file = StateFile();
    std::stringstream kept;
    // The exact text the save produced is kept so the stray-line case can extend it and so it can
    // be restored at the end.
    kept << std::ifstream(file).rdbuf();
    std::string good = kept.str();
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"a negative page", "magazine=" + magazine_a + "\ntopic=news\narticle=1\npage=-3\n"},
        {"a page past int", "magazine=" + magazine_a + "\ntopic=news\narticle=1\npage=99999999999\n"},
        {"no topic", "magazine=" + magazine_a + "\narticle=1\npage=1\n"},
        {"a stray line", good + "garbage\n"},
        {"another magazine's file under the same name", "magazine=/elsewhere\ntopic=news\narticle=1\npage=1\n"},
        {"empty", ""},
    };
    ::testing::internal::CaptureStderr();
    for (const Case &c : cases) {
        std::ofstream(file, std::ios::trunc) << c.text;
        // A valid place is set up front, so a failed load must actively clear it rather than just
        // leave it alone.
        viewer_state.resume_place = a;
        EXPECT_EQ(LoadResumePlace(), 0) << c.what;
        EXPECT_EQ(viewer_state.resume_place.valid, 0) << c.what;
    }
    std::string said = ::testing::internal::GetCapturedStderr();
    // The search looks for the message once among all the cases' output, not once for each case.
    EXPECT_NE(said.find("is damaged; starting at the top"), std::string::npos) << said;
    std::ofstream(file, std::ios::trunc) << good;
    // Restoring the good text shows the file can still load, so the cases did not pass only
    // because loading always fails.
    EXPECT_EQ(LoadResumePlace(), 1);
}

TEST_F(ResumeTest, OffMeansNeitherRememberedNorWritten)
{
    ASSERT_EQ(chdir(magazine_a.c_str()), 0);
    viewer_state.resume_on = 0;
    ResumePlace a = Place("news", 1, 1);
    // A save with resume off still reports success but neither sets the place nor creates the velq
    // folder.
    EXPECT_EQ(SaveResumePlace(&a), 1);
    EXPECT_EQ(viewer_state.resume_place.valid, 0);
    struct stat info;
    EXPECT_NE(stat((state.path + "/velq").c_str(), &info), 0);  // not even the folder
}

TEST_F(ResumeTest, TheMenuStartsAtTheRememberedTopic)
{
    // There are three topics (news, lab and Misc) plus one article; a position is the index among
    // the topics only.
    const CatalogueEntry entries[] = {
        {"topic", "news", "News"}, {"news", "a.txt", "A"}, {"topic", "lab", "Lab"}, {"topic", "Misc", "Misc"}};
    catalogue_state.catalogue_count = 4;
    memcpy(catalogue_state.catalogue, entries, sizeof entries);
    struct Case {
        int valid;
        const char *topic;
        int position;
    } cases[] = {{0, "lab", 0}, {1, "news", 0}, {1, "lab", 1}, {1, "MISC", 2}, {1, "gone", 0}};
    for (const Case &c : cases) {
        viewer_state.resume_place = Place(c.topic, 0, 0);
        viewer_state.resume_place.valid = c.valid;
        EXPECT_EQ(ResumeMenuPosition(), c.position) << c.topic;
    }
    // The catalogue is global, so it is emptied for later tests.
    catalogue_state.catalogue_count = 0;
}
