/*
 * Remembers the reader's place per magazine directory and restores it at start. ResumePath names
 * the state file by an FNV-1a hash of the working directory's resolved path. LoadResumePlace
 * parses the file's name=value lines into viewer_state.resume_place and accepts them only when
 * every line parses, a topic is present and the stored magazine path matches the current one.
 * SaveResumePlace updates memory first, then writes the four lines through WriteFileReplacing.
 * ResumeMenuPosition maps the remembered topic onto the menu's order of topic records. Both Load
 * and Save recompute the path from the working directory, so they must run after the change into
 * the magazine directory.
 */
#include "viewer/resume.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/diskfile.h"
#include "files/names.h"
#include "viewer/viewerstate.h"

// Size limit handed to OpenRegularFile when the state file is read.
enum { RESUME_MAX_BYTES = 4096 };

// The magazine directory as the state file names it: the working directory
// with its links resolved, so two ways to the same folder share one place.
static int MagazinePath(char *path, int size)
{
    char real[PATH_MAX];
    // The getcwd text is kept as a fallback, so a failing realpath still yields a usable,
    // unresolved path.
    if (!getcwd(real, sizeof real)) return 0;
    char resolved[PATH_MAX];
    const char *use = realpath(real, resolved) ? resolved : real;
    // A result of n >= size means snprintf truncated, and a cut path would hash to the wrong file,
    // so that case returns 0.
    int n = snprintf(path, (size_t)size, "%s", use);
    return n > 0 && n < size;
}

// FNV-1a over the bytes: 64 bits make two magazines' names collide practically
// never, and the file holds the path to tell if they do.
static unsigned long long HashPath(const char *text)
{
    // The standard 64-bit FNV offset basis; each byte is XORed in and then multiplied by the
    // 64-bit FNV prime.
    unsigned long long hash = 14695981039346656037ull;
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) hash = (hash ^ *p) * 1099511628211ull;
    return hash;
}

int ResumePath(char *path, int size)
{
    char magazine[PATH_MAX];
    if (!MagazinePath(magazine, sizeof magazine)) return 0;
    // %016llx pads the hash to 16 hex digits, so a hash of 0x1a becomes
    // resume-000000000000001a.ini.
    unsigned long long hash = HashPath(magazine);
    const char *state_home = getenv("XDG_STATE_HOME");
    const char *home = getenv("HOME");
    int n;
    // XDG asks to ignore a relative XDG_STATE_HOME.
    if (state_home && state_home[0] == '/')
        n = snprintf(path, (size_t)size, "%s/velq/resume-%016llx.ini", state_home, hash);
    else if (home && home[0])
        n = snprintf(path, (size_t)size, "%s/.local/state/velq/resume-%016llx.ini", home, hash);
    else
        return 0;
    // A truncated path returns 0 instead of naming a different file.
    return n > 0 && n < size;
}

// A whole decimal number 0..INT_MAX; 0 when the text is anything else.
static int ReadCount(const char *text, int *value)
{
    // Requiring a leading digit refuses the sign, leading blanks and empty text that strtol would
    // otherwise accept.
    if (*text < '0' || *text > '9') return 0;
    char *end = nullptr;
    // errno is cleared so that an ERANGE is seen only when this call sets it.
    errno = 0;
    long number = strtol(text, &end, 10);
    // *end catches trailing text ("12x"), and the INT_MAX test catches values a 64-bit long holds
    // but int does not; "007" passes as 7.
    if (errno || *end || number > INT_MAX) return 0;
    *value = (int)number;
    return 1;
}

// Applies one "name=value" line to place; 0 for a line of another shape.
static int ReadResumeLine(char *line, const char *magazine, ResumePlace *place, int *same_magazine)
{
    // The split is at the first '=', so a value may itself contain '='.
    char *equals = strchr(line, '=');
    if (!equals) return 0;
    *equals = 0;
    const char *value = equals + 1;
    if (!strcmp(line, "magazine")) {
        *same_magazine = !strcmp(value, magazine);
        return 1;
    }
    if (!strcmp(line, "topic")) {
        // An empty topic, or one too long for the field, is refused rather than cut short.
        if (!*value || strlen(value) >= sizeof place->topic) return 0;
        snprintf(place->topic, sizeof place->topic, "%s", value);
        return 1;
    }
    if (!strcmp(line, "article")) return ReadCount(value, &place->article);
    if (!strcmp(line, "page")) return ReadCount(value, &place->page);
    return 0;
}

int LoadResumePlace()
{
    // Clearing first means every early return below leaves resume_place invalid.
    memset(&viewer_state.resume_place, 0, sizeof viewer_state.resume_place);
    char path[RESUME_PATH_LENGTH], magazine[PATH_MAX], why[FILE_REFUSAL_LENGTH];
    if (!ResumePath(path, sizeof path) || !MagazinePath(magazine, sizeof magazine)) return 0;
    FILE *file = OpenRegularFile(path, RESUME_MAX_BYTES, why, sizeof why);
    if (!file) {
        // A report is printed only when something exists at the path, so a first run with no file
        // stays silent.
        if (access(path, F_OK) == 0) fprintf(stderr, "velq: the reading place %s %s; starting at the top\n", path, why);
        return 0;
    }
    ResumePlace place = {};
    int same_magazine = 0, damaged = 0;
    // Sized for "magazine=" plus a full path; fgets reads any longer line in pieces, and each
    // piece is parsed on its own.
    char line[PATH_MAX + 16];
    while (fgets(line, sizeof line, file)) {
        // Cuts at the first CR or LF, so CRLF files parse the same.
        line[strcspn(line, "\r\n")] = 0;
        // Reading goes on past a bad line. Any line that fails, a blank one included, marks the
        // whole file damaged.
        if (!ReadResumeLine(line, magazine, &place, &same_magazine)) damaged = 1;
    }
    fclose(file);
    if (damaged || !place.topic[0]) {
        fprintf(stderr, "velq: the reading place %s is damaged; starting at the top\n", path);
        return 0;
    }
    // A mismatched magazine returns 0 without a message.
    if (!same_magazine) return 0;  // another magazine's file under the same hash
    place.valid = 1;
    viewer_state.resume_place = place;
    return 1;
}

int SaveResumePlace(const ResumePlace *place)
{
    // When off, nothing is touched and success is reported.
    if (!viewer_state.resume_on) return 1;
    // Memory is updated before the disk, so a failed write still lets this run return to the
    // place.
    viewer_state.resume_place = *place;
    viewer_state.resume_place.valid = 1;
    char path[RESUME_PATH_LENGTH], magazine[PATH_MAX], why[FILE_REFUSAL_LENGTH];
    if (!ResumePath(path, sizeof path) || !MagazinePath(magazine, sizeof magazine)) {
        fprintf(stderr, "velq: the reading place cannot be stored: no state folder (HOME is not set)\n");
        return 0;
    }
    // The folders leading to the file are made with mode 0700; on failure, errno supplies the
    // reason printed.
    if (!MakeFolders(path, 0, 0700)) {
        fprintf(stderr, "velq: the reading place cannot be stored in %s: %s\n", path, strerror(errno));
        return 0;
    }
    char text[PATH_MAX + 200];
    int length = snprintf(text, sizeof text, "magazine=%s\ntopic=%s\narticle=%d\npage=%d\n", magazine, place->topic,
                          place->article, place->page);
    // why is filled here only for an overflow; otherwise WriteFileReplacing fills it, so the
    // single message below carries either reason.
    if (length < 0 || length >= (int)sizeof text) snprintf(why, sizeof why, "the magazine's path is too long");
    if (length < 0 || length >= (int)sizeof text ||
        !WriteFileReplacing(path, text, (size_t)length, 0600, why, sizeof why)) {
        fprintf(stderr, "velq: the reading place cannot be stored in %s: %s\n", path, why);
        return 0;
    }
    return 1;
}

int ResumeMenuPosition()
{
    if (!viewer_state.resume_place.valid) return 0;
    int position = 0;
    // Only records of group "topic" are counted, so the result is an index among topics. With
    // records [topic a, one x, topic b] and b remembered, it is 1.
    for (int i = 0; i < catalogue_state.catalogue_count; i++) {
        if (!NamesEqualIgnoringCase(catalogue_state.catalogue[i].group, "topic")) continue;
        if (NamesEqualIgnoringCase(catalogue_state.catalogue[i].name, viewer_state.resume_place.topic)) return position;
        position++;
    }
    // An unknown topic gives 0, the same as the first topic.
    return 0;
}
