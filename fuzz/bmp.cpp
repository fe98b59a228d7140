// Arbitrary bytes as a loose picture file, through every BMP loader (and both
// resize directions). Content names are relative to the working directory, so
// each input is written to a private folder in $TMPDIR (default /tmp), entered for
// the loads and left again: libFuzzer's own paths stay relative to where it was
// started. The folder is removed when the run ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/memory.h"
#include "image/picture.h"

static char temp_dir[4096];

static void RemoveTempDir()
{
    char input[sizeof temp_dir + 16];
    snprintf(input, sizeof input, "%s/input.bmp", temp_dir);
    unlink(input);
    rmdir(temp_dir);
}

static int MakeTempDir()
{
    const char *base = getenv("TMPDIR");
    int n = snprintf(temp_dir, sizeof temp_dir, "%s/velq-fuzz-bmp-XXXXXX", base && *base ? base : "/tmp");
    if (n <= 0 || n >= (int)sizeof temp_dir || !mkdtemp(temp_dir)) return 0;
    atexit(RemoveTempDir);
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = MakeTempDir();
    int home = open(".", O_RDONLY | O_DIRECTORY);
    if (!ready || home < 0 || chdir(temp_dir) != 0) abort();
    FILE *f = fopen("input.bmp", "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    int w = 0, h = 0;
    MemFree(LoadBMP("input.bmp", &w, &h));
    MemFree(LoadBMP8("input.bmp", &w, &h));
    MemFree(LoadBMPScaled("input.bmp", 7, 3));
    MemFree(LoadBMPScaled("input.bmp", 1, 1));
    MemFree(LoadBMP8Scaled("input.bmp", 3, 7));
    MemFree(LoadBMP8Scaled("input.bmp", 64, 64));
    if (fchdir(home) != 0) abort();
    close(home);
    return 0;
}
