// The file watcher behind `velq --watch`: inotify on the folders of the watched
// files, so that an editor's save is seen whether it writes the file in place or
// writes a new file and renames it over the old one (which a watch on the file
// itself would lose). Reports name a file in a folder; only watched names count.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "files/names.h"
#include "platform/platform.h"

struct WatchedFile {
    int folder;  // watch descriptor of its folder
    char name[NAME_MAX + 1];
};

static int watch_fd = -1;
static int folders[MAX_WATCHED_FOLDERS];
static int folder_count = 0;
static WatchedFile files[MAX_WATCHED_FILES];
static int file_count = 0;

static const uint32_t CHANGES = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;

// Adds the folder's watch (inotify gives a folder one descriptor however often it
// is added). -1 when it cannot be watched or the table is full.
static int WatchFolder(const char *folder)
{
    int wd = inotify_add_watch(watch_fd, folder, CHANGES | IN_ONLYDIR);
    if (wd < 0) return -1;
    for (int i = 0; i < folder_count; i++)
        if (folders[i] == wd) return wd;
    if (folder_count == MAX_WATCHED_FOLDERS) {
        inotify_rm_watch(watch_fd, wd);
        return -1;
    }
    folders[folder_count++] = wd;
    return wd;
}

int PlatformWatchFile(const char *path)
{
    if (file_count == MAX_WATCHED_FILES) return 0;
    if (watch_fd < 0) watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_fd < 0) return 0;
    const char *slash = strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    char folder[PATH_MAX];
    if (!slash)
        snprintf(folder, sizeof folder, ".");
    else if (slash == path)
        snprintf(folder, sizeof folder, "/");
    else if ((size_t)(slash - path) < sizeof folder)
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - path), path);
    else
        return 0;
    if (!*name || strlen(name) > NAME_MAX) return 0;
    int wd = WatchFolder(folder);
    if (wd < 0) return 0;
    for (int i = 0; i < file_count; i++)
        if (files[i].folder == wd && NamesEqualIgnoringCase(files[i].name, name)) return 1;
    files[file_count].folder = wd;
    snprintf(files[file_count].name, sizeof files[file_count].name, "%s", name);
    file_count++;
    return 1;
}

void PlatformClearWatches()
{
    for (int i = 0; i < folder_count; i++) inotify_rm_watch(watch_fd, folders[i]);
    folder_count = 0;
    file_count = 0;
}

void PlatformStopWatching()
{
    PlatformClearWatches();
    if (watch_fd >= 0) close(watch_fd);
    watch_fd = -1;
}

static int IsWatched(const struct inotify_event *event)
{
    if (event->len == 0) return 0;  // about the folder itself
    for (int i = 0; i < file_count; i++)
        if (files[i].folder == event->wd && NamesEqualIgnoringCase(files[i].name, event->name)) return 1;
    return 0;
}

int PlatformTakeFileChange()
{
    if (watch_fd < 0 || file_count == 0) return 0;
    // Reports are whole records; the buffer holds at least one of the longest.
    alignas(struct inotify_event) char buffer[4096 + sizeof(struct inotify_event) + NAME_MAX + 1];
    int changed = 0;
    for (;;) {
        ssize_t got = read(watch_fd, buffer, sizeof buffer);
        if (got <= 0) break;  // EAGAIN: nothing more is pending
        for (char *p = buffer; p < buffer + got;) {
            const struct inotify_event *event = (const struct inotify_event *)p;
            if (IsWatched(event)) changed = 1;
            p += sizeof(struct inotify_event) + event->len;
        }
    }
    return changed;
}
