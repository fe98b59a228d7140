// Fill modes of the software rasteriser on one fixed set of textured triangles
// that cover a 640 x 480 frame three times: eight meshes, one per size class
// from 8 to 131072 pixels a triangle (half the screen's area is 153600), each
// covering 3/8 of the frame, tilted in depth, about one texel per pixel of a
// 256 x 256 texture, drawn against the depth buffer (see MakeScene).
//
// An iteration clears the frame and the depth buffer and submits every triangle
// in one mode: on one thread by pixel path (plain, SSE2, AVX2 where the processor
// has it), or on every draw thread (the frame open for bands, VELQ_THREADS to
// change their number). Baselines, in the same run:
//   Memcpy    as many frame bytes copied as the triangles cover: the speed ratio
//             is the mode's pixel throughput as a multiple of memcpy's;
//   Llvmpipe  the same triangles, texture and projection drawn by Mesa's llvmpipe
//             through OSMesa (nearest texels, perspective-correct), cleared and
//             finished (glFinish) every iteration, in the work nearest each mode:
//             depth-tested and opaque for the perspective and the affine opaque
//             fill (llvmpipe has no affine mode: it does the perspective work), the
//             same averaged or added for the blended fills, and without the depth
//             test for the 2D fill. With its threads (LP_NUM_THREADS as the
//             environment has it, by default one per processor) against VELQ on
//             every draw thread, and on one thread (LP_NUM_THREADS=0, in a child
//             process) against VELQ on one; both in wall time. Built only when
//             OSMesa is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/harness.h"
#include "raster/raster.h"
#include "raster/span.h"
#ifdef VELQ_HAVE_OSMESA
#include "common/osmesa_peer.h"
#endif

namespace {

const int kWidth = 640, kHeight = 480, kPixels = kWidth * kHeight;
const float kScale = 320.0f;

struct Scene {
    std::vector<RasterVertex> positions;  // three per triangle
    std::vector<TexCoord> coords, map_coords;
    std::vector<ScreenPoint> points;
    std::vector<float> light_depths;
    double covered = 0;  // pixels, the sum of the triangles' areas
};

// Eight layers of triangle meshes, one per size class: grids of quads, each
// split into two triangles, of 2 * 4^k pixels a triangle for k = 1..7 (8 to
// 32768 pixels) over a rectangle of 2/7 of the frame at its own place, and one
// quad over the whole frame (two triangles of half the screen). Inner corners
// are jittered by up to a quarter of a cell; each mesh lies on a plane tilted in
// depth (z from about 10 to 75). Triangles are submitted mesh by mesh, row by
// row, as a model's faces are.
Scene MakeScene()
{
    Scene scene;
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 1; k <= 8; k++) {
        double region_w = k < 8 ? 640 * std::sqrt(2.0 / 7) : 640, region_h = k < 8 ? 480 * std::sqrt(2.0 / 7) : 480;
        double cell = std::ldexp(1.0, k + 1);  // a quad of 4^(k+1) pixels
        int columns = std::max(1, (int)std::lround(region_w / cell)),
            rows = std::max(1, (int)std::lround(region_h / cell));
        double cw = region_w / columns, ch = region_h / rows;
        double left = -320 + unit(random) * (640 - region_w), top = -240 + unit(random) * (480 - region_h);
        double z_near = 10 + 30 * unit(random), z_far = z_near + 10 + 25 * unit(random);
        bool tilt_x = unit(random) < 0.5;
        std::vector<double> xs((rows + 1) * (columns + 1)), ys(xs.size()), zs(xs.size()), us(xs.size()), vs(xs.size());
        for (int r = 0; r <= rows; r++)
            for (int c = 0; c <= columns; c++) {
                size_t i = (size_t)r * (columns + 1) + c;
                bool inner = r > 0 && r < rows && c > 0 && c < columns;
                xs[i] = left + c * cw + (inner ? (unit(random) - 0.5) * cw * 0.5 : 0);
                ys[i] = top + r * ch + (inner ? (unit(random) - 0.5) * ch * 0.5 : 0);
                double along = tilt_x ? (xs[i] - left) / region_w : (ys[i] - top) / region_h;
                zs[i] = z_near + (z_far - z_near) * along;
                us[i] = ys[i] + 40 * k, vs[i] = xs[i] + 17 * k;
            }
        for (int r = 0; r < rows; r++)
            for (int c = 0; c < columns; c++) {
                size_t tl = (size_t)r * (columns + 1) + c, tr = tl + 1, bl = tl + columns + 1, br = bl + 1;
                for (size_t corner : {tl, bl, br, tl, br, tr}) {
                    double sx = xs[corner], sy = ys[corner], z = zs[corner];
                    scene.positions.push_back({(float)(sx * z / kScale), (float)(-sy * z / kScale), (float)z});
                    scene.points.push_back({(float)sx, (float)sy});
                    scene.coords.push_back({(float)us[corner], (float)vs[corner]});
                    scene.map_coords.push_back({(float)(us[corner] * 0.5), (float)(vs[corner] * 0.5)});
                    scene.light_depths.push_back((float)(17179869184.0 / (z + 8)));
                }
            }
        scene.covered += region_w * region_h;
    }
    return scene;
}

const Scene &TheScene()
{
    static const Scene scene = MakeScene();
    return scene;
}

std::vector<uint32_t> Picture(int side, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint32_t> p((size_t)side * side);
    for (int r = 0; r < side; r++)
        for (int c = 0; c < side; c++)
            p[(size_t)r * side + c] =
                (uint32_t)((r * 3 + c) & 255) << 16 | (uint32_t)((r ^ c) & 255) << 8 | (random() & 63);
    return p;
}

struct Buffers {
    std::vector<uint32_t> frame = std::vector<uint32_t>(kPixels);
    std::vector<int16_t> zbuffer = std::vector<int16_t>(kPixels), depth_map = std::vector<int16_t>(256 * 256);
    std::vector<uint32_t> texture = Picture(256, 1), map32 = Picture(128, 2);
    std::vector<uint8_t> map8 = std::vector<uint8_t>(128 * 128), light_map = std::vector<uint8_t>(256 * 256);
    Buffers()
    {
        for (size_t i = 0; i < map8.size(); i++) map8[i] = (uint8_t)(i * 7 % 97);
        for (size_t i = 0; i < light_map.size(); i++) light_map[i] = (uint8_t)(i % 13 == 0 ? 0 : i * 5 % 60);
        for (size_t i = 0; i < depth_map.size(); i++) depth_map[i] = (int16_t)(i * 37 % 9000);
    }
};

Buffers &TheBuffers()
{
    static Buffers buffers;
    return buffers;
}

enum Mode {
    PERSP_TEXTURE_Z,
    AFFINE_TEXTURE_Z,
    AFFINE_HALF_Z,
    AFFINE_ADD_Z,
    AFFINE_TEXTURE_2D,
    DEPTH_TINT,
    MAP_ADD8,
    MAP_ADD32,
    MAP_SUB32,
    MAP_SUB8,
    DEPTH_ONLY,
    SHADOW_RECEIVE,
};

// Submits every triangle of the scene in one mode into a cleared frame.
void DrawScene(Mode mode)
{
    const Scene &s = TheScene();
    Buffers &b = TheBuffers();
    memset(b.frame.data(), 0, kPixels * 4);
    memset(b.zbuffer.data(), 0, kPixels * 2);
    RasterMap texture = {b.texture.data(), 256, 256, 4}, map8 = {b.map8.data(), 128, 128, 1},
              map32 = {b.map32.data(), 128, 128, 4};
    static const uint32_t kFlags[] = {0, FaceAffine,   FaceBlendHalf, FaceBlendAdd, 0, FaceDepthTint,
                                      0, FaceMapAdd32, FaceMapSub32,  FaceMapSub8};
    uint32_t *frame = b.frame.data();
    ScreenPoint out_points[3];
    float out_depths[3];
    for (size_t i = 0; i < s.positions.size(); i += 3) {
        const RasterVertex *p = &s.positions[i];
        const TexCoord *t = &s.coords[i], *m = &s.map_coords[i];
        switch (mode) {
        case AFFINE_TEXTURE_2D: SubmitScreen(frame, 3, &s.points[i], t, texture); break;
        case MAP_ADD8:
        case MAP_SUB8: SubmitTwoMap(frame, 3, p, t, m, texture, map8, kFlags[mode]); break;
        case MAP_ADD32:
        case MAP_SUB32: SubmitTwoMap(frame, 3, p, t, m, texture, map32, kFlags[mode]); break;
        case DEPTH_ONLY: SubmitShadowDepth(b.zbuffer.data(), 3, p, out_points, out_depths); break;
        case SHADOW_RECEIVE:
            SubmitShadowReceiver(frame, 3, p, t, m, texture, b.depth_map.data(), b.light_map.data(), 256, 256,
                                 &s.light_depths[i]);
            break;
        default: SubmitFace(frame, 3, p, t, texture, kFlags[mode]); break;
        }
    }
}

// Arguments: the mode, and the pixel path (RASTER_PLAIN, RASTER_SSE2, RASTER_AVX2), on
// one thread.
void BM_Fill(benchmark::State &state)
{
    RoundDownScope round_down;
    int path = raster_state.raster_simd;
    raster_state.raster_simd = (int)state.range(1);
    SetViewport(kWidth, kHeight);
    SetDepthBuffer(TheBuffers().zbuffer.data());
    TheScene();
    for (auto _ : state) {
        DrawScene((Mode)state.range(0));
        benchmark::DoNotOptimize(TheBuffers().frame.data());
        benchmark::ClobberMemory();
    }
    raster_state.raster_simd = path;
    state.SetItemsProcessed((int64_t)(state.iterations() * TheScene().covered));
}

// Argument: the mode, on every draw thread, the best pixel path.
void BM_FillThreads(benchmark::State &state)
{
    RoundDownScope round_down;
    SetViewport(kWidth, kHeight);
    SetDepthBuffer(TheBuffers().zbuffer.data());
    TheScene();
    for (auto _ : state) {
        OpenFrameBands(TheBuffers().frame.data());
        DrawScene((Mode)state.range(0));
        CloseFrameBands();
        benchmark::DoNotOptimize(TheBuffers().frame.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * TheScene().covered));
}

// Copies as many frame bytes as the triangles cover, frame after frame.
void BM_Memcpy(benchmark::State &state)
{
    static std::vector<uint32_t> from = Picture(640, 3);
    std::vector<uint32_t> &to = TheBuffers().frame;
    size_t left_over = (size_t)TheScene().covered;
    for (auto _ : state) {
        for (size_t left = left_over; left > 0;) {
            size_t n = std::min(left, (size_t)kPixels);
            memcpy(to.data(), from.data(), n * 4);
            left -= n;
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * TheScene().covered));
}

#ifdef VELQ_HAVE_OSMESA
// The peer's work nearest each VELQ mode.
enum PeerWork { PEER_DEPTH_OPAQUE, PEER_DEPTH_HALF, PEER_DEPTH_ADD, PEER_NO_DEPTH };

bool DrawPeerScene(int work)
{
    static bool ready = [] {
        if (!velqbench::StartGlPeer(kWidth, kHeight, kScale, 5.0f, 100.0f)) return false;
        fprintf(stderr, "peer: %s on %s\n", velqbench::GlPeerRenderer(), velqbench::GlPeerThreads());
        velqbench::UseGlPeerTexture(TheBuffers().texture.data(), 256, 256);
        const Scene &s = TheScene();
        std::vector<velqbench::PeerVertex> vertices;
        for (size_t i = 0; i < s.positions.size(); i++)
            vertices.push_back(
                {s.positions[i].x, s.positions[i].y, s.positions[i].z, s.coords[i].u, s.coords[i].v, 0, 0});
        velqbench::SetGlPeerTriangles(vertices.data(), (int)vertices.size());
        return true;
    }();
    if (!ready) return false;
    static const velqbench::PeerBlend kBlend[] = {velqbench::PEER_OPAQUE, velqbench::PEER_HALF, velqbench::PEER_ADD,
                                                  velqbench::PEER_OPAQUE};
    velqbench::ClearGlPeer(0);
    velqbench::DrawGlPeerTriangles(kBlend[work], work != PEER_NO_DEPTH);
    velqbench::FinishGlPeer();
    return true;
}

// Argument: the PeerWork, with llvmpipe's threads.
void BM_Llvmpipe(benchmark::State &state)
{
    for (auto _ : state)
        if (!DrawPeerScene((int)state.range(0))) {
            state.SkipWithError("no OSMesa context");
            break;
        }
    state.SetItemsProcessed((int64_t)(state.iterations() * TheScene().covered));
}
BENCHMARK(BM_Llvmpipe)->DenseRange(PEER_DEPTH_OPAQUE, PEER_NO_DEPTH)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on one thread, in the child process.
void BM_LlvmpipeOneThread(benchmark::State &state)
{
    for (auto _ : state)
        if (!velqbench::DrawInOneThreadPeer((int)state.range(0))) {
            state.SkipWithError("the one-thread peer did not draw");
            break;
        }
    state.SetItemsProcessed((int64_t)(state.iterations() * TheScene().covered));
}
BENCHMARK(BM_LlvmpipeOneThread)
    ->DenseRange(PEER_DEPTH_OPAQUE, PEER_NO_DEPTH)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillThreads)->DenseRange(PERSP_TEXTURE_Z, AFFINE_TEXTURE_2D)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {
using velqbench::WALL_TIME;
const velqbench::Comparison kComparisons[] = {
    {"BM_Fill/0/B", "BM_Memcpy", "PerspTextureZ / memcpy"},
    {"BM_Fill/1/B", "BM_Memcpy", "AffineTextureZ / memcpy"},
    {"BM_Fill/2/B", "BM_Memcpy", "AffineHalfZ / memcpy"},
    {"BM_Fill/3/B", "BM_Memcpy", "AffineAddZ / memcpy"},
    {"BM_Fill/4/B", "BM_Memcpy", "AffineTexture2D / memcpy"},
    {"BM_Fill/5/B", "BM_Memcpy", "DepthTint / memcpy"},
    {"BM_Fill/6/B", "BM_Memcpy", "MapAdd8 / memcpy"},
    {"BM_Fill/7/B", "BM_Memcpy", "MapAdd32 / memcpy"},
    {"BM_Fill/8/B", "BM_Memcpy", "MapSub32 / memcpy"},
    {"BM_Fill/9/B", "BM_Memcpy", "MapSub8 / memcpy"},
    {"BM_Fill/10/B", "BM_Memcpy", "DepthOnly / memcpy"},
    {"BM_Fill/11/B", "BM_Memcpy", "ShadowReceive / memcpy"},
    {"BM_Fill/0/B", "BM_LlvmpipeOneThread/0", "PerspTextureZ, one thread / llvmpipe one", WALL_TIME},
    {"BM_Fill/1/B", "BM_LlvmpipeOneThread/0", "AffineTextureZ (affine) / llvmpipe one (persp.)", WALL_TIME},
    {"BM_Fill/2/B", "BM_LlvmpipeOneThread/1", "AffineHalfZ / llvmpipe one, averaged", WALL_TIME},
    {"BM_Fill/3/B", "BM_LlvmpipeOneThread/2", "AffineAddZ / llvmpipe one, added", WALL_TIME},
    {"BM_Fill/4/B", "BM_LlvmpipeOneThread/3", "AffineTexture2D / llvmpipe one, no depth test", WALL_TIME},
    {"BM_FillThreads/0", "BM_Llvmpipe/0", "PerspTextureZ, all threads / llvmpipe all", WALL_TIME},
    {"BM_FillThreads/1", "BM_Llvmpipe/0", "AffineTextureZ (affine) / llvmpipe all (persp.)", WALL_TIME},
    {"BM_FillThreads/2", "BM_Llvmpipe/1", "AffineHalfZ / llvmpipe all, averaged", WALL_TIME},
    {"BM_FillThreads/3", "BM_Llvmpipe/2", "AffineAddZ / llvmpipe all, added", WALL_TIME},
    {"BM_FillThreads/4", "BM_Llvmpipe/3", "AffineTexture2D / llvmpipe all, no depth test", WALL_TIME},
    {"BM_FillThreads/0", "BM_Fill/0/B", "PerspTextureZ: all threads / one", WALL_TIME},
    {"BM_LlvmpipeOneThread/0", "BM_Memcpy", "llvmpipe one thread / memcpy", WALL_TIME},
    {"BM_Fill/0/1", "BM_Fill/0/0", "PerspTextureZ: SSE2 / plain"},
    {"BM_Fill/1/1", "BM_Fill/1/0", "AffineTextureZ: SSE2 / plain"},
    {"BM_Fill/2/1", "BM_Fill/2/0", "AffineHalfZ: SSE2 / plain"},
    {"BM_Fill/3/1", "BM_Fill/3/0", "AffineAddZ: SSE2 / plain"},
    {"BM_Fill/4/1", "BM_Fill/4/0", "AffineTexture2D: SSE2 / plain"},
    {"BM_Fill/5/1", "BM_Fill/5/0", "DepthTint: SSE2 / plain"},
    {"BM_Fill/6/1", "BM_Fill/6/0", "MapAdd8: SSE2 / plain"},
    {"BM_Fill/7/1", "BM_Fill/7/0", "MapAdd32: SSE2 / plain"},
    {"BM_Fill/8/1", "BM_Fill/8/0", "MapSub32: SSE2 / plain"},
    {"BM_Fill/9/1", "BM_Fill/9/0", "MapSub8: SSE2 / plain"},
    {"BM_Fill/10/1", "BM_Fill/10/0", "DepthOnly: SSE2 / plain"},
    {"BM_Fill/11/1", "BM_Fill/11/0", "ShadowReceive: SSE2 / plain"},
    {"BM_Fill/0/2", "BM_Fill/0/1", "PerspTextureZ: AVX2 / SSE2"},
    {"BM_Fill/1/2", "BM_Fill/1/1", "AffineTextureZ: AVX2 / SSE2"},
    {"BM_Fill/2/2", "BM_Fill/2/1", "AffineHalfZ: AVX2 / SSE2"},
    {"BM_Fill/3/2", "BM_Fill/3/1", "AffineAddZ: AVX2 / SSE2"},
    {"BM_Fill/4/2", "BM_Fill/4/1", "AffineTexture2D: AVX2 / SSE2"},
    {"BM_Fill/5/2", "BM_Fill/5/1", "DepthTint: AVX2 / SSE2"},
    {"BM_Fill/6/2", "BM_Fill/6/1", "MapAdd8: AVX2 / SSE2"},
    {"BM_Fill/7/2", "BM_Fill/7/1", "MapAdd32: AVX2 / SSE2"},
    {"BM_Fill/8/2", "BM_Fill/8/1", "MapSub32: AVX2 / SSE2"},
    {"BM_Fill/9/2", "BM_Fill/9/1", "MapSub8: AVX2 / SSE2"},
    {"BM_Fill/10/2", "BM_Fill/10/1", "DepthOnly: AVX2 / SSE2"},
    {"BM_Fill/11/2", "BM_Fill/11/1", "ShadowReceive: AVX2 / SSE2"},
};
}  // namespace

int main(int argc, char **argv)
{
#ifdef VELQ_HAVE_OSMESA
    velqbench::ForkOneThreadPeer(DrawPeerScene);  // before any thread exists
#endif
    // The pixel paths this processor has; "B" in a row stands for the best of them.
    std::vector<int64_t> paths;
    for (int path = RASTER_PLAIN; path <= BestRasterSimd(); path++) paths.push_back(path);
    benchmark::RegisterBenchmark("BM_Fill", BM_Fill)
        ->ArgsProduct({benchmark::CreateDenseRange(PERSP_TEXTURE_Z, SHADOW_RECEIVE, 1), paths})
        ->Unit(benchmark::kMillisecond);
    std::vector<velqbench::Comparison> rows(std::begin(kComparisons), std::end(kComparisons));
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (velqbench::Comparison &row : rows) {
        std::string name = row.name;
        if (name.back() == 'B') name.back() = (char)('0' + BestRasterSimd());
        names.push_back(name);
        row.name = names.back().c_str();
    }
    printf("scene: %zu triangles covering %.0f pixels (%.2f frames); draw threads: %d\n",
           TheScene().positions.size() / 3, TheScene().covered, TheScene().covered / kPixels, DrawThreads());
    return velqbench::RunComparisons(argc, argv,
                                     "Fill modes on one scene of textured triangles, speed as a multiple of the "
                                     "baseline:",
                                     rows.data(), (int)rows.size());
}
