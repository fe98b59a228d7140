// Shared helpers of the files tests: a scratch magazine directory that the test
// runs inside, and small file and archive builders.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/stream.h"

using Bytes = std::vector<unsigned char>;

inline Bytes ToBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }

// Creates the parent folders first, so nested paths such as "taken/inside.txt" work. An ASSERT
// here only returns from this helper, not from the test.
inline void WriteFile(const std::string &path, const Bytes &bytes)
{
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    FILE *file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    fclose(file);
}

inline void WriteFile(const std::string &path, const std::string &text) { WriteFile(path, ToBytes(text)); }

// Returns empty for a missing file, so missing and empty files read alike.
inline Bytes ReadWholeFile(const std::string &path)
{
    Bytes bytes;
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return bytes;
    int c;
    while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    fclose(file);
    return bytes;
}

struct NamedContent {
    std::string name;
    Bytes data;
    // Copied into ArchiveSource's last field; the archive test fills it from IsJpegContent.
    int store;
};

// On a refused build, records a test failure with the builder's error text and returns an empty
// image.
inline Bytes BuildArchiveBytes(const std::vector<NamedContent> &entries)
{
    std::vector<ArchiveSource> sources;
    for (const NamedContent &entry : entries)
        sources.push_back({entry.name.c_str(), entry.data.data(), entry.data.size(), entry.store});
    size_t size = 0;
    char error[200] = "";
    unsigned char *image = BuildArchive(sources.data(), static_cast<int>(sources.size()), &size, error, sizeof error);
    EXPECT_NE(image, nullptr) << error;
    if (!image) return Bytes();
    Bytes bytes(image, image + size);
    free(image);
    return bytes;
}

// Reads a 4-byte little-endian word; PutWord writes the low byte first, so 0x01020304 becomes 04
// 03 02 01.
inline uint32_t WordAt(const Bytes &bytes, size_t at) { return ReadLittleWord(bytes.data() + at); }

inline void PutWord(Bytes &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Offset of directory record `index` of an archive image.
inline size_t RecordAt(const Bytes &archive, int index)
{
    return WordAt(archive, 8) + static_cast<size_t>(index) * ARCHIVE_ENTRY_SIZE;
}

// Runs each test in a fresh empty directory, with no archive and the empty
// built-in table, and removes it afterwards.
class MagazineDir : public ::testing::Test {
protected:
    // Closes any archive and clears the built-in table before each test, so no earlier state
    // carries over. mkdtemp fills in the Xs in place.
    void SetUp() override
    {
        CloseArchive();
        SetBuiltinTable(nullptr, 0);
        saved = std::filesystem::current_path();
        char pattern[] = "/tmp/velq-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        CloseArchive();
        SetBuiltinTable(nullptr, 0);
        // Returns to the saved folder before removing the scratch one. The error_code overload
        // keeps a failed removal from throwing.
        std::filesystem::current_path(saved);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path saved, dir;
};
