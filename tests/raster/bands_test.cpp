// Banded drawing on several threads against drawing on one: the same faces,
// whatever their modes, and whatever is drawn at once between them (depth maps,
// textures, stamps, glow wires, a narrowed clip with a depth buffer of its own),
// leave the same bits in every buffer; reports are made once; the band jobs run
// each band once, under the rasteriser's rounding mode.
#include <atomic>
#include <cfenv>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "random_scene.h"

namespace {

// Every buffer one frame's drawing touches.
struct Frame {
    Canvas canvas{96, 64, 0, 48.0f};
    std::vector<int16_t> mask = std::vector<int16_t>(96 * 64);
    std::vector<uint32_t> texture = Noise(16 * 16, 21);
    std::vector<int16_t> depth_map = std::vector<int16_t>(96 * 64);
};

// A frame of the random scene with the faces' modes mixed, and between them what
// an engine's frame does: a depth-only pass into the depth buffer the queued
// faces test against; a texture drawn into (SubmitScreen) and stamped
// (StampPlanarShadow) while faces that use it are queued; a glow wire; a stretch
// drawn against a mask of its own with the clip narrowed, as a mirror's
// reflection is, the mask then closed again.
void DrawFrame(Frame &f, const RandomScene &s, int threads)
{
    SetDrawThreads(threads);
    Canvas &canvas = f.canvas;
    SetDepthBuffer(canvas.depth.data());
    FillWithNoise(canvas);
    std::fill(f.mask.begin(), f.mask.end(), (int16_t)0x7FFF);
    OpenFrameBands(canvas.pixels());
    RasterMap own = {f.texture.data(), 16, 16, 4};
    TexCoord coords[3] = {{0, 0}, {15, 3}, {7, 15}};
    for (size_t i = 0; i < s.triangles(); i++) {
        const RasterVertex *p = &s.positions[i * 3];
        switch (i % 16) {
        case 12: SubmitFace(canvas.pixels(), 3, p, coords, own, FaceAffine); break;
        case 13: {
            ScreenPoint layout[3] = {{-40, -30}, {-30, 31}, {48, 20}};
            UseMapViewport(16, 16);
            SubmitScreen(f.texture.data(), 3, layout, &s.coords[i * 3], own);
            RestoreViewport();
            ScreenPoint shadow[3] = {{1, 1}, {3, 14}, {14, 8}};
            StampPlanarShadow(3, shadow, f.texture.data(), 16, 16, 0, 0, 16, 16);
            break;
        }
        case 14: DrawGlowWire(canvas.pixels(), 3, p); break;
        case 15: {
            Viewport saved = raster_state.viewport;
            SetDepthBuffer(f.mask.data());
            raster_state.viewport.xmin = -20, raster_state.viewport.xmax = 25, raster_state.viewport.ymin = -10,
            raster_state.viewport.ymax = 17;
            for (int k = 0; k < 4; k++)
                std::fill(f.mask.begin() + 1400 + 96 * k * 8, f.mask.begin() + 1500 + 96 * k * 8, 0);
            DrawRandomTriangle(canvas, s, i, (int)(i / 16) % 4, 64);
            raster_state.viewport = saved;
            DrawQueuedFaces();  // the mask closes again: nothing queued may still read it
            std::fill(f.mask.begin(), f.mask.end(), (int16_t)0x7FFF);
            break;
        }
        default: DrawRandomTriangle(canvas, s, i, (int)(i % 12), i % 2 ? 64 : 16); break;
        }
    }
    CloseFrameBands();
    SetDepthBuffer(canvas.depth.data());
}

TEST(Bands, EveryThreadCountDrawsTheOneThreadFrame)
{
    int saved = DrawThreads();
    for (unsigned seed : {11u, 12u, 13u}) {
        RandomScene scene = MakeRandomScene(seed, 400);
        Frame one;
        DrawFrame(one, scene, 1);
        for (int threads : {2, 3, 5, (int)MAX_DRAW_THREADS}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << threads << " threads");
            Frame many;
            DrawFrame(many, scene, threads);
            EXPECT_EQ(one.canvas.frame.store, many.canvas.frame.store);
            EXPECT_EQ(one.canvas.depth.store, many.canvas.depth.store);
            EXPECT_EQ(one.texture, many.texture);
            EXPECT_TRUE(many.canvas.GuardsIntact());
        }
    }
    SetDrawThreads(saved);
}

// A polygon the drawer refuses is reported when it is queued, not once per band.
TEST(Bands, ReportsAreMadeOnce)
{
    int saved = DrawThreads();
    SetDrawThreads(4);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    Canvas canvas(32, 32, 0, 16.0f);
    TestTexture texture(4, 4, 0x00808080);
    ScreenPoint nowhere[3] = {{1, kNaN}, {2, kNaN}, {3, kNaN}};
    TexCoord coords[3] = {};
    OpenFrameBands(canvas.pixels());
    testing::internal::CaptureStdout();
    SubmitScreen(canvas.pixels(), 3, nowhere, coords, texture.map());
    CloseFrameBands();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TRI-Exception: [strange error in KvDrawPoly, find first]\a\n");
    SetDrawThreads(saved);
}

// Faces queued for a frame are drawn only when asked for, or when the frame
// closes; the frame is untouched until then.
TEST(Bands, QueuedFacesWaitForTheirTurn)
{
    int saved = DrawThreads();
    SetDrawThreads(2);
    Canvas canvas(32, 32, 0, 16.0f);
    TestTexture texture(4, 4, 0x00808080);
    ScreenPoint square[4] = {{-8, -8}, {-8, 8}, {8, 8}, {8, -8}};
    TexCoord coords[4] = {};
    OpenFrameBands(canvas.pixels());
    SubmitScreen(canvas.pixels(), 4, square, coords, texture.map());
    EXPECT_EQ(canvas.CountNot(0), 0);
    DrawQueuedFaces();
    EXPECT_EQ(canvas.CountNot(0), 16 * 17);  // columns -7..8, rows -8..8
    CloseFrameBands();
    SetDrawThreads(saved);
}

std::mutex seen_mutex;
std::set<std::thread::id> threads_seen;
std::atomic<int> runs[64];
std::atomic<int> wrong_rounding{0};

void CountBand(void *, int band)
{
    runs[band]++;
    if (fegetround() != FE_DOWNWARD) wrong_rounding++;
    std::lock_guard<std::mutex> lock(seen_mutex);
    threads_seen.insert(std::this_thread::get_id());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // so that every thread gets a band
}

TEST(Bands, JobsRunEveryBandOnceUnderTheRoundingMode)
{
    int saved = DrawThreads();
    RoundDownScope round_down;
    for (int threads : {1, 3}) {
        SetDrawThreads(threads);
        threads_seen.clear();
        for (std::atomic<int> &r : runs) r = 0;
        RunBands(CountBand, nullptr, 64);
        for (int band = 0; band < 64; band++) EXPECT_EQ(runs[band], 1) << "band " << band;
        EXPECT_EQ(wrong_rounding, 0);
        EXPECT_LE((int)threads_seen.size(), threads);
        if (threads == 1) {
            EXPECT_EQ(threads_seen.count(std::this_thread::get_id()), 1u);
        }
    }
    SetDrawThreads(saved);
}

TEST(Bands, ThreadCountsAreHeldToTheirRange)
{
    int saved = DrawThreads();
    SetDrawThreads(0);
    EXPECT_EQ(DrawThreads(), 1);
    SetDrawThreads(1000);
    EXPECT_EQ(DrawThreads(), (int)MAX_DRAW_THREADS);
    SetDrawThreads(saved);
}

}  // namespace
