// Where F12 saves the screen: the reader's pictures folder, under a new name
// made of the local time that never replaces a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "files/diskfile.h"
#include "platform/platform.h"

static int FitPath(char *out, int size, const char *first, const char *second)
{
    int n = snprintf(out, (size_t)size, "%s%s", first, second);
    return n > 0 && n < size;
}

// The value of the XDG_PICTURES_DIR line of user-dirs.dirs: "$HOME/..." or an
// absolute path in double quotes (the only forms that file holds). 0 when the
// file or the line is missing or of another form.
static int ReadUserDirsLine(const char *home, char *folder, int size)
{
    char path[SCREENSHOT_PATH_LENGTH];
    const char *config_home = getenv("XDG_CONFIG_HOME");
    int ok = config_home && config_home[0] == '/' ? FitPath(path, sizeof path, config_home, "/user-dirs.dirs")
                                                  : FitPath(path, sizeof path, home, "/.config/user-dirs.dirs");
    FILE *file = ok ? fopen(path, "r") : nullptr;
    if (!file) return 0;
    char line[SCREENSHOT_PATH_LENGTH];
    int found = 0;
    while (!found && fgets(line, sizeof line, file)) {
        static const char key[] = "XDG_PICTURES_DIR=\"";
        if (strncmp(line, key, sizeof key - 1) != 0) continue;
        char *value = line + sizeof key - 1;
        char *end = strchr(value, '"');
        if (!end) continue;
        *end = 0;
        if (strncmp(value, "$HOME/", 6) == 0)
            found = FitPath(folder, size, home, value + 5);
        else if (value[0] == '/')
            found = FitPath(folder, size, value, "");
    }
    fclose(file);
    return found;
}

int PicturesFolder(char *folder, int size)
{
    const char *pictures = getenv("XDG_PICTURES_DIR");
    if (pictures && pictures[0] == '/') return FitPath(folder, size, pictures, "");
    const char *home = getenv("HOME");
    if (!home || !home[0]) return 0;
    if (ReadUserDirsLine(home, folder, size)) return 1;
    return FitPath(folder, size, home, "/Pictures");
}

int ReserveScreenshotFile(char *path, int size, char *why, int why_size)
{
    char folder[SCREENSHOT_PATH_LENGTH];
    if (!PicturesFolder(folder, sizeof folder)) {
        snprintf(why, (size_t)why_size, "no pictures folder: neither XDG_PICTURES_DIR nor HOME is set");
        return 0;
    }
    if (!MakeFolders(folder, 1, 0755)) {
        snprintf(why, (size_t)why_size, "the folder %s cannot be made: %s", folder, strerror(errno));
        return 0;
    }
    time_t now = time(nullptr);
    struct tm local;
    char stamp[32];
    if (!localtime_r(&now, &local) || !strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local)) {
        snprintf(why, (size_t)why_size, "the local time cannot be read");
        return 0;
    }
    // Two shots within one second take the next free number; 99 in one second
    // is more than a finger gives.
    for (int number = 1; number <= 99; number++) {
        char name[64];
        if (number == 1)
            snprintf(name, sizeof name, "/velq-%s.png", stamp);
        else
            snprintf(name, sizeof name, "/velq-%s-%d.png", stamp, number);
        if (!FitPath(path, size, folder, name)) {
            snprintf(why, (size_t)why_size, "the path in %s is too long", folder);
            return 0;
        }
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            close(fd);
            return 1;
        }
        if (errno != EEXIST) {
            snprintf(why, (size_t)why_size, "%s cannot be created: %s", path, strerror(errno));
            return 0;
        }
    }
    snprintf(why, (size_t)why_size, "every name velq-%s-N.png in %s is taken", stamp, folder);
    return 0;
}
