// Link targets: where the target of an article's link is found, the one rule the
// viewer (which hands it to the desktop's opener) and velq-lint (which checks it)
// share. A target is, in this order:
//   a URL: a scheme of two or more characters (a letter, then letters, digits,
//     '+', '-' or '.') and a ':' ("http://...", "mailto:..."); handed over as
//     written. "C:\..." is no URL: one letter is a drive, not a scheme;
//   a loose file: the content lookup of the magazine folder (FindContentFile:
//     inside the magazine, letter case ignored where the name does not exist as
//     written, '\' or '/' between folders);
//   an archive entry: the content archive's entry of that whole name, ignoring
//     letter case, as the streams find pictures. An opener cannot read inside
//     the archive, so the entry is written out to a private cache file first
//     (ExtractLinkTarget).
// Anything else is missing: absolute paths and ".." lead outside the magazine.
#pragma once
#include <cstdint>

enum LinkTargetKind {
    LINK_TARGET_MISSING = 0,
    LINK_TARGET_URL,
    LINK_TARGET_FILE,
    LINK_TARGET_ARCHIVED,
};

enum {
    LINK_PATH_LENGTH = 1024,
    // The largest archive entry a link extracts: a link opens a document, and
    // the whole entry is held in memory while it is written out.
    LINK_EXTRACT_MAX_BYTES = 256 << 20,
};

struct LinkTargetPlace {
    int kind;                     // LinkTargetKind
    char path[LINK_PATH_LENGTH];  // file: its path inside the magazine; archived: the entry's name as stored
    uint32_t size;                // archived: the entry's unpacked size
    char why[LINK_PATH_LENGTH];   // missing: why, as a sentence after the target's name
};

// 1 when target begins with a URL scheme and its ':'.
int IsUrlTarget(const char *target);

// Finds target by the rule above; returns its kind (also in place->kind). A
// missing target says why in place->why: "was not found in the magazine folder
// or its archive", or the content lookup's refusal ("is not a regular file").
int ResolveLinkTarget(const char *target, LinkTargetPlace *place);

// The folder archived link targets are written to: $XDG_CACHE_HOME/velq/links
// (an absolute XDG_CACHE_HOME only, as XDG asks), else ~/.cache/velq/links.
// Returns 0 when neither variable gives one or the path does not fit.
int LinkCacheFolder(char *folder, int size);

// Writes the content archive's entry `entry_name` to a private file in the
// cache folder named by the entry's base name (its part after the last '/' or
// '\'), so the opener picks the program by the same extension; the folders
// velq/ and links/ are made mode 0700 (and made so when they are wider), the
// file 0600, written through a temporary and a rename. An entry over
// LINK_EXTRACT_MAX_BYTES, a damaged one, or one whose base name is empty, "."
// or ".." is refused. Returns 1 with the file's path, or 0 with the reason.
int ExtractLinkTarget(const char *entry_name, char *path, int path_size, char *why, int why_size);

// Resolves target and makes it something the opener can take: a URL as it is,
// a loose file as its absolute path, an archive entry extracted. Returns 1 with
// the opener's argument, or 0 with the reason (a sentence after the target's
// name) in why.
int PrepareLinkTarget(const char *target, char *argument, int argument_size, char *why, int why_size);
