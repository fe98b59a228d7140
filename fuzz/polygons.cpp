// Arbitrary faces through every submission call of the rasteriser: positions,
// coordinates and depths drawn from special values (NaN, infinities, huge, tiny,
// values on and beside the clip bounds and the near plane) and raw bits, with
// textures and maps of every size and texel width, under several viewports.
// Every buffer lies between guard words that must stay untouched; under
// AddressSanitizer the guards are poisoned too, so a read of them also stops.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "raster/raster.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define VELQ_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define VELQ_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#endif
#endif
#ifndef VELQ_POISON
// Without AddressSanitizer these macros only evaluate their arguments, so the guards are checked
// by the destructor's byte comparison alone.
#define VELQ_POISON(p, n) ((void)(p), (void)(n))
#define VELQ_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// A stray write that lands within 64 bytes before or after the usable region changes a guard byte,
// and the destructor catches it.
const size_t kGuardBytes = 64;
const uint8_t kGuardByte = 0xA7;

// `bytes` of usable memory between two guard zones; the contents start as `fill`.
struct GuardedBuffer {
    std::vector<uint8_t> store;
    size_t bytes;
    // The vector starts with every byte set to the guard pattern, and only the middle is then
    // overwritten with fill. For size 12 the store is 140 bytes: guards at 0..63 and 76..139,
    // usable bytes at 64..75.
    explicit GuardedBuffer(size_t size, uint8_t fill = 0) : store(size + 2 * kGuardBytes, kGuardByte), bytes(size)
    {
        memset(store.data() + kGuardBytes, fill, size);
        VELQ_POISON(store.data(), kGuardBytes);
        VELQ_POISON(store.data() + kGuardBytes + size, kGuardBytes);
    }
    ~GuardedBuffer()
    {
        // The whole store is unpoisoned first because the check below reads the guards and the
        // vector later frees them. While the guards are still poisoned, either access would stop
        // the run itself.
        VELQ_UNPOISON(store.data(), store.size());
        // If any guard byte on either side no longer holds the pattern, the run aborts, so the
        // fuzzer keeps the input as a crash.
        for (size_t i = 0; i < kGuardBytes; i++)
            if (store[i] != kGuardByte || store[kGuardBytes + bytes + i] != kGuardByte) abort();
    }
    // Copies are refused because copying the vector would read the poisoned guards.
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;
    // Points past the leading guard at the first usable byte; with size 0 it points straight at
    // the trailing guard.
    void *data() { return store.data() + kGuardBytes; }
};

float PickFloat(FuzzedDataProvider &in)
{
    static const float kSpecial[] = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     -1.0f,
                                     0.5f,
                                     5.0f,
                                     4.9999995f,
                                     5.0000005f,
                                     8.0f,
                                     16.0f,
                                     1e-30f,
                                     -1e-30f,
                                     1e-45f,
                                     1e30f,
                                     -1e30f,
                                     3e38f,
                                     -3e38f,
                                     2147483520.0f,
                                     -2147483648.0f,
                                     2147483648.0f,
                                     65536.0f,
                                     319.0f,
                                     319.5f,
                                     -321.0f,
                                     -320.5f,
                                     239.0f,
                                     -240.0f,
                                     10000.0f,
                                     9999.999f,
                                     127.0f,
                                     255.99998f,
                                     1e9f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    // Cases 0 and 1 each take a quarter of the range and the fraction the other half. Once the
    // input is used up, the provider returns the range's lower bound, so every later pick is the
    // table's first entry.
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.PickValueInArray(kSpecial);
    case 1: {
        // Raw bits reach the floats that the table and the fractions miss: denormals, NaNs with
        // payloads, and any sign and exponent.
        uint32_t bits = in.ConsumeIntegral<uint32_t>();
        float f;
        memcpy(&f, &bits, sizeof f);
        return f;
    }
    // A bounded value in steps finer than one, e.g. 350 / 64 = 5.46875 or -700 / 1 = -700.
    default: return (float)in.ConsumeIntegralInRange(-700, 700) / (float)in.ConsumeIntegralInRange(1, 64);
    }
}

// A depth: mostly in front of the near plane, so that faces reach the drawers.
float PickDepth(FuzzedDataProvider &in)
{
    if (in.ConsumeIntegralInRange(0, 3) == 0) return PickFloat(in);
    // Otherwise the depth is 5 to 300 in steps of 1/64: 320 / 64 = 5.0 at the low end and 19200 /
    // 64 = 300.0 at the high end.
    return (float)in.ConsumeIntegralInRange(5 * 64, 300 * 64) / 64.0f;
}

// A side for a texture or map: mostly small, sometimes odd or empty.
int PickSide(FuzzedDataProvider &in)
{
    static const int kSides[] = {0, 1, 2, 3, 4, 5, 6, 8, 16, 32, 64, 128, 256, -4};
    return in.PickValueInArray(kSides);
}

struct Map {
    GuardedBuffer buffer;
    RasterMap view;
    // buffer is declared before view, so it is built first and view can take its data pointer. A
    // side of zero or below leaves the buffer empty while view keeps the raw sides. A 16 by 8 map
    // of 4-byte texels takes 512 bytes, all set to one input byte.
    Map(int w, int h, int texel_bytes, FuzzedDataProvider &in)
        : buffer((w > 0 && h > 0) ? (size_t)w * h * texel_bytes : 0, in.ConsumeIntegral<uint8_t>()), view{buffer.data(),
                                                                                                          w, h,
                                                                                                          texel_bytes}
    {
        // Half the time the view has no pixels at all while its sides stay as chosen.
        if (in.ConsumeBool()) view.pixels = nullptr;
    }
};

void PickViewport(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0: SetViewport(640, 480); break;
    case 1: SetViewport(64, 48); break;
    case 2: SetViewport(33, 17); break;
    case 3:
        SetViewport(640, 480);
        UseMapViewport(in.ConsumeIntegralInRange(1, 96), in.ConsumeIntegralInRange(1, 96));
        break;
    default: SetViewport(256, 256); break;
    }
    // When the projection scale is set, it comes from PickFloat, so zero, NaN or infinity may
    // reach it.
    if (in.ConsumeBool()) SetProjectionScale(PickFloat(in));
}

}  // namespace

// The drawers' report lines go to standard output; thousands a second would
// drown libFuzzer's own lines on standard error.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!freopen("/dev/null", "w", stdout)) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    RoundDownScope round_down;
    PickViewport(in);
    // Read after PickViewport, so the buffers match whatever viewport it left. For 33 by 17 that
    // is 561 pixels: a 2244-byte frame, plus depth and shadow buffers of 1122 bytes holding 16-bit
    // entries.
    size_t pixels = (size_t)raster_state.viewport.width * raster_state.viewport.height;
    GuardedBuffer frame(pixels * 4, 0x40), zbuffer(pixels * 2), shadow_map(pixels * 2);
    // The depth buffer is handed over here and withdrawn before zbuffer is destroyed, so no
    // pointer to it outlives this input.
    SetDepthBuffer((int16_t *)zbuffer.data());
    Map texture(PickSide(in), PickSide(in), in.ConsumeBool() ? 4 : 1, in);
    Map map(PickSide(in), PickSide(in), in.ConsumeBool() ? 4 : 1, in);
    // Half the time 256, giving a 131072-byte depth map and a 65536-byte light map. A side of 0 or
    // -4 leaves both maps empty, yet map_side is still passed to the receiver unchanged.
    int map_side = in.ConsumeBool() ? 256 : PickSide(in);
    GuardedBuffer depth_map((size_t)(map_side > 0 ? map_side * map_side : 0) * 2),
        light_map(map_side > 0 ? map_side * map_side : 0);

    // Each pass draws one face. The ConsumeBool below takes a byte whenever any remain, so the
    // loop ends.
    while (in.remaining_bytes() > 0) {
        // Half the faces are triangles; the rest have 0 to 56 vertices, degenerate counts
        // included.
        int n = in.ConsumeBool() ? 3 : in.ConsumeIntegralInRange(0, 56);
        std::vector<RasterVertex> positions(n);
        std::vector<TexCoord> coords(n), coords2(n);
        std::vector<ScreenPoint> points(n), out_points(n);
        std::vector<float> depths(n), out_depths(n);
        for (int i = 0; i < n; i++) {
            positions[i] = {PickFloat(in), PickFloat(in), PickDepth(in)};
            coords[i] = {PickFloat(in), PickFloat(in)};
            coords2[i] = {PickFloat(in), PickFloat(in)};
            points[i] = {PickFloat(in), PickFloat(in)};
            depths[i] = PickFloat(in);
        }
        // Every case except the shadow-depth and stamp cases draws into this same frame, so the
        // marks of earlier faces stay under later ones.
        uint32_t *target = (uint32_t *)frame.data();
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            SubmitFace(target, n, positions.data(), coords.data(), texture.view, in.ConsumeIntegral<uint32_t>());
            break;
        case 1:
            SubmitTwoMap(target, n, positions.data(), coords.data(), coords2.data(), texture.view, map.view,
                         in.ConsumeIntegral<uint32_t>());
            break;
        case 2: SubmitScreen(target, n, points.data(), coords.data(), texture.view); break;
        case 3:
            SubmitShadowDepth((int16_t *)shadow_map.data(), n, positions.data(), out_points.data(), out_depths.data());
            break;
        case 4:
            // map_side serves as both sides of the depth and light maps, matching how they were
            // sized.
            SubmitShadowReceiver(target, n, positions.data(), coords.data(), coords2.data(), texture.view,
                                 (const int16_t *)depth_map.data(), (const uint8_t *)light_map.data(), map_side,
                                 map_side, depths.data());
            break;
        case 5: {
            // A buffer of its own size, and a clip rectangle that may reach outside it.
            int w = in.ConsumeIntegralInRange(1, 80), h = in.ConsumeIntegralInRange(1, 80);
            GuardedBuffer stamp((size_t)w * h * 4, 0x7E);
            // Corners from -100 to 200 can lie outside the buffer or come inverted, e.g. x0 = 50
            // with x1 = -20, or x1 = 200 on a buffer 80 wide.
            int x0 = in.ConsumeIntegralInRange(-100, 100), y0 = in.ConsumeIntegralInRange(-100, 100);
            int x1 = in.ConsumeIntegralInRange(-100, 200), y1 = in.ConsumeIntegralInRange(-100, 200);
            StampPlanarShadow(n, points.data(), (uint32_t *)stamp.data(), w, h, x0, y0, x1, y1);
            break;
        }
        default: DrawGlowWire(target, n, positions.data()); break;
        }
    }
    SetDepthBuffer(nullptr);
    return 0;
}
