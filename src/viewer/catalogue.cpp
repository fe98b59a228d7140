// Reading "velq.cfg" and the lookups over its records. A record is: a word
// (group), a word (name), then the rest of the line (text). Words are read with
// StreamScan, which skips any white space, line breaks included, so blank lines
// vanish and a line of one word takes its name from the next line.
#include "viewer/catalogue.h"

#include <cstdio>
#include <cstring>

#include "files/archive.h"
#include "files/diskfile.h"
#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "shell/fatal.h"
#include "sound/sound.h"
#include "text/encoding.h"
#include "text/layout.h"

CatalogueState catalogue_state;

void ResetCatalogue() { catalogue_state = CatalogueState(); }

enum { FIELD_CHARS = CATALOGUE_FIELD - 1 };

// White space as the "%s" conversion sees it.
static int IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Skips white space. Returns 1 with the stream on the first character of a word,
// 0 at the end of the stream. (Memory streams return 0 from StreamGetc at their
// end, disk streams EOF; StreamEof is asked first for that reason.)
static int SkipToWord(Stream *stream)
{
    while (!StreamEof(stream)) {
        int c = StreamGetc(stream);
        if (c == EOF) return 0;
        if (!IsSpace(c)) {
            StreamSeek(stream, -1, SEEK_CUR);
            return 1;
        }
    }
    return 0;
}

// What reading a field met besides its text.
enum { FIELD_CUT = CATALOGUE_FIELD_CUT, FIELD_NUL = CATALOGUE_FIELD_NUL };

// Reads the word the stream is on into field, keeping at most 63 bytes.
// Returns FIELD_CUT when the word was longer and has been cut, FIELD_NUL when it
// held a NUL byte (the field ends there), else 0.
static int ScanWord(Stream *stream, char *field)
{
    field[0] = 0;
    int before = StreamTell(stream);
    StreamScan(stream, "%63s", field);
    int consumed = StreamTell(stream) - before;
    int length = static_cast<int>(strlen(field));
    if (consumed <= 0) {  // nothing taken (a NUL byte): step over it
        StreamGetc(stream);
        return FIELD_NUL;
    }
    // A disk stream takes a NUL byte as part of the word: the field holds fewer
    // characters than were read into it.
    int stored = consumed < FIELD_CHARS ? consumed : FIELD_CHARS;
    int flags = length < stored ? FIELD_NUL : 0;
    // A memory stream moves past the whole word whatever the width said.
    if (consumed > stored) return flags | FIELD_CUT;
    if (consumed < FIELD_CHARS) return flags;
    // A disk stream stops after 63 bytes: drop the rest of the word.
    while (!StreamEof(stream)) {
        int c = StreamGetc(stream);
        if (c == EOF) break;
        if (IsSpace(c)) {
            StreamSeek(stream, -1, SEEK_CUR);  // the line end still ends this record
            break;
        }
        flags |= c == 0 ? FIELD_NUL : FIELD_CUT;
    }
    return flags;
}

// The rest of the line after the blanks (spaces and tabs only) that follow the
// name, up to a carriage return, a line feed or the end; the line end is not kept.
// Returns FIELD_CUT when the text was longer than 63 bytes and has been cut,
// FIELD_NUL when it held a NUL byte (the text ends there).
static int ReadText(Stream *stream, char *text)
{
    int length = 0, flags = 0, started = 0;
    while (!StreamEof(stream)) {
        int c = StreamGetc(stream);
        if (c == EOF || c == '\r' || c == '\n') break;
        if (!started && (c == ' ' || c == '\t')) continue;
        started = 1;
        if (c == 0) flags |= FIELD_NUL;
        if (length < FIELD_CHARS)
            text[length++] = static_cast<char>(c);
        else
            flags |= FIELD_CUT;
    }
    // A UTF-8 title cut in the middle of a character would end in bytes that
    // are no character.
    if (flags & FIELD_CUT) length = CharacterBoundaryBefore(text, length, catalogue_state.catalogue_encoding);
    text[length] = 0;
    return flags;
}

// Decides how the titles are read from the whole file's bytes, and leaves the
// stream at its start.
static void DecideCatalogueEncoding(Stream *stream)
{
    catalogue_state.catalogue_encoding = TEXT_LATIN1;
    StreamSeek(stream, 0, SEEK_END);
    int size = StreamTell(stream);
    StreamSeek(stream, 0, SEEK_SET);
    char *bytes = size > 0 ? (char *)MemAlloc((size_t)size) : nullptr;
    if (bytes) {
        int got = StreamRead(bytes, 1, size, stream);
        catalogue_state.catalogue_encoding = DecideTextEncoding(bytes, got > 0 ? got : 0);
        MemFree(bytes);
    }
    StreamSeek(stream, 0, SEEK_SET);
}

// A UTF-8 byte-order mark before the first record would become part of its
// first word: "topic" would no longer be read as a topic.
static void SkipByteOrderMark(Stream *stream)
{
    char start[3] = {0, 0, 0};
    int got = StreamRead(start, 1, 3, stream);
    if (got != 3 || memcmp(start, UTF8_BYTE_ORDER_MARK, 3) != 0) StreamSeek(stream, 0, SEEK_SET);
}

static char catalogue_failure[FILE_REFUSAL_LENGTH];

const char *CatalogueLoadFailure() { return catalogue_failure; }

// The catalogue holds at most 64 short records: anything much larger is not one.
static int RefuseLargeCatalogue(Stream *stream)
{
    StreamSeek(stream, 0, SEEK_END);
    int size = StreamTell(stream);
    StreamSeek(stream, 0, SEEK_SET);
    if (size >= 0 && size <= CATALOGUE_MAX_BYTES) return 0;
    char limit[FILE_REFUSAL_LENGTH];
    DescribeSizeLimit(CATALOGUE_MAX_BYTES, limit, sizeof limit);
    snprintf(catalogue_failure, sizeof catalogue_failure, "'velq.cfg' %.90s", limit);
    return 1;
}

// One warning line on standard output for what did not fit the table.
static void ReportCatalogueShape(int too_many, int flags)
{
    const char *parts[3] = {too_many ? "more than 64 records, the rest is ignored" : nullptr,
                            flags & FIELD_CUT ? "fields longer than 63 bytes cut" : nullptr,
                            flags & FIELD_NUL ? "fields holding a NUL byte end at it" : nullptr};
    char line[200] = "";
    for (const char *part : parts) {
        if (!part) continue;
        size_t used = strlen(line);
        snprintf(line + used, sizeof line - used, "%s%s", line[0] ? "; " : "", part);
    }
    if (line[0]) printf("- catalogue: %s\n", line);
}

int LoadCatalogue()
{
    catalogue_failure[0] = 0;
    Stream *stream = StreamOpen("velq.cfg", "rb");
    if (stream == nullptr) {
        snprintf(catalogue_failure, sizeof catalogue_failure, "%s",
                 ContentRefusal()[0] ? ContentRefusal() : "'velq.cfg' was not found");
        return 0;
    }
    if (RefuseLargeCatalogue(stream)) {
        StreamClose(stream);
        return 0;
    }
    catalogue_state.catalogue_count = 0;
    catalogue_state.catalogue_overflow = -1;
    DecideCatalogueEncoding(stream);
    SkipByteOrderMark(stream);
    int flags = 0;
    while (SkipToWord(stream)) {
        if (catalogue_state.catalogue_count == CATALOGUE_MAX) {
            catalogue_state.catalogue_overflow = StreamTell(stream);
            break;
        }
        CatalogueEntry *entry = &catalogue_state.catalogue[catalogue_state.catalogue_count];
        std::memset(entry, 0, sizeof *entry);
        catalogue_state.catalogue_positions[catalogue_state.catalogue_count] = StreamTell(stream);
        int met = ScanWord(stream, entry->group);
        if (SkipToWord(stream)) met |= ScanWord(stream, entry->name);
        met |= ReadText(stream, entry->text);
        catalogue_state.catalogue_faults[catalogue_state.catalogue_count] = met;
        flags |= met;
        catalogue_state.catalogue_count++;
    }
    StreamClose(stream);
    ReportCatalogueShape(catalogue_state.catalogue_overflow >= 0, flags);
    ReadSoundNames();
    return 1;
}

// Index of the first record matching group (and name, when given), or -1.
static int FindRecord(const char *group, const char *name)
{
    for (int i = 0; i < catalogue_state.catalogue_count; i++)
        if (NamesEqualIgnoringCase(catalogue_state.catalogue[i].group, group) &&
            (name == nullptr || NamesEqualIgnoringCase(catalogue_state.catalogue[i].name, name)))
            return i;
    return -1;
}

void FindCatalogueText(char *buffer, const char *group, const char *name)
{
    buffer[0] = 0;
    int index = FindRecord(group, name);
    if (index >= 0) snprintf(buffer, CATALOGUE_FIELD, "%s", catalogue_state.catalogue[index].text);
}

// Like FindCatalogueText into a buffer of `size` bytes (the music name has 80).
static void CopySoundName(char *buffer, int size, const char *group, const char *name)
{
    char text[CATALOGUE_FIELD];
    FindCatalogueText(text, group, name);
    snprintf(buffer, size, "%s", text);
}

void ReadSoundNames()
{
    CopySoundName(sound_state.music_file, sizeof sound_state.music_file, "!music", "main");
    CopySoundName(sound_state.sfx_article_file, sizeof sound_state.sfx_article_file, "!sound", "article");
    CopySoundName(sound_state.sfx_page_file, sizeof sound_state.sfx_page_file, "!sound", "page");
    CopySoundName(sound_state.sfx_back_file, sizeof sound_state.sfx_back_file, "!sound", "back");
}

// Table index of the position-th record of group key, or -1.
static int FindNthOfGroup(int position, const char *key)
{
    for (int i = 0; i < catalogue_state.catalogue_count; i++)
        if (NamesEqualIgnoringCase(catalogue_state.catalogue[i].group, key) && position-- == 0) return i;
    return -1;
}

int Menu2Index(int position)
{
    int index = position >= 0 ? FindNthOfGroup(position, "topic") : -1;
    if (index >= 0) return index;
    VelqException("menu-index not found!");
    return 0;
}

int CountGroup(const char *key)
{
    int count = 0;
    for (int i = 0; i < catalogue_state.catalogue_count; i++)
        if (NamesEqualIgnoringCase(catalogue_state.catalogue[i].group, key)) count++;
    return count;
}

int GroupIndex(int position, const char *key)
{
    int index = position >= 0 ? FindNthOfGroup(position, key) : -1;
    if (index >= 0) return index;
    VelqException("Topic index not found!");
    return 0;
}

void SplitTitle(const char *text, char *left, char *right)
{
    const char *tilde = strchr(text, '~');
    int left_length = tilde ? static_cast<int>(tilde - text) : static_cast<int>(strlen(text));
    if (left_length > TITLE_PART - 1) left_length = TITLE_PART - 1;
    memcpy(left, text, left_length);
    left[left_length] = 0;
    snprintf(right, TITLE_PART, "%s", tilde ? tilde + 1 : "");
}
