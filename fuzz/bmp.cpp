// Arbitrary bytes as a loose picture file, through every BMP loader (and both
// resize directions). Content names are relative to the working directory, so
// each input is written to a private temporary directory, entered for the loads
// and left again: libFuzzer's own paths stay relative to where it was started.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/memory.h"
#include "image/picture.h"

static char temp_dir[] = "/tmp/velq-fuzz-bmp-XXXXXX";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = mkdtemp(temp_dir) != nullptr;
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
