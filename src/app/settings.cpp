#include "app/settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/cmdline.h"
#include "files/diskfile.h"
#include "shell/globals.h"

// The four stored values, in the order they are written. A switch takes only 0 or 1:
// any other number would leave the dialog's box and the variable disagreeing (a box
// drawn unticked for "sound=2" while the run plays sound).
struct SettingValue {
    const char *name;
    int *variable;
    int is_switch;
};

static const SettingValue setting_values[] = {
    {"Show setup", &setup_settings.show_setup, 1},
    {"bpp", &setup_settings.color_depth, 0},
    {"windowed", &setup_settings.windowed, 1},
    {"sound", &setup_settings.sound_setting, 1},
};
enum { SETTING_VALUE_COUNT = sizeof(setting_values) / sizeof(setting_values[0]) };

static int FormatPath(char *path, int size, const char *first, const char *second)
{
    int n = snprintf(path, size, "%s%s", first, second);
    return n > 0 && n < size;
}

int SettingsPath(char *path, int size)
{
    if (size <= 0) return 0;
    path[0] = 0;
    if (command_line.config_path[0]) return FormatPath(path, size, command_line.config_path, "");
    // XDG asks to ignore a relative XDG_CONFIG_HOME.
    const char *config_home = getenv("XDG_CONFIG_HOME");
    if (config_home && config_home[0] == '/') return FormatPath(path, size, config_home, "/velq/settings.ini");
    const char *home = getenv("HOME");
    if (home && home[0]) return FormatPath(path, size, home, "/.config/velq/settings.ini");
    return 0;
}

static char *TrimSpaces(char *text)
{
    while (*text == ' ' || *text == '\t') text++;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        text[--n] = 0;
    return text;
}

// A whole decimal number within int; 0 when the text is anything else.
static int ParseNumber(const char *text, int *value)
{
    if (!*text) return 0;
    char *end = nullptr;
    errno = 0;
    long number = strtol(text, &end, 10);
    if (errno || *end || number < INT_MIN || number > INT_MAX) return 0;
    *value = (int)number;
    return 1;
}

// Applies one `name=value` line; lines of any other shape are ignored.
static void ApplySettingLine(char *line)
{
    char *equals = strchr(line, '=');
    if (!equals) return;
    *equals = 0;
    const char *name = TrimSpaces(line);
    const char *text = TrimSpaces(equals + 1);
    for (const SettingValue &setting : setting_values) {
        if (strcmp(name, setting.name) != 0) continue;
        int value;
        if (!ParseNumber(text, &value)) return;
        if (setting.is_switch && value != 0 && value != 1) return;
        *setting.variable = value;
        return;
    }
}

void LoadSettings()
{
    setup_settings.show_setup = 1;
    setup_settings.color_depth = 32;
    setup_settings.windowed = 0;
    char path[SETTINGS_PATH_LENGTH], why[FILE_REFUSAL_LENGTH];
    if (!SettingsPath(path, sizeof(path))) return;
    FILE *file = OpenRegularFile(path, SETTINGS_MAX_BYTES, why, sizeof why);
    if (!file) {
        // A missing file is a first run; anything else standing there is not read,
        // and the reader is told why the defaults are used.
        if (access(path, F_OK) == 0 || errno != ENOENT)
            fprintf(stderr, "velq: the settings file %s %s; the defaults are used\n", path, why);
        return;
    }
    // Lines are gathered a character at a time: one longer than the buffer, or one
    // holding a NUL byte, is no setting and is skipped whole.
    char line[SETTINGS_LINE_LENGTH];
    int length = 0, spoiled = 0, c;
    do {
        c = getc(file);
        if (c != '\n' && c != EOF) {
            if (c == 0 || length == SETTINGS_LINE_LENGTH - 1)
                spoiled = 1;
            else
                line[length++] = (char)c;
            continue;
        }
        line[length] = 0;
        if (!spoiled) ApplySettingLine(line);
        length = spoiled = 0;
    } while (c != EOF);
    fclose(file);
}

static char save_failure[(int)SETTINGS_PATH_LENGTH + (int)FILE_REFUSAL_LENGTH + 32];

const char *SettingsSaveFailure() { return save_failure; }

static int FailSave(const char *path, const char *reason)
{
    snprintf(save_failure, sizeof save_failure, "%s: %s", path, reason);
    return 0;
}

int SaveSettings()
{
    save_failure[0] = 0;
    char path[SETTINGS_PATH_LENGTH];
    if (!SettingsPath(path, sizeof(path))) return FailSave("(no path)", "neither HOME nor XDG_CONFIG_HOME is set");
    // A settings file that is a symbolic link (a managed dotfile) is replaced where
    // the link points, so the link itself survives.
    struct stat info;
    char resolved[PATH_MAX];
    if (lstat(path, &info) == 0 && S_ISLNK(info.st_mode) && realpath(path, resolved)) {
        size_t length = strlen(resolved);
        if (length >= sizeof(path)) return FailSave(path, "the link's target path is too long");
        memcpy(path, resolved, length + 1);
    }
    if (!MakeFolders(path, 0, 0700)) return FailSave(path, strerror(errno));

    char text[4 * 64];
    int length = 0;
    for (const SettingValue &setting : setting_values)
        length += snprintf(text + length, sizeof(text) - length, "%s=%d\n", setting.name, *setting.variable);
    char why[FILE_REFUSAL_LENGTH];
    if (!WriteFileReplacing(path, text, (size_t)length, 0666, why, sizeof why)) return FailSave(path, why);
    return 1;
}
