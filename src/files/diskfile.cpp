// Whole files on disk (see diskfile.h).
#include "files/diskfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/memory.h"

static void SetReason(char *why, int why_size, const char *text)
{
    if (why && why_size > 0) snprintf(why, (size_t)why_size, "%s", text);
}

void DescribeSizeLimit(long long bytes, char *text, int size)
{
    static const char *const units[] = {"bytes", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (unit < 3 && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        unit++;
    }
    snprintf(text, (size_t)size, "is larger than %lld %s", bytes, units[unit]);
}

FILE *OpenRegularFile(const char *path, long long max_bytes, char *why, int why_size)
{
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting
    // for one; the mode is put back to blocking before anything is read.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    char reason[FILE_REFUSAL_LENGTH];
    if (fd < 0) {
        if (errno == ENOENT)
            snprintf(reason, sizeof reason, "was not found");
        else
            snprintf(reason, sizeof reason, "cannot be opened: %s", strerror(errno));
        SetReason(why, why_size, reason);
        return nullptr;
    }
    struct stat info;
    reason[0] = 0;
    if (fstat(fd, &info) != 0) {
        snprintf(reason, sizeof reason, "cannot be opened: %s", strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        snprintf(reason, sizeof reason, "is not a regular file");
    } else if ((long long)info.st_size > max_bytes) {
        DescribeSizeLimit(max_bytes, reason, sizeof reason);
    } else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        snprintf(reason, sizeof reason, "cannot be opened: %s", strerror(errno));
    }
    FILE *file = reason[0] ? nullptr : fdopen(fd, "rb");
    if (!file) {
        if (!reason[0]) snprintf(reason, sizeof reason, "cannot be opened: %s", strerror(errno));
        SetReason(why, why_size, reason);
        close(fd);
    }
    return file;
}

static int WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        data += n;
        size -= (size_t)n;
    }
    return 1;
}

// Flushes the directory entry of a rename to disk; a file system that cannot sync
// directories still keeps the file, so a failure here does not count.
static void SyncDirectory(const char *directory)
{
    int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int WriteFileReplacing(const char *path, const void *data, size_t size, int mode, char *why, int why_size)
{
    size_t length = strlen(path);
    const char *slash = strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    if (!*base) {
        SetReason(why, why_size, "the name is a folder, not a file");
        return 0;
    }
    // The temporary is "FOLDER/.NAME.XXXXXX": beside the target, so the rename
    // stays on one file system, and hidden while it is written.
    size_t folder_length = slash ? (size_t)(slash - path) : 0;
    char *directory = (char *)MemAlloc(folder_length + 2);
    char *temporary = (char *)MemAlloc(length + 16);
    if (!directory || !temporary) {
        MemFree(directory);
        MemFree(temporary);
        SetReason(why, why_size, "out of memory");
        return 0;
    }
    if (!slash)
        snprintf(directory, 2, ".");
    else if (slash == path)
        snprintf(directory, 2, "/");
    else
        snprintf(directory, folder_length + 1, "%s", path);
    snprintf(temporary, length + 16, "%.*s.%s.XXXXXX", (int)(base - path), path, base);

    int stored = 0;
    int fd = mkstemp(temporary);
    if (fd < 0) {
        SetReason(why, why_size, strerror(errno));
    } else {
        // mkstemp makes the file private; the caller says who may read it.
        mode_t mask = umask(0);
        umask(mask);
        stored = fchmod(fd, (mode_t)mode & ~mask) == 0 && WriteAll(fd, (const char *)data, size) && fsync(fd) == 0;
        if (!stored) SetReason(why, why_size, strerror(errno));
        if (close(fd) != 0 && stored) {
            SetReason(why, why_size, strerror(errno));
            stored = 0;
        }
        if (stored && rename(temporary, path) != 0) {
            SetReason(why, why_size, strerror(errno));
            stored = 0;
        }
        if (stored)
            SyncDirectory(directory);
        else
            unlink(temporary);
    }
    MemFree(directory);
    MemFree(temporary);
    return stored;
}

int MakeFolders(const char *path, int include_last, int mode)
{
    char partial[4096];
    size_t length = strlen(path);
    if (length >= sizeof partial) {
        errno = ENAMETOOLONG;
        return 0;
    }
    memcpy(partial, path, length + 1);
    for (char *p = partial + 1;; p++) {
        if (*p != '/' && (*p != 0 || !include_last)) {
            if (*p == 0) return 1;
            continue;
        }
        char kept = *p;
        *p = 0;
        if (mkdir(partial, (mode_t)mode) != 0) {
            struct stat info;
            if (errno != EEXIST) return 0;
            if (stat(partial, &info) != 0 || !S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;  // a file stands where a folder must be
                return 0;
            }
        }
        *p = kept;
        if (!kept) return 1;
    }
}
