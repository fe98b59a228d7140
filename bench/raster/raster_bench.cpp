// Fill modes of the software rasteriser on one fixed set of textured triangles
// that cover a 640 x 480 frame three times: eight meshes, one per size class
// from 8 to 131072 pixels a triangle (half the screen's area is 153600), each
// covering 3/8 of the frame, tilted in depth, about one texel per pixel of a
// 256 x 256 texture, drawn against the depth buffer (see MakeScene).
//
// An iteration clears the frame and the depth buffer and submits every triangle
// in one mode. Baselines, in the same run:
//   Memcpy    as many frame bytes copied as the triangles cover: the speed ratio
//             is the mode's pixel throughput as a multiple of memcpy's;
//   Llvmpipe  the same triangles, texture and projection drawn by Mesa's llvmpipe
//             through OSMesa on one thread (nearest texels, perspective-correct,
//             depth-tested), cleared and finished (glFinish) every iteration.
//             Built only when OSMesa is installed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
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

// Arguments: the mode, and 1 for the packed SSE2 pixel loops or 0 for the plain ones.
void BM_Fill(benchmark::State &state)
{
    RoundDownScope round_down;
    raster_simd = (int)state.range(1);
    SetViewport(kWidth, kHeight);
    SetDepthBuffer(TheBuffers().zbuffer.data());
    TheScene();
    for (auto _ : state) {
        DrawScene((Mode)state.range(0));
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
void BM_Llvmpipe(benchmark::State &state)
{
    static bool ready = [] {
        if (!velqbench::StartGlPeer(kWidth, kHeight, kScale, 5.0f, 100.0f)) return false;
        fprintf(stderr, "peer: %s\n", velqbench::GlPeerRenderer());
        velqbench::UseGlPeerTexture(TheBuffers().texture.data(), 256, 256);
        const Scene &s = TheScene();
        std::vector<velqbench::PeerVertex> vertices;
        for (size_t i = 0; i < s.positions.size(); i++)
            vertices.push_back({s.positions[i].x, s.positions[i].y, s.positions[i].z, s.coords[i].u, s.coords[i].v});
        velqbench::SetGlPeerTriangles(vertices.data(), (int)vertices.size());
        return true;
    }();
    if (!ready) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    for (auto _ : state) {
        velqbench::ClearGlPeer(0);
        velqbench::DrawGlPeerTriangles(velqbench::PEER_OPAQUE);
        velqbench::FinishGlPeer();
    }
    state.SetItemsProcessed((int64_t)(state.iterations() * TheScene().covered));
}
BENCHMARK(BM_Llvmpipe)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)
    ->ArgsProduct({benchmark::CreateDenseRange(PERSP_TEXTURE_Z, SHADOW_RECEIVE, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond);

namespace {
const velqbench::Comparison kComparisons[] = {
    {"BM_Fill/0/1", "BM_Memcpy", "PerspTextureZ / memcpy"},
    {"BM_Fill/1/1", "BM_Memcpy", "AffineTextureZ / memcpy"},
    {"BM_Fill/2/1", "BM_Memcpy", "AffineHalfZ / memcpy"},
    {"BM_Fill/3/1", "BM_Memcpy", "AffineAddZ / memcpy"},
    {"BM_Fill/4/1", "BM_Memcpy", "AffineTexture2D / memcpy"},
    {"BM_Fill/5/1", "BM_Memcpy", "DepthTint / memcpy"},
    {"BM_Fill/6/1", "BM_Memcpy", "MapAdd8 / memcpy"},
    {"BM_Fill/7/1", "BM_Memcpy", "MapAdd32 / memcpy"},
    {"BM_Fill/8/1", "BM_Memcpy", "MapSub32 / memcpy"},
    {"BM_Fill/9/1", "BM_Memcpy", "MapSub8 / memcpy"},
    {"BM_Fill/10/1", "BM_Memcpy", "DepthOnly / memcpy"},
    {"BM_Fill/11/1", "BM_Memcpy", "ShadowReceive / memcpy"},
    {"BM_Fill/0/1", "BM_Llvmpipe", "PerspTextureZ / llvmpipe"},
    {"BM_Fill/1/1", "BM_Llvmpipe", "AffineTextureZ / llvmpipe"},
    {"BM_Fill/2/1", "BM_Llvmpipe", "AffineHalfZ / llvmpipe"},
    {"BM_Fill/3/1", "BM_Llvmpipe", "AffineAddZ / llvmpipe"},
    {"BM_Fill/4/1", "BM_Llvmpipe", "AffineTexture2D / llvmpipe"},
    {"BM_Llvmpipe", "BM_Memcpy", "llvmpipe / memcpy"},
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
};
}  // namespace

int main(int argc, char **argv)
{
    printf("scene: %zu triangles covering %.0f pixels (%.2f frames)\n", TheScene().positions.size() / 3,
           TheScene().covered, TheScene().covered / kPixels);
    return velqbench::RunComparisons(
        argc, argv,
        "Fill modes on one scene of textured triangles, speed as a multiple of the baseline:", kComparisons);
}
