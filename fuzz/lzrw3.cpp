// Fuzzes the LZRW3 expander with arbitrary blocks (it must stay inside its
// buffers and refuse what does not fit) and checks that any input survives a
// compress-expand round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/lzrw3.h"
#include "files/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2) return 0;
    // The first two bytes choose the expected length; the rest is the block.
    size_t expected = data[0] | (static_cast<size_t>(data[1]) << 8);
    const uint8_t *block = data + 2;
    size_t block_length = size - 2;
    unsigned char *content = UnpackBlock(block, block_length, expected);
    MemFree(content);

    static unsigned char work[LZRW3_MEMORY_REQUIRED];
    unsigned char *exact = static_cast<unsigned char *>(malloc(expected ? expected : 1));
    size_t produced = expected;
    if (Lzrw3Codec(LZRW3_ACTION_EXPAND, work, block, block_length, exact, &produced) && produced > expected)
        __builtin_trap();
    free(exact);

    size_t packed_length = 0;
    unsigned char *packed = PackBlock(data, size, &packed_length);
    if (!packed) return 0;
    if (packed_length > size + LZRW3_FLAG_BYTES) __builtin_trap();
    unsigned char *back = UnpackBlock(packed, packed_length, size);
    if (!back || memcmp(back, data, size) != 0) __builtin_trap();
    MemFree(back);
    MemFree(packed);
    return 0;
}
