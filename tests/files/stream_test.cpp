/*
 * Tests how StreamOpen finds a name and what each kind of stream does once it is open. The search
 * goes first to a built-in table, then to loose files under several folder prefixes, then to the
 * packed archive. Memory streams (built-in and archive) and disk streams differ in how they seek,
 * read, scan and signal the end. FindContentFile and ContentRefusal decide which loose files count
 * as content. Each test builds its own table image or archive bytes, writes them into the magazine
 * folder, and then points the program at them with SetBuiltinTable and SetArchive before opening
 * anything.
 */
#include "files/stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "files/lzrw3.h"
#include "files/memory.h"
#include "fixtures.h"

namespace {

// A built-in table image holding the given entries.
Bytes BuiltinImage(const std::vector<std::pair<std::string, std::string>> &entries)
{
    // The layout is a 4-byte entry count, then one 64-byte record per entry, then all contents
    // back to back: the name with its NUL starts the record, and the words at 56 and 60 give
    // offset and size.
    Bytes image(4 + entries.size() * 64, 0);
    PutWord(image, 0, static_cast<uint32_t>(entries.size()));
    Bytes data;
    for (size_t i = 0; i < entries.size(); i++) {
        size_t record = 4 + i * 64;
        memcpy(&image[record], entries[i].first.c_str(), entries[i].first.size() + 1);
        // Offsets count from the start of the data area after the records, not from the start of
        // the image; the first entry is always at 0.
        PutWord(image, record + 56, static_cast<uint32_t>(data.size()));
        PutWord(image, record + 60, static_cast<uint32_t>(entries[i].second.size()));
        data.insert(data.end(), entries[i].second.begin(), entries[i].second.end());
    }
    image.insert(image.end(), data.begin(), data.end());
    return image;
}

// The fixture opens the same content once from each memory source, so every check on memory
// streams runs for both kinds.
class Streams : public MagazineDir {
protected:
    // Memory streams of both kinds over `content`: one from the built-in table,
    // one from the archive.
    std::vector<Stream *> OpenMemoryStreams(const std::string &content)
    {
        // The image is kept in a member rather than a local, so it outlives this call and the
        // streams opened from it.
        builtin = BuiltinImage({{"mem.bin", content}});
        EXPECT_EQ(SetBuiltinTable(builtin.data(), builtin.size()), 1);
        WriteFile("data/velq.dat", BuildArchiveBytes({{"arc.bin", ToBytes(content), 0}}));
        // The archive is named with a backslash as the program spells paths, while the file itself
        // is written under data/.
        SetArchive("data\\velq.dat");
        // The two entries have different names, so each name can only be found in its own source.
        std::vector<Stream *> streams = {StreamOpen("mem.bin", "rb"), StreamOpen("arc.bin", "rb")};
        EXPECT_NE(streams[0], nullptr);
        EXPECT_NE(streams[1], nullptr);
        if (streams[0] && streams[1]) {
            EXPECT_EQ(streams[0]->kind, STREAM_BUILTIN);
            EXPECT_EQ(streams[1]->kind, STREAM_ARCHIVE);
        }
        return streams;
    }
    void CloseAll(const std::vector<Stream *> &streams)
    {
        for (Stream *s : streams) StreamClose(s);
    }
    Bytes builtin;
};

TEST_F(Streams, SeekClampsOnMemoryStreams)
{
    struct {
        int start, offset, whence, expected;
    } cases[] = {
        {0, 25, 0, 9}, {0, 10, 0, 9},  {0, 9, 0, 9},   {0, -3, 0, 0}, {3, 4, 0, 4}, {0, 5, 2, 10}, {0, 0, 2, 10},
        {0, -3, 2, 7}, {0, -11, 2, 0}, {5, -20, 1, 0}, {5, 3, 1, 8},  {5, 5, 1, 9}, {5, 2, 7, 5},  {5, 2, -1, 5},
    };
    std::vector<Stream *> streams = OpenMemoryStreams("0123456789");
    for (Stream *s : streams) {
        ASSERT_NE(s, nullptr);
        for (const auto &c : cases) {
            s->position = c.start;
            StreamSeek(s, c.offset, c.whence);
            EXPECT_EQ(StreamTell(s), c.expected)
                << "kind " << s->kind << " from " << c.start << " by " << c.offset << " whence " << c.whence;
        }
    }
    CloseAll(streams);
    // On empty content every whence lands on 0, and 0 is already the end.
    std::vector<Stream *> empty = OpenMemoryStreams("");
    for (Stream *s : empty) {
        for (int whence = 0; whence < 3; whence++) {
            StreamSeek(s, 0, whence);
            EXPECT_EQ(StreamTell(s), 0);
            EXPECT_TRUE(StreamEof(s));
        }
    }
    CloseAll(empty);
}

TEST_F(Streams, GetcAndEofAtTheEnd)
{
    std::vector<Stream *> streams = OpenMemoryStreams("A\xff");
    for (Stream *s : streams) {
        EXPECT_EQ(StreamGetc(s), 'A');
        EXPECT_FALSE(StreamEof(s));
        EXPECT_EQ(StreamGetc(s), 0xFF);  // bytes come back unsigned
        EXPECT_TRUE(StreamEof(s));
        // A memory stream reports the end as soon as the last byte is taken, so no extra read is
        // needed before StreamEof turns true.
        EXPECT_EQ(StreamGetc(s), 0);  // memory streams give 0 past the end
        EXPECT_EQ(StreamTell(s), 2);
    }
    CloseAll(streams);

    WriteFile("loose.bin", "A");
    Stream *disk = StreamOpen("loose.bin", "rb");
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->kind, STREAM_DISK);
    EXPECT_EQ(StreamGetc(disk), 'A');
    EXPECT_FALSE(StreamEof(disk));  // only a read into the end sets it
    // A disk stream behaves like fgetc: -1 at the end, and the end flag is set only by that
    // failing read.
    EXPECT_EQ(StreamGetc(disk), -1);
    EXPECT_TRUE(StreamEof(disk));
    StreamClose(disk);
}

TEST_F(Streams, ReadCountsWholeElementsOnly)
{
    std::vector<Stream *> streams = OpenMemoryStreams("abcdefghij");
    for (Stream *s : streams) {
        char buffer[16] = {};
        EXPECT_EQ(StreamRead(buffer, 4, 1, s), 1);
        memset(buffer, '.', sizeof buffer);
        // After the first read the position is 4, so 6 bytes remain; three 4-byte elements ask for
        // 12, and only one whole element fits. The 2 trailing bytes are still copied, which is why
        // the buffer shows "efghij".
        EXPECT_EQ(StreamRead(buffer, 4, 3, s), 1);  // 6 bytes left: one whole element
        EXPECT_EQ(std::string(buffer, 8), "efghij..");
        EXPECT_EQ(StreamTell(s), 10);
        EXPECT_EQ(StreamRead(buffer, 1, 4, s), 0);
        s->position = 8;
        // From position 8 only 2 of the 4 bytes exist: they are consumed (tell goes to 10), but
        // the count stays 0.
        EXPECT_EQ(StreamRead(buffer, 4, 1, s), 0);  // a partial element only: consumed, not counted
        EXPECT_EQ(StreamTell(s), 10);
        s->position = 0;
        // A zero element size or a zero count reads nothing and leaves the position at 0.
        EXPECT_EQ(StreamRead(buffer, 0, 4, s), 0);
        EXPECT_EQ(StreamRead(buffer, 4, 0, s), 0);
        EXPECT_EQ(StreamTell(s), 0);
    }
    CloseAll(streams);

    WriteFile("loose.bin", "abcdefghij");
    Stream *disk = StreamOpen("loose.bin", "rb");
    ASSERT_NE(disk, nullptr);
    char buffer[16];
    // On disk the count follows fread: 10 bytes hold two whole 4-byte elements.
    EXPECT_EQ(StreamRead(buffer, 4, 3, disk), 2);
    StreamSeek(disk, -3, 2);
    EXPECT_EQ(StreamTell(disk), 7);
    StreamClose(disk);
}

TEST_F(Streams, ScanAdvancesByOneWord)
{
    std::vector<Stream *> streams = OpenMemoryStreams("  topic  Music\n");
    for (Stream *s : streams) {
        char word[64] = "";
        // Memory streams return 0 here where a disk stream returns the number of conversions. The
        // position moves past the leading white space and one word: 2 spaces plus "topic" gives 7.
        EXPECT_EQ(StreamScan(s, "%63s", word), 0);
        EXPECT_STREQ(word, "topic");
        EXPECT_EQ(StreamTell(s), 7);
        StreamScan(s, "%63s", word);
        EXPECT_STREQ(word, "Music");
        // From 7, two more spaces and "Music" give 14; the newline is still unread.
        EXPECT_EQ(StreamTell(s), 14);
        strcpy(word, "unchanged");
        // Nothing but the newline is left, so the target is not written, yet the newline is
        // consumed: the position reaches 15 and the end.
        StreamScan(s, "%63s", word);  // only white space left
        EXPECT_STREQ(word, "unchanged");
        EXPECT_EQ(StreamTell(s), 15);
        EXPECT_TRUE(StreamEof(s));
    }
    CloseAll(streams);

    // The advance is one word whatever the format converted.
    std::vector<Stream *> numbers = OpenMemoryStreams("\t42abc 7");
    for (Stream *s : numbers) {
        int value = 0;
        StreamScan(s, "%d", &value);
        EXPECT_EQ(value, 42);
        // %d stops after 42, but the stream skips the whole word "42abc" past the tab: 1 plus 5
        // gives 6.
        EXPECT_EQ(StreamTell(s), 6);
        StreamScan(s, "%d", &value);
        EXPECT_EQ(value, 7);
        EXPECT_TRUE(StreamEof(s));
    }
    CloseAll(numbers);

    WriteFile("loose.cfg", "  topic  Music\n");
    Stream *disk = StreamOpen("loose.cfg", "rb");
    ASSERT_NE(disk, nullptr);
    char word[64];
    // A disk stream returns what fscanf returns, here one converted item.
    EXPECT_EQ(StreamScan(disk, "%63s", word), 1);
    EXPECT_STREQ(word, "topic");
    StreamClose(disk);
}

// ---- where a name is found ------------------------------------------------------------

TEST_F(Streams, SearchOrderBuiltinLoosePrefixesArchive)
{
    // The archive holds every name, and loose copies sit at different prefixes, so each case shows
    // which source wins.
    WriteFile("data/velq.dat", BuildArchiveBytes({{"a.txt", ToBytes("archive a"), 0},
                                                  {"b.txt", ToBytes("archive b"), 0},
                                                  {"c.txt", ToBytes("archive c"), 0},
                                                  {"velq.cfg", ToBytes("archive cfg"), 0}}));
    WriteFile("a.txt", "loose a");
    WriteFile("data/a.txt", "data a");
    WriteFile("data/b.txt", "data b");
    WriteFile("tex/b.txt", "tex b");
    WriteFile("data/c.txt", "data c");
    // The table entry is in upper case while the lookup uses lower case, so matching in the table
    // ignores case.
    Bytes builtin = BuiltinImage({{"B.TXT", "builtin b"}});
    ASSERT_EQ(SetBuiltinTable(builtin.data(), builtin.size()), 1);
    SetArchive("data\\velq.dat");

    struct {
        const char *name, *mode;
        const char *content;  // null: not opened
        int kind;
    } cases[] = {
        {"a.txt", "rb", "loose a", STREAM_DISK},       // "" before every other prefix
        {"b.txt", "rb", "builtin b", STREAM_BUILTIN},  // the table comes first
        {"b.txt", "r", nullptr, 0},                    // ... and ends the search for other modes
        {"c.txt", "rb", "data c", STREAM_DISK},        // loose under data\ beats the archive
        {"velq.cfg", "rb", "archive cfg", STREAM_ARCHIVE},
        {"VELQ.CFG", "rb", "archive cfg", STREAM_ARCHIVE},
        {"velq.cfg", "RB", "archive cfg", STREAM_ARCHIVE},
        {"velq.cfg", "r", nullptr, 0},  // the archive takes "rb" only
        {"velq.cfg", "rt", nullptr, 0},
        {"data\\c.txt", "rb", "data c", STREAM_DISK},
        {"missing.txt", "rb", nullptr, 0},
        {"a.txt", "w", nullptr, 0},  // never opened for writing
        {"a.txt", "r+", nullptr, 0},
    };
    // StreamClose is handed the null result of a refused open as well.
    for (const auto &c : cases) {
        Stream *s = StreamOpen(c.name, c.mode);
        if (!c.content) {
            EXPECT_EQ(s, nullptr) << c.name << " " << c.mode;
            StreamClose(s);
            continue;
        }
        ASSERT_NE(s, nullptr) << c.name << " " << c.mode;
        EXPECT_EQ(s->kind, c.kind) << c.name;
        // The stream keeps the name exactly as it was asked for, backslash included.
        EXPECT_STREQ(s->name, c.name);
        char text[64] = {};
        StreamRead(text, 1, sizeof text - 1, s);
        EXPECT_STREQ(text, c.content) << c.name << " " << c.mode;
        StreamClose(s);
    }
    // Tex before data, and a mode a loose file refuses still finds nothing else.
    ASSERT_EQ(SetBuiltinTable(nullptr, 0), 1);
    Stream *s = StreamOpen("b.txt", "rb");
    ASSERT_NE(s, nullptr);
    char text[16] = {};
    StreamRead(text, 1, 15, s);
    EXPECT_STREQ(text, "tex b");
    StreamClose(s);
    // Reading the file back after the "w" and "r+" cases shows that the refused opens left it
    // intact.
    EXPECT_EQ(ReadWholeFile("a.txt"), ToBytes("loose a"));  // the "w" attempt truncated nothing
}

TEST_F(Streams, LooseFilesWithoutArchive)
{
    // The file lies in a subfolder and differs in case from every name asked for, yet it is still
    // found without any archive.
    WriteFile("Misc/Hand.P3D", "model");
    WriteFile("velq.cfg", "cfg");
    SetArchive("data\\velq.dat");  // does not exist
    for (const char *name : {"hand.p3d", "HAND.p3d", "velq.cfg"}) {
        Stream *s = StreamOpen(name, "rb");
        EXPECT_NE(s, nullptr) << name;
        StreamClose(s);
    }
    // A name that only resembles a loose file is not matched.
    EXPECT_EQ(StreamOpen("handp.p3d", "rb"), nullptr);
}

TEST_F(Streams, ArchiveStreamKeepsFileAndOffsetForInPlaceReaders)
{
    // The entry is marked 1, so it is stored unpacked. Its bytes can then be read straight from
    // the archive file at file_offset.
    Bytes picture = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5};
    WriteFile("data/velq.dat",
              BuildArchiveBytes({{"first.txt", ToBytes("xxxxxxxxxxx"), 0}, {"_full.jpg", picture, 1}}));
    SetArchive("data\\velq.dat");
    Stream *s = StreamOpen("_FULL.JPG", "rb");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->file, nullptr);
    EXPECT_EQ(s->size, static_cast<int>(picture.size()));
    // The copy in data has one byte more than size, a terminating 0, so it can be treated as a
    // string.
    EXPECT_EQ(s->data[s->size], 0);  // NUL after the content
    ASSERT_EQ(fseek(s->file, static_cast<long>(s->file_offset), SEEK_SET), 0);
    Bytes in_place(picture.size());
    ASSERT_EQ(fread(in_place.data(), 1, in_place.size(), s->file), in_place.size());
    EXPECT_EQ(in_place, picture);
    StreamClose(s);
    // Closing an archive stream must not close the archive's file handle, or this second open
    // would fail.
    Stream *again = StreamOpen("_full.jpg", "rb");  // the shared handle survived the close
    EXPECT_NE(again, nullptr);
    StreamClose(again);
}

TEST_F(Streams, PackedEntriesExpandAtOpen)
{
    std::string text;
    // Seven repeating lines make the text highly compressible, so BuildArchiveBytes stores it
    // packed with LZRW3, as the next check on the method word shows.
    for (int i = 0; i < 400; i++) text += "article line " + std::to_string(i % 7) + "\n";
    Bytes archive = BuildArchiveBytes({{"article.txt", ToBytes(text), 0}});
    ASSERT_EQ(WordAt(archive, RecordAt(archive, 0) + 4), static_cast<uint32_t>(ARCHIVE_LZRW3));
    // The archive is named before its file exists, so the first lookup finds nothing.
    SetArchive("data\\velq.dat");  // not there yet: no archive
    EXPECT_EQ(StreamOpen("article.txt", "rb"), nullptr);
    CloseArchive();
    WriteFile("data/velq.dat", archive);
    Stream *s = StreamOpen("article.txt", "rb");  // opened again on first use, by the name set
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->size, static_cast<int>(text.size()));
    // The packed bytes are expanded when the stream is opened, so data holds the full text and
    // size is its unpacked length.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(s->data), s->size), text);
    StreamClose(s);
}

// Entries that cannot be opened, while their neighbours still can.
TEST_F(Streams, DamagedEntriesAreRefused)
{
    std::string text(600, 'x');
    // Mostly 'x' with a letter every 7 bytes: still packable, but with enough literals to give
    // real flag and literal bytes.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    // The archive records seen here have the data offset at +0, the method at +4, the packed size
    // at +8, the stated size at +12 and a 64-byte name at +16.
    const Bytes pristine = BuildArchiveBytes({{"good.txt", ToBytes("fine"), 0}, {"bad.txt", ToBytes(text), 0}});
    const size_t bad = RecordAt(pristine, 1);
    ASSERT_EQ(WordAt(pristine, bad + 4), static_cast<uint32_t>(ARCHIVE_LZRW3));
    struct {
        const char *what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"method 1", bad + 4, 1},
        {"method 2", bad + 4, 2},
        {"method 4", bad + 4, 4},
        {"expands to one byte less than stated", bad + 12, static_cast<uint32_t>(text.size() + 1)},
        {"expands to one byte more than stated", bad + 12, static_cast<uint32_t>(text.size() - 1)},
        {"packed bytes run past the file", bad + 8, 0x7FFFFFF0},
        {"data offset past the file", bad, 0xFFFFFF00},
        {"block shorter than its flag bytes", bad + 8, 3},
    };
    // Each case damages one word of a fresh copy and sets the archive again, so the rewritten file
    // is the one that is read.
    for (const auto &c : cases) {
        Bytes archive = pristine;
        PutWord(archive, c.at, c.value);
        WriteFile("data/velq.dat", archive);
        SetArchive("data\\velq.dat");
        EXPECT_EQ(StreamOpen("bad.txt", "rb"), nullptr) << c.what;
        // Damage to one entry must not disable the archive: the intact neighbour still opens every
        // time.
        Stream *good = StreamOpen("good.txt", "rb");
        EXPECT_NE(good, nullptr) << c.what;
        StreamClose(good);
    }
    // A stored entry whose size reaches past the end of the file.
    Bytes stored = BuildArchiveBytes({{"good.txt", ToBytes("fine"), 0}, {"pic.jpg", ToBytes("jpeg"), 1}});
    // For a stored entry the word at +12 is its size; 5000 bytes reach far beyond the short file.
    PutWord(stored, RecordAt(stored, 1) + 12, 5000);
    WriteFile("data/velq.dat", stored);
    SetArchive("data\\velq.dat");
    EXPECT_EQ(StreamOpen("pic.jpg", "rb"), nullptr);
    // A name filling all 64 bytes without a NUL matches nothing.
    Bytes unterminated = BuildArchiveBytes({{"good.txt", ToBytes("fine"), 0}, {"x", ToBytes("y"), 0}});
    // The 64 bytes of 'x' leave the name with no NUL inside the record. It then matches neither
    // the 64-character spelling nor a 63-character prefix.
    memset(&unterminated[RecordAt(unterminated, 1) + 16], 'x', 64);
    WriteFile("data/velq.dat", unterminated);
    SetArchive("data\\velq.dat");
    EXPECT_EQ(StreamOpen(std::string(64, 'x').c_str(), "rb"), nullptr);
    EXPECT_EQ(StreamOpen(std::string(63, 'x').c_str(), "rb"), nullptr);
    Stream *good = StreamOpen("good.txt", "rb");
    EXPECT_NE(good, nullptr);
    StreamClose(good);
}

// A directory that does not fit the file leaves the program without an archive.
TEST_F(Streams, DamagedDirectoryMeansNoArchive)
{
    // The header words seen here are the directory offset at 8 and the entry count at 12.
    const Bytes pristine = BuildArchiveBytes({{"velq.cfg", ToBytes("cfg"), 0}});
    struct {
        const char *what;
        Bytes archive;
    } cases[] = {
        {"entry count too large", pristine},
        {"directory offset past the end", pristine},
        {"file shorter than the header", Bytes(pristine.begin(), pristine.begin() + 12)},
        {"directory cut off", Bytes(pristine.begin(), pristine.end() - 1)},
        {"empty file", Bytes()},
    };
    PutWord(cases[0].archive, 12, 0x10000000);
    PutWord(cases[1].archive, 8, static_cast<uint32_t>(pristine.size()));
    // A folder whose name starts like the wanted file must not be mistaken for it or stop the
    // search.
    WriteFile("velq.cfg.loose/keep", "");  // an unrelated folder does not confuse lookup
    for (const auto &c : cases) {
        WriteFile("data/velq.dat", c.archive);
        SetArchive("data\\velq.dat");
        // Every damaged archive is refused as a whole, and the config is not found at all.
        EXPECT_EQ(StreamOpen("velq.cfg", "rb"), nullptr) << c.what;
    }
    // The intact archive is written last to show that the same name does open from it.
    WriteFile("data/velq.dat", pristine);
    SetArchive("data\\velq.dat");
    Stream *s = StreamOpen("velq.cfg", "rb");
    EXPECT_NE(s, nullptr);
    StreamClose(s);
}

TEST_F(Streams, LongNamesAreCutOrNotFound)
{
    const std::string name100(100, 'n');
    WriteFile(name100, "long");
    Stream *s = StreamOpen(name100.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    // The name kept in the stream is cut to 55 characters, while the file is still found under its
    // full name.
    EXPECT_EQ(std::string(s->name), name100.substr(0, 55));
    StreamClose(s);

    // 251 characters fit under "" but not under "data\" (255 at most): the
    // path is never cut, so the file in data/ is not found.
    const std::string name251(251, 'q');
    // The prefix "data\" adds 5 characters: 251 plus 5 is 256, over the 255 limit, so this prefix
    // is skipped instead of being truncated.
    WriteFile("data/" + name251, "deep");
    EXPECT_EQ(StreamOpen(name251.c_str(), "rb"), nullptr);
    WriteFile(name251, "top");
    s = StreamOpen(name251.c_str(), "rb");
    EXPECT_NE(s, nullptr);
    StreamClose(s);

    // A 300-character archive name is cut to fit; the cut name names no file, so there is no
    // archive.
    SetArchive(std::string(300, 'a').c_str());  // cut to the buffer, simply not found
    EXPECT_EQ(StreamOpen("velq.cfg", "rb"), nullptr);
}

TEST_F(Streams, BuiltinTableIsChecked)
{
    Bytes image = BuiltinImage({{"a", "abc"}});
    Bytes short_data(image.begin(), image.end() - 1);
    // One byte short of the last entry's content: the table is refused.
    EXPECT_EQ(SetBuiltinTable(short_data.data(), short_data.size()), 0);
    Bytes huge_count = image;
    // 1000 records would need far more bytes than the image has, so the count is refused before
    // any record is read.
    PutWord(huge_count, 0, 1000);
    EXPECT_EQ(SetBuiltinTable(huge_count.data(), huge_count.size()), 0);
    // A refused table leaves the program with no built-in entries, not with a half-loaded one.
    EXPECT_EQ(StreamOpen("a", "rb"), nullptr);  // the empty table stays
    EXPECT_EQ(SetBuiltinTable(image.data(), image.size()), 1);
    // The entry is named "a" but is looked up as "A": table names match without regard to case.
    Stream *s = StreamOpen("A", "rb");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->size, 3);
    StreamClose(s);
}

// ---- content lookup ------------------------------------------------------------------------

TEST_F(Streams, FindContentFileStaysInsideTheMagazine)
{
    // Files differ in case and separators from the names asked for. FindContentFile writes the
    // path as it really exists on disk.
    WriteFile("data/verdanab.ttf", "font");
    WriteFile("Tex/Sub/Wall.BMP", "bmp");
    WriteFile("plain.txt", "txt");
    std::filesystem::create_directories("folder.bmp");
    struct {
        const char *name;
        const char *path;  // null: not found
    } cases[] = {
        {"data\\verdanab.ttf", "data/verdanab.ttf"},
        {"DATA\\verdanaB.TTF", "data/verdanab.ttf"},
        {"data/verdanab.ttf", "data/verdanab.ttf"},
        {"tex\\sub\\wall.bmp", "Tex/Sub/Wall.BMP"},
        {"./data//verdanab.ttf", "data/verdanab.ttf"},
        {"plain.txt", "plain.txt"},
        {"PLAIN.TXT", "plain.txt"},
        {"../plain.txt", nullptr},
        {"data/../plain.txt", nullptr},
        {"data\\..\\plain.txt", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"data", nullptr},  // a folder is not a file
        {"folder.bmp", nullptr},
        {"plain.txt/x", nullptr},  // a file is not a folder
        {"missing.txt", nullptr},
        {"", nullptr},
        {"data\\", nullptr},
    };
    // The buffer starts as "untouched", and its contents are compared only when a file is found.
    for (const auto &c : cases) {
        char path[256] = "untouched";
        int found = FindContentFile(c.name, path, sizeof path);
        EXPECT_EQ(found, c.path != nullptr) << c.name;
        if (c.path && found) {
            EXPECT_STREQ(path, c.path) << c.name;
        }
    }
    char small[8];
    // An 8-byte buffer cannot hold "data/verdanab.ttf", so the lookup fails rather than writing
    // past it.
    EXPECT_EQ(FindContentFile("data/verdanab.ttf", small, sizeof small), 0);  // never overflows
    EXPECT_EQ(FindContentFile(nullptr, small, sizeof small), 0);
}

TEST_F(Streams, CaseFallbackPicksOneNameDeterministically)
{
    // Two files whose names differ only in case, and neither is spelled "PIC.BMP".
    WriteFile("Pic.bmp", "upper");
    WriteFile("pic.BMP", "lower");
    char path[256];
    ASSERT_EQ(FindContentFile("PIC.BMP", path, sizeof path), 1);
    // With no exact match, the byte-wise smallest name wins: 'P' (0x50) sorts before 'p' (0x70),
    // so "Pic.bmp" is picked.
    EXPECT_STREQ(path, "Pic.bmp");  // the byte-wise smallest of the matches
    ASSERT_EQ(FindContentFile("pic.BMP", path, sizeof path), 1);
    EXPECT_STREQ(path, "pic.BMP");  // the exact name wins
}

// What stands in the magazine under a content name but is no content: a FIFO
// would block the reader for ever, a link may lead anywhere on the machine.
TEST_F(Streams, OnlyRegularFilesInsideTheMagazineAreContent)
{
    WriteFile("plain.txt", "inside");
    WriteFile("sub/note.txt", "inside too");
    ASSERT_EQ(mkfifo("welcome.txt", 0600), 0);
    // The outside folder lies beside the magazine folder, not inside it, so it is removed by hand
    // at the end.
    std::string outside = (dir.parent_path() / (dir.filename().string() + "-outside")).string();
    WriteFile(outside + "/secret.txt", "outside");
    std::filesystem::create_symlink(outside + "/secret.txt", "secret.txt");
    std::filesystem::create_directory_symlink(outside, "elsewhere");
    // A link to a device is refused as not a regular file even though the link itself sits inside
    // the folder.
    std::filesystem::create_symlink("/dev/zero", "zero.txt");
    std::filesystem::create_symlink("plain.txt", "alias.txt");  // a link that stays inside
    std::filesystem::create_directory_symlink("sub", "subalias");
    struct {
        const char *name;
        const char *refusal;  // "" = found; null = simply not there
    } cases[] = {
        {"alias.txt", ""},
        {"subalias\\note.txt", ""},
        {"welcome.txt", "'welcome.txt' is not a regular file"},
        {"zero.txt", "'zero.txt' is not a regular file"},
        {"secret.txt", "'secret.txt' leads outside the magazine folder"},
        {"elsewhere/secret.txt", "'elsewhere/secret.txt' leads outside the magazine folder"},
        {"missing.txt", nullptr},
    };
    for (const auto &c : cases) {
        char path[256];
        int found = FindContentFile(c.name, path, sizeof path);
        // Only the cases with an empty refusal count as found; a plain missing file leaves
        // ContentRefusal empty too.
        EXPECT_EQ(found, c.refusal && !c.refusal[0]) << c.name;
        EXPECT_STREQ(ContentRefusal(), c.refusal ? c.refusal : "") << c.name;
        // StreamOpen neither blocks on the FIFO nor reads what the links point at.
        Stream *stream = StreamOpen(c.name, "rb");
        // StreamOpen agrees with FindContentFile and leaves the same refusal text behind when it
        // opens nothing.
        EXPECT_EQ(stream != nullptr, found) << c.name;
        if (!found) {
            EXPECT_STREQ(ContentRefusal(), c.refusal ? c.refusal : "") << c.name;
        }
        StreamClose(stream);
    }
    std::error_code ignored;
    std::filesystem::remove_all(outside, ignored);
}

TEST_F(Streams, AnArchiveEntryStandsInForARefusedLooseFile)
{
    WriteFile("data/velq.dat", BuildArchiveBytes({{"welcome.txt", ToBytes("packed"), 0}}));
    // The loose name is a FIFO and is refused as content, so the lookup moves on to the archive
    // entry of the same name.
    ASSERT_EQ(mkfifo("welcome.txt", 0600), 0);
    SetArchive("data\\velq.dat");
    Stream *stream = StreamOpen("welcome.txt", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->kind, STREAM_ARCHIVE);
    // Once the archive entry is found, the refusal of the loose FIFO is no longer reported.
    EXPECT_STREQ(ContentRefusal(), "");
    StreamClose(stream);
}

}  // namespace
