#include "engine3d/engine.h"

#include <cfenv>
#include <cstdio>
#include <cstring>

#include "engine3d/flares.h"
#include "engine3d/lights.h"
#include "engine3d/texture.h"
#include "files/memory.h"
#include "image/picture.h"
#include "raster/raster.h"

// Zero everywhere but the transform, the bump light and the loaders' sink.
static EngineState StartingEngineState()
{
    static EngineState state;  // static: zeroed, and too large for the stack
    state.CurrentMatrix = IDENTITY_MATRIX;
    state.bump_light = BUMP_LIGHT_START;
    state.load_diagnostic_sink = PrintLoadDiagnostic;
    return state;
}
EngineState engine_state = StartingEngineState();

void ResetEngineFrame()
{
    engine_state.CurrentMatrix = IDENTITY_MATRIX;
    engine_state.flash = 0;
    if (engine_state.zbuffer) ClearZBuffer();
}

enum { GRADIENT_SIDE = 128 };

const char *EngineErrorText(int code)
{
    static char flares[400];
    switch (code) {
    case ENGINE_OK: return "out of memory for the standard texture";
    case ENGINE_ENV_MAP: return "out of memory for the screen-reflection map";
    case ENGINE_SHADOW_SLOT: return "out of memory for the shadow map";
    case ENGINE_FLARES:
        snprintf(flares, sizeof flares, "the flare sprite cannot be made: %s", FlareFailure());
        return flares;
    case ENGINE_DEPTH_SHADOW: return "out of memory for the depth-shadow maps";
    case ENGINE_ROUNDING: return "the floating-point rounding mode cannot be set";
    case ENGINE_ZBUFFER: return "out of memory for the depth buffer";
    case ENGINE_ZBUFFER_ALIGN: return "the depth buffer is not aligned";
    }
    return "unknown failure";
}

// Slot 0: "standard.bmp", or a 128 x 128 gradient with blue = 2 x column and
// green = 2 x row when there is none. Its name stays empty. A file that stands
// there but is refused is named, with the reason, in a diagnostic line.
static int MakeStandardTexture()
{
    int width = 0, height = 0;
    uint32_t *pixels = LoadBMP("standard.bmp", &width, &height);
    int from_file = pixels != nullptr;
    if (!pixels && PictureFailure()[0]) NoteRefusedPicture("the standard texture", "a gradient", PictureFailure());
    if (!pixels) {
        width = height = GRADIENT_SIDE;
        pixels = (uint32_t *)MemAlloc((size_t)GRADIENT_SIDE * GRADIENT_SIDE * 4);
        if (!pixels) return 0;
        for (int i = 0; i < GRADIENT_SIDE * GRADIENT_SIDE; i++)
            pixels[i] = (uint32_t)(i % GRADIENT_SIDE * 2 + i / GRADIENT_SIDE * 512);
    }
    int slot = AddTextureSlot("", pixels, width, height, 4, TEXTURE_FIXED_REFS);
    if (from_file) SetTextureFile(slot, "standard.bmp");
    return 1;
}

static int MakeShadowSlot()
{
    size_t bytes = (size_t)SHADOW_MAP_SIDE * SHADOW_MAP_SIDE * 4;
    uint32_t *pixels = (uint32_t *)MemAlloc(bytes);
    if (!pixels) return 0;
    memset(pixels, 0, bytes);
    int slot = AddTextureSlot("$shadow$", pixels, SHADOW_MAP_SIDE, SHADOW_MAP_SIDE, 4, TEXTURE_FIXED_REFS);
    if (slot < 0) {
        MemFree(pixels);
        return 0;
    }
    engine_state.shadow_slot = slot;
    return 1;
}

// The engine computes under rounding toward minus infinity (a RoundDownScope,
// held here): the mode must read back, and the conversion must follow it.
static int CheckRoundingMode()
{
    return fegetround() == FE_DOWNWARD && FloorToInt(-0.5f) == -1 && FloorToInt(0.75f) == 0;
}

static int AllocZBuffer()
{
    engine_state.zbuffer = (int16_t *)MemAlloc((size_t)engine_state.engine_width * engine_state.engine_height * 2);
    if (!engine_state.zbuffer) return ENGINE_ZBUFFER;
    if ((uintptr_t)engine_state.zbuffer & 1) return ENGINE_ZBUFFER_ALIGN;
    SetDepthBuffer(engine_state.zbuffer);
    memset(engine_state.zbuffer, 0, (size_t)engine_state.engine_width * engine_state.engine_height * 2);
    return ENGINE_OK;
}

// Frees the engine's own buffers and fixed slots; the report of what is left is
// ShutdownEngine's.
static void ReleaseEngine()
{
    FreeFlares();
    FreeScreenEnvTable();
    FreeShadowBuffers();
    if (engine_state.texture_table.count > 0) {
        FreeTextureSlot(engine_state.shadow_slot);
        FreeTextureSlot(engine_state.env_slot);
        FreeTextureSlot(0);
    }
    MemFree(engine_state.zbuffer);
    engine_state.zbuffer = nullptr;
    SetDepthBuffer(nullptr);
}

static int StartEngine(int width, int height)
{
    if (!MakeStandardTexture()) return ENGINE_OK;  // no code of its own: engine_error stays 0
    SetViewport(width, height);
    if (!BuildScreenEnvTable(width, height)) return ENGINE_ENV_MAP;
    if (!MakeShadowSlot()) return ENGINE_SHADOW_SLOT;
    if (!InitFlares()) return ENGINE_FLARES;
    if (!InitShadowBuffers()) return ENGINE_DEPTH_SHADOW;
    if (!CheckRoundingMode()) return ENGINE_ROUNDING;
    return AllocZBuffer();
}

int InitEngine(int width, int height)
{
    RoundDownScope round_down;
    ClearTextureTable();
    engine_state.env_slot = engine_state.shadow_slot = 0;
    engine_state.engine_width = width;
    engine_state.engine_height = height;
    engine_state.engine_error = ENGINE_OK;
    int code = StartEngine(width, height);
    if (code == ENGINE_OK && engine_state.zbuffer) return 1;
    engine_state.engine_error = code;
    ReleaseEngine();
    ClearTextureTable();
    return 0;
}

void ShutdownEngine()
{
    ReleaseEngine();
    int left = 0;
    for (int i = 0; i < engine_state.texture_table.count; i++)
        left += engine_state.texture_table.slots[i].pixels != nullptr;
    if (left > 0) {
        fputs("- still textures in cache: {", stdout);
        for (int i = 0; i < engine_state.texture_table.count; i++) {
            Texture *t = &engine_state.texture_table.slots[i];
            if (!t->pixels) continue;
            printf("%s[%i] ", t->name, t->refs);
            FreeTextureSlot(i);
        }
        fputs("}\n", stdout);
    }
}

void ClearZBuffer()
{
    if (engine_state.zbuffer)
        memset(engine_state.zbuffer, 0, (size_t)engine_state.engine_width * engine_state.engine_height * 2);
}

// The steps are accumulated in float, as the sequence always did: 1.25 and 1.875
// for 640 x 480, exact, so every index stays inside the page. Other sizes may
// creep by a rounding; the index is held to the page.
void ScreenToTexture(uint32_t *buffer, const uint32_t *page)
{
    RoundDownScope round_down;
    float step_x = (float)engine_state.engine_width * (1.0f / 512.0f);
    float step_y = (float)engine_state.engine_height * (1.0f / 256.0f);
    float y = 0.0f;
    for (int r = 0; r < SCREEN_TEXTURE_HEIGHT; r++, y += step_y) {
        int row = TruncToInt(y);
        if (row >= engine_state.engine_height) row = engine_state.engine_height - 1;
        float x = 0.0f;
        for (int k = 0; k < SCREEN_TEXTURE_WIDTH; k++, x += step_x) {
            int column = TruncToInt(x);
            if (column >= engine_state.engine_width) column = engine_state.engine_width - 1;
            buffer[r * SCREEN_TEXTURE_WIDTH + k] = page[row * engine_state.engine_width + column];
        }
    }
    Texture *slot = &engine_state.texture_table.slots[0];
    MemFree(slot->pixels);
    slot->pixels = buffer;
    slot->width = SCREEN_TEXTURE_WIDTH;
    slot->height = SCREEN_TEXTURE_HEIGHT;
    slot->texel_bytes = 4;
    slot->refs = SCREEN_TEXTURE_REFS;
}
