// TEMPORARY: empty submission calls so that the engine links while the drawers
// are being written. They draw nothing; no test relies on them. This file goes
// away with the polygon core.
#include "raster/raster.h"

void SubmitFace(uint32_t *, int, const RasterVertex *, const TexCoord *, RasterMap, uint32_t) {}
void SubmitTwoMap(uint32_t *, int, const RasterVertex *, const TexCoord *, const TexCoord *, RasterMap, RasterMap,
                  uint32_t)
{
}
void SubmitScreen(uint32_t *, int, const ScreenPoint *, const TexCoord *, RasterMap) {}
void SubmitShadowDepth(int16_t *, int n, const RasterVertex *, ScreenPoint *out_points, float *out_light_depths)
{
    for (int i = 0; i < n; i++) {
        out_points[i] = {0.0f, 0.0f};
        out_light_depths[i] = 0.0f;
    }
}
void SubmitShadowReceiver(uint32_t *, int, const RasterVertex *, const TexCoord *, const TexCoord *, RasterMap,
                          const int16_t *, const uint8_t *, int, int, const float *)
{
}
int StampPlanarShadow(int, const ScreenPoint *, uint32_t *, int, int, int, int, int, int) { return 0; }
void DrawGlowWire(uint32_t *, int, const RasterVertex *) {}
