// Where VELQ's data folders are: found from the running program's own location, so
// that a build folder and an installed prefix (moved or not) both work. See platform.h.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// From the programs' folder to the installed data, e.g. "../share/velq" for
// P/bin -> P/share/velq: set when the build is configured (packaging/install.cmake).
#ifndef VELQ_DATA_FROM_BIN
#error "VELQ_DATA_FROM_BIN is not defined: the build defines it"
#endif

static int IsFolder(const char *path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder of the running executable's file; 0 when it cannot be read or does not fit.
static int ProgramFolder(char *path, int size)
{
    // The kernel's link names the executable file itself, every symbolic link on the
    // way to it resolved: a link to P/bin/velq placed elsewhere still finds P.
    char executable[DATA_PATH_LENGTH];
    ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return 0;
    executable[length] = 0;
    char *slash = strrchr(executable, '/');
    if (!slash) return 0;
    *slash = 0;
    int n = snprintf(path, (size_t)size, "%s", executable[0] ? executable : "/");
    return n > 0 && n < size;
}

int FindDataFolderFrom(const char *program_folder, const char *name, char *path, int size, char *looked,
                       int looked_size)
{
    char places[2][DATA_PATH_LENGTH];
    int fits = snprintf(places[0], sizeof places[0], "%s/%s", program_folder, name) < (int)sizeof places[0] &&
               snprintf(places[1], sizeof places[1], "%s/%s/%s", program_folder, VELQ_DATA_FROM_BIN, name) <
                   (int)sizeof places[1];
    if (looked && looked_size > 0) looked[0] = 0;
    if (!fits) return 0;
    for (const char *place : places) {
        if (!IsFolder(place)) continue;
        // The real path, so that messages and anything keyed by the folder's path
        // (the reading place) see P/share/velq/demo, not P/bin/../share/velq/demo.
        char real[DATA_PATH_LENGTH];
        const char *found = realpath(place, real) ? real : place;
        int n = snprintf(path, (size_t)size, "%s", found);
        return n > 0 && n < size;
    }
    if (looked && looked_size > 0) snprintf(looked, (size_t)looked_size, "%s or %s", places[0], places[1]);
    return 0;
}

int FindDataFolder(const char *name, char *path, int size, char *looked, int looked_size)
{
    char program_folder[DATA_PATH_LENGTH];
    if (!ProgramFolder(program_folder, sizeof program_folder)) {
        if (looked && looked_size > 0) snprintf(looked, (size_t)looked_size, "(the program's own path is unknown)");
        return 0;
    }
    return FindDataFolderFrom(program_folder, name, path, size, looked, looked_size);
}

int ResourcePath(const char *name, char *path, int size)
{
    const char *override = getenv("VELQ_RES_DIR");
    char folder[DATA_PATH_LENGTH];
    if (override && override[0]) {
        if (snprintf(folder, sizeof folder, "%s", override) >= (int)sizeof folder) return 0;
    } else if (!FindDataFolder("res", folder, sizeof folder, nullptr, 0)) {
        return 0;
    }
    int n = snprintf(path, (size_t)size, "%s/%s", folder, name);
    return n > 0 && n < size;
}
