// The viewport the rasteriser draws through, and its setters.
#include "raster/raster.h"
#include "raster/span.h"

Viewport viewport;
int raster_simd = BestRasterSimd();
void (*watch_submission)(const Submission &submission) = nullptr;

int BestRasterSimd()
{
    __builtin_cpu_init();  // this runs among the static initialisers
    return avx2_fill_loops && __builtin_cpu_supports("avx2") ? RASTER_AVX2 : RASTER_SSE2;
}

namespace {

// UseMapViewport's saved copy: everything but the projection scale and the depth buffer.
Viewport saved_viewport;

}  // namespace

int TextureLog2(int size)
{
    bool power_of_two = size >= 4 && size <= 4096 && (size & (size - 1)) == 0;
    return power_of_two ? __builtin_ctz((unsigned)size) : 1;
}

void SetViewport(int width, int height)
{
    viewport.width = width;
    viewport.height = height;
    viewport.xmin = -width / 2 - 1;
    viewport.xmax = width / 2 - 1;
    viewport.ymin = -height / 2;
    viewport.ymax = height / 2 - 1;
    viewport.centre = (width * height) / 2 + width / 2;
    viewport.projection_scale = (float)(width / 2);
}

void SetProjectionScale(float scale) { viewport.projection_scale = scale; }

void SetDepthBuffer(int16_t *zbuffer) { viewport.zbuffer = zbuffer; }

void UseMapViewport(int w, int h)
{
    saved_viewport = viewport;
    viewport.width = w;
    viewport.height = h;
    viewport.xmin = 0;
    viewport.ymin = 0;
    viewport.xmax = w - 1;
    viewport.ymax = h - 1;
    viewport.centre = 0;
}

void RestoreViewport()
{
    float scale = viewport.projection_scale;
    int16_t *zbuffer = viewport.zbuffer;
    viewport = saved_viewport;
    viewport.projection_scale = scale;
    viewport.zbuffer = zbuffer;
}
