/*
 * Turns the target text of an article's link into an argument a desktop opener can take.
 * ResolveLinkTarget sorts a target into a URL, a loose file found by the content lookup, an
 * archive entry, or a missing target with a reason. PrepareLinkTarget calls it, then passes a URL
 * through unchanged, makes a file path absolute, or hands an archive entry to ExtractLinkTarget.
 * ExtractLinkTarget reads the entry into memory and writes it into private folders that
 * LinkCacheFolder names from the environment.
 */
#include "files/linktarget.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/archive.h"
#include "files/diskfile.h"
#include "files/memory.h"
#include "files/stream.h"

static void Say(char *why, int why_size, const char *text)
{
    // A null or zero-size `why` is accepted, so callers may ignore the reason; the "%s" format
    // keeps a '%' in the text from being read as a directive.
    if (why && why_size > 0) snprintf(why, (size_t)why_size, "%s", text);
}

static int IsSchemeCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

int IsUrlTarget(const char *target)
{
    if (!target) return 0;
    char first = target[0];
    // Worked example: "http:x" starts with a letter, the loop counts "http" to length 4, target[4]
    // is ':' and 4 >= 2, so it is a URL. "C:\x" stops at length 1 and fails the length test.
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return 0;
    int length = 1;
    while (IsSchemeCharacter(target[length])) length++;
    return target[length] == ':' && length >= 2;
}

int ResolveLinkTarget(const char *target, LinkTargetPlace *place)
{
    // Clearing the whole struct first leaves `why` empty and `size` 0 for every kind that does not
    // set them.
    memset(place, 0, sizeof *place);
    if (!target || !*target) {
        Say(place->why, sizeof place->why, "is empty");
        return place->kind = LINK_TARGET_MISSING;
    }
    if (IsUrlTarget(target)) {
        snprintf(place->path, sizeof place->path, "%s", target);
        return place->kind = LINK_TARGET_URL;
    }
    if (FindContentFile(target, place->path, sizeof place->path)) return place->kind = LINK_TARGET_FILE;
    // A loose file that stands there but is refused says so, unless the archive
    // holds the name (as the streams let an entry stand in for it).
    char refusal[FILE_REFUSAL_LENGTH];
    // The content lookup's refusal is copied now; it is reported only when the archive does not
    // hold the name either.
    snprintf(refusal, sizeof refusal, "%s", ContentRefusal());
    const ArchiveDirectory *archive = ContentArchive();
    int index = archive ? FindArchiveEntry(archive, target) : -1;
    if (index >= 0) {
        const ArchiveEntry *entry = &archive->entries[index];
        // The precision caps the copy at ARCHIVE_NAME_SIZE - 1 characters, so a name that fills
        // its field with no NUL is not read past.
        snprintf(place->path, sizeof place->path, "%.*s", ARCHIVE_NAME_SIZE - 1, entry->name);
        place->size = entry->unpacked_size;
        return place->kind = LINK_TARGET_ARCHIVED;
    }
    if (refusal[0])
        snprintf(place->why, sizeof place->why, "cannot be opened: %s", refusal);
    else if (target[0] == '/' || target[0] == '\\')
        Say(place->why, sizeof place->why, "is an absolute path: link targets are URLs or files inside the magazine");
    else
        Say(place->why, sizeof place->why, "was not found in the magazine folder or its archive");
    return place->kind = LINK_TARGET_MISSING;
}

int LinkCacheFolder(char *folder, int size)
{
    const char *cache_home = getenv("XDG_CACHE_HOME");
    const char *home = getenv("HOME");
    int n;
    // XDG asks to ignore a relative XDG_CACHE_HOME.
    if (cache_home && cache_home[0] == '/')
        n = snprintf(folder, (size_t)size, "%s/velq/links", cache_home);
    else if (home && home[0])
        n = snprintf(folder, (size_t)size, "%s/.cache/velq/links", home);
    else
        return 0;
    // snprintf returns the length it wanted to write, so a cut path fails here: with size 16 and a
    // 20-character path, n is 20 and the result is 0.
    return n > 0 && n < size;
}

// Makes `folder` (and its parents) and holds it to 0700: the files in it are
// the reader's documents, which nobody else should list.
static int MakePrivateFolder(const char *folder, char *why, int why_size)
{
    struct stat info;
    if (!MakeFolders(folder, 1, 0700) || stat(folder, &info) != 0) {
        snprintf(why, (size_t)why_size, "the folder %.900s cannot be made: %s", folder, strerror(errno));
        return 0;
    }
    // MakeFolders sets the mode only on folders it creates, so an existing folder open to group or
    // others is narrowed here.
    if ((info.st_mode & 077) && chmod(folder, 0700) != 0) {
        snprintf(why, (size_t)why_size, "the folder %.900s cannot be made private: %s", folder, strerror(errno));
        return 0;
    }
    return 1;
}

// The entry name's last component: the file name the cache keeps, so that the
// opener chooses the program by its extension. Never a folder, never "..".
static const char *EntryBaseName(const char *entry_name)
{
    const char *base = entry_name;
    for (const char *p = entry_name; *p; p++)
        if (*p == '/' || *p == '\\') base = p + 1;
    // Worked example: "docs/" leaves an empty base and "a/.." leaves ".."; both return null.
    if (!*base || !strcmp(base, ".") || !strcmp(base, "..")) return nullptr;
    return base;
}

int ExtractLinkTarget(const char *entry_name, char *path, int path_size, char *why, int why_size)
{
    const ArchiveDirectory *archive = ContentArchive();
    int index = archive ? FindArchiveEntry(archive, entry_name) : -1;
    if (index < 0) {
        Say(why, why_size, "is not in the archive");
        return 0;
    }
    const ArchiveEntry *entry = &archive->entries[index];
    const char *base = EntryBaseName(entry->name);  // as stored: the lookup ignored case
    if (!base) {
        Say(why, why_size, "is an archive entry with no file name");
        return 0;
    }
    // The limit is 256 MiB, checked before any memory is allocated for the entry.
    if (entry->unpacked_size > (uint32_t)LINK_EXTRACT_MAX_BYTES) {
        char limit[64];
        DescribeSizeLimit(LINK_EXTRACT_MAX_BYTES, limit, sizeof limit);
        snprintf(why, (size_t)why_size, "is an archive entry that %s, too large to open", limit);
        return 0;
    }
    char folder[LINK_PATH_LENGTH];
    if (!LinkCacheFolder(folder, sizeof folder)) {
        Say(why, why_size, "cannot be extracted: neither XDG_CACHE_HOME nor HOME names a cache folder");
        return 0;
    }
    // The cache's own folder first, then links/ in it: both private.
    char *last = strrchr(folder, '/');
    *last = 0;
    // LinkCacheFolder's formats always contain '/', so `last` is never null. Cutting there names
    // the velq folder, which is made private first; restoring the '/' then names links/ inside it.
    int made = MakePrivateFolder(folder, why, why_size);
    *last = '/';
    if (!made || !MakePrivateFolder(folder, why, why_size)) return 0;
    int n = snprintf(path, (size_t)path_size, "%s/%s", folder, base);
    if (n < 0 || n >= path_size) {
        Say(why, why_size, "cannot be extracted: the cache path is too long");
        return 0;
    }
    int size = 0;
    unsigned char *data = ReadArchiveEntry(archive, index, &size);
    if (!data) {
        Say(why, why_size, "is a damaged archive entry");
        return 0;
    }
    char reason[FILE_REFUSAL_LENGTH];
    // The writer's reason goes to its own buffer so that `why` can put the cache path in front of
    // it.
    int written = WriteFileReplacing(path, data, (size_t)size, 0600, reason, sizeof reason);
    // The buffer is freed before the result is checked, so the failure path releases it too.
    MemFree(data);
    if (!written) snprintf(why, (size_t)why_size, "cannot be written to %.900s: %s", path, reason);
    return written;
}

int PrepareLinkTarget(const char *target, char *argument, int argument_size, char *why, int why_size)
{
    static LinkTargetPlace place;  // large; one link is opened at a time
    switch (ResolveLinkTarget(target, &place)) {
    case LINK_TARGET_URL: snprintf(argument, (size_t)argument_size, "%s", place.path); return 1;
    case LINK_TARGET_FILE: {
        // An absolute path: the opener may change folders before it reads.
        char real[PATH_MAX];
        // realpath also resolves symbolic links and fails when the file is gone, reporting errno's
        // text.
        if (!realpath(place.path, real)) {
            snprintf(why, (size_t)why_size, "cannot be opened: %s", strerror(errno));
            return 0;
        }
        int n = snprintf(argument, (size_t)argument_size, "%s", real);
        if (n < 0 || n >= argument_size) {
            Say(why, why_size, "cannot be opened: its path is too long");
            return 0;
        }
        return 1;
    }
    case LINK_TARGET_ARCHIVED: return ExtractLinkTarget(place.path, argument, argument_size, why, why_size);
    // Only a missing target reaches here, and its reason is already a sentence that follows the
    // target's name.
    default: Say(why, why_size, place.why); return 0;
    }
}
