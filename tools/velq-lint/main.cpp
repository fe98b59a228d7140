// velq-lint [--strict] [--preview DIR] [DIR | FILE...]: checks the magazine in the
// current directory, or in each DIR named; FILEs are checked as single articles.
// Exit status: 0 clean, 1 an error was found (or a warning, with --strict),
// 2 a bad command line.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/stream.h"
#include "lint.h"

// In the form help2man reads for the manual page: "Usage:" and "or:" lines, then
// options as indented tags with their text aligned beside them.
static void PrintUsage(FILE *to)
{
    fputs("Usage: velq-lint [--strict] [--preview DIR] [MAGAZINE-DIR | FILE...]\n"
          "  or:  velq-lint --list\n"
          "  or:  velq-lint --help | --version\n"
          "Checks the VELQ magazine in the current directory (or in MAGAZINE-DIR): the\n"
          "catalogue velq.cfg, every article, picture, font and sound it names, the exit\n"
          "scene, and every page's layout. With FILEs, checks only those articles.\n"
          "Faults are printed as FILE:LINE:COL: error: TEXT (or warning:); a line\n"
          "FILE:LINE:COL: note: TEXT says how a file with bytes above 127 was read (UTF-8\n"
          "or Latin-1) and counts for nothing. The last line, on standard error, counts\n"
          "the faults.\n"
          "\n"
          "  --strict       a warning fails the check too\n"
          "  --preview DIR  also writes every laid-out page as DIR/FILE-pN.png\n"
          "  --list         prints \"TOPIC FILE PAGES\" for every article in reading order\n"
          "  --help         prints this and ends\n"
          "  --version      prints the version and ends\n"
          "\n"
          "Exit status: 1 when an error was found (--strict: or a warning), 0 for a clean\n"
          "magazine, 2 for a bad command line.\n",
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

static int IsFolder(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Checks the magazine in `folder`: the content is looked up from inside it, as
// the viewer does after --data, and the reports name files from where the tool
// was started.
static void LintMagazineIn(const char *folder)
{
    char start[PATH_MAX], prefix[PATH_MAX + 2];
    if (!getcwd(start, sizeof start) || chdir(folder) != 0) {
        fprintf(stderr, "velq-lint: cannot enter the magazine folder %s: %s\n", folder, strerror(errno));
        lint_state.lint_counts.errors++;
        return;
    }
    size_t length = strlen(folder);
    snprintf(prefix, sizeof prefix, "%s%s", folder, length && folder[length - 1] == '/' ? "" : "/");
    lint_state.report_prefix = prefix;
    SetArchive("data\\velq.dat");
    LintMagazine();
    lint_state.report_prefix = "";
    if (chdir(start) != 0) {
        fprintf(stderr, "velq-lint: cannot return to %s: %s\n", start, strerror(errno));
        lint_state.lint_counts.errors++;
    }
    SetArchive("data\\velq.dat");
}

int main(int argc, char **argv)
{
    int list = 0, first_file = argc;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("velq-lint %s\n", VELQ_VERSION);
            return 0;
        }
        if (strcmp(argv[i], "--strict") == 0) {
            lint_state.lint_strict = 1;
            continue;
        }
        if (strcmp(argv[i], "--list") == 0) {
            list = 1;
            continue;
        }
        if (strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
            lint_state.preview_dir = argv[++i];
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
    if (lint_state.preview_dir && !MakePreviewFolder(lint_state.preview_dir)) return 1;
    // A magazine folder is entered: the preview folder keeps meaning what was typed.
    static char preview_path[PATH_MAX];
    if (lint_state.preview_dir && realpath(lint_state.preview_dir, preview_path)) lint_state.preview_dir = preview_path;
    SetArchive("data\\velq.dat");
    StartLint();
    if (list) {  // no summary: the list is all it prints
        ListArticles();
        StopLint();
        return lint_state.lint_counts.errors ? 1 : 0;
    }
    if (first_file >= argc) LintMagazine();
    for (int i = first_file; i < argc; i++) {
        if (IsFolder(argv[i]))
            LintMagazineIn(argv[i]);
        else
            LintArticle(argv[i], nullptr, 0, 0);
    }
    StopLint();
    PrintSummary();
    return lint_state.lint_counts.errors || (lint_state.lint_strict && lint_state.lint_counts.warnings) ? 1 : 0;
}
