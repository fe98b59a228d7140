// Where the data folders are found from a program's folder: a build folder's layout
// first, then an installed prefix's, nothing else; and res files through VELQ_RES_DIR.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

struct DataFolders : testing::Test {
    std::string root;
    void SetUp() override
    {
        char name[] = "/tmp/velq-datafiles-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root = name;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0); }
    void Make(const std::string &folder)
    {
        ASSERT_EQ(std::system(("mkdir -p '" + root + "/" + folder + "'").c_str()), 0);
    }
};

TEST_F(DataFolders, ABuildFolderComesBeforeAnInstalledPrefixAndNothingElseCounts)
{
    struct Case {
        const char *what;
        std::vector<const char *> folders;  // made under the root; the program's folder is root/p/bin
        const char *plain_file;             // a file, not a folder, under that name (or null)
        const char *found;                  // expected, under the root; null: not found
    } cases[] = {
        {"build folder", {"p/bin/demo"}, nullptr, "/p/bin/demo"},
        {"installed prefix", {"p/bin", "p/share/velq/demo"}, nullptr, "/p/share/velq/demo"},
        {"both: the build folder's", {"p/bin/demo", "p/share/velq/demo"}, nullptr, "/p/bin/demo"},
        {"a file named demo is no folder", {"p/bin", "p/share/velq/demo"}, "p/bin/demo", "/p/share/velq/demo"},
        {"only another data folder", {"p/bin/res", "p/share/velq/res"}, nullptr, nullptr},
        {"a demo elsewhere in the prefix", {"p/bin", "p/share/demo", "p/demo"}, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(std::system(("rm -rf '" + root + "/p'").c_str()), 0);
        for (const char *folder : c.folders) Make(folder);
        if (c.plain_file) fclose(fopen((root + "/" + c.plain_file).c_str(), "w"));
        char path[DATA_PATH_LENGTH] = "", looked[2 * DATA_PATH_LENGTH] = "";
        std::string program_folder = root + "/p/bin";
        int found = FindDataFolderFrom(program_folder.c_str(), "demo", path, sizeof path, looked, sizeof looked);
        if (!c.found) {
            EXPECT_EQ(found, 0) << c.what << ": found " << path;
            EXPECT_EQ(std::string(looked), program_folder + "/demo or " + program_folder + "/../share/velq/demo")
                << c.what;
            continue;
        }
        ASSERT_EQ(found, 1) << c.what << ": looked in " << looked;
        char expected[DATA_PATH_LENGTH];
        ASSERT_NE(realpath((root + c.found).c_str(), expected), nullptr) << c.what;
        EXPECT_EQ(std::string(path), expected) << c.what;
        EXPECT_EQ(std::string(path).find(".."), std::string::npos) << c.what << ": " << path;
    }
}

TEST_F(DataFolders, APathThatDoesNotFitIsNotFound)
{
    Make("p/bin/demo");
    std::string program_folder = root + "/p/bin";
    char small[8];
    EXPECT_EQ(FindDataFolderFrom(program_folder.c_str(), "demo", small, sizeof small, nullptr, 0), 0);
    std::string long_folder(DATA_PATH_LENGTH, 'x');
    char path[DATA_PATH_LENGTH];
    EXPECT_EQ(FindDataFolderFrom(long_folder.c_str(), "demo", path, sizeof path, nullptr, 0), 0);
}

// This test program lives in build/tests: neither tests/res nor share/velq/res is
// beside it, so only VELQ_RES_DIR can name a res folder, and it is taken as given.
TEST_F(DataFolders, ResFilesComeFromVelqResDirWhenItIsSet)
{
    char path[DATA_PATH_LENGTH];
    setenv("VELQ_RES_DIR", root.c_str(), 1);
    ASSERT_EQ(ResourcePath("splash.bmp", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), root + "/splash.bmp");
    setenv("VELQ_RES_DIR", std::string(DATA_PATH_LENGTH, 'x').c_str(), 1);
    EXPECT_EQ(ResourcePath("splash.bmp", path, sizeof path), 0);
    unsetenv("VELQ_RES_DIR");
    EXPECT_EQ(ResourcePath("splash.bmp", path, sizeof path), 0) << path;
}

}  // namespace
