// Shared by the dialog tests: a fresh temporary directory per test, the settings
// globals and the command line put back to their start values, and small file helpers.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "app/cmdline.h"
#include "shell/globals.h"
#include "shell/playrun.h"
#include "sound/sound.h"

inline std::string ReadWholeFile(const std::string &path)
{
    std::string text;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return "<missing>";
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, n);
    fclose(file);
    return text;
}

inline void WriteWholeFile(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
}

// The names in a directory, "." and ".." left out, sorted.
inline std::string ListDirectory(const std::string &path)
{
    std::string names;
    DIR *dir = opendir(path.c_str());
    if (!dir) return "<none>";
    std::vector<std::string> all;
    while (dirent *entry = readdir(dir))
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) all.push_back(entry->d_name);
    closedir(dir);
    std::sort(all.begin(), all.end());
    for (auto &name : all) names += name + " ";
    return names;
}

inline void RemoveTree(const std::string &path)
{
    std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "cannot remove " << path;
}

class DialogTest : public ::testing::Test {
protected:
    std::string dir;
    std::string settings;  // dir/settings.ini, named with --config

    void SetUp() override
    {
        char pattern[] = "/tmp/velq-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        settings = dir + "/settings.ini";
        memset(&command_line, 0, sizeof(command_line));
        command_line.window_override = -1;
        snprintf(command_line.config_path, sizeof(command_line.config_path), "%s", settings.c_str());
        setup_settings.show_setup = 1;
        setup_settings.color_depth = 32;
        setup_settings.windowed = 0;
        setup_settings.sound_setting = 1;
        sound_state.music_on = sound_state.sfx_on = 1;
        play_state.play_run = 0;
        // The dialog font ships in the build's res folder.
        setenv("VELQ_RES_DIR", VELQ_BUILD_DIR "/res", 1);
    }
    void TearDown() override
    {
        chmod(dir.c_str(), 0700);
        RemoveTree(dir);
    }
};
