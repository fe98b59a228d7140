// VELQ's command line: options are taken out of argv; any other argument
// forces the setup dialog.
#include "app/cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

CommandLine command_line;

static void ResetCommandLine()
{
    // Every string starts empty and every flag at 0. window_override then takes -1, since 0 means
    // --fullscreen, and the clock takes its 12:34 default.
    memset(&command_line, 0, sizeof command_line);
    command_line.window_override = -1;
    command_line.clock_hour = 12;
    command_line.clock_minute = 34;
}

// Always returns 0, so a caller can return Fail(...) as its own failure. format holds exactly one
// %s.
static int Fail(const char *format, const char *what)
{
    fprintf(stderr, "velq: ");
    fprintf(stderr, format, what);
    fprintf(stderr, "\nTry 'velq --help'.\n");
    return 0;
}

static int CopyValue(char *out, size_t size, const char *value, const char *option)
{
    // The value must fit with its terminating NUL, so a 1024-byte field takes at most 1023
    // characters.
    if (strlen(value) >= size) return Fail("the value of %s is too long", option);
    if (!*value) return Fail("the value of %s is empty", option);
    strcpy(out, value);
    return 1;
}

// A file named relative to the directory VELQ was started in: made absolute
// now, because the run changes into the magazine directory before it is used.
static int CopyPathValue(char *out, size_t size, const char *value, const char *option)
{
    // Empty and absolute values go through unchanged; CopyValue then refuses an empty one.
    if (!*value || value[0] == '/') return CopyValue(out, size, value, option);
    char start[1024];
    if (!getcwd(start, sizeof start)) return Fail("the starting directory for %s cannot be read", option);
    char full[2048];
    // Started in /home/r with the value a.ini, full becomes /home/r/a.ini. A return of sizeof full
    // or more means snprintf cut the text short.
    int length = snprintf(full, sizeof full, "%s/%s", start, value);
    if (length < 0 || (size_t)length >= sizeof full) return Fail("the value of %s is too long", option);
    return CopyValue(out, size, full, option);
}

// Reads "HH:MM" with hour 0..23 and minute 0..59, digits only.
static int ParseClock(const char *text, int *hour, int *minute)
{
    int h = 0, m = 0, i = 0, digits = 0;
    for (; text[i] >= '0' && text[i] <= '9'; i++, digits++) h = h * 10 + (text[i] - '0');
    // Accepts one or two hour digits and exactly two minute digits: 7:05 gives 7 and 5, while
    // 07:5, 24:00 and 123:00 are refused. The outputs are written only on success, so a refused
    // value leaves the earlier ones.
    if (digits < 1 || digits > 2 || text[i] != ':') return 0;
    i++;
    digits = 0;
    for (; text[i] >= '0' && text[i] <= '9'; i++, digits++) m = m * 10 + (text[i] - '0');
    if (digits != 2 || text[i] != '\0' || h > 23 || m > 59) return 0;
    *hour = h;
    *minute = m;
    return 1;
}

// Options that take a value; both "--opt VALUE" and "--opt=VALUE" are read.
static const char *const valued_options[] = {"--data", "--bpp", "--config", "--play", "--clock"};

static int ApplyValue(const char *option, const char *value)
{
    // Only names from valued_options reach here, so whatever none of the tests above matches is
    // --clock.
    if (!strcmp(option, "--data")) return CopyValue(command_line.data_dir, sizeof command_line.data_dir, value, option);
    if (!strcmp(option, "--config"))
        return CopyPathValue(command_line.config_path, sizeof command_line.config_path, value, option);
    if (!strcmp(option, "--play"))
        return CopyValue(command_line.play_script, sizeof command_line.play_script, value, option);
    if (!strcmp(option, "--bpp")) {
        // Only the exact texts 16 and 32 pass, so atoi sees nothing else; 016 is refused.
        if (strcmp(value, "16") && strcmp(value, "32")) return Fail("--bpp takes 16 or 32, not '%s'", value);
        command_line.bpp_override = atoi(value);
        return 1;
    }
    // --clock
    if (!ParseClock(value, &command_line.clock_hour, &command_line.clock_minute))
        return Fail("--clock takes a time HH:MM (00:00 to 23:59), not '%s'", value);
    return 1;
}

// Handles argv[*index]; advances *index past a separate value. 0 on a bad argument.
static int ReadArgument(int argc, char **argv, int *index)
{
    const char *arg = argv[*index];
    for (const char *option : valued_options) {
        size_t length = strlen(option);
        // A matching prefix alone is not enough. --data=x and a bare --data are taken, while
        // --database falls through to the other arguments and forces the setup dialog.
        if (strncmp(arg, option, length) != 0) continue;
        if (arg[length] == '=') return ApplyValue(option, arg + length + 1);
        if (arg[length] != '\0') continue;
        // The next argument is taken as the value whatever it holds, even one beginning with --.
        if (*index + 1 >= argc) return Fail("%s needs a value", option);
        *index += 1;
        return ApplyValue(option, argv[*index]);
    }
    if (!strcmp(arg, "--window") || !strcmp(arg, "--fullscreen")) {
        int wanted = !strcmp(arg, "--window");
        // Only the opposite flag given earlier conflicts. Repeating the same flag is accepted, and
        // the initial -1 equals neither 0 nor 1.
        if (command_line.window_override == !wanted) return Fail("%s", "--window and --fullscreen exclude each other");
        command_line.window_override = wanted;
    } else if (!strcmp(arg, "--nosound")) {
        command_line.nosound = 1;
    } else if (!strcmp(arg, "--watch")) {
        command_line.watch = 1;
    } else if (!strcmp(arg, "--fresh")) {
        command_line.fresh = 1;
    } else if (!strcmp(arg, "--help") || !strcmp(arg, "-h")) {
        command_line.show_help = 1;
    } else if (!strcmp(arg, "--version")) {
        command_line.show_version = 1;
    } else {
        command_line.force_setup = 1;  // any other argument asks for the setup dialog
    }
    return 1;
}

int ReadCommandLine(int argc, char **argv)
{
    ResetCommandLine();
    // ReadArgument may advance i past a separate value, and the first bad argument stops the
    // parse.
    for (int i = 1; i < argc; i++)
        if (!ReadArgument(argc, argv, &i)) return 0;
    return 1;
}

int HasDisplayOverrides()
{
    return command_line.window_override >= 0 || command_line.bpp_override != 0 || command_line.nosound;
}
