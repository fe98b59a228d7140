// What the picture fuzz targets share: each input is written as one loose content
// file in a private folder in $TMPDIR (default /tmp), which is entered for the
// loads and left again, so that libFuzzer's own paths stay relative to where it
// was started. The folder is removed when the run ends.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static char loose_input_dir[4096];
static const char *loose_input_name = "";

static void RemoveLooseInputDir()
{
    char input[sizeof loose_input_dir + 64];
    snprintf(input, sizeof input, "%s/%s", loose_input_dir, loose_input_name);
    unlink(input);
    rmdir(loose_input_dir);
}

static int MakeLooseInputDir(const char *target)
{
    const char *base = getenv("TMPDIR");
    int n = snprintf(loose_input_dir, sizeof loose_input_dir, "%s/velq-fuzz-%s-XXXXXX", base && *base ? base : "/tmp",
                     target);
    if (n <= 0 || n >= (int)sizeof loose_input_dir || !mkdtemp(loose_input_dir)) return 0;
    atexit(RemoveLooseInputDir);
    return 1;
}

// Writes the input as `name` (the same on every call) in the target's folder and
// enters it; returns the folder to go back to, for LeaveLooseInput. Aborts when
// the folder cannot be made or entered: the run would test nothing.
static int EnterLooseInput(const char *target, const char *name, const uint8_t *data, size_t size)
{
    static int ready = MakeLooseInputDir(target);
    loose_input_name = name;
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (!ready || home < 0 || chdir(loose_input_dir) != 0) abort();
    FILE *f = fopen(name, "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    return home;
}

static void LeaveLooseInput(int home)
{
    if (fchdir(home) != 0) abort();
    close(home);
}
