#include "engine3d/flares.h"

#include <cmath>
#include <cstring>

#include "files/memory.h"
#include "image/picture.h"
#include "raster/raster.h"

int flash = 0;
uint32_t *lens_sprite[LENS_SPRITES];
int lens_size[LENS_SPRITES];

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
    int s = lens_size[k], r = s / 2, band = s / 10;
    for (int y = 0; y < s; y++) {
        for (int x = 0; x < s; x++) {
            float d = sqrtf((float)((x - r) * (x - r) + (y - r) * (y - r)));
            lens_sprite[k][y * s + x] = k == 4 ? GlowPixel(s, d) : RingPixel(k, d, r, band);
        }
    }
}

int InitFlares()
{
    FreeFlares();
    for (int k = 0; k < LENS_SPRITES; k++) lens_size[k] = SPRITE_SIZE_AT_320[k] * viewport.width / 320;
    lens_sprite[0] = LoadBMPScaled("lens.bmp", lens_size[0], lens_size[0]);
    if (!lens_sprite[0]) return 0;
    for (int k = 1; k < LENS_SPRITES; k++) {
        if (lens_size[k] <= 0) return 0;
        lens_sprite[k] = (uint32_t *)MemAlloc((size_t)lens_size[k] * lens_size[k] * 4);
        if (!lens_sprite[k]) return 0;
        DrawGeneratedSprite(k);
    }
    return 1;
}

void FreeFlares()
{
    for (uint32_t *&sprite : lens_sprite) {
        MemFree(sprite);
        sprite = nullptr;
    }
}

// ---- drawn by the next step of the engine ----------------------------------------

void DrawFlare(uint32_t *, FlareData *) {}
void SpawnParticle(EmitterData *, int) {}
void InitEmitter(EmitterData *) {}
void AdvanceEmitter(EmitterData *) {}
void DrawEmitter(uint32_t *, EmitterData *) {}
void AdvanceEmitterObject(Scene *, int, float) {}
void DrawVertexSprites(uint32_t *, Mesh *) {}
