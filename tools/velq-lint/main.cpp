// velq-lint [--strict] [--preview DIR] [FILE...]: run in a magazine directory. Without files it
// checks the catalogue and everything it names; with files, only those articles.
// Exit status: 0 clean, 1 an error was found (or a warning, with --strict),
// 2 a bad command line.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/stream.h"
#include "lint.h"

static void PrintUsage(FILE *to)
{
    fputs("usage: velq-lint [--strict] [--preview DIR] [FILE...]\n"
          "       velq-lint --list\n"
          "Checks the VELQ magazine in the current directory: the catalogue velq.cfg,\n"
          "every article, picture, font and sound it names, and every page's layout.\n"
          "With FILEs, checks only those articles. Faults are printed as\n"
          "FILE:LINE:COL: error: TEXT. Exit status 1 when an error was found\n"
          "(--strict: or a warning), 0 for a clean magazine, 2 for a bad command line.\n"
          "--preview DIR writes every laid-out page as DIR/FILE-pN.png.\n"
          "--list prints \"TOPIC FILE PAGES\" for every article in reading order.\n",
          to);
}

// The preview folder is made when missing; one that cannot be made ends the run
// before anything is checked, with status 1.
static int MakePreviewFolder(const char *path)
{
    struct stat info;
    if (mkdir(path, 0777) != 0 && errno != EEXIST) {
        fprintf(stderr, "velq-lint: cannot create the preview folder %s: %s\n", path, strerror(errno));
        return 0;
    }
    if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) {
        fprintf(stderr, "velq-lint: the preview folder %s is not a folder\n", path);
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    int strict = 0, list = 0, first_file = argc;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--strict") == 0) {
            strict = 1;
            continue;
        }
        if (strcmp(argv[i], "--list") == 0) {
            list = 1;
            continue;
        }
        if (strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
            preview_dir = argv[++i];
            continue;
        }
        if (strcmp(argv[i], "--") == 0) {
            first_file = i + 1;
            break;
        }
        if (argv[i][0] == '-' && argv[i][1]) {
            fprintf(stderr, "velq-lint: unknown option '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
        first_file = i;
        break;
    }
    if (preview_dir && !MakePreviewFolder(preview_dir)) return 1;
    SetArchive("data\\velq.dat");
    StartLint();
    if (list)
        ListArticles();
    else if (first_file >= argc)
        LintMagazine();
    else
        for (int i = first_file; i < argc; i++) LintArticle(argv[i], nullptr, 0, 0);
    StopLint();
    fflush(stdout);
    if (lint_counts.errors || lint_counts.warnings)
        fprintf(stderr, "velq-lint: %d error(s), %d warning(s)\n", lint_counts.errors, lint_counts.warnings);
    return lint_counts.errors || (strict && lint_counts.warnings) ? 1 : 0;
}
