// Link targets: a URL, a loose file of the magazine, or an archive entry, in that
// order; archive entries are written out to a private cache file that stays
// inside the cache folder whatever the entry is called.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/linktarget.h"
#include "fixtures.h"

namespace {

class LinkTargets : public MagazineDir {
protected:
    std::string cache;
    void SetUp() override
    {
        MagazineDir::SetUp();
        cache = (dir / "cache-home").string();
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CACHE_HOME");
        MagazineDir::TearDown();
    }
    // An archive of the given entries as data/velq.dat, opened for the streams.
    void UseArchive(const Bytes &image)
    {
        WriteFile("data/velq.dat", image);
        SetArchive("data\\velq.dat");
    }
    static int Mode(const std::string &path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? (int)(info.st_mode & 07777) : -1;
    }
};

TEST_F(LinkTargets, FoundAsUrlThenLooseFileThenArchiveEntry)
{
    WriteFile("notes.txt", "loose notes");
    WriteFile("Docs/Guide.TXT", "guide");
    UseArchive(BuildArchiveBytes({{"notes.txt", ToBytes("archived notes"), 0}, {"manual.pdf", ToBytes("pdf"), 0}}));
    struct Case {
        const char *target;
        int kind;
        const char *path;  // what the place holds
    };
    const Case cases[] = {
        {"http://example.org/a b", LINK_TARGET_URL, "http://example.org/a b"},
        {"mailto:someone@example.org", LINK_TARGET_URL, "mailto:someone@example.org"},
        {"svn+ssh://host/x", LINK_TARGET_URL, "svn+ssh://host/x"},
        {"notes.txt", LINK_TARGET_FILE, "notes.txt"},  // the loose file wins over the entry
        {"docs\\guide.txt", LINK_TARGET_FILE, "Docs/Guide.TXT"},
        {"MANUAL.PDF", LINK_TARGET_ARCHIVED, "manual.pdf"},  // the entry's name as stored
        {"C:\\notes.txt", LINK_TARGET_MISSING, ""},          // a drive letter is no scheme
        {"/etc/passwd", LINK_TARGET_MISSING, ""},
        {"../notes.txt", LINK_TARGET_MISSING, ""},
        {"absent.txt", LINK_TARGET_MISSING, ""},
        {":nothing", LINK_TARGET_MISSING, ""},
        {"", LINK_TARGET_MISSING, ""},
    };
    for (const Case &c : cases) {
        LinkTargetPlace place;
        EXPECT_EQ(ResolveLinkTarget(c.target, &place), c.kind) << c.target;
        EXPECT_EQ(place.kind, c.kind) << c.target;
        EXPECT_STREQ(place.path, c.path) << c.target;
        EXPECT_EQ(place.why[0] != 0, c.kind == LINK_TARGET_MISSING) << c.target;
    }
    LinkTargetPlace place;
    ResolveLinkTarget("manual.pdf", &place);
    EXPECT_EQ(place.size, 3u);
    ResolveLinkTarget("absent.txt", &place);
    EXPECT_STREQ(place.why, "was not found in the magazine folder or its archive");
}

TEST_F(LinkTargets, ArchivedEntryIsExtractedToAPrivateCacheFile)
{
    Bytes text = ToBytes(std::string(5000, 'w') + "end");  // packs: the file must hold it expanded
    UseArchive(BuildArchiveBytes({{"Report.odt", text, 0}}));
    char path[LINK_PATH_LENGTH], why[512] = "";
    ASSERT_EQ(PrepareLinkTarget("report.ODT", path, sizeof path, why, sizeof why), 1) << why;
    EXPECT_EQ(std::string(path), cache + "/velq/links/Report.odt");  // the stored name, for the opener
    EXPECT_EQ(ReadWholeFile(path), text);
    EXPECT_EQ(Mode(path), 0600);
    EXPECT_EQ(Mode(cache + "/velq"), 0700);
    EXPECT_EQ(Mode(cache + "/velq/links"), 0700);
    // No temporary is left beside it.
    int files = 0;
    for (auto &entry : std::filesystem::directory_iterator(cache + "/velq/links")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    // A second click writes it again over a file the reader changed, and a
    // cache folder left open to others is made private again.
    WriteFile(path, "edited");
    chmod((cache + "/velq").c_str(), 0755);
    ASSERT_EQ(PrepareLinkTarget("Report.odt", path, sizeof path, why, sizeof why), 1) << why;
    EXPECT_EQ(ReadWholeFile(path), text);
    EXPECT_EQ(Mode(cache + "/velq"), 0700);
}

TEST_F(LinkTargets, EntryNamesNeverLeaveTheCacheFolder)
{
    // velq-pack names entries by base names; a hand-made archive may not.
    Bytes image = BuildArchiveBytes({{"aaaaaaaaaaaaaaaaaaaaaa", ToBytes("escape"), 0},
                                     {"bbbbbbbbbbbbbbbbbbbbbb", ToBytes("back"), 0},
                                     {"cccccccccccccccccccccc", ToBytes("dots"), 0}});
    const char *names[] = {"../../../escaped.txt", "..\\..\\back.txt", "docs/.."};
    for (int i = 0; i < 3; i++) {
        char *name = reinterpret_cast<char *>(&image[RecordAt(image, i) + 16]);
        memset(name, 0, ARCHIVE_NAME_SIZE);
        strcpy(name, names[i]);
    }
    UseArchive(image);
    char path[LINK_PATH_LENGTH], why[512] = "";
    ASSERT_EQ(ExtractLinkTarget("../../../escaped.txt", path, sizeof path, why, sizeof why), 1) << why;
    EXPECT_EQ(std::string(path), cache + "/velq/links/escaped.txt");
    EXPECT_EQ(ReadWholeFile(path), ToBytes("escape"));
    ASSERT_EQ(ExtractLinkTarget("..\\..\\back.txt", path, sizeof path, why, sizeof why), 1) << why;
    EXPECT_EQ(std::string(path), cache + "/velq/links/back.txt");
    EXPECT_EQ(ExtractLinkTarget("docs/..", path, sizeof path, why, sizeof why), 0);
    EXPECT_STREQ(why, "is an archive entry with no file name");
    // Nothing was written outside the cache's links folder.
    EXPECT_FALSE(std::filesystem::exists(cache + "/escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(cache + "/velq/back.txt"));
    int files = 0;
    for (auto &entry : std::filesystem::recursive_directory_iterator(cache)) files += entry.is_regular_file();
    EXPECT_EQ(files, 2);
}

TEST_F(LinkTargets, RefusalsSayWhy)
{
    Bytes image = BuildArchiveBytes({{"huge.bin", ToBytes("small really"), 0}, {"broken.txt", ToBytes("x"), 1}});
    // An entry that claims more than the limit is refused before anything is read.
    PutWord(image, RecordAt(image, 0) + 12, (uint32_t)LINK_EXTRACT_MAX_BYTES + 1);
    // A stored entry whose bytes lie past the end of the file.
    PutWord(image, RecordAt(image, 1) + 8, 1u << 20);
    PutWord(image, RecordAt(image, 1) + 12, 1u << 20);
    UseArchive(image);
    char path[LINK_PATH_LENGTH], why[512] = "";
    EXPECT_EQ(PrepareLinkTarget("huge.bin", path, sizeof path, why, sizeof why), 0);
    EXPECT_STREQ(why, "is an archive entry that is larger than 256 MiB, too large to open");
    EXPECT_EQ(PrepareLinkTarget("broken.txt", path, sizeof path, why, sizeof why), 0);
    EXPECT_STREQ(why, "is a damaged archive entry");
    EXPECT_FALSE(std::filesystem::exists(cache + "/velq/links/huge.bin"));

    // A FIFO under the name is refused with the content lookup's reason.
    ASSERT_EQ(mkfifo("pipe.txt", 0600), 0);
    EXPECT_EQ(PrepareLinkTarget("pipe.txt", path, sizeof path, why, sizeof why), 0);
    EXPECT_STREQ(why, "cannot be opened: 'pipe.txt' is not a regular file");

    // No cache folder to write to: neither variable says where.
    unsetenv("XDG_CACHE_HOME");
    const char *home = getenv("HOME");
    std::string saved_home = home ? home : "";
    unsetenv("HOME");
    Bytes ok = BuildArchiveBytes({{"ok.txt", ToBytes("fine"), 0}});
    UseArchive(ok);
    EXPECT_EQ(PrepareLinkTarget("ok.txt", path, sizeof path, why, sizeof why), 0);
    EXPECT_NE(strstr(why, "names a cache folder"), nullptr) << why;
    if (home) setenv("HOME", saved_home.c_str(), 1);
}

TEST_F(LinkTargets, LooseFilesGoToTheOpenerAsAbsolutePaths)
{
    WriteFile("Docs/Read Me.txt", "x");
    char path[LINK_PATH_LENGTH], why[512] = "";
    ASSERT_EQ(PrepareLinkTarget("docs/read me.txt", path, sizeof path, why, sizeof why), 1) << why;
    char real[PATH_MAX];
    ASSERT_NE(realpath("Docs/Read Me.txt", real), nullptr);
    EXPECT_STREQ(path, real);
    ASSERT_EQ(PrepareLinkTarget("https://example.org/?q=1", path, sizeof path, why, sizeof why), 1);
    EXPECT_STREQ(path, "https://example.org/?q=1");
    EXPECT_FALSE(std::filesystem::exists(cache));  // nothing extracted, no cache made
}

}  // namespace
