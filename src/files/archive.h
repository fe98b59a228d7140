// The packed archive "data\velq.dat": reading its directory and entries (the
// viewer's streams and velq-pack share this code) and writing new archives.
//
// Layout, all integers unsigned 32-bit little-endian:
//   header (16 bytes): two words the reader does not interpret (VELQ writes the
//     magic "VELQ" and format version 1), the directory offset, the entry count;
//   directory: count records of 80 bytes (ArchiveEntry) at the directory offset;
//   entry data anywhere in the file: method 0 stores unpacked_size bytes, method 3
//     stores one LZRW3 block of packed_size bytes.
// A reader never trusts the file: a directory that does not fit the file means no
// archive; an entry whose name has no NUL or whose bytes lie outside the file
// cannot be opened (ArchiveEntryUsable).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum {
    ARCHIVE_HEADER_SIZE = 16,
    ARCHIVE_ENTRY_SIZE = 80,
    ARCHIVE_NAME_SIZE = 64,  // NUL included: names have at most 63 characters
    ARCHIVE_STORED = 0,
    ARCHIVE_LZRW3 = 3,
    ARCHIVE_VERSION = 1,
};

struct ArchiveEntry {
    uint32_t data_offset;
    uint32_t method;
    uint32_t packed_size;
    uint32_t unpacked_size;
    char name[ARCHIVE_NAME_SIZE];  // as stored; not NUL-terminated in a damaged file
};

struct ArchiveDirectory {
    FILE *file;  // not owned
    uint64_t file_size;
    unsigned char header[ARCHIVE_HEADER_SIZE];
    ArchiveEntry *entries;  // MemAlloc'd, count records
    int count;
};

// Reads and checks the header and directory of an open archive file. Returns 1,
// or 0 (nothing allocated) when the file is not a readable archive.
int ReadArchiveDirectory(FILE *file, ArchiveDirectory *directory);
void FreeArchiveDirectory(ArchiveDirectory *directory);

// 1 when the entry's name is NUL-terminated, its method is 0 or 3 and the bytes
// it names lie inside the file.
int ArchiveEntryUsable(const ArchiveDirectory *directory, const ArchiveEntry *entry);

// Index of the first entry whose name equals `name` ignoring ASCII letter case,
// or -1. Entries with an unterminated name never match.
int FindArchiveEntry(const ArchiveDirectory *directory, const char *name);

// Reads (and expands) entry `index` whole: a MemAlloc'd buffer of its unpacked
// size plus a NUL, size in *size. Null for a damaged entry, a read error or no
// memory. Moves the file position.
unsigned char *ReadArchiveEntry(const ArchiveDirectory *directory, int index, int *size);

// An unsigned 32-bit little-endian word of the archive or the built-in table.
uint32_t ReadLittleWord(const unsigned char *p);

// ---- writing ------------------------------------------------------------------------

struct ArchiveSource {
    const char *name;  // entry name, 1..63 characters
    const unsigned char *data;
    size_t size;
    int store;  // 1: keep method 0 whatever the packed size (pictures read in place)
};

// Builds an archive image in memory: header, entry data in the given order, then
// the directory. Each entry is LZRW3-packed when that is smaller and `store` is
// 0, else stored. The same sources always give the same bytes. Returns a
// MemAlloc'd image and its size, or null with a reason in `error`.
unsigned char *BuildArchive(const ArchiveSource *sources, int count, size_t *size, char *error, int error_size);

// 1 when the content should stay stored: a JPEG picture by its name or its bytes.
int IsJpegContent(const char *name, const unsigned char *data, size_t size);
