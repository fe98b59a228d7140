// Whole files on disk: only regular files of a bounded size are read, and the open
// never waits on a FIFO; a replaced file is never seen half written and leaves no
// temporary behind, even when the write fails.
#include "files/diskfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixtures.h"

namespace {

using DiskFiles = MagazineDir;

TEST_F(DiskFiles, OnlyRegularFilesWithinTheLimitAreOpened)
{
    WriteFile("small.ini", "bpp=32\n");
    WriteFile("large.ini", std::string(2048, 'x'));
    ASSERT_EQ(mkfifo("pipe.ini", 0600), 0);  // no writer: an ordinary open would wait for ever
    std::filesystem::create_directory("folder.ini");
    struct {
        const char *path;
        const char *reason;  // null: opened
    } cases[] = {
        {"small.ini", nullptr},
        {"large.ini", "is larger than 1 KiB"},
        {"pipe.ini", "is not a regular file"},
        {"/dev/zero", "is not a regular file"},
        {"folder.ini", "is not a regular file"},
        {"missing.ini", "was not found"},
    };
    for (const auto &c : cases) {
        char why[FILE_REFUSAL_LENGTH] = "untouched";
        FILE *file = OpenRegularFile(c.path, 1024, why, sizeof why);
        EXPECT_EQ(file != nullptr, c.reason == nullptr) << c.path;
        if (c.reason) {
            EXPECT_STREQ(why, c.reason) << c.path;
        }
        if (file) {
            char text[16] = "";
            EXPECT_NE(fgets(text, sizeof text, file), nullptr);  // a blocking read of the content
            EXPECT_STREQ(text, "bpp=32\n");
            fclose(file);
        }
    }
}

TEST_F(DiskFiles, SizeLimitsAreDescribedInTheLargestWholeUnit)
{
    const struct {
        long long bytes;
        const char *text;
    } cases[] = {{1000, "is larger than 1000 bytes"},
                 {64 << 10, "is larger than 64 KiB"},
                 {16 << 20, "is larger than 16 MiB"},
                 {1LL << 30, "is larger than 1 GiB"},
                 {1536, "is larger than 1536 bytes"}};
    for (const auto &c : cases) {
        char text[FILE_REFUSAL_LENGTH];
        DescribeSizeLimit(c.bytes, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST_F(DiskFiles, ReplacingWritesTheWholeFileAndLeavesNothingElse)
{
    WriteFile("settings.ini", "old\n");
    char why[FILE_REFUSAL_LENGTH] = "";
    ASSERT_EQ(WriteFileReplacing("settings.ini", "new\n", 4, 0640, why, sizeof why), 1) << why;
    EXPECT_EQ(ReadWholeFile("settings.ini"), ToBytes("new\n"));
    struct stat info;
    ASSERT_EQ(stat("settings.ini", &info), 0);
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0640u & ~mask);
    ASSERT_EQ(WriteFileReplacing((dir / "abs.bin").c_str(), "", 0, 0644, why, sizeof why), 1) << why;
    EXPECT_TRUE(ReadWholeFile("abs.bin").empty());
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(".")) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 2);  // no temporary file left beside them
}

TEST_F(DiskFiles, AFailedReplacementSaysWhyAndLeavesNoTemporary)
{
    WriteFile("plain", "a file, not a folder");
    WriteFile("taken/inside.txt", "a folder stands where the file should go");
    const struct {
        const char *path;
        const char *reason;
    } cases[] = {
        {"plain/settings.ini", "Not a directory"},
        {"missing/settings.ini", "No such file or directory"},
        {"taken", "Is a directory"},  // the rename fails after the temporary was written
        {"folder/", "the name is a folder, not a file"},
    };
    for (const auto &c : cases) {
        char why[FILE_REFUSAL_LENGTH] = "";
        EXPECT_EQ(WriteFileReplacing(c.path, "new\n", 4, 0644, why, sizeof why), 0) << c.path;
        EXPECT_STREQ(why, c.reason) << c.path;
    }
    EXPECT_EQ(ReadWholeFile("taken/inside.txt"), ToBytes("a folder stands where the file should go"));
    int entries = 0;
    for (const auto &entry : std::filesystem::directory_iterator(".")) entries++, (void)entry;
    EXPECT_EQ(entries, 2);  // "plain" and "taken": no temporary left
}

}  // namespace
