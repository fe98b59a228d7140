// The file watcher behind --watch and the pictures folder F12 saves into.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

// Each test gets its own folder under the temporary directory, holding a tex subfolder,
// article.txt and other.txt. TearDown stops watching before it deletes that folder, and it runs
// even after a failed assertion.
class FileWatcher : public ::testing::Test {
public:
    fs::path folder;
    void SetUp() override
    {
        // The process id keeps concurrent runs apart. remove_all first clears whatever an earlier
        // run with the same id left behind.
        folder = fs::temp_directory_path() / ("velq-watch-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "tex");
        Write("article.txt", "one");
        Write("other.txt", "x");
    }
    void TearDown() override
    {
        PlatformStopWatching();
        fs::remove_all(folder);
    }
    // The temporary stream closes at the end of the statement, so the whole text is on disk before
    // the watcher is asked about it.
    void Write(const std::string &name, const std::string &text) { std::ofstream(folder / name) << text; }
    std::string Path(const std::string &name) { return (folder / name).string(); }
};

TEST_F(FileWatcher, AChangeOfAWatchedNameIsReportedOnceWhateverTheEditorDoes)
{
    ASSERT_EQ(PlatformWatchFile(Path("article.txt").c_str()), 1);
    ASSERT_EQ(PlatformWatchFile(Path("tex/Pic.BMP").c_str()), 1);  // not there yet
    EXPECT_EQ(PlatformTakeFileChange(), 0);

    struct Case {
        const char *what;
        void (*act)(FileWatcher *t);
        int changed;
    } cases[] = {
        {"written in place", [](FileWatcher *t) { t->Write("article.txt", "two"); }, 1},
        {"another file", [](FileWatcher *t) { t->Write("other.txt", "y"); }, 0},
        {"renamed over it",
         [](FileWatcher *t) {
             t->Write("article.txt.new", "three");
             fs::rename(t->folder / "article.txt.new", t->folder / "article.txt");
         },
         1},
        {"a picture made, its name in other letter case", [](FileWatcher *t) { t->Write("tex/pic.bmp", "BM"); }, 1},
        {"removed", [](FileWatcher *t) { fs::remove(t->folder / "article.txt"); }, 1},
        {"nothing", [](FileWatcher *) {}, 0},
    };
    // The cases run in order and share one folder: "removed" needs the article.txt left by
    // "renamed over it". Each act is taken twice: the first take reports and consumes, the second
    // must find nothing, so a write-then-rename counts as one change.
    for (const Case &c : cases) {
        c.act(this);
        EXPECT_EQ(PlatformTakeFileChange(), c.changed) << c.what;
        EXPECT_EQ(PlatformTakeFileChange(), 0) << c.what << ": reported twice";
    }
}

TEST_F(FileWatcher, ClearedWatchesReportNothingAndLimitsHold)
{
    ASSERT_EQ(PlatformWatchFile(Path("article.txt").c_str()), 1);
    // Clearing drops every watch, so the rewrite that follows goes unreported.
    PlatformClearWatches();
    Write("article.txt", "two");
    EXPECT_EQ(PlatformTakeFileChange(), 0);
    EXPECT_EQ(PlatformWatchFile(Path("missing-folder/a.txt").c_str()), 0);
    // After clearing there is room for exactly MAX_WATCHED_FILES names, none of which need exist
    // yet. The next name is refused.
    for (int i = 0; i < MAX_WATCHED_FILES; i++)
        EXPECT_EQ(PlatformWatchFile(Path("f" + std::to_string(i)).c_str()), 1) << i;
    EXPECT_EQ(PlatformWatchFile(Path("one-too-many").c_str()), 0);
}

// Screenshots go where the desktop keeps pictures.
TEST(PicturesFolder, TheVariableThenUserDirsThenPictures)
{
    fs::path home = fs::temp_directory_path() / ("velq-home-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / ".config");
    fs::create_directories(home / "cfg");
    std::string h = home.string(), cfg = h + "/cfg";
    const char *real_home = getenv("HOME");
    std::string saved_home = real_home ? real_home : "";
    setenv("HOME", h.c_str(), 1);
    struct Case {
        const char *variable, *config_home, *user_dirs;  // user_dirs: written under the config folder
        std::string expected;
    } cases[] = {
        {"/srv/shots", nullptr, nullptr, "/srv/shots"},
        {nullptr, nullptr, nullptr, h + "/Pictures"},
        {"relative/shots", nullptr, nullptr, h + "/Pictures"},  // a relative value is ignored
        {nullptr, nullptr, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h + "/Bilder"},
        {nullptr, nullptr, "XDG_PICTURES_DIR=\"/data/pics\"\n", "/data/pics"},
        {nullptr, cfg.c_str(), "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n", h + "/Fotos"},
        {nullptr, nullptr, "XDG_PICTURES_DIR=Pictures\n", h + "/Pictures"},  // another form: passed over
    };
    // Precedence as the cases show: an absolute XDG_PICTURES_DIR wins; otherwise a quoted
    // XDG_PICTURES_DIR line in user-dirs.dirs, with $HOME expanded; otherwise HOME/Pictures.
    for (const Case &c : cases) {
        if (c.variable)
            setenv("XDG_PICTURES_DIR", c.variable, 1);
        else
            unsetenv("XDG_PICTURES_DIR");
        if (c.config_home)
            setenv("XDG_CONFIG_HOME", c.config_home, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        // The file goes under XDG_CONFIG_HOME when that is set, else under HOME/.config. It is
        // removed before and after each case so no case sees another's file.
        fs::path dirs = (c.config_home ? fs::path(c.config_home) : home / ".config") / "user-dirs.dirs";
        fs::remove(dirs);
        if (c.user_dirs) std::ofstream(dirs) << c.user_dirs;
        char folder[SCREENSHOT_PATH_LENGTH];
        ASSERT_EQ(PicturesFolder(folder, sizeof folder), 1);
        EXPECT_EQ(std::string(folder), c.expected) << (c.user_dirs ? c.user_dirs : "");
        fs::remove(dirs);
    }
    unsetenv("XDG_PICTURES_DIR");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", saved_home.c_str(), 1);
    fs::remove_all(home);
}

TEST(PicturesFolder, ANameInUseIsNeverOverwritten)
{
    fs::path folder = fs::temp_directory_path() / ("velq-pics-" + std::to_string(getpid()));
    // The folder is gone before the first reservation, so reserving also makes the folder.
    fs::remove_all(folder);
    setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
    char first[SCREENSHOT_PATH_LENGTH], second[SCREENSHOT_PATH_LENGTH], why[256];
    ASSERT_EQ(ReserveScreenshotFile(first, sizeof first, why, sizeof why), 1) << why;
    std::ofstream(first) << "keep me";
    ASSERT_EQ(ReserveScreenshotFile(second, sizeof second, why, sizeof why), 1) << why;
    EXPECT_STRNE(first, second);
    std::ifstream kept(first);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "keep me");
    // Zero bytes shows that reserving creates the file itself, which keeps a later call from
    // handing out the same name.
    EXPECT_EQ(fs::file_size(second), 0u);  // reserved, for the picture to replace

    fs::remove_all(folder);
    // A plain file at the folder's path makes creating the folder fail. The reason text carries
    // the system's message for that error.
    std::ofstream(folder) << "a file where the folder should be";
    EXPECT_EQ(ReserveScreenshotFile(second, sizeof second, why, sizeof why), 0);
    EXPECT_NE(std::string(why).find("cannot be made: Not a directory"), std::string::npos) << why;
    fs::remove(folder);
    unsetenv("XDG_PICTURES_DIR");
}
