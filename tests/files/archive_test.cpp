/*
 * Tests the archive writer and reader together. Images are built in memory by BuildArchive through
 * BuildArchiveBytes, written to a temporary FILE and read back with ReadArchiveDirectory,
 * FindArchiveEntry and ReadArchiveEntry. The first test checks the header words, which entries get
 * packed, and that entry data lies end to end in the given order with the directory at the end.
 * The others check names refused at build time and how lookup folds case.
 */
#include "files/archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "files/memory.h"
#include "files/names.h"
#include "fixtures.h"

namespace {

// A 16-character phrase repeated over and over, so the packer finds long matches. For example,
// 3000 bytes is 187.5 copies of it.
Bytes Compressible(size_t size)
{
    Bytes data(size);
    for (size_t i = 0; i < size; i++) data[i] = static_cast<unsigned char>("menu topic page "[i % 16]);
    return data;
}

// A linear congruential sequence with a fixed seed gives the same bytes on every run, with too few
// repeats for the packer to shrink.
Bytes Noise(size_t size)
{
    Bytes data(size);
    uint32_t state = 12345;
    for (unsigned char &b : data) {
        state = state * 1103515245u + 12345u;
        b = static_cast<unsigned char>(state >> 16);
    }
    return data;
}

// Opens an archive image through a real FILE, as the viewer does.
struct OpenedArchive {
    // Writes the image to a tmpfile so the reader goes through stdio. ok keeps
    // ReadArchiveDirectory's result, and the directory is freed only when that succeeded.
    explicit OpenedArchive(const Bytes &image)
    {
        file = tmpfile();
        if (!image.empty()) fwrite(image.data(), 1, image.size(), file);
        fflush(file);
        ok = ReadArchiveDirectory(file, &directory);
    }
    ~OpenedArchive()
    {
        if (ok) FreeArchiveDirectory(&directory);
        fclose(file);
    }
    Bytes Content(const char *name)
    {
        int size = -1;
        unsigned char *content = ReadArchiveEntry(&directory, FindArchiveEntry(&directory, name), &size);
        // A single '!' stands for failure; no expected content in these tests equals it.
        if (!content) return Bytes{'!'};
        Bytes bytes(content, content + size);
        // The reader's buffer must hold a zero byte just after the content.
        EXPECT_EQ(content[size], 0);
        MemFree(content);
        return bytes;
    }
    FILE *file;
    ArchiveDirectory directory;
    int ok;
};

TEST(ArchiveWrite, MethodsLayoutAndRoundTrip)
{
    const Bytes jpeg_bytes = [] {
        Bytes b = Compressible(2000);
        // FF D8 FF is how JPEG files begin, so IsJpegContent can spot this entry by its bytes even
        // though its name has no extension.
        b[0] = 0xFF, b[1] = 0xD8, b[2] = 0xFF;
        return b;
    }();
    std::vector<NamedContent> entries = {
        {"velq.cfg", Compressible(3000), 0},
        {"noise.bin", Noise(3000), 0},
        {"photo.JPG", Compressible(2000), IsJpegContent("photo.JPG", nullptr, 0)},
        {"picture", jpeg_bytes, IsJpegContent("picture", jpeg_bytes.data(), jpeg_bytes.size())},
        {"empty.txt", Bytes(), 0},
        {"tiny", ToBytes("ab"), 0},
    };
    // Only velq.cfg is expected to be packed. Noise does not shrink, both JPEG entries carry a
    // store flag, and the empty and two-byte entries stay stored.
    const uint32_t methods[] = {ARCHIVE_LZRW3,  ARCHIVE_STORED, ARCHIVE_STORED,
                                ARCHIVE_STORED, ARCHIVE_STORED, ARCHIVE_STORED};
    Bytes image = BuildArchiveBytes(entries);
    EXPECT_EQ(BuildArchiveBytes(entries), image);  // reproducible
    ASSERT_GE(image.size(), 16u);
    EXPECT_EQ(memcmp(image.data(), "VELQ", 4), 0);
    EXPECT_EQ(WordAt(image, 4), 1u);
    EXPECT_EQ(WordAt(image, 12), entries.size());
    // The directory offset in word 8, plus one record per entry, ends exactly at the end of the
    // image.
    EXPECT_EQ(WordAt(image, 8) + entries.size() * ARCHIVE_ENTRY_SIZE, image.size());

    OpenedArchive archive(image);
    ASSERT_TRUE(archive.ok);
    ASSERT_EQ(archive.directory.count, static_cast<int>(entries.size()));
    uint32_t previous_end = ARCHIVE_HEADER_SIZE;
    for (size_t i = 0; i < entries.size(); i++) {
        const ArchiveEntry &entry = archive.directory.entries[i];
        EXPECT_STREQ(entry.name, entries[i].name.c_str());
        EXPECT_EQ(entry.method, methods[i]) << entry.name;
        EXPECT_EQ(entry.unpacked_size, entries[i].data.size());
        EXPECT_EQ(entry.data_offset, previous_end) << "entries follow in the given order";
        // A nonzero method occupies packed_size bytes, and a zero method occupies unpacked_size
        // bytes.
        previous_end = entry.data_offset + (entry.method ? entry.packed_size : entry.unpacked_size);
        EXPECT_EQ(archive.Content(entries[i].name.c_str()), entries[i].data) << entry.name;
    }
    EXPECT_LT(archive.directory.entries[0].packed_size, 3000u);
    EXPECT_EQ(archive.Content("PHOTO.jpg"), entries[2].data);
    // Lookup folds case but still needs the whole name, so a prefix is not found.
    EXPECT_EQ(FindArchiveEntry(&archive.directory, "photo.jp"), -1);
}

TEST(ArchiveWrite, RefusesBadEntryNames)
{
    const Bytes data = ToBytes("x");
    struct {
        const char *what;
        std::vector<std::string> names;
    } cases[] = {
        {"empty name", {""}},
        {"64 characters", {std::string(64, 'n')}},
        {"same name ignoring case", {"Velq.cfg", "VELQ.CFG"}},
    };
    for (const auto &c : cases) {
        std::vector<ArchiveSource> sources;
        for (const std::string &name : c.names) sources.push_back({name.c_str(), data.data(), data.size(), 0});
        size_t size = 0;
        char error[200] = "";
        EXPECT_EQ(BuildArchive(sources.data(), static_cast<int>(sources.size()), &size, error, sizeof error), nullptr)
            << c.what;
        EXPECT_NE(error[0], 0) << c.what;
    }
    // 63 characters is the longest name accepted, one fewer than the refused case.
    const std::string longest(63, 'n');
    ArchiveSource ok = {longest.c_str(), data.data(), data.size(), 0};
    size_t size = 0;
    // A null error buffer of size 0 is allowed when the build succeeds.
    unsigned char *image = BuildArchive(&ok, 1, &size, nullptr, 0);
    ASSERT_NE(image, nullptr);
    MemFree(image);
}

TEST(ArchiveRead, EmptyArchiveAndNameFolding)
{
    OpenedArchive empty(BuildArchiveBytes({}));
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.directory.count, 0);
    EXPECT_EQ(FindArchiveEntry(&empty.directory, "x"), -1);
    // Index 0 of an empty directory is out of range and yields null, even with no size pointer.
    EXPECT_EQ(ReadArchiveEntry(&empty.directory, 0, nullptr), nullptr);

    // Only A-Z fold: bytes above 127 must match exactly.
    struct {
        const char *a, *b;
        int equal;
    } cases[] = {{"ABC", "abc", 1}, {"a[", "A[", 1}, {"a", "ab", 0}, {"@", "`", 0}, {"\xC4", "\xE4", 0}, {"", "", 1}};
    for (const auto &c : cases) EXPECT_EQ(NamesEqualIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

}  // namespace
