// Pixel routines: per-pixel results, clipping on every side, the scaled sprite's
// stepping, fades, display formats, and the packed paths against the plain ones.
#include "image/pixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

const uint32_t kGuard = 0xA5A5A5A5;

// A page with guard pixels before and after it, to catch writes past the page.
struct Page {
    int width, height;
    std::vector<uint32_t> store;
    Page(int w, int h, uint32_t fill) : width(w), height(h), store(w * h + 64, kGuard)
    {
        std::fill(store.begin() + 32, store.begin() + 32 + w * h, fill);
    }
    uint32_t *data() { return store.data() + 32; }
    uint32_t &at(int x, int y) { return data()[y * width + x]; }
    bool GuardsIntact() const
    {
        for (int i = 0; i < 32; i++)
            if (store[i] != kGuard || store[store.size() - 1 - i] != kGuard) return false;
        return true;
    }
};

uint32_t Rgb(int r, int g, int b) { return (uint32_t)(r << 16 | g << 8 | b); }

// The paths a routine can take: plain, packed over SSE2 and, where the
// processor has it, packed over AVX2.
struct Path {
    const char *name;
    int packed, avx2;
};

std::vector<Path> Paths()
{
    DetectMMX();
    std::vector<Path> paths = {{"plain path", 0, 0}, {"SSE2 path", 1, 0}};
    if (cpu_features.avx2_present) paths.push_back({"AVX2 path", 1, 1});
    return paths;
}

void UsePath(const Path &path)
{
    cpu_features.mmx_present = path.packed;
    cpu_features.avx2_present = path.avx2;
}

// Runs `body` on every path, then puts back the path in use before.
void ForBothPaths(const std::function<void()> &body)
{
    Path saved = {"saved", cpu_features.mmx_present, cpu_features.avx2_present};
    for (const Path &path : Paths()) {
        SCOPED_TRACE(path.name);
        UsePath(path);
        body();
    }
    UsePath(saved);
}

std::vector<uint32_t> RandomPixels(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> v(count);
    // Mostly extremes and near-extremes, so saturation is hit often.
    const uint8_t picks[] = {0, 1, 2, 127, 128, 200, 253, 254, 255};
    for (uint32_t &p : v) {
        p = 0;
        for (int byte = 0; byte < 4; byte++)
            p |= (uint32_t)(random() % 3 ? picks[random() % 9] : random() & 255) << (8 * byte);
    }
    return v;
}

TEST(AreaShading, ChannelResultsAndTopByte)
{
    struct Case {
        void (*shade)(uint32_t *, int, int, int, int, int, int, int, int, int);
        uint32_t pixel;
        int r, g, b;
        uint32_t expected;
    } cases[] = {
        {MixArea, 0xFFFFFFFF, 20, 40, 60, Rgb(137, 147, 157)},
        {MixArea, Rgb(10, 11, 0), 1, 0, 0, Rgb(5, 5, 0)},      // halves round down
        {MixArea, Rgb(255, 0, 0), 300, 0, 0, Rgb(255, 0, 0)},  // (255 + 300) >> 1 limited
        {BrightArea, 0xAB102030, 20, 30, 40, Rgb(0x24, 0x3E, 0x58)},
        {BrightArea, 0xFFF0F0F0, 20, 30, 40, Rgb(255, 255, 255)},
        {DarkArea, 0xCD102030, 30, 30, 30, Rgb(0, 2, 0x12)},
        {DarkArea, 0x01FFFFFF, 0, 0, 0, Rgb(255, 255, 255)},  // top byte cleared even with nothing to do
    };
    for (const Case &c : cases) {
        ForBothPaths([&] {
            Page page(9, 3, c.pixel);  // 9 wide: the packed path's 4-pixel blocks plus a tail
            c.shade(page.data(), 9, 3, 0, 1, 9, 2, c.r, c.g, c.b);
            for (int x = 0; x < 9; x++) {
                EXPECT_EQ(page.at(x, 1), c.expected) << std::hex << c.pixel << " x=" << x;
                EXPECT_EQ(page.at(x, 0), c.pixel);
                EXPECT_EQ(page.at(x, 2), c.pixel);
            }
        });
    }
}

TEST(AreaShading, RectangleReachingPastThePageIsCut)
{
    ForBothPaths([] {
        Page page(8, 6, 0);
        BrightArea(page.data(), 8, 6, -2, -2, 3, 2, 10, 10, 10);  // top-left corner
        BrightArea(page.data(), 8, 6, 6, 4, 12, 9, 10, 10, 10);   // bottom-right corner
        EXPECT_TRUE(page.GuardsIntact());
        int touched = 0;
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 8; x++) {
                bool inside = (x < 3 && y < 2) || (x >= 6 && y >= 4);
                EXPECT_EQ(page.at(x, y), inside ? Rgb(10, 10, 10) : 0u) << x << "," << y;
                touched += inside;
            }
        EXPECT_EQ(touched, 10);
    });
}

// Reference for the clipped routines: visit every image pixel and keep those that
// land on the page.
void ReferenceBlit(Page &page, int x, int y, int iw, int ih, const std::function<uint32_t(uint32_t, int)> &op)
{
    for (int j = 0; j < ih; j++)
        for (int i = 0; i < iw; i++)
            if (x + i >= 0 && x + i < page.width && y + j >= 0 && y + j < page.height)
                page.at(x + i, y + j) = op(page.at(x + i, y + j), j * iw + i);
}

uint32_t AddChannels(uint32_t d, uint32_t s)
{
    uint32_t out = d & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(255, ((d >> shift) & 255) + ((s >> shift) & 255)) << shift;
    return out;
}

uint32_t SubChannels(uint32_t d, int m)
{
    uint32_t out = d & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) out |= (uint32_t)std::max(0, (int)((d >> shift) & 255) - m) << shift;
    return out;
}

TEST(ClippedImages, EverySideCornerAndTooWide)
{
    const int W = 10, H = 8;
    struct Place {
        int x, y, iw, ih;
    } places[] = {
        {-5, 2, 5, 3},    {2, -3, 4, 3}, {10, 2, 3, 3}, {2, 8, 3, 3},  // just outside each side: nothing
        {-2, -1, 4, 3},   {8, -2, 4, 3}, {-3, 6, 5, 4}, {7, 6, 5, 5},  // over each corner
        {-3, 2, 16, 3},                                                // wider than the page, out on both sides
        {-1, -1, 12, 10},                                              // larger than the page everywhere
        {3, 2, 4, 3},                                                  // inside
    };
    for (const Place &p : places) {
        SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y << " size " << p.iw << "x" << p.ih);
        std::vector<uint32_t> image = RandomPixels(p.iw * p.ih, p.x * 31 + p.y);
        std::vector<uint8_t> mask(p.iw * p.ih);
        for (size_t i = 0; i < mask.size(); i++) mask[i] = (uint8_t)(image[i] % 5 == 0 ? 0 : image[i] >> 24);
        std::vector<uint32_t> background = RandomPixels(W * H, 7);

        struct Routine {
            const char *name;
            std::function<void(Page &)> run;
            std::function<uint32_t(uint32_t, int)> op;
        } routines[] = {
            {"PutImage", [&](Page &pg) { PutImage(pg.data(), W, H, p.x, p.y, image.data(), p.iw, p.ih); },
             [&](uint32_t, int i) { return image[i]; }},
            {"DrawBMP",
             [&](Page &pg) {
                 DrawBMP(pg.data(), W, H, p.x, p.y, bitmap_t{image.data(), p.iw, p.ih});
             },
             [&](uint32_t, int i) { return image[i]; }},
            {"AddImage", [&](Page &pg) { AddImage(pg.data(), W, H, p.x, p.y, image.data(), p.iw, p.ih); },
             [&](uint32_t d, int i) { return AddChannels(d, image[i]); }},
            {"SubMask", [&](Page &pg) { SubMask(pg.data(), W, H, p.x, p.y, mask.data(), p.iw, p.ih); },
             [&](uint32_t d, int i) { return mask[i] ? SubChannels(d, mask[i]) : d; }},
        };
        for (const Routine &r : routines) {
            SCOPED_TRACE(r.name);
            ForBothPaths([&] {
                Page got(W, H, 0), want(W, H, 0);
                std::copy(background.begin(), background.end(), got.data());
                std::copy(background.begin(), background.end(), want.data());
                r.run(got);
                ReferenceBlit(want, p.x, p.y, p.iw, p.ih, r.op);
                EXPECT_TRUE(got.GuardsIntact());
                EXPECT_EQ(got.store, want.store);
            });
        }
    }
}

TEST(ClippedImages, SubMaskZeroLeavesWholePixelAlone)
{
    uint32_t page[3] = {0xEE808080, 0xEE808080, 0xEE808080};
    const uint8_t mask[3] = {0, 0x90, 0x10};
    SubMask(page, 3, 1, 0, 0, mask, 3, 1);
    EXPECT_EQ(page[0], 0xEE808080u);
    EXPECT_EQ(page[1], 0xEE000000u);
    EXPECT_EQ(page[2], 0xEE707070u);
}

TEST(ScaledImage, StepsRowsAndClipping)
{
    // 3 x 3 image of distinct colours; page 12 x 10 of black.
    std::vector<uint32_t> image = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        float x, y, sx, sy;
        std::vector<std::vector<int>> rows;  // expected source index + 1 per page pixel (0 = untouched), rows from y=0
    } cases[] = {
        // Scale 1 at an integer position: the last image row is not drawn.
        {2, 1, 1, 1, {{0, 0, 0, 0, 0}, {0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}, {0, 0, 0, 0, 0}}},
        // Scale 2: every pixel twice across, rows twice down, one row fewer.
        {0,
         0,
         2,
         2,
         {{1, 1, 2, 2, 3, 3, 0},
          {1, 1, 2, 2, 3, 3},
          {4, 4, 5, 5, 6, 6},
          {4, 4, 5, 5, 6, 6},
          {7, 7, 8, 8, 9, 9},
          {0, 0, 0, 0, 0, 0}}},
        // Clipped on the left and top: the source starts 1 column and 1 row in.
        {-1, -1, 1, 1, {{5, 6, 0}, {0, 0, 0}}},
        // A fractional position below zero starts the fraction at one half: the
        // half-pixel steps reach the right edge one sample early and that column
        // is left out rather than read from outside the image.
        {-0.9f, 0, 2, 1, {{1, 2, 2, 3, 3, 0, 0}, {4, 5, 5, 6, 6, 0}, {0, 0, 0, 0, 0, 0}}},
        // Beyond the page on the right and bottom: clipped, no write past it.
        {10, 8, 1, 1, {{0}, {0}, {0}, {0}, {0}, {0}, {0}, {0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, {0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " scale " << c.sx << "," << c.sy);
        Page page(12, 10, 0);
        AddImageScaled(page.data(), 12, 10, c.x, c.y, image.data(), 3, 3, c.sx, c.sy);
        EXPECT_TRUE(page.GuardsIntact());
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 12; x++) {
                int want = 0;
                if (y < (int)c.rows.size() && x < (int)c.rows[y].size()) want = c.rows[y][x];
                EXPECT_EQ(page.at(x, y), (uint32_t)want) << x << "," << y;
            }
    }
}

TEST(ScaledImage, AddsWithSaturationAndIgnoresBadArguments)
{
    uint32_t image[4] = {Rgb(200, 10, 0), Rgb(200, 10, 0), Rgb(200, 10, 0), Rgb(200, 10, 0)};
    Page page(4, 4, Rgb(100, 10, 5));
    AddImageScaled(page.data(), 4, 4, 0, 0, image, 2, 2, 1, 1);
    EXPECT_EQ(page.at(0, 0), Rgb(255, 20, 5));
    EXPECT_EQ(page.at(1, 0), Rgb(255, 20, 5));
    EXPECT_EQ(page.at(0, 1), Rgb(100, 10, 5));  // one row fewer

    const float bad[][4] = {{0, 0, 0, 1},     {0, 0, -1, 1},    {0, 0, 1, NAN},     {NAN, 0, 1, 1},
                            {1e20f, 0, 1, 1}, {0, 0, 1e-9f, 1}, {0, 0, INFINITY, 1}};
    for (const auto &b : bad) {
        Page blank(4, 4, 0);
        AddImageScaled(blank.data(), 4, 4, b[0], b[1], image, 2, 2, b[2], b[3]);
        EXPECT_TRUE(blank.GuardsIntact());
        for (int i = 0; i < 16; i++) EXPECT_EQ(blank.data()[i], 0u);
    }
}

TEST(Fades, AmountsAndLimits)
{
    struct Case {
        void (*fade)(uint32_t *, int, int);
        int amount;
        uint32_t expected;
    } cases[] = {
        {DarkAll, 300, 0x7F000000},  {DarkAll, 0, 0x7F1080F0},     {DarkAll, -5, 0x7F1080F0},
        {DarkAll, 0x20, 0x7F0060D0}, {BrightAll, 300, 0x7FFFFFFF}, {BrightAll, 0x20, 0x7F30A0FF},
        {BrightAll, 0, 0x7F1080F0},
    };
    for (const Case &c : cases) {
        ForBothPaths([&] {
            std::vector<uint32_t> page(10, 0x7F1080F0);
            c.fade(page.data(), (int)page.size(), c.amount);
            for (uint32_t p : page) EXPECT_EQ(p, c.expected) << "amount " << c.amount;
        });
    }
}

TEST(DarkMask, MapValues)
{
    struct Case {
        uint16_t q;
        uint32_t expected;
    } cases[] = {
        {0, 0xEE8040FF},     {1, 0xEE000000},          {255, 0xEE7F3FFE}, {300, 0xEE7F3FFE},
        {65535, 0xEE7F3FFE}, {128, 0xEE0000FF - 0x80}, {192, 0xEE4000BF},
    };
    const int n = sizeof cases / sizeof cases[0];
    ForBothPaths([&] {
        // Repeat the table so both the 8-pixel blocks and the tail see every value.
        std::vector<uint32_t> page(3 * n, 0xEE8040FF);
        std::vector<uint16_t> map(3 * n);
        for (int i = 0; i < 3 * n; i++) map[i] = cases[i % n].q;
        DarkMask16(page.data(), map.data(), n, 3);
        for (int i = 0; i < 3 * n; i++) EXPECT_EQ(page[i], cases[i % n].expected) << "q=" << map[i];
    });
}

TEST(Convert, DisplayFormats)
{
    struct Case {
        int depth;
        uint32_t pixel;
        uint16_t expected;
    } cases[] = {
        {16, 0xFFFFFF, 0xFFDF},
        {15, 0xFFFFFF, 0x7FFF},
        {16, 0xFF000000, 0},
        {15, 0xFF000000, 0},
        {16, 0x0000F8, 0x001F},
        {16, 0x00FC00, 0x07C0},
        {16, 0xF80000, 0xF800},
        {15, 0x0000F8, 0x001F},
        {15, 0x00F800, 0x03E0},
        {15, 0xF80000, 0x7C00},
        {16, 0x123456, (0x56 >> 3) | ((0x34 >> 3) << 6) | ((0x12 >> 3) << 11)},
    };
    for (const Case &c : cases) {
        ForBothPaths([&] {
            SetConverter(640, 480, c.depth);
            std::vector<uint32_t> source(11, c.pixel);
            std::vector<uint16_t> out(12, 0xBEEF);
            ConvertPixels(out.data(), source.data(), 11);
            for (int i = 0; i < 11; i++) EXPECT_EQ(out[i], c.expected) << c.depth << " " << std::hex << c.pixel;
            EXPECT_EQ(out[11], 0xBEEF);
        });
    }
    SetConverter(640, 480, 32);
    uint32_t source[3] = {0xFF123456, 1, 2}, out[3] = {};
    ConvertPixels(out, source, 3);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 3), std::vector<uint32_t>(source, source + 3));
}

TEST(Copy, RectangleOnly)
{
    std::vector<uint32_t> source = RandomPixels(6 * 5, 3), destination(6 * 5, 0);
    CopyRect(destination.data(), source.data(), 6, 1, 2, 4, 4);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 6; x++)
            EXPECT_EQ(destination[y * 6 + x], (x >= 1 && x < 4 && y >= 2 && y < 4) ? source[y * 6 + x] : 0u);
    std::vector<uint32_t> untouched(6 * 5, 0);
    CopyRect(untouched.data(), source.data(), 6, 4, 0, 4, 5);
    CopyRect(untouched.data(), source.data(), 6, 0, 3, 6, 2);
    EXPECT_EQ(untouched, std::vector<uint32_t>(6 * 5, 0));
}

// Runs `run` on a copy of `page` on the plain path and on every packed path, and
// expects the same pixels, top byte included.
template <typename Pixel>
void ExpectSamePixels(const char *what, const std::vector<Pixel> &page, const std::function<void(Pixel *)> &run)
{
    Path saved = {"saved", cpu_features.mmx_present, cpu_features.avx2_present};
    std::vector<Path> paths = Paths();
    std::vector<Pixel> plain = page;
    UsePath(paths[0]);
    run(plain.data());
    for (size_t k = 1; k < paths.size(); k++) {
        std::vector<Pixel> packed = page;
        UsePath(paths[k]);
        run(packed.data());
        EXPECT_EQ(plain, packed) << what << ", " << paths[k].name;
    }
    UsePath(saved);
}

// Random pages of every width from 1 to 40 pixels and a few wider ones: each
// path's whole vectors, pairs of vectors and plain tails meet at every offset.
TEST(PackedPaths, MatchPlainAtEveryWidth)
{
    ASSERT_EQ(DetectMMX(), 1);  // every x86-64 processor has it
    std::vector<int> widths;
    for (int w = 1; w <= 40; w++) widths.push_back(w);
    for (int w : {63, 64, 65, 641}) widths.push_back(w);
    for (int W : widths) {
        SCOPED_TRACE(W);
        const int H = 3, IW = W > 2 ? W - 2 : 1;
        std::vector<uint32_t> image = RandomPixels((size_t)IW * 2, W);
        std::vector<uint16_t> map(W * H);
        std::mt19937 random(W);
        for (uint16_t &q : map) q = (uint16_t)(random() % 4 == 0 ? 0 : random() % 400);
        struct Routine {
            const char *name;
            std::function<void(uint32_t *)> run;
        } routines[] = {
            {"AddImage", [&](uint32_t *p) { AddImage(p, W, H, 1, 1, image.data(), IW, 2); }},
            {"AddImage left cut", [&](uint32_t *p) { AddImage(p, W, H, -1, 0, image.data(), IW, 2); }},
            {"BrightAll", [&](uint32_t *p) { BrightAll(p, W * H, 77); }},
            {"DarkAll", [&](uint32_t *p) { DarkAll(p, W * H, 130); }},
            {"MixArea", [&](uint32_t *p) { MixArea(p, W, H, 0, 0, W, H, 20, 255, 0); }},
            {"BrightArea", [&](uint32_t *p) { BrightArea(p, W, H, W / 3, 1, W, 3, 60, 70, 80); }},
            {"DarkArea", [&](uint32_t *p) { DarkArea(p, W, H, 1, 0, W, 2, 30, 0, 255); }},
            {"DarkMask16", [&](uint32_t *p) { DarkMask16(p, map.data(), W, H); }},
        };
        for (const Routine &r : routines) ExpectSamePixels<uint32_t>(r.name, RandomPixels(W * H, 99 + W), r.run);
        for (int depth : {15, 16}) {
            SetConverter(W, H, depth);
            std::vector<uint32_t> source = RandomPixels(W * H, depth + W);
            ExpectSamePixels<uint16_t>(depth == 16 ? "ConvertPixels 16" : "ConvertPixels 15",
                                       std::vector<uint16_t>(W * H, 0x5A5A),
                                       [&](uint16_t *out) { ConvertPixels(out, source.data(), W * H); });
        }
    }
    SetConverter(640, 480, 32);
}

// Every byte value against every other where the arithmetic saturates or
// shifts: a 256 x 256 page whose pixel (x, y) holds x and y in its bytes.
TEST(PackedPaths, MatchPlainOnEveryByteValue)
{
    const int N = 256;
    std::vector<uint32_t> page(N * N), image(N * N);
    std::vector<uint16_t> map(N * N);
    for (int y = 0; y < N; y++)
        for (int x = 0; x < N; x++) {
            page[y * N + x] = (uint32_t)(x << 24 | x << 16 | y << 8 | x);
            image[y * N + x] = (uint32_t)(y << 24 | y << 16 | x << 8 | y);
            map[y * N + x] = (uint16_t)(y * N + x);  // every map value once
        }
    for (int k = 0; k < N; k++) {
        int r = k, g = 255 - k, b = k * 7 % 256;
        std::string at = " k=" + std::to_string(k);
        // One row per colour, so each row sees all 256 x values against it.
        auto row = [&](void (*shade)(uint32_t *, int, int, int, int, int, int, int, int, int)) {
            return [=](uint32_t *p) { shade(p, N, N, 0, k, N, k + 1, r, g, b); };
        };
        ExpectSamePixels<uint32_t>(("MixArea" + at).c_str(), page, row(MixArea));
        ExpectSamePixels<uint32_t>(("BrightArea" + at).c_str(), page, row(BrightArea));
        ExpectSamePixels<uint32_t>(("DarkArea" + at).c_str(), page, row(DarkArea));
    }
    for (int amount : {1, 2, 127, 128, 129, 254, 255}) {
        std::string at = " amount " + std::to_string(amount);
        ExpectSamePixels<uint32_t>(("BrightAll" + at).c_str(), page, [&](uint32_t *p) { BrightAll(p, N * N, amount); });
        ExpectSamePixels<uint32_t>(("DarkAll" + at).c_str(), page, [&](uint32_t *p) { DarkAll(p, N * N, amount); });
    }
    ExpectSamePixels<uint32_t>("AddImage", page, [&](uint32_t *p) { AddImage(p, N, N, 0, 0, image.data(), N, N); });
    ExpectSamePixels<uint32_t>("DarkMask16", page, [&](uint32_t *p) { DarkMask16(p, map.data(), N, N); });
    for (int depth : {15, 16}) {
        SetConverter(N, N, depth);
        ExpectSamePixels<uint16_t>("ConvertPixels", std::vector<uint16_t>(N * N),
                                   [&](uint16_t *out) { ConvertPixels(out, page.data(), N * N); });
    }
    SetConverter(640, 480, 32);
}

}  // namespace
