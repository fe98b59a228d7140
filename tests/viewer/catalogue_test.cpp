// The catalogue: reading "velq.cfg" from a loose file and from the archive (the
// two kinds of stream behave differently at word and file ends), the limits, the
// lookups and the title split.
#include "viewer/catalogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "files/archive.h"
#include "files/memory.h"
#include "files/stream.h"
#include "fixtures.h"
#include "shell/globals.h"
#include "shell/message_box.h"
#include "sound/sound.h"
#include "text/encoding.h"

namespace {

// One catalogue entry as strings, so whole tables can be compared with == in a single expectation.
struct Record {
    std::string group, name, text;
    bool operator==(const Record &) const = default;
};

// Lets a failed comparison print each record with its three fields set apart by '|'.
std::ostream &operator<<(std::ostream &out, const Record &r)
{
    return out << "{" << r.group << "|" << r.name << "|" << r.text << "}";
}

enum Source { LOOSE_FILE, ARCHIVE_ENTRY };

// Writes the catalogue as a loose file or as the only entry of "data/velq.dat"
// in the current (scratch) directory, loads it and returns what was printed.
std::string LoadFrom(const std::string &content, Source source, int *result)
{
    if (source == LOOSE_FILE) {
        FILE *file = fopen("velq.cfg", "wb");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    } else {
        // BuildArchive packs the one entry into an image whose length it stores in size; on
        // failure it returns null and writes its message into error.
        ArchiveSource entry = {"velq.cfg", reinterpret_cast<const unsigned char *>(content.data()), content.size(), 0};
        size_t size = 0;
        char error[256];
        unsigned char *image = BuildArchive(&entry, 1, &size, error, sizeof error);
        EXPECT_NE(image, nullptr) << error;
        if (mkdir("data", 0755) != 0) ADD_FAILURE() << "mkdir data";
        FILE *file = fopen("data/velq.dat", "wb");
        fwrite(image, 1, size, file);
        fclose(file);
        // The image has been written to disk, so it is released with MemFree here.
        MemFree(image);
        SetArchive("data\\velq.dat");
    }
    // Stdout is captured because LoadCatalogue prints its warnings there; the tests compare that
    // text.
    testing::internal::CaptureStdout();
    *result = LoadCatalogue();
    std::string printed = testing::internal::GetCapturedStdout();
    SetArchive("");  // no archive for the next test
    return printed;
}

// Copies the first catalogue_count entries of the global table, in table order.
std::vector<Record> Records()
{
    std::vector<Record> records;
    for (int i = 0; i < catalogue_state.catalogue_count; i++)
        records.push_back(
            {catalogue_state.catalogue[i].group, catalogue_state.catalogue[i].name, catalogue_state.catalogue[i].text});
    return records;
}

std::string Repeat(char c, int count) { return std::string(count, c); }

// Line i reads "gI n tI", so record i has group gI, name "n" and text tI, the same as sixty_four.
std::string ManyRecords(int count)
{
    std::string text;
    char line[32];
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "g%d n t%d\n", i, i);
        text += line;
    }
    return text;
}

struct ReadCase {
    const char *what;
    std::string file;
    std::vector<Record> records;
    const char *warning;  // a part of the one warning line, or "" for none
};

TEST(CatalogueRead, RecordsFromLooseFileAndArchive)
{
    std::vector<Record> sixty_four;
    // The expected table for the 64- and 70-record cases: records past the 64th are dropped.
    for (int i = 0; i < 64; i++) sixty_four.push_back({"g" + std::to_string(i), "n", "t" + std::to_string(i)});
    // A worked case: in "over-long fields cut", the line of 64 'w's gives a group of 63 'w's, and
    // the name and text come from the next line, "after" and "the cut". The NUL case gives its
    // length, 28, so the string keeps the byte after "Ti".
    const ReadCase cases[] = {
        {"CRLF lines",
         "topic news  The News\r\nnews a.txt Left~Right\r\n",
         {{"topic", "news", "The News"}, {"news", "a.txt", "Left~Right"}},
         ""},
        {"blank lines before, between and after",
         "\n\n  topic a Title\n\n \t\nb c d\n\n\n  \n",
         {{"topic", "a", "Title"}, {"b", "c", "d"}},
         ""},
        {"missing third word", "topic key\nkey x.txt T\n", {{"topic", "key", ""}, {"key", "x.txt", "T"}}, ""},
        {"no final line break", "topic a The last line", {{"topic", "a", "The last line"}}, ""},
        {"one-word line takes its name from the next",
         "lonely\nword rest here\n",
         {{"lonely", "word", "rest here"}},
         ""},
        {"blanks before the text skipped, inner and trailing kept",
         "topic a \t  spaced \t text \n",
         {{"topic", "a", "spaced \t text "}},
         ""},
        {"63 characters fit",
         Repeat('g', 63) + " " + Repeat('n', 63) + " " + Repeat('t', 63) + "\n",
         {{Repeat('g', 63), Repeat('n', 63), Repeat('t', 63)}},
         ""},
        {"over-long fields cut, the next line intact",
         Repeat('g', 70) + " " + Repeat('n', 80) + " " + Repeat('t', 100) + "\nnext n2 t2\n" + Repeat('w', 64) + "\n" +
             "after the cut\n",
         {{Repeat('g', 63), Repeat('n', 63), Repeat('t', 63)},
          {"next", "n2", "t2"},
          {Repeat('w', 63), "after", "the cut"}},
         "fields longer than 63 bytes cut"},
        {"a NUL byte ends its field and is named as such",
         std::string("topic a Ti\0tle\nnews x.txt T\n", 28),
         {{"topic", "a", "Ti"}, {"news", "x.txt", "T"}},
         "fields holding a NUL byte end at it"},
        {"a UTF-8 byte-order mark before the first record",
         "\xEF\xBB\xBFtopic news News\r\nnews a.txt A\r\n",
         {{"topic", "news", "News"}, {"news", "a.txt", "A"}},
         ""},
        {"a byte-order mark elsewhere is text", "topic a \xEF\xBB\xBFT\n", {{"topic", "a", "\xEF\xBB\xBFT"}}, ""},
        {"a file of a byte-order mark alone", "\xEF\xBB\xBF", {}, ""},
        {"64 records fill the table", ManyRecords(64), sixty_four, ""},
        {"more than 64 records: the first 64", ManyRecords(70), sixty_four, "more than 64 records"},
    };
    // Each case gets a fresh ScratchDir, so a file or data directory from the previous case cannot
    // be read again.
    for (Source source : {LOOSE_FILE, ARCHIVE_ENTRY}) {
        for (const ReadCase &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (source == LOOSE_FILE ? " (loose file)" : " (archive)"));
            ScratchDir dir;
            int result = 0;
            std::string printed = LoadFrom(c.file, source, &result);
            // Loading succeeds even when a warning is printed.
            ASSERT_EQ(result, 1);
            EXPECT_EQ(Records(), c.records);
            if (c.warning[0]) {
                // A warning is a single line that starts with "- catalogue: " and contains the
                // case's phrase; its only line break is the last character.
                EXPECT_EQ(printed.rfind("- catalogue: ", 0), 0u) << printed;
                EXPECT_NE(printed.find(c.warning), std::string::npos) << printed;
                EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
            } else {
                // Without a warning, nothing at all may be printed.
                EXPECT_EQ(printed, "");
            }
        }
    }
}

// Where each record starts, what reading it met and where the records past the
// 64th begin: what a checker needs to name a record's line.
TEST(CatalogueRead, RecordPositionsAndFaults)
{
    ScratchDir dir;
    int result = 0;
    // The BOM and a blank come before "topic", a blank CRLF line comes before the cut record "b",
    // and 62 more records make 64 in all, so "over" is the 65th.
    std::string text =
        "\xEF\xBB\xBF topic a T\r\n\r\n  b " + Repeat('n', 70) + " t\r\n" + ManyRecords(62) + "over x y\n";
    LoadFrom(text, LOOSE_FILE, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(catalogue_state.catalogue_count, 64);
    // Positions are byte offsets into the raw file; the first one lies past the BOM bytes and the
    // leading blank.
    EXPECT_EQ(catalogue_state.catalogue_positions[0], (int)text.find("topic"));
    EXPECT_EQ(catalogue_state.catalogue_positions[1], (int)text.find("b n"));
    EXPECT_EQ(catalogue_state.catalogue_positions[2], (int)text.find("g0 "));
    EXPECT_EQ(catalogue_state.catalogue_faults[0], 0);
    EXPECT_EQ(catalogue_state.catalogue_faults[1], CATALOGUE_FIELD_CUT);
    EXPECT_EQ(catalogue_state.catalogue_overflow, (int)text.find("over"));
    LoadFrom("topic a T\n", LOOSE_FILE, &result);
    // A load that fits in the table sets the overflow back to -1, so it does not carry over from
    // the previous load.
    EXPECT_EQ(catalogue_state.catalogue_overflow, -1);
}

// The titles of a UTF-8 file are read as UTF-8, of any other file byte for byte
// as Latin-1; a UTF-8 title cut at 63 bytes keeps whole characters only; groups
// and names stay bytes whatever the file is.
TEST(CatalogueRead, TheWholeFileDecidesHowTitlesAreRead)
{
    std::string zhe63;
    for (int i = 0; i < 31; i++) zhe63 += "\xD0\x96";
    zhe63 += "x";                                          // 63 bytes: 31 two-byte letters and one ASCII
    std::string zhe64 = zhe63.substr(0, 62) + "\xD0\x96";  // 64 bytes: the cut at 63 splits the last letter
    // zhe64 is 62 bytes of whole two-byte characters followed by one more two-byte character; read
    // as UTF-8, the cut at 63 drops the split character and leaves 62 bytes, while read as Latin-1
    // it keeps 63.
    const struct {
        const char *what;
        std::string file;
        int encoding;
        std::vector<Record> records;
    } cases[] = {
        {"ASCII", "topic a Title\r\n", TEXT_LATIN1, {{"topic", "a", "Title"}}},
        {"Latin-1", "topic a Caf\xE9\r\n", TEXT_LATIN1, {{"topic", "a", "Caf\xE9"}}},
        {"UTF-8", "topic a Caf\xC3\xA9\n", TEXT_UTF8, {{"topic", "a", "Caf\xC3\xA9"}}},
        {"UTF-8 names stay bytes", "t\xC3\xA9 f\xC3\xA9.txt T\n", TEXT_UTF8, {{"t\xC3\xA9", "f\xC3\xA9.txt", "T"}}},
        {"one Latin-1 byte makes the file Latin-1",
         "topic a Caf\xC3\xA9\ntopic b \xE9\n",
         TEXT_LATIN1,
         {{"topic", "a", "Caf\xC3\xA9"}, {"topic", "b", "\xE9"}}},
        {"a UTF-8 title of 63 bytes fits", "topic a " + zhe63 + "\n", TEXT_UTF8, {{"topic", "a", zhe63}}},
        {"a cut keeps whole characters", "topic a " + zhe64 + "\n", TEXT_UTF8, {{"topic", "a", zhe63.substr(0, 62)}}},
        {"a Latin-1 cut keeps 63 bytes",
         "topic a " + zhe64 + "\xE9\n",
         TEXT_LATIN1,
         {{"topic", "a", zhe64.substr(0, 63)}}},
    };
    for (Source source : {LOOSE_FILE, ARCHIVE_ENTRY}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (source == LOOSE_FILE ? " (loose file)" : " (archive)"));
            ScratchDir dir;
            int result = 0;
            LoadFrom(c.file, source, &result);
            ASSERT_EQ(result, 1);
            // The encoding is checked for both sources, because it is decided from the whole file.
            EXPECT_EQ(catalogue_state.catalogue_encoding, c.encoding);
            EXPECT_EQ(Records(), c.records);
        }
    }
}

// A loose file's word is read past a NUL byte: that is no over-long field.
TEST(CatalogueRead, ANulByteInsideAWordIsNotTakenForACut)
{
    ScratchDir dir;
    int result = 0;
    // The length 19 is given so that the NUL byte and the "x" after it stay in the file.
    std::string printed = LoadFrom(std::string("topic news\0x Title\n", 19), LOOSE_FILE, &result);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(Records(), (std::vector<Record>{{"topic", "news", "Title"}}));
    // Only the NUL warning is printed; the bytes read past the NUL are not reported as a cut
    // field.
    EXPECT_EQ(printed, "- catalogue: fields holding a NUL byte end at it\n");
}

TEST(CatalogueRead, ACatalogueThatCannotBeReadSaysWhy)
{
    ScratchDir dir;
    // With the archive cleared, only the loose file is looked for.
    SetArchive("");
    EXPECT_EQ(LoadCatalogue(), 0);
    EXPECT_STREQ(CatalogueLoadFailure(), "'velq.cfg' was not found");
    ASSERT_EQ(mkfifo("velq.cfg", 0600), 0);  // an ordinary open would wait for a writer
    EXPECT_EQ(LoadCatalogue(), 0);
    EXPECT_STREQ(CatalogueLoadFailure(), "'velq.cfg' is not a regular file");
    // The FIFO is removed, so that the next load writes a regular file of the same name.
    unlink("velq.cfg");
    int result = 1;
    // A 10-byte record plus CATALOGUE_MAX_BYTES line breaks is 10 bytes over the limit. result
    // starts at 1, so the 0 expected below has to come from the load.
    LoadFrom("topic a b\n" + std::string(CATALOGUE_MAX_BYTES, '\n'), LOOSE_FILE, &result);
    EXPECT_EQ(result, 0);
    EXPECT_STREQ(CatalogueLoadFailure(), "'velq.cfg' is larger than 1 MiB");
}

// Each test loads a catalogue whose groups are written in mixed case, and collects message-box
// texts in reports.
struct CatalogueLookup : ::testing::Test {
    void SetUp() override
    {
        // Counting from 0, the table is 0 TOPIC, 1 Topic, 2 !MUSIC, 3 big, 4 other, 5 BIG, 6
        // !music, 7 and 8 !sound.
        const char *file = "TOPIC Big Great Things\n"
                           "Topic small Small things\n"
                           "!MUSIC Main first.mod\n"
                           "big a.txt First~A\n"
                           "other z.txt Not filed under a topic\n"
                           "BIG b.txt Second~B\n"
                           "!music main second.mod\n"
                           "!sound ARTICLE art.wav\n"
                           "!sound page page.wav\n";
        int result = 0;
        LoadFrom(file, LOOSE_FILE, &result);
        ASSERT_EQ(result, 1);
        // The flag and reports are cleared after loading, so only the lookups made by a test are
        // seen.
        shell_input.fatal_flag = 0;
        reports.clear();
        SetMessageBoxHook([](const char *, const char *text) { reports.push_back(text); });
    }
    void TearDown() override
    {
        SetMessageBoxHook(nullptr);
        shell_input.fatal_flag = 0;
        shell_input.quit_flag = 0;
    }
    ScratchDir dir;
    // Static so that the hook lambda, which has no capture, can reach it.
    static std::vector<std::string> reports;
};
std::vector<std::string> CatalogueLookup::reports;

TEST_F(CatalogueLookup, GroupsAndNamesIgnoreLetterCase)
{
    // Menu2Index(i) gives the table index of the i-th "topic" record in any case: "TOPIC" at 0 and
    // "Topic" at 1.
    EXPECT_EQ(Menu2Index(0), 0);
    EXPECT_EQ(Menu2Index(1), 1);
    // The topic key is written "Big"; its articles are "big" and "BIG".
    const char *key = catalogue_state.catalogue[Menu2Index(0)].name;
    EXPECT_EQ(CountGroup(key), 2);
    // GroupIndex(n, key) gives the table index of the n-th record whose group matches key in any
    // case: "big" at 3 and "BIG" at 5.
    EXPECT_EQ(GroupIndex(0, key), 3);
    EXPECT_EQ(GroupIndex(1, key), 5);
    // Counting a group with no records gives 0 and reports nothing, unlike the positional lookups
    // below.
    EXPECT_EQ(CountGroup("small"), 0);
    EXPECT_EQ(CountGroup("nothing"), 0);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(shell_input.fatal_flag, 0);
}

TEST_F(CatalogueLookup, FirstMatchingRecordGivesTheText)
{
    char buffer[CATALOGUE_FIELD];
    // "!music"/"MAIN" matches "!MUSIC Main" at index 2 before "!music main" at 6, so the first
    // record wins.
    FindCatalogueText(buffer, "!music", "MAIN");
    EXPECT_STREQ(buffer, "first.mod");
    // The buffer is filled beforehand, so an empty result shows that a miss writes an empty
    // string.
    strcpy(buffer, "stale");
    FindCatalogueText(buffer, "!sound", "none");
    EXPECT_STREQ(buffer, "");
    // Loading filled the sound names; a missing record leaves its name empty.
    EXPECT_STREQ(sound_state.music_file, "first.mod");
    EXPECT_STREQ(sound_state.sfx_article_file, "art.wav");
    EXPECT_STREQ(sound_state.sfx_page_file, "page.wav");
    // No "!sound" record names the back sound, so its file name stays empty.
    EXPECT_STREQ(sound_state.sfx_back_file, "");
}

TEST_F(CatalogueLookup, PositionsWithoutARecordAreFatal)
{
    struct Case {
        int (*lookup)();
        const char *message;
    } cases[] = {
        {[] { return Menu2Index(2); }, "VELQ EXCEPTION: 'menu-index not found!'\n"},
        {[] { return Menu2Index(-1); }, "VELQ EXCEPTION: 'menu-index not found!'\n"},
        {[] { return GroupIndex(2, "big"); }, "VELQ EXCEPTION: 'Topic index not found!'\n"},
        {[] { return GroupIndex(0, "small"); }, "VELQ EXCEPTION: 'Topic index not found!'\n"},
    };
    // The cases ask past the two topics, for a negative index, past the two "big" articles, and
    // for the articleless "small".
    for (const Case &c : cases) {
        reports.clear();
        // Cleared for each case, so every failed lookup has to make exactly one report of its own.
        shell_input.fatal_flag = 0;
        // A failed lookup returns 0 and sets the fatal flag instead of returning a position.
        EXPECT_EQ(c.lookup(), 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], c.message);
        EXPECT_EQ(shell_input.fatal_flag, 1);
    }
}

TEST(CatalogueTitle, SplitsAtTheFirstTilde)
{
    // The text is split at its first '~' only: later tildes stay in the right part, and a text
    // without one gives an empty right part.
    const struct {
        const char *text, *left, *right;
    } cases[] = {
        {"Left~Right", "Left", "Right"},       {"No tilde at all", "No tilde at all", ""},
        {"one~two~three", "one", "two~three"}, {"~right only", "", "right only"},
        {"left only~", "left only", ""},       {"", "", ""},
    };
    for (const auto &c : cases) {
        char left[TITLE_PART], right[TITLE_PART];
        SplitTitle(c.text, left, right);
        EXPECT_STREQ(left, c.left) << c.text;
        EXPECT_STREQ(right, c.right) << c.text;
    }
    // Longer texts than a title part holds are cut, never overrun.
    std::string long_text = Repeat('l', 200) + "~" + Repeat('r', 200);
    char left[TITLE_PART], right[TITLE_PART];
    SplitTitle(long_text.c_str(), left, right);
    // Each part keeps only its first 127 characters, and the rest of that side is dropped.
    EXPECT_EQ(std::string(left), Repeat('l', 127));
    EXPECT_EQ(std::string(right), Repeat('r', 127));
}

}  // namespace
