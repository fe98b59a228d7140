// The page-flip blend: both paths against their per-byte formulas, including
// the top byte, odd pixel counts (the packed path's tail) and out-of-range progress.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/pixels.h"
#include "viewer/pageflip.h"

namespace {

int Sat(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
int Byte(uint32_t p, int i) { return (int)((p >> (8 * i)) & 0xFF); }

uint32_t PackedReference(uint32_t now, uint32_t old, int p)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; i++) out |= (uint32_t)Sat(Sat(Byte(old, i) - p) + Sat(Byte(now, i) - (255 - p))) << (8 * i);
    return out;
}

uint32_t PlainReference(uint32_t now, uint32_t old, int p)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; i++) {
        int v = std::max(0, Byte(old, i) - p) + std::max(0, Byte(now, i) - (256 - p));
        out |= (uint32_t)v << (8 * i);
    }
    return out | (uint32_t)((Byte(old, 3) + Byte(now, 3)) & 0xFF) << 24;
}

// Pixels that reach every corner of the byte range, the top byte included.
std::vector<uint32_t> Pattern(int count, uint32_t seed)
{
    std::vector<uint32_t> v(count);
    for (int i = 0; i < count; i++) {
        seed = seed * 1664525u + 1013904223u;
        v[i] = (i % 5 == 0) ? 0xFFFFFFFFu : (i % 5 == 1) ? 0u : (i % 5 == 2) ? 0x80FF7F01u : seed;
    }
    return v;
}

int Clamped(int progress) { return progress < 0 ? 0 : progress > 255 ? 255 : progress; }

TEST(PageFlipBlend, BothPathsFollowTheirFormulasAtEveryProgress)
{
    const int progresses[] = {-40, 0, 1, 2, 100, 127, 128, 129, 254, 255, 256, 1000};
    const int counts[] = {1, 3, 4, 5, 7, 64, 131};
    for (int count : counts) {
        std::vector<uint32_t> old = Pattern(count, 7), now = Pattern(count, 99);
        for (int progress : progresses) {
            std::vector<uint32_t> packed = now, plain = now;
            PageFlipBlendPacked(packed.data(), old.data(), progress, count);
            PageFlipBlendPlain(plain.data(), old.data(), progress, count);
            int p = Clamped(progress);
            for (int i = 0; i < count; i++) {
                ASSERT_EQ(packed[i], PackedReference(now[i], old[i], p))
                    << "packed, progress " << progress << " pixel " << i;
                ASSERT_EQ(plain[i], PlainReference(now[i], old[i], p))
                    << "plain, progress " << progress << " pixel " << i;
            }
        }
    }
}

TEST(PageFlipBlend, StartsOnTheOldPageEndsOnTheNewAndDarkensBetween)
{
    const uint32_t old_pixel = 0x00C08040, new_pixel = 0x004080C0;
    struct Case {
        int progress;
        uint32_t packed, plain;
    };
    const Case cases[] = {
        {0, 0x00C08040, 0x00C08040},    // nothing of the new page yet
        {255, 0x004080C0, 0x003F7FBF},  // packed reaches the new page; plain stays one below
        {128, 0x00400141, 0x00400040},  // the mid-point is darker than either page
    };
    for (const Case &c : cases) {
        uint32_t packed = new_pixel, plain = new_pixel;
        PageFlipBlendPacked(&packed, &old_pixel, c.progress, 1);
        PageFlipBlendPlain(&plain, &old_pixel, c.progress, 1);
        EXPECT_EQ(packed, c.packed) << c.progress;
        EXPECT_EQ(plain, c.plain) << c.progress;
    }
}

TEST(PageFlipBlend, PackedArithmeticFlagSelectsThePath)
{
    const uint32_t old_pixel = 0xFF000000, new_pixel = 0xFF000000;  // only the top bytes differ by path
    int saved = cpu_features.mmx_present;
    uint32_t pixel = new_pixel;
    cpu_features.mmx_present = 1;
    PageFlipBlend(&pixel, &old_pixel, 100, 1);
    EXPECT_EQ(pixel, PackedReference(new_pixel, old_pixel, 100));
    pixel = new_pixel;
    cpu_features.mmx_present = 0;
    PageFlipBlend(&pixel, &old_pixel, 100, 1);
    EXPECT_EQ(pixel, 0xFE000000u);  // the plain path adds the top bytes
    cpu_features.mmx_present = saved;
}

}  // namespace
