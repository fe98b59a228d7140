/*
 * EncodeBMP builds a whole BMP in one MemAlloc'ed block: the 14-byte file header, the 40-byte info
 * header, a gray palette for 8-bit pictures, then bottom-up padded rows. SaveBMP encodes, passes
 * the bytes to WriteFileReplacing and frees them either way.
 */
#include "image/bmp_write.h"

#include <cstdio>
#include <cstring>

#include "files/diskfile.h"
#include "files/memory.h"
#include "image/picture.h"

static void PutLE(uint8_t **out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; i++) *(*out)++ = (uint8_t)(value >> (8 * i));
}

uint8_t *EncodeBMP(const uint32_t *pixels, int width, int height, int depth, size_t *size)
{
    if ((depth != 24 && depth != 8) || width < 1 || height < 1 || width > BMP_MAX_SIDE || height > BMP_MAX_SIDE)
        return nullptr;
    const size_t palette = depth == 8 ? 256 * 4 : 0;
    // Each stored row is rounded up to four bytes: width 5 at 24 bits is 15 bytes, padded to 16;
    // at 8 bits, 5 bytes padded to 8.
    const size_t row = ((size_t)width * (size_t)depth / 8 + 3) & ~(size_t)3;
    const size_t data = 54 + palette, image = row * (size_t)height;
    *size = data + image;
    uint8_t *bytes = (uint8_t *)MemAlloc(*size);
    if (!bytes) return nullptr;
    // Clearing the block leaves every row's padding bytes zero.
    memset(bytes, 0, *size);
    uint8_t *out = bytes;
    *out++ = 'B';
    *out++ = 'M';
    PutLE(&out, (uint32_t)*size, 4);
    PutLE(&out, 0, 4);
    PutLE(&out, (uint32_t)data, 4);
    PutLE(&out, 40, 4);  // info header: size, width, height (positive: bottom-up), planes, depth
    PutLE(&out, (uint32_t)width, 4);
    PutLE(&out, (uint32_t)height, 4);
    PutLE(&out, 1, 2);
    PutLE(&out, (uint32_t)depth, 2);
    PutLE(&out, 0, 4);  // no compression
    PutLE(&out, (uint32_t)image, 4);
    PutLE(&out, 2835, 4);  // 72 dpi in pixels per metre
    PutLE(&out, 2835, 4);
    PutLE(&out, depth == 8 ? 256 : 0, 4);  // palette entries
    PutLE(&out, 0, 4);
    // Entry i is written as the bytes i, i, i, 0 (blue, green, red, reserved), so index i shows
    // gray i.
    for (uint32_t i = 0; i < palette / 4; i++) PutLE(&out, i * 0x010101u, 4);
    for (int y = 0; y < height; y++) {
        // Stored row y holds picture row height-1-y, because a positive height means the rows run
        // bottom-up.
        const uint32_t *source = pixels + (size_t)(height - 1 - y) * (size_t)width;
        uint8_t *p = bytes + data + (size_t)y * row;
        for (int x = 0; x < width; x++) {
            if (depth == 8) {
                *p++ = (uint8_t)(source[x] >> 16);
            } else {
                *p++ = (uint8_t)source[x];
                *p++ = (uint8_t)(source[x] >> 8);
                *p++ = (uint8_t)(source[x] >> 16);
            }
        }
    }
    return bytes;
}

int SaveBMP(const char *path, const uint32_t *pixels, int width, int height, int depth, char *why, int why_size)
{
    size_t size = 0;
    uint8_t *bytes = EncodeBMP(pixels, width, height, depth, &size);
    if (!bytes) {
        snprintf(why, (size_t)why_size, "out of memory or no size a BMP holds");
        return 0;
    }
    int ok = WriteFileReplacing(path, bytes, size, 0644, why, why_size);
    MemFree(bytes);
    return ok;
}
