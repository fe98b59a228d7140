// One stream interface over the compiled-in table, loose files and the packed
// archive "data\velq.dat". Names are looked up in that order: built-in table, then
// loose files under the 13 search prefixes, then the archive. Archive entries are
// read (and expanded) whole at open, so a stream is a memory stream or a disk file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum StreamKind { STREAM_BUILTIN = 0, STREAM_ARCHIVE = 1, STREAM_DISK = 2 };

struct Stream {
    int kind;              // StreamKind
    FILE *file;            // disk: its own file; archive: the shared archive handle
    uint32_t file_offset;  // archive: the entry's data offset in the archive file
    unsigned char *data;   // memory kinds: the content (archive: owned, NUL after it)
    char name[56];         // the name as requested, cut to 55 characters
    int position;          // memory kinds: read position
    int size;              // memory kinds: content length
};

struct ArchiveDirectory;

void SetArchive(const char *name);
void OpenArchive();
// The directory of the archive the streams read (opened on first use), or null
// when there is none. Its entries are read with ReadArchiveEntry (files/archive.h).
const ArchiveDirectory *ContentArchive();
Stream *StreamOpen(const char *name, const char *mode);
void StreamClose(Stream *stream);
int StreamGetc(Stream *stream);
int StreamRead(void *buffer, int element_size, int count, Stream *stream);
void StreamSeek(Stream *stream, int offset, int whence);
int StreamTell(Stream *stream);
int StreamEof(Stream *stream);
int StreamScan(Stream *stream, const char *format, void *out);

// Closes the archive and forgets its directory; the next StreamOpen (or
// OpenArchive) reads it again. Streams opened from the archive must be closed
// first: they share its file handle. Shut-down and tests use it.
void CloseArchive();

// Replaces the compiled-in table (the program's own is empty) with `image`, laid
// out as a 32-bit entry count, count records of 64 bytes (name of 56 bytes with
// its NUL, data offset, size) and the data area; null restores the empty table.
// The image must outlive its streams. Returns 0 (and keeps the empty table) when
// the image is damaged.
int SetBuiltinTable(const unsigned char *image, size_t size);

// Content lookup: resolves a content name ("data\velq.dat", "DATA/verdanaB.TTF")
// to a path inside the magazine directory (the working directory). '\' and '/'
// both separate folders; absolute names and names with a ".." component are not
// found; a component that does not exist as written is matched ignoring ASCII
// case. Only a regular file is found, and only when its real path (symbolic
// links resolved) lies inside the magazine. Returns 1 and the path in `out`.
int FindContentFile(const char *name, char *out, int out_size);

// Largest loose content file StreamOpen reads (positions are ints).
enum { STREAM_MAX_BYTES = 1 << 30 };

// Why the last FindContentFile or StreamOpen found nothing although something
// stands under the name, as a sentence naming the path tried: "'welcome.txt' is
// not a regular file", "'note.txt' leads outside the magazine folder", "'x.jpg'
// is larger than 1 GiB". Empty when nothing of the name exists, or after success.
const char *ContentRefusal();
// Replaces that text; null or "" clears it.
void SetContentRefusal(const char *text);
