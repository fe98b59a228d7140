// Whole files on disk, read and written safely whatever stands at a path: only
// regular files are read (a FIFO would block the reader, a device such as
// /dev/zero would never end, a directory holds no content), each with a size
// limit; files are written through a temporary beside them and renamed into place.
#pragma once
#include <cstddef>
#include <cstdio>

enum { FILE_REFUSAL_LENGTH = 160 };  // room for a reason text, NUL included

// Opens `path` for reading ("rb") when it is a regular file of at most max_bytes
// bytes. The open itself never blocks: a FIFO is refused, not waited on. Returns
// the file, or null with the reason in `why` (why_size bytes), worded to follow
// the file's name: "was not found", "is not a regular file", "is larger than 64
// KiB", "cannot be opened: <the system's text>".
FILE *OpenRegularFile(const char *path, long long max_bytes, char *why, int why_size);

// Replaces `path` with `size` bytes of `data`: they go to a new temporary file in
// the same folder, with permissions `mode` less the umask, are flushed to disk and
// renamed over `path`, so a reader sees the old file or the new one, never a part.
// Returns 1, or 0 with the reason in `why`; no temporary file is left behind.
int WriteFileReplacing(const char *path, const void *data, size_t size, int mode, char *why, int why_size);

// Makes every missing folder of `path` up to and including its last component
// (include_last = 1) or up to its parent (include_last = 0), each with `mode`
// less the umask. Returns 1, or 0 with errno set when one cannot be made (a
// file in the way: ENOTDIR; a path over 4095 characters: ENAMETOOLONG).
int MakeFolders(const char *path, int include_last, int mode);

// Writes "is larger than N KiB" (or bytes, MiB, GiB) for a limit of `bytes`.
void DescribeSizeLimit(long long bytes, char *text, int size);
