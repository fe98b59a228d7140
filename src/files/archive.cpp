/*
 * Reads and writes a little-endian archive whose 16-byte header gives, at bytes 8 and 12, the
 * offset and count of a directory of 80-byte entry records. ReadArchiveDirectory must succeed
 * first: it checks that the directory fits the file and copies the records into memory.
 * FindArchiveEntry and ReadArchiveEntry then work on that copy and the open FILE, and
 * ReadArchiveEntry checks each entry with ArchiveEntryUsable before reading. BuildArchive goes the
 * other way: it checks the sources and decides per entry whether the LZRW3 form is kept. It then
 * lays out the header, the data in source order and the directory last, all in one buffer.
 */
#include "files/archive.h"

#include <climits>
#include <cstring>

#include "files/lzrw3.h"
#include "files/memory.h"
#include "files/names.h"

// Assembles low byte first, so the bytes 44 33 22 11 give 0x11223344.
uint32_t ReadLittleWord(const unsigned char *p)
{
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

static void WriteWord(unsigned char *p, uint32_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

// fseek takes a long, so an offset above LONG_MAX is refused rather than cast. The function
// returns 1 only when every requested byte was read.
static int ReadExactly(FILE *file, uint64_t offset, void *buffer, size_t size)
{
    if (offset > static_cast<uint64_t>(LONG_MAX)) return 0;
    if (fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return 0;
    return fread(buffer, 1, size, file) == size;
}

int ReadArchiveDirectory(FILE *file, ArchiveDirectory *directory)
{
    // Zeroing first means a failed call leaves entries null and count 0.
    memset(directory, 0, sizeof *directory);
    if (!file || fseek(file, 0, SEEK_END) != 0) return 0;
    long end = ftell(file);
    if (end < ARCHIVE_HEADER_SIZE) return 0;
    unsigned char header[ARCHIVE_HEADER_SIZE];
    if (!ReadExactly(file, 0, header, sizeof header)) return 0;
    uint64_t file_size = static_cast<uint64_t>(end);
    // The first 8 header bytes are copied into directory->header but never checked. As an example
    // of the bound below, 3 entries at offset 100 need a file of at least 100 + 240 = 340 bytes.
    uint64_t offset = ReadLittleWord(header + 8);
    uint64_t count = ReadLittleWord(header + 12);
    // 64-bit sums: a 32-bit count times 80 plus a 32-bit offset cannot wrap.
    if (offset + count * ARCHIVE_ENTRY_SIZE > file_size) return 0;
    ArchiveEntry *entries = nullptr;
    if (count) {
        size_t bytes = static_cast<size_t>(count) * ARCHIVE_ENTRY_SIZE;
        unsigned char *raw = static_cast<unsigned char *>(MemAlloc(bytes));
        entries = static_cast<ArchiveEntry *>(MemAlloc(static_cast<size_t>(count) * sizeof(ArchiveEntry)));
        if (!raw || !entries || !ReadExactly(file, offset, raw, bytes)) {
            MemFree(raw);
            MemFree(entries);
            return 0;
        }
        // Each record holds four words at bytes 0, 4, 8 and 12, then the 64-byte name at byte 16,
        // which is copied as stored.
        for (uint64_t i = 0; i < count; i++) {
            const unsigned char *record = raw + i * ARCHIVE_ENTRY_SIZE;
            entries[i].data_offset = ReadLittleWord(record);
            entries[i].method = ReadLittleWord(record + 4);
            entries[i].packed_size = ReadLittleWord(record + 8);
            entries[i].unpacked_size = ReadLittleWord(record + 12);
            memcpy(entries[i].name, record + 16, ARCHIVE_NAME_SIZE);
        }
        MemFree(raw);
    }
    directory->file = file;
    directory->file_size = file_size;
    memcpy(directory->header, header, sizeof header);
    directory->entries = entries;
    // The count fits the file at 80 bytes a record, so it is far below INT_MAX
    // for any file a long can address.
    directory->count = static_cast<int>(count);
    return 1;
}

// Clears the entries, count and file pointer but leaves the FILE open for its owner to close.
void FreeArchiveDirectory(ArchiveDirectory *directory)
{
    MemFree(directory->entries);
    directory->entries = nullptr;
    directory->count = 0;
    directory->file = nullptr;
}

static int NameTerminated(const ArchiveEntry *entry) { return memchr(entry->name, 0, ARCHIVE_NAME_SIZE) != nullptr; }

int ArchiveEntryUsable(const ArchiveDirectory *directory, const ArchiveEntry *entry)
{
    if (!NameTerminated(entry)) return 0;
    // Streams keep their size in an int and add a NUL.
    if (entry->unpacked_size >= static_cast<uint32_t>(INT_MAX)) return 0;
    // The bytes on disk are unpacked_size for a stored entry and packed_size for an LZRW3 one. The
    // sum is taken in 64 bits so it cannot wrap. For example, offset 1000 with 200 packed bytes in
    // a 1150-byte file gives 1200 and is refused.
    uint64_t stored;
    if (entry->method == ARCHIVE_STORED)
        stored = entry->unpacked_size;
    else if (entry->method == ARCHIVE_LZRW3)
        stored = entry->packed_size;
    else
        return 0;
    return static_cast<uint64_t>(entry->data_offset) + stored <= directory->file_size;
}

int FindArchiveEntry(const ArchiveDirectory *directory, const char *name)
{
    if (!name) return -1;
    // A linear scan, so the first case-insensitive match wins.
    for (int i = 0; i < directory->count; i++) {
        const ArchiveEntry *entry = &directory->entries[i];
        if (NameTerminated(entry) && NamesEqualIgnoringCase(entry->name, name)) return i;
    }
    return -1;
}

unsigned char *ReadArchiveEntry(const ArchiveDirectory *directory, int index, int *size)
{
    if (index < 0 || index >= directory->count) return nullptr;
    const ArchiveEntry *entry = &directory->entries[index];
    if (!ArchiveEntryUsable(directory, entry)) return nullptr;
    size_t length = entry->unpacked_size;
    unsigned char *content = nullptr;
    if (entry->method == ARCHIVE_STORED) {
        content = static_cast<unsigned char *>(MemAlloc(length + 1));
        if (!content) return nullptr;
        if (!ReadExactly(directory->file, entry->data_offset, content, length)) {
            MemFree(content);
            return nullptr;
        }
    } else {
        // A packed size of 0 still gets a 1-byte buffer so the allocation can succeed. If the read
        // fails, UnpackBlock is not called and content stays null.
        unsigned char *packed = static_cast<unsigned char *>(MemAlloc(entry->packed_size ? entry->packed_size : 1));
        if (!packed) return nullptr;
        if (ReadExactly(directory->file, entry->data_offset, packed, entry->packed_size))
            content = UnpackBlock(packed, entry->packed_size, length);
        MemFree(packed);
        if (!content) return nullptr;
    }
    // The trailing NUL lets text entries be used as C strings. It is the reason the stored buffer
    // has length + 1 bytes.
    content[length] = 0;
    if (size) *size = static_cast<int>(length);
    return content;
}

// ---- writing ------------------------------------------------------------------------

static int EndsWithIgnoringCase(const char *text, const char *suffix)
{
    size_t a = strlen(text), b = strlen(suffix);
    return a >= b && NamesEqualIgnoringCase(text + a - b, suffix);
}

int IsJpegContent(const char *name, const unsigned char *data, size_t size)
{
    // A JPEG is recognised by the start-of-image bytes FF D8 FF, or else by its extension. A null
    // name leaves only the byte test.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return 1;
    return name && (EndsWithIgnoringCase(name, ".jpg") || EndsWithIgnoringCase(name, ".jpeg") ||
                    EndsWithIgnoringCase(name, ".jpe"));
}

static void SetError(char *error, int error_size, const char *format, const char *detail)
{
    if (error && error_size > 0) snprintf(error, static_cast<size_t>(error_size), format, detail);
}

struct PlannedEntry {
    unsigned char *packed;  // null when stored
    size_t stored_size;
};

unsigned char *BuildArchive(const ArchiveSource *sources, int count, size_t *size, char *error, int error_size)
{
    if (count < 0 || (count && !sources)) {
        SetError(error, error_size, "%s", "bad entry list");
        return nullptr;
    }
    for (int i = 0; i < count; i++) {
        size_t length = sources[i].name ? strlen(sources[i].name) : 0;
        // Names must fit the 64-byte field with its NUL. Sizes must stay below INT_MAX so that
        // ArchiveEntryUsable lets a reader open them.
        if (length == 0 || length >= ARCHIVE_NAME_SIZE) {
            SetError(error, error_size, "entry name '%s' must have 1 to 63 characters",
                     sources[i].name ? sources[i].name : "");
            return nullptr;
        }
        if (sources[i].size >= static_cast<size_t>(INT_MAX)) {
            SetError(error, error_size, "'%s' is too large for an archive entry (2 GB at most)", sources[i].name);
            return nullptr;
        }
        // Duplicates are refused because FindArchiveEntry returns the first case-insensitive
        // match, so a later entry of the same name could never be found.
        for (int j = 0; j < i; j++)
            if (NamesEqualIgnoringCase(sources[i].name, sources[j].name)) {
                SetError(error, error_size, "two entries are named '%s' (names ignore case)", sources[i].name);
                return nullptr;
            }
    }
    PlannedEntry *plan = static_cast<PlannedEntry *>(MemAlloc(sizeof(PlannedEntry) * (count ? count : 1)));
    if (!plan) {
        SetError(error, error_size, "%s", "out of memory");
        return nullptr;
    }
    uint64_t total = ARCHIVE_HEADER_SIZE;
    int ok = 1;
    for (int i = 0; i < count; i++) {
        plan[i].packed = nullptr;
        plan[i].stored_size = sources[i].size;
        // Packing is skipped for entries marked store and for empty ones. A packed result is kept
        // only when strictly smaller, so 1000 bytes that pack to 1000 stay stored.
        if (!sources[i].store && sources[i].size) {
            size_t packed_size = 0;
            unsigned char *packed = PackBlock(sources[i].data, sources[i].size, &packed_size);
            if (!packed) {
                SetError(error, error_size, "out of memory packing '%s'", sources[i].name);
                ok = 0;
                count = i;  // free what was planned so far
                break;
            }
            if (packed_size < sources[i].size) {
                plan[i].packed = packed;
                plan[i].stored_size = packed_size;
            } else {
                MemFree(packed);
            }
        }
        total += plan[i].stored_size;
    }
    uint64_t directory_offset = total;
    // As an example, entries stored at 100 bytes and packed to 40 sit at offsets 16 and 116. The
    // directory then starts at 156, and the total is 156 + 2 * 80 = 316.
    total += static_cast<uint64_t>(count) * ARCHIVE_ENTRY_SIZE;
    // Every offset and size in the file is a 32-bit word, so a larger image could not record its
    // own layout.
    if (ok && total > UINT32_MAX) {
        SetError(error, error_size, "%s", "archive would exceed 4 GB");
        ok = 0;
    }
    // The image is not zeroed, because the header, the contiguous data and the full directory
    // records together write every one of its bytes.
    unsigned char *image = ok ? static_cast<unsigned char *>(MemAlloc(static_cast<size_t>(total))) : nullptr;
    if (ok && !image) SetError(error, error_size, "%s", "out of memory");
    if (image) {
        memcpy(image, "VELQ", 4);
        WriteWord(image + 4, ARCHIVE_VERSION);
        WriteWord(image + 8, static_cast<uint32_t>(directory_offset));
        WriteWord(image + 12, static_cast<uint32_t>(count));
        size_t at = ARCHIVE_HEADER_SIZE;
        for (int i = 0; i < count; i++) {
            unsigned char *record = image + directory_offset + static_cast<size_t>(i) * ARCHIVE_ENTRY_SIZE;
            WriteWord(record, static_cast<uint32_t>(at));
            WriteWord(record + 4, plan[i].packed ? ARCHIVE_LZRW3 : ARCHIVE_STORED);
            WriteWord(record + 8, static_cast<uint32_t>(plan[i].stored_size));
            WriteWord(record + 12, static_cast<uint32_t>(sources[i].size));
            // Clearing the field before copying at most 63 characters leaves the NUL that the
            // reader's NameTerminated check needs.
            memset(record + 16, 0, ARCHIVE_NAME_SIZE);
            memcpy(record + 16, sources[i].name, strlen(sources[i].name));
            const unsigned char *bytes = plan[i].packed ? plan[i].packed : sources[i].data;
            if (plan[i].stored_size) memcpy(image + at, bytes, plan[i].stored_size);
            at += plan[i].stored_size;
        }
        *size = static_cast<size_t>(total);
    }
    // Packed buffers are freed on every path, including success, since their bytes have already
    // been copied into the image.
    for (int i = 0; i < count; i++) MemFree(plan[i].packed);
    MemFree(plan);
    return image;
}
