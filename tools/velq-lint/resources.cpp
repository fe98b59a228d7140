// The magazine's pictures as resources: what the picture loaders say about a
// picture that loads but not as its author may expect.
#include <cstdio>
#include <cstring>

#include "image/picture.h"
#include "lint.h"

enum { PICTURE_WARNINGS = 64 };

// The files already warned about: a picture placed on many pages, or loaded by
// start-up and again by an article, is warned about once.
static char warned_files[PICTURE_WARNINGS][LINT_FILE_LENGTH];
static int warned_count = 0;

static void ReportPictureWarning(const char *file, const char *text)
{
    for (int i = 0; i < warned_count; i++)
        if (strcmp(warned_files[i], file) == 0) return;
    if (warned_count < PICTURE_WARNINGS) snprintf(warned_files[warned_count++], LINT_FILE_LENGTH, "%s", file);
    ReportFault(file, 1, 1, 1, text);
}

void WatchPictureWarnings() { SetPictureWarningHook(ReportPictureWarning); }
