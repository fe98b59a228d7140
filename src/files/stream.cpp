#include "files/stream.h"

#include <cstring>

#include "files/archive.h"
#include "files/diskfile.h"
#include "files/memory.h"
#include "files/names.h"

enum {
    ARCHIVE_NAME_BUFFER = 128,
    CONTENT_PATH_MAX = 255,  // prefix + name; longer paths are not found (never cut)
    BUILTIN_ENTRY_SIZE = 64,
    BUILTIN_NAME_SIZE = 56,
    SEARCH_PREFIXES = 13,
};

static char archive_name[ARCHIVE_NAME_BUFFER] = "data.cr";

static const char SearchPrefixes[SEARCH_PREFIXES][32] = {
    "",        "tex\\",      "lens\\",    "spher2c\\", "misc\\", "spher\\", "spherc\\",
    "phong\\", "hellenvc\\", "hellenv\\", "env\\",     "vtx\\",  "data\\",
};

// The table compiled into the program: a count of 0 and nothing else.
static const unsigned char empty_builtin_image[4] = {0, 0, 0, 0};
static const unsigned char *builtin_image = empty_builtin_image;

static struct {
    int initialised;
    FILE *file;
    ArchiveDirectory directory;  // count 0 when no archive is open
} archive;

static void CopyCut(char *to, size_t room, const char *from)
{
    size_t length = strnlen(from, room - 1);
    memcpy(to, from, length);
    to[length] = 0;
}

// ---- archive ----------------------------------------------------------------------

void CloseArchive()
{
    FreeArchiveDirectory(&archive.directory);
    if (archive.file) fclose(archive.file);
    archive.file = nullptr;
    archive.initialised = 0;
}

void SetArchive(const char *name)
{
    CopyCut(archive_name, sizeof archive_name, name ? name : "");
    OpenArchive();
}

void OpenArchive()
{
    CloseArchive();
    archive.initialised = 1;
    char path[CONTENT_PATH_MAX + 1];
    if (!FindContentFile(archive_name, path, sizeof path)) return;
    FILE *file = fopen(path, "rb");
    if (!file) return;
    // A damaged directory leaves the program without an archive, as a missing file does.
    if (!ReadArchiveDirectory(file, &archive.directory)) {
        fclose(file);
        return;
    }
    archive.file = file;
}

const ArchiveDirectory *ContentArchive()
{
    if (!archive.initialised) OpenArchive();
    return archive.file ? &archive.directory : nullptr;
}

// ---- opening ----------------------------------------------------------------------

static Stream *NewStream(int kind, const char *name)
{
    Stream *stream = static_cast<Stream *>(MemAlloc(sizeof(Stream)));
    if (!stream) return nullptr;
    memset(stream, 0, sizeof *stream);
    stream->kind = kind;
    CopyCut(stream->name, sizeof stream->name, name);
    return stream;
}

// 1 found (stream in *result, or null when the mode is refused), 0 not in the table.
static int OpenBuiltin(const char *name, const char *mode, Stream **result)
{
    uint32_t count = ReadLittleWord(builtin_image);
    const unsigned char *records = builtin_image + 4;
    const unsigned char *data = records + static_cast<size_t>(count) * BUILTIN_ENTRY_SIZE;
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char *record = records + static_cast<size_t>(i) * BUILTIN_ENTRY_SIZE;
        if (!NamesEqualIgnoringCase(reinterpret_cast<const char *>(record), name)) continue;
        *result = nullptr;
        if (!NamesEqualIgnoringCase(mode, "rb")) return 1;
        Stream *stream = NewStream(STREAM_BUILTIN, name);
        if (!stream) return 1;
        stream->data = const_cast<unsigned char *>(data + ReadLittleWord(record + BUILTIN_NAME_SIZE));
        stream->size = static_cast<int>(ReadLittleWord(record + BUILTIN_NAME_SIZE + 4));
        *result = stream;
        return 1;
    }
    return 0;
}

int SetBuiltinTable(const unsigned char *image, size_t size)
{
    builtin_image = empty_builtin_image;
    if (!image) return 1;
    if (size < 4) return 0;
    uint64_t count = ReadLittleWord(image);
    uint64_t data_start = 4 + count * BUILTIN_ENTRY_SIZE;
    if (data_start > size) return 0;
    for (uint64_t i = 0; i < count; i++) {
        const unsigned char *record = image + 4 + i * BUILTIN_ENTRY_SIZE;
        uint64_t offset = ReadLittleWord(record + BUILTIN_NAME_SIZE);
        uint64_t length = ReadLittleWord(record + BUILTIN_NAME_SIZE + 4);
        if (!memchr(record, 0, BUILTIN_NAME_SIZE) || length > 0x7FFFFFFF || data_start + offset + length > size)
            return 0;
    }
    builtin_image = image;
    return 1;
}

// The stream interface only reads: a loose file is never opened in a mode that
// could create, truncate or append to the magazine's content.
static int ReadOnlyMode(const char *mode) { return !strpbrk(mode, "wa+"); }

// The first prefix under which `name` is a usable file. A file that stands there
// but is refused leaves its reason in `refusal` (the first one met).
static Stream *OpenLoose(const char *name, const char *mode, char *refusal, int refusal_size)
{
    if (!ReadOnlyMode(mode)) return nullptr;
    for (int i = 0; i < SEARCH_PREFIXES; i++) {
        size_t prefix_length = strlen(SearchPrefixes[i]);
        size_t name_length = strlen(name);
        if (prefix_length + name_length > CONTENT_PATH_MAX) continue;
        char wanted[CONTENT_PATH_MAX + 1];
        memcpy(wanted, SearchPrefixes[i], prefix_length);
        memcpy(wanted + prefix_length, name, name_length + 1);
        char path[CONTENT_PATH_MAX + 1];
        if (!FindContentFile(wanted, path, sizeof path)) {
            if (!refusal[0]) snprintf(refusal, (size_t)refusal_size, "%s", ContentRefusal());
            continue;
        }
        char why[FILE_REFUSAL_LENGTH];
        // Read-only whatever the mode says otherwise ("r" and "rb" are alike here).
        FILE *file = OpenRegularFile(path, STREAM_MAX_BYTES, why, sizeof why);
        if (!file) {
            if (!refusal[0]) snprintf(refusal, (size_t)refusal_size, "'%.60s' %.90s", wanted, why);
            continue;
        }
        Stream *stream = NewStream(STREAM_DISK, name);
        if (!stream) {
            fclose(file);
            return nullptr;
        }
        stream->file = file;
        return stream;
    }
    return nullptr;
}

static Stream *OpenArchived(const char *name, const char *mode)
{
    if (!archive.file) return nullptr;
    int index = FindArchiveEntry(&archive.directory, name);
    if (index < 0 || !NamesEqualIgnoringCase(mode, "rb")) return nullptr;
    int size = 0;
    unsigned char *content = ReadArchiveEntry(&archive.directory, index, &size);
    if (!content) return nullptr;
    Stream *stream = NewStream(STREAM_ARCHIVE, name);
    if (!stream) {
        MemFree(content);
        return nullptr;
    }
    stream->file = archive.file;
    stream->file_offset = archive.directory.entries[index].data_offset;
    stream->data = content;
    stream->size = size;
    return stream;
}

Stream *StreamOpen(const char *name, const char *mode)
{
    if (!name || !mode) return nullptr;
    if (!archive.initialised) OpenArchive();
    Stream *stream = nullptr;
    SetContentRefusal("");
    if (OpenBuiltin(name, mode, &stream)) return stream;
    char refusal[FILE_REFUSAL_LENGTH] = "";
    stream = OpenLoose(name, mode, refusal, sizeof refusal);
    if (!stream) stream = OpenArchived(name, mode);
    // A refused loose file with no archive entry to stand in for it: say why.
    SetContentRefusal(stream ? "" : refusal);
    return stream;
}

void StreamClose(Stream *stream)
{
    if (!stream) return;
    if (stream->kind == STREAM_DISK && stream->file) fclose(stream->file);
    if (stream->kind == STREAM_ARCHIVE) MemFree(stream->data);
    MemFree(stream);
}

// ---- reading ----------------------------------------------------------------------

int StreamGetc(Stream *stream)
{
    if (!stream) return -1;
    if (stream->kind == STREAM_DISK) return fgetc(stream->file);
    if (stream->position >= stream->size) return 0;
    return stream->data[stream->position++];
}

int StreamRead(void *buffer, int element_size, int count, Stream *stream)
{
    if (!stream || !buffer || element_size <= 0 || count <= 0) return 0;
    if (stream->kind == STREAM_DISK)
        return static_cast<int>(
            fread(buffer, static_cast<size_t>(element_size), static_cast<size_t>(count), stream->file));
    if (stream->position >= stream->size) return 0;
    int64_t wanted = static_cast<int64_t>(element_size) * count;
    int64_t left = stream->size - stream->position;
    int64_t copied = wanted < left ? wanted : left;
    memcpy(buffer, stream->data + stream->position, static_cast<size_t>(copied));
    stream->position += static_cast<int>(copied);
    // A trailing partial element is consumed but not counted.
    return static_cast<int>(copied / element_size);
}

void StreamSeek(Stream *stream, int offset, int whence)
{
    if (!stream) return;
    if (stream->kind == STREAM_DISK) {
        fseek(stream->file, offset, whence);
        return;
    }
    int64_t size = stream->size;
    int64_t target;
    switch (whence) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(stream->position) + offset; break;
    case 2: target = size + offset; break;
    default: return;
    }
    // From start or current, the last reachable position is size - 1; from the
    // end it is size. A negative result (also size - 1 of an empty stream) is 0.
    if (whence == 2) {
        if (target > size) target = size;
    } else if (target >= size) {
        target = size - 1;
    }
    if (target < 0) target = 0;
    stream->position = static_cast<int>(target);
}

int StreamTell(Stream *stream)
{
    if (!stream) return -1;
    if (stream->kind == STREAM_DISK) return static_cast<int>(ftell(stream->file));
    return stream->position;
}

int StreamEof(Stream *stream)
{
    if (!stream) return 1;
    if (stream->kind == STREAM_DISK) return feof(stream->file);
    return stream->position >= stream->size;
}

static int IsScanSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int StreamScan(Stream *stream, const char *format, void *out)
{
    if (!stream || !format) return 0;
    if (stream->kind == STREAM_DISK) return fscanf(stream->file, format, out);
    const unsigned char *text = stream->data + stream->position;
    int left = stream->size - stream->position;
    if (stream->kind == STREAM_ARCHIVE) {
        // Archive content always has a NUL after it.
        sscanf(reinterpret_cast<const char *>(text), format, out);
    } else {
        // Built-in content need not end in a NUL: scan a terminated copy.
        char *copy = static_cast<char *>(MemAlloc(static_cast<size_t>(left) + 1));
        if (copy) {
            memcpy(copy, text, static_cast<size_t>(left));
            copy[left] = 0;
            sscanf(copy, format, out);
            MemFree(copy);
        }
    }
    // Advance past the blanks and then one whitespace-delimited word, whatever the
    // format converted (a "%s" read stops at white space or the content's end).
    int at = 0;
    while (at < left && text[at] <= 0x20) at++;
    while (at < left && text[at] != 0 && !IsScanSpace(text[at])) at++;
    stream->position += at;
    return 0;
}
