// Where the reader left off, remembered per magazine directory: the topic, the
// article within it and the page. The main menu opens with that topic selected,
// and entering it opens that article at that page. Stored in
// $XDG_STATE_HOME/velq/ (default ~/.local/state/velq/), one small file per
// magazine named by a hash of the magazine directory's real path, which the
// file also holds; written through a temporary file and a rename each time the
// reader leaves an article.
#pragma once

#include "viewer/catalogue.h"

enum { RESUME_PATH_LENGTH = 1024 };

struct ResumePlace {
    int valid;                    // 0: nothing remembered (start at the top)
    char topic[CATALOGUE_FIELD];  // the topic record's key (its `name` field)
    int article;                  // position within the topic, 0-based
    int page;                     // page of that article, 0-based
};

// The state file of the magazine in the working directory. 0 when neither
// XDG_STATE_HOME (absolute) nor HOME is set, or the path does not fit.
int ResumePath(char *path, int size);
// Reads the remembered place of the magazine in the working directory into
// resume_place. A missing file leaves it invalid silently; a damaged one, or
// one of another magazine, with one line on standard error. Returns valid.
int LoadResumePlace();
// With resume_on: remembers `place` as resume_place and writes it. Returns 1
// (also when off), or 0 after a line on standard error (the run goes on).
int SaveResumePlace(const ResumePlace *place);
// The menu position of the remembered topic, 0 when none is remembered or the
// catalogue has no such topic any more.
int ResumeMenuPosition();
