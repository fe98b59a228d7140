// Arbitrary bytes as a loose picture file, through the loaders that choose the
// decoder by the file's first bytes (BMP, JPEG or PNG; plain and with the
// transparent key), and through the JPEG and PNG decoders directly.
#include <cstdint>
#include <cstdlib>

#include "files/memory.h"
#include "image/picture.h"
#include "loose_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int home = EnterLooseInput("picture", "input.pic", data, size);

    // Both loads read the same file: the same size, and the pixels differ at most
    // where the keyed one holds the key colour. A large picture is let go before
    // the second load, so that two of them never stand in memory at once.
    bitmap_t plain = LoadPicture("input.pic");
    long long count = (long long)plain.width * plain.height;
    if (count > (1 << 20)) {
        MemFree(plain.pixels);
        plain.pixels = nullptr;
    }
    bitmap_t keyed = LoadKeyedPicture("input.pic");
    if (plain.width != keyed.width || plain.height != keyed.height) abort();
    for (long long i = 0; plain.pixels && i < count; i++)
        if (plain.pixels[i] != keyed.pixels[i] && keyed.pixels[i] != TRANSPARENT_KEY) abort();
    MemFree(plain.pixels);
    MemFree(keyed.pixels);
    int w = 0, h = 0;
    MemFree(LoadPNGPicture("input.pic", &w, &h));
    MemFree(LoadJPEG("input.pic", &w, &h));
    LeaveLooseInput(home);
    return 0;
}
