// Command-line parsing: options taken out, values checked, anything else forces
// the setup dialog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/cmdline.h"

// Builds a C-style argv with the program name first and a null terminator, and passes argc as the
// word count plus one.
static int Parse(std::vector<std::string> words)
{
    std::vector<char *> argv;
    // static keeps the program name's storage alive across calls; the words point into the
    // by-value copy, which lives for the call.
    static std::string program = "velq";
    argv.push_back(program.data());
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return ReadCommandLine((int)words.size() + 1, argv.data());
}

TEST(CommandLine, OptionsAndTheirValues)
{
    // With no arguments the defaults hold: window_override -1 means neither --window nor
    // --fullscreen, and the clock shows 12:34.
    ASSERT_EQ(Parse({}), 1);
    EXPECT_EQ(command_line.window_override, -1);
    EXPECT_EQ(command_line.bpp_override, 0);
    EXPECT_EQ(command_line.force_setup, 0);
    EXPECT_EQ(command_line.clock_hour, 12);
    EXPECT_EQ(command_line.clock_minute, 34);
    EXPECT_EQ(command_line.watch, 0);
    EXPECT_EQ(command_line.fresh, 0);
    EXPECT_EQ(HasDisplayOverrides(), 0);

    // Both the "--opt value" and "--opt=value" forms are used in one line.
    ASSERT_EQ(Parse({"--data", "/srv/mag", "--window", "--bpp", "16", "--nosound", "--config=/tmp/s.ini", "--play",
                     "key Down; quit", "--clock", "9:05"}),
              1);
    EXPECT_STREQ(command_line.data_dir, "/srv/mag");
    EXPECT_EQ(command_line.window_override, 1);
    EXPECT_EQ(command_line.bpp_override, 16);
    EXPECT_EQ(command_line.nosound, 1);
    EXPECT_STREQ(command_line.config_path, "/tmp/s.ini");
    EXPECT_STREQ(command_line.play_script, "key Down; quit");
    EXPECT_EQ(command_line.clock_hour, 9);
    EXPECT_EQ(command_line.clock_minute, 5);
    EXPECT_EQ(command_line.force_setup, 0);
    // --window and --bpp count as display overrides.
    EXPECT_EQ(HasDisplayOverrides(), 1);

    ASSERT_EQ(Parse({"--fullscreen", "--bpp=32"}), 1);
    EXPECT_EQ(command_line.window_override, 0);
    EXPECT_EQ(command_line.bpp_override, 32);

    // The authors' and readers' switches change nothing of the display or the dialog.
    ASSERT_EQ(Parse({"--watch", "--fresh"}), 1);
    EXPECT_EQ(command_line.watch, 1);
    EXPECT_EQ(command_line.fresh, 1);
    EXPECT_EQ(command_line.force_setup, 0);
    EXPECT_EQ(HasDisplayOverrides(), 0);
}

// The run changes into the magazine directory before the settings are read: a
// relative settings file still means the one beside where VELQ was started.
TEST(CommandLine, ARelativeSettingsFileIsTakenFromTheStartingDirectory)
{
    char start[1024];
    ASSERT_NE(getcwd(start, sizeof start), nullptr);
    // The = form and the separate-value form, with a relative path in each.
    for (const char *form : {"--config=conf/s.ini", "--config"}) {
        std::vector<std::string> words = {form};
        if (!strcmp(form, "--config")) words.push_back("s.ini");
        ASSERT_EQ(Parse(words), 1) << form;
        // "conf/s.ini" must become start + "/conf/s.ini", and "s.ini" becomes start + "/s.ini".
        std::string expected = std::string(start) + (words.size() == 1 ? "/conf/s.ini" : "/s.ini");
        EXPECT_EQ(command_line.config_path, expected) << form;
    }
}

TEST(CommandLine, AnyOtherArgumentForcesTheSetupDialog)
{
    // Each list still parses (returns 1) but forces setup. The cases are a bare word, a stray
    // value after --window, a name that only starts like --data, a lone dash and an empty
    // argument.
    for (std::vector<std::string> words :
         std::vector<std::vector<std::string>>{{"setup"}, {"--window", "x"}, {"--database"}, {"-"}, {""}}) {
        ASSERT_EQ(Parse(words), 1) << words[0];
        EXPECT_EQ(command_line.force_setup, 1) << words[0];
    }
    // --help and --version set their own flags instead of forcing setup.
    ASSERT_EQ(Parse({"--help"}), 1);
    EXPECT_EQ(command_line.show_help, 1);
    EXPECT_EQ(command_line.force_setup, 0);
    ASSERT_EQ(Parse({"--version"}), 1);
    EXPECT_EQ(command_line.show_version, 1);
}

TEST(CommandLine, BadCommandLinesAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> words;
        const char *reason;
    } cases[] = {
        {{"--data"}, "--data needs a value"},
        {{"--bpp", "24"}, "--bpp takes 16 or 32, not '24'"},
        {{"--bpp="}, "--bpp takes 16 or 32"},
        {{"--clock", "24:00"}, "--clock takes a time HH:MM"},
        {{"--clock", "12:5"}, "--clock takes a time HH:MM"},
        {{"--clock", "ab:cd"}, "--clock takes a time HH:MM"},
        {{"--window", "--fullscreen"}, "--window and --fullscreen exclude each other"},
        {{"--data", std::string(2000, 'd')}, "the value of --data is too long"},
        {{"--play", ""}, "the value of --play is empty"},
    };
    // Each bad line must return 0 and print its reason on standard error. The reasons cover a
    // two-digit minute ("12:5"), an hour out of range ("24:00"), an empty --bpp= and an oversized
    // value.
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Parse(c.words), 0) << c.reason;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}
