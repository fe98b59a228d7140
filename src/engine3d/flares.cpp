#include "engine3d/flares.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "files/memory.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "raster/raster.h"

static const int SPRITE_SIZE_AT_320[LENS_SPRITES] = {80, 48, 38, 28, 7};

static uint32_t Rgb(int red, int green, int blue) { return (uint32_t)(red << 16 | green << 8 | blue); }

// Sprites 1..3: a ring of width s/10 inside radius s/2, and for sprite 1 a faint
// disc inside the ring. A pixel exactly on a boundary is black.
static uint32_t RingPixel(int k, float d, int r, int band)
{
    static const uint32_t ring[4] = {0, Rgb(8, 0, 32), Rgb(56, 16, 48), Rgb(16, 0, 48)};
    if (d > (float)(r - band) && d < (float)r) return ring[k];
    if (k == 1 && d < (float)(r - band)) return Rgb(0, 0, 16);
    return 0;
}

// Sprite 4: a glow falling off from the centre, A = s - 2d; the channels keep the
// low byte of 8 A (blue) and 16 A (red).
static uint32_t GlowPixel(int s, float d)
{
    float a = (float)s - 2.0f * d;
    if (a < 0.0f) a = 0.0f;
    int blue = TruncToInt(8.0f * a) & 0xFF, red = TruncToInt(16.0f * a) & 0xFF;
    return Rgb(red, 0, blue);
}

static void DrawGeneratedSprite(int k)
{
    int s = engine_state.lens_size[k], r = s / 2, band = s / 10;
    for (int y = 0; y < s; y++) {
        for (int x = 0; x < s; x++) {
            float d = sqrtf((float)((x - r) * (x - r) + (y - r) * (y - r)));
            engine_state.lens_sprite[k][y * s + x] = k == 4 ? GlowPixel(s, d) : RingPixel(k, d, r, band);
        }
    }
}

static char flare_failure[300];

const char *FlareFailure() { return flare_failure; }

static int FailFlares(const char *reason)
{
    snprintf(flare_failure, sizeof flare_failure, "%s", reason);
    return 0;
}

int InitFlares()
{
    FreeFlares();
    flare_failure[0] = 0;
    for (int k = 0; k < LENS_SPRITES; k++)
        engine_state.lens_size[k] = SPRITE_SIZE_AT_320[k] * raster_state.viewport.width / 320;
    for (int k = 0; k < LENS_SPRITES; k++)
        if (engine_state.lens_size[k] <= 0) return FailFlares("the frame is too narrow for the flare sprites");
    engine_state.lens_sprite[0] = LoadBMPScaled("lens.bmp", engine_state.lens_size[0], engine_state.lens_size[0]);
    if (!engine_state.lens_sprite[0]) return FailFlares(PictureFailureOf("lens.bmp"));
    for (int k = 1; k < LENS_SPRITES; k++) {
        engine_state.lens_sprite[k] =
            (uint32_t *)MemAlloc((size_t)engine_state.lens_size[k] * engine_state.lens_size[k] * 4);
        if (!engine_state.lens_sprite[k]) return FailFlares("out of memory for the flare sprites");
        DrawGeneratedSprite(k);
    }
    return 1;
}

void FreeFlares()
{
    for (uint32_t *&sprite : engine_state.lens_sprite) {
        MemFree(sprite);
        sprite = nullptr;
    }
}

// ---- points ----------------------------------------------------------------------

ScreenSpot ProjectPoint(Vec3 q)
{
    float scale = raster_state.viewport.projection_scale;
    float sx = q.x * scale / q.z + (float)(raster_state.viewport.width / 2);
    float sy = -q.y * scale / q.z + (float)(raster_state.viewport.height / 2);
    return ScreenSpot{sx, sy, TruncToInt(sx), TruncToInt(sy)};
}

// 2^22 / z >> 4 is 2^34 / z >> 16, the rasteriser's depth value; z is above 5
// here, so the quotient fits.
int PointDepth(float z) { return TruncToInt(4194304.0f / z) >> 4; }

int PointVisible(int x, int y, float z)
{
    return raster_state.viewport.zbuffer[y * raster_state.viewport.width + x] < PointDepth(z);
}

static int Clamp(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// ---- flares ----------------------------------------------------------------------

// Where the four generated sprites sit on the line from the frame centre through
// the flare, as a multiple of the flare's offset from the centre: three on the
// far side of the centre, one between the centre and the flare.
static const float FLARE_LINE[LENS_SPRITES] = {0.0f, -1.1f, -0.3f, 0.6f, -0.8f};

enum { FLARE_MARGIN = 50 };  // a flare this far outside the frame still shines
constexpr float FLASH_LIMIT = 1073741824.0f;

// A flare in the centre adds 100; elsewhere 40000 / d^2 - 10 at a distance of d
// pixels, which turns negative beyond about 63 pixels and lowers the flash.
static void AddFlash(float sx, float sy, float cx, float cy)
{
    if (sx == cx && sy == cy) {
        engine_state.flash += 100;
        return;
    }
    float dx = sx - cx, dy = sy - cy;
    float sum = (float)engine_state.flash + 40000.0f / (dx * dx + dy * dy) - 10.0f;
    // Within a hundredth of a pixel of the centre the share passes the int range,
    // where the truncation would give the most negative flash instead of the
    // brightest; held at 2^30 (BrightAll takes anything above 255 as 255).
    engine_state.flash = TruncToInt(sum < FLASH_LIMIT ? sum : FLASH_LIMIT);
}

void DrawFlare(uint32_t *frame, FlareData *flare)
{
    int width = raster_state.viewport.width, height = raster_state.viewport.height;
    Vec3 q = flare->camera = TransformPoint(flare->position);
    if (!(q.z >= POINT_NEAR_Z)) return;
    DrawQueuedFaces();  // the flare reads the depth buffer and adds to the frame
    ScreenSpot spot = ProjectPoint(q);
    if (spot.x < -FLARE_MARGIN || spot.x > width + FLARE_MARGIN) return;
    if (spot.y < -FLARE_MARGIN || spot.y > height + FLARE_MARGIN) return;
    if (!PointVisible(Clamp(spot.x, 0, width - 1), Clamp(spot.y, 0, height - 1), q.z)) return;
    float cx = (float)(width / 2), cy = (float)(height / 2);
    AddFlash(spot.sx, spot.sy, cx, cy);
    float m = raster_state.viewport.projection_scale / q.z;
    float half = (float)engine_state.lens_size[0] * m * 0.5f;
    AddImageScaled(frame, width, height, spot.sx - half, spot.sy - half, engine_state.lens_sprite[0],
                   engine_state.lens_size[0], engine_state.lens_size[0], m, m);
    for (int k = 1; k < LENS_SPRITES; k++) {
        int s = engine_state.lens_size[k];
        int x = TruncToInt(cx + (spot.sx - cx) * FLARE_LINE[k] - (float)(s / 2));
        int y = TruncToInt(cy + (spot.sy - cy) * FLARE_LINE[k] - (float)(s / 2));
        AddImage(frame, width, height, x, y, engine_state.lens_sprite[k], s, s);
    }
}

// ---- vertex sprites ---------------------------------------------------------------

// The sprite is centred on the vertex horizontally; vertically its top lies as
// far above as half its width (the width's offset serves both axes).
void DrawVertexSprites(uint32_t *frame, const Mesh *mesh)
{
    const Texture *sprite = &engine_state.texture_table.slots[mesh->faces[0].texture_slot];
    int width = raster_state.viewport.width, height = raster_state.viewport.height;
    DrawQueuedFaces();  // the sprites read the depth buffer and add to the frame
    for (int v = 0; v < mesh->vertex_count; v++) {
        Vec3 q = mesh->camera[v];
        if (!(q.z > POINT_NEAR_Z)) continue;
        ScreenSpot spot = ProjectPoint(q);
        if (!PointVisible(Clamp(spot.x, 0, width - 1), Clamp(spot.y, 0, height - 1), q.z)) continue;
        float m = raster_state.viewport.projection_scale / q.z;
        float offset = (float)sprite->width * m * 0.5f;
        AddImageScaled(frame, width, height, spot.sx - offset, spot.sy - offset, sprite->pixels, sprite->width,
                       sprite->height, m, m);
    }
}
