// Arbitrary bytes as a loose picture file, through every BMP loader (and both
// resize directions).
#include <cstdint>

#include "files/memory.h"
#include "image/picture.h"
#include "loose_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int home = EnterLooseInput("bmp", "input.bmp", data, size);
    int w = 0, h = 0;
    MemFree(LoadBMP("input.bmp", &w, &h));
    MemFree(LoadBMP8("input.bmp", &w, &h));
    MemFree(LoadBMPScaled("input.bmp", 7, 3));
    MemFree(LoadBMPScaled("input.bmp", 1, 1));
    MemFree(LoadBMP8Scaled("input.bmp", 3, 7));
    MemFree(LoadBMP8Scaled("input.bmp", 64, 64));
    LeaveLooseInput(home);
    return 0;
}
