// The viewport the rasteriser draws through, and its setters.
#include "raster/raster.h"
#include "raster/span.h"

// Initialised statically, so the SIMD choice is already made before any setter runs.
RasterState raster_state = {{}, BestRasterSimd(), nullptr, nullptr};

// Resetting clears the viewport, including its depth buffer and projection scale, and makes the
// SIMD choice again.
void ResetRasterState() { raster_state = RasterState{{}, BestRasterSimd(), nullptr, nullptr}; }

int BestRasterSimd()
{
    __builtin_cpu_init();  // this runs among the static initialisers
    // AVX2 is chosen only if its loops were compiled in and the processor reports the feature.
    return avx2_fill_loops && __builtin_cpu_supports("avx2") ? RASTER_AVX2 : RASTER_SSE2;
}

namespace {

// UseMapViewport's saved copy: everything but the projection scale and the depth buffer.
Viewport saved_viewport;

}  // namespace

int TextureLog2(int size)
{
    // For example, 256 gives 8, while 100, 2 and 8192 all give 1.
    bool power_of_two = size >= 4 && size <= 4096 && (size & (size - 1)) == 0;
    return power_of_two ? __builtin_ctz((unsigned)size) : 1;
}

void SetViewport(int width, int height)
{
    raster_state.viewport.width = width;
    raster_state.viewport.height = height;
    // With a 320x200 viewport this gives x from -161 to 159, y from -100 to 99, and a centre of
    // 32160, which is row 100, column 160.
    raster_state.viewport.xmin = -width / 2 - 1;
    raster_state.viewport.xmax = width / 2 - 1;
    raster_state.viewport.ymin = -height / 2;
    raster_state.viewport.ymax = height / 2 - 1;
    raster_state.viewport.centre = (width * height) / 2 + width / 2;
    raster_state.viewport.projection_scale = (float)(width / 2);
}

void SetProjectionScale(float scale) { raster_state.viewport.projection_scale = scale; }

void SetDepthBuffer(int16_t *zbuffer) { raster_state.viewport.zbuffer = zbuffer; }

void UseMapViewport(int w, int h)
{
    // RestoreViewport brings this copy back but keeps the projection scale and depth buffer
    // current at that moment; called without this first, it restores a zeroed viewport.
    saved_viewport = raster_state.viewport;
    raster_state.viewport.width = w;
    raster_state.viewport.height = h;
    raster_state.viewport.xmin = 0;
    raster_state.viewport.ymin = 0;
    raster_state.viewport.xmax = w - 1;
    raster_state.viewport.ymax = h - 1;
    raster_state.viewport.centre = 0;
}

void RestoreViewport()
{
    float scale = raster_state.viewport.projection_scale;
    int16_t *zbuffer = raster_state.viewport.zbuffer;
    raster_state.viewport = saved_viewport;
    raster_state.viewport.projection_scale = scale;
    raster_state.viewport.zbuffer = zbuffer;
}
