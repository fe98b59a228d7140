// The packed loops of the pixel routines, written once over a vector type and
// built twice: over 16-byte SSE2 vectors in pixels.cpp and over 32-byte AVX2
// vectors in pixels_avx2.cpp, the one file compiled for AVX2 (pixels.cpp calls
// its loops only on a processor that has it). Internal to those two files.
//
// A loop handles the whole vectors of its run and returns how many pixels that
// was; the caller finishes the rest on the plain path, which gives the same bits.
// The colour bytes are worked on with saturating byte arithmetic; nothing is ever
// added to or subtracted from the top byte, so it keeps its value as the plain
// path keeps it (or becomes 0 where the plain path clears it).
//
// A vector type V provides: Vec, PIXELS (pixels per vector), Load, Store, Splat
// (one 32-bit value in every pixel), AddSat and SubSat (unsigned saturating
// bytes), Add8, And, Or, Xor, HalveBytes (each byte shifted right by 1, its top
// bit cleared), ShiftRight32 (each pixel by a count), DarkAmounts (the darkening
// of the next PIXELS map values, see DarkMask16) and Pack16 (two vectors of
// values below 65536 as one vector of 16-bit values, in order).
#pragma once
#include <cstddef>
#include <cstdint>

enum ShadeOp { SHADE_MIX, SHADE_BRIGHT, SHADE_DARK };

// 16-bit packing: blue >> 3 | green field | red field, each field cut out of the
// pixel shifted right. Depth 16: shifts 3, 5, 8, masks 0x1F, 0x7C0, 0xF800 (the
// lowest green bit, bit 5, is always 0); depth 15: shifts 3, 6, 9, masks 0x1F,
// 0x3E0, 0x7C00.
struct PackFormat {
    int green_shift, red_shift;
    uint32_t green_mask, red_mask;
};

// One build of the loops. `colour` and `amount` are packed as the pixels are
// (0x00RRGGBB, amount in each colour byte).
struct PackedLoops {
    int (*shade)(uint32_t *row, int count, int op, uint32_t colour);
    int (*fade)(uint32_t *pixels, int count, uint32_t amount, int brighten);
    int (*add)(uint32_t *destination, const uint32_t *source, int count);
    size_t (*dark_mask)(uint32_t *pixels, const uint16_t *map, size_t count);
    int (*pack)(uint16_t *destination, const uint32_t *source, int count, PackFormat format);
};

extern const PackedLoops sse2_loops;
extern const PackedLoops *const avx2_loops;  // null when VELQ was built without them

namespace packed {

// d[i] = op(d[i], s + i) for whole vectors, two at a time while they last (the
// second load is under way while the first vector is worked on).
template <typename V, typename S, typename Op> inline size_t Transform(uint32_t *d, const S *s, size_t count, Op op)
{
    size_t i = 0;
    for (; i + 2 * V::PIXELS <= count; i += 2 * V::PIXELS) {
        typename V::Vec a = V::Load(d + i), b = V::Load(d + i + V::PIXELS);
        V::Store(d + i, op(a, s + i));
        V::Store(d + i + V::PIXELS, op(b, s + i + V::PIXELS));
    }
    if (i + V::PIXELS <= count) {
        V::Store(d + i, op(V::Load(d + i), s + i));
        i += V::PIXELS;
    }
    return i;
}

// Mix is the rounding-down average (v & k) + ((v ^ k) >> 1) per byte; the top
// byte of every shaded pixel becomes 0.
template <typename V> int Shade(uint32_t *row, int count, int op, uint32_t colour)
{
    typedef typename V::Vec Vec;
    const Vec k = V::Splat(colour), keep = V::Splat(0x00FFFFFF);
    size_t n = (size_t)count;
    if (op == SHADE_MIX)
        return (int)Transform<V>(row, row, n, [&](Vec v, const uint32_t *) {
            return V::And(V::Add8(V::And(v, k), V::HalveBytes(V::Xor(v, k))), keep);
        });
    if (op == SHADE_BRIGHT)
        return (int)Transform<V>(row, row, n, [&](Vec v, const uint32_t *) { return V::And(V::AddSat(v, k), keep); });
    return (int)Transform<V>(row, row, n, [&](Vec v, const uint32_t *) { return V::And(V::SubSat(v, k), keep); });
}

template <typename V> int Fade(uint32_t *pixels, int count, uint32_t amount, int brighten)
{
    typedef typename V::Vec Vec;
    const Vec a = V::Splat(amount);
    size_t n = (size_t)count;
    if (brighten) return (int)Transform<V>(pixels, pixels, n, [&](Vec v, const uint32_t *) { return V::AddSat(v, a); });
    return (int)Transform<V>(pixels, pixels, n, [&](Vec v, const uint32_t *) { return V::SubSat(v, a); });
}

template <typename V> int Add(uint32_t *d, const uint32_t *s, int count)
{
    typedef typename V::Vec Vec;
    const Vec colour = V::Splat(0x00FFFFFF);  // nothing added to the top byte
    return (int)Transform<V>(d, s, (size_t)count,
                             [&](Vec v, const uint32_t *from) { return V::AddSat(v, V::And(V::Load(from), colour)); });
}

template <typename V> size_t DarkMask(uint32_t *pixels, const uint16_t *map, size_t count)
{
    typedef typename V::Vec Vec;
    return Transform<V>(pixels, map, count, [](Vec v, const uint16_t *q) { return V::SubSat(v, V::DarkAmounts(q)); });
}

template <typename V> int Pack(uint16_t *d, const uint32_t *s, int count, PackFormat f)
{
    typedef typename V::Vec Vec;
    const Vec blue = V::Splat(0x1F), green = V::Splat(f.green_mask), red = V::Splat(f.red_mask);
    auto fields = [&](Vec p) {
        return V::Or(V::And(V::ShiftRight32(p, 3), blue), V::Or(V::And(V::ShiftRight32(p, f.green_shift), green),
                                                                V::And(V::ShiftRight32(p, f.red_shift), red)));
    };
    int i = 0;
    for (; i + 2 * V::PIXELS <= count; i += 2 * V::PIXELS)
        V::Store(d + i, V::Pack16(fields(V::Load(s + i)), fields(V::Load(s + i + V::PIXELS))));
    return i;
}

template <typename V> constexpr PackedLoops Loops()
{
    return PackedLoops{Shade<V>, Fade<V>, Add<V>, DarkMask<V>, Pack<V>};
}

}  // namespace packed
