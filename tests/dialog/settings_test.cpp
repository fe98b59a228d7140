// The settings file: defaults, reading what is there and nothing else, and storing
// atomically or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/settings.h"
#include "dialog_fixture.h"

using SettingsTest = DialogTest;

// Non-default values are set first, so the test shows which ones LoadSettings puts back.
TEST_F(SettingsTest, MissingFileLeavesTheDefaults)
{
    setup_settings.show_setup = 0, setup_settings.color_depth = 16, setup_settings.windowed = 1,
    setup_settings.sound_setting = 0;
    LoadSettings();
    EXPECT_EQ(setup_settings.show_setup, 1);
    EXPECT_EQ(setup_settings.color_depth, 32);
    EXPECT_EQ(setup_settings.windowed, 0);
    // sound_setting has no default in LoadSettings, so a missing file leaves the 0 set above.
    EXPECT_EQ(setup_settings.sound_setting, 0);  // not a default: it keeps its value
}

TEST_F(SettingsTest, StoredValuesComeBackAndNoTemporaryFileStays)
{
    setup_settings.show_setup = 0, setup_settings.color_depth = 16, setup_settings.windowed = 1,
    setup_settings.sound_setting = 0;
    ASSERT_EQ(SaveSettings(), 1);
    EXPECT_EQ(ReadWholeFile(settings), "Show setup=0\nbpp=16\nwindowed=1\nsound=0\n");
    // Only settings.ini remains, so no temporary file is left beside it.
    EXPECT_EQ(ListDirectory(dir), "settings.ini ");

    setup_settings.show_setup = 1, setup_settings.color_depth = 32, setup_settings.windowed = 0,
    setup_settings.sound_setting = 1;
    // The values are scrambled before loading, so every value must come from the file.
    LoadSettings();
    EXPECT_EQ(setup_settings.show_setup, 0);
    EXPECT_EQ(setup_settings.color_depth, 16);
    EXPECT_EQ(setup_settings.windowed, 1);
    EXPECT_EQ(setup_settings.sound_setting, 0);
}

TEST_F(SettingsTest, ReplacingAFileKeepsNothingOfTheOldOne)
{
    // The old file is longer than what is written next, so a write in place would leave its tail
    // behind.
    WriteWholeFile(settings, "bpp=16\n# a long comment line that is longer than what is written next\n");
    setup_settings.color_depth = 24;
    ASSERT_EQ(SaveSettings(), 1);
    EXPECT_EQ(ReadWholeFile(settings), "Show setup=1\nbpp=24\nwindowed=0\nsound=1\n");
    EXPECT_EQ(ListDirectory(dir), "settings.ini ");
}

TEST_F(SettingsTest, ALinkedSettingsFileIsReplacedWhereTheLinkPoints)
{
    std::string target = dir + "/real.ini";
    WriteWholeFile(target, "bpp=32\n");
    // settings.ini is made a link to real.ini.
    ASSERT_EQ(symlink(target.c_str(), settings.c_str()), 0);
    setup_settings.color_depth = 16;
    ASSERT_EQ(SaveSettings(), 1);
    struct stat info;
    ASSERT_EQ(lstat(settings.c_str(), &info), 0);
    // The link itself survives, and the new contents land in its target.
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadWholeFile(target), "Show setup=1\nbpp=16\nwindowed=0\nsound=1\n");
}

TEST_F(SettingsTest, XdgConfigHomeGetsTheVelqFolderCreated)
{
    // With no --config path, SettingsPath falls back to XDG_CONFIG_HOME.
    command_line.config_path[0] = 0;
    std::string home = dir + "/config/home";  // neither folder exists yet
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    char path[SETTINGS_PATH_LENGTH];
    ASSERT_EQ(SettingsPath(path, sizeof(path)), 1);
    EXPECT_EQ(std::string(path), home + "/velq/settings.ini");

    setup_settings.windowed = 1;
    // Saving creates both missing folders, home and home/velq.
    EXPECT_EQ(SaveSettings(), 1);
    EXPECT_EQ(ReadWholeFile(home + "/velq/settings.ini"), "Show setup=1\nbpp=32\nwindowed=1\nsound=1\n");

    // A relative XDG_CONFIG_HOME is ignored in favour of HOME.
    const char *home_before = getenv("HOME");
    // HOME is saved so it can be restored; it is put back only if it was set before.
    std::string saved_home = home_before ? home_before : "";
    setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    setenv("HOME", dir.c_str(), 1);
    int formed = SettingsPath(path, sizeof(path));
    unsetenv("XDG_CONFIG_HOME");
    if (home_before) setenv("HOME", saved_home.c_str(), 1);
    ASSERT_EQ(formed, 1);
    EXPECT_EQ(std::string(path), dir + "/.config/velq/settings.ini");
}

// What the file holds, and what the four variables become from the defaults (sound
// starting at 1).
struct FileCase {
    const char *name;
    std::string text;
    // The expected values after loading, from defaults 1, 32, 0 and a sound setting reset to 1.
    int show_setup, color_depth, windowed, sound_setting;
};

TEST_F(SettingsTest, OnlyWellFormedValuesAreTaken)
{
    // The binary case gives its length, 14, so the embedded NULs are kept; bpp= followed by a NUL
    // must not read as 16. In the overlong case, "bpp=16" sits on the same long line and is not
    // taken, while the windowed line after it is.
    const FileCase cases[] = {
        {"all four", "Show setup=0\nbpp=16\nwindowed=1\nsound=0\n", 0, 16, 1, 0},
        {"any depth is stored as given", "bpp=24\n", 1, 24, 0, 1},
        {"spaces and CRLF around names and values", " bpp = 16 \r\nwindowed\t=\t1\r\n", 1, 16, 1, 1},
        {"last line without newline", "sound=0", 1, 32, 0, 0},
        {"later line wins", "bpp=16\nbpp=32\n", 1, 32, 0, 1},
        {"not numbers", "bpp=abc\nwindowed=yes\nsound=\n", 1, 32, 0, 1},
        {"trailing junk", "bpp=16x\nShow setup=0 # off\n", 1, 32, 0, 1},
        {"out of int range", "bpp=99999999999\n", 1, 32, 0, 1},
        {"switches other than 0 and 1", "Show setup=2\nwindowed=-1\nsound=7\n", 1, 32, 0, 1},
        {"unknown and differently cased names", "BPP=16\nshow setup=0\ncolour=16\n", 1, 32, 0, 1},
        {"lines without =", "bpp 16\n[velq]\n\n", 1, 32, 0, 1},
        {"binary junk",
         std::string("\x01\xff=\x00\x80\nbpp=\x00"
                     "16\n",
                     14),
         1, 32, 0, 1},
        {"an overlong line hides no value in its tail",
         std::string("x=") + std::string(400, 'a') + "bpp=16\nwindowed=1\n", 1, 32, 1, 1},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        WriteWholeFile(settings, c.text);
        // Reset for each case because LoadSettings does not default sound_setting.
        setup_settings.sound_setting = 1;
        LoadSettings();
        EXPECT_EQ(setup_settings.show_setup, c.show_setup);
        EXPECT_EQ(setup_settings.color_depth, c.color_depth);
        EXPECT_EQ(setup_settings.windowed, c.windowed);
        EXPECT_EQ(setup_settings.sound_setting, c.sound_setting);
    }
}

TEST_F(SettingsTest, UnreadableFileLeavesTheDefaults)
{
    // A folder where the file should be cannot be read as one, even by root.
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    // A directory at the settings path still leaves windowed at its default 0.
    setup_settings.windowed = 1;
    LoadSettings();
    EXPECT_EQ(setup_settings.windowed, 0);
    // Root ignores permission bits, so the unreadable-file check runs only for other users.
    if (geteuid() != 0) {
        RemoveTree(settings);
        WriteWholeFile(settings, "windowed=1\n");
        chmod(settings.c_str(), 0);
        LoadSettings();
        EXPECT_EQ(setup_settings.windowed, 0);
    }
}

// What stands under the settings path but is no settings file is not read, and
// the reader is told why: a device would never end (/dev/zero), a FIFO would block.
TEST_F(SettingsTest, OnlyASmallRegularFileIsRead)
{
    std::string fifo = dir + "/fifo.ini", large = dir + "/large.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The marker line plus SETTINGS_MAX_BYTES of padding puts the file over the size limit.
    WriteWholeFile(large, "windowed=1\n" + std::string(SETTINGS_MAX_BYTES, '#'));
    const struct {
        std::string path;
        const char *note;  // on standard error; null: none
    } cases[] = {
        {"/dev/zero", " /dev/zero is not a regular file; the defaults are used\n"},
        {fifo, " is not a regular file; the defaults are used\n"},
        {large, " is larger than 64 KiB; the defaults are used\n"},
        {dir + "/missing.ini", nullptr},  // a first run says nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        snprintf(command_line.config_path, sizeof(command_line.config_path), "%s", c.path.c_str());
        setup_settings.windowed = 1;
        testing::internal::CaptureStderr();
        LoadSettings();
        std::string err = testing::internal::GetCapturedStderr();
        // In every case windowed falls back to its default 0.
        EXPECT_EQ(setup_settings.windowed, 0);
        if (c.note) {
            // The /dev/zero note already contains the path, so only the common prefix is searched
            // for; for the others the path follows the prefix.
            EXPECT_NE(err.find(std::string("velq: the settings file ") + (c.path == "/dev/zero" ? "" : c.path)),
                      std::string::npos)
                << err;
            EXPECT_NE(err.find(c.note), std::string::npos) << err;
        } else {
            // A missing file prints nothing at all.
            EXPECT_EQ(err, "");
        }
    }
}

TEST_F(SettingsTest, UnwritablePlaceStoresNothingAndLeavesTheRunsValues)
{
    // Under a plain file no folder can be made, whoever runs the test.
    WriteWholeFile(dir + "/plain", "");
    snprintf(command_line.config_path, sizeof(command_line.config_path), "%s/plain/velq/settings.ini", dir.c_str());
    setup_settings.windowed = 1, setup_settings.color_depth = 16;
    EXPECT_EQ(SaveSettings(), 0);
    // The failure reads as the path, a colon and the system's error text.
    EXPECT_EQ(std::string(SettingsSaveFailure()), dir + "/plain/velq/settings.ini: Not a directory");
    // The run keeps its values in memory even though nothing was stored.
    EXPECT_EQ(setup_settings.windowed, 1);
    EXPECT_EQ(setup_settings.color_depth, 16);
    // Nothing was created next to the plain file.
    EXPECT_EQ(ListDirectory(dir), "plain ");

    // The target is a folder: rename fails, and the temporary file goes again.
    ASSERT_EQ(mkdir(settings.c_str(), 0700), 0);
    snprintf(command_line.config_path, sizeof(command_line.config_path), "%s", settings.c_str());
    EXPECT_EQ(SaveSettings(), 0);
    EXPECT_EQ(std::string(SettingsSaveFailure()), settings + ": Is a directory");
    // Only plain and the settings folder remain, so the temporary file was removed.
    EXPECT_EQ(ListDirectory(dir), "plain settings.ini ");

    if (geteuid() != 0) {  // root writes into read-only folders
        std::string locked = dir + "/locked";
        // Mode 0500 gives no write permission, so not even a temporary file can be made there.
        ASSERT_EQ(mkdir(locked.c_str(), 0500), 0);
        snprintf(command_line.config_path, sizeof(command_line.config_path), "%s/settings.ini", locked.c_str());
        EXPECT_EQ(SaveSettings(), 0);
        EXPECT_EQ(ListDirectory(locked), "");
        // Write permission is given back before TearDown removes the tree.
        chmod(locked.c_str(), 0700);
    }
}
