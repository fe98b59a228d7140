#include "engine3d/texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/scene.h"
#include "files/memory.h"
#include "files/names.h"
#include "files/stream.h"
#include "image/picture.h"
#include "raster/raster.h"

enum { NAME_WORK_SIZE = 128 };

void ClearTextureTable()
{
    for (int i = 0; i < engine_state.texture_table.count; i++) MemFree(engine_state.texture_table.slots[i].pixels);
    memset(&engine_state.texture_table, 0, sizeof engine_state.texture_table);
}

// Copies `name` into a slot name, cut at its first '.' and to the field.
static void StoreSlotName(Texture *slot, const char *name)
{
    size_t n = strcspn(name, ".");
    if (n > TEXTURE_NAME_SIZE - 1) n = TEXTURE_NAME_SIZE - 1;
    memcpy(slot->name, name, n);
    slot->name[n] = 0;
}

int AddTextureSlot(const char *name, uint32_t *pixels, int width, int height, int texel_bytes, int refs)
{
    if (engine_state.texture_table.count >= TEXTURE_SLOTS) return -1;
    int index = engine_state.texture_table.count++;
    Texture *slot = &engine_state.texture_table.slots[index];
    memset(slot, 0, sizeof *slot);
    StoreSlotName(slot, name);
    slot->pixels = pixels;
    slot->width = width;
    slot->height = height;
    slot->texel_bytes = texel_bytes;
    slot->refs = refs;
    return index;
}

void SetTextureFile(int slot, const char *file)
{
    if (slot >= 0 && slot < engine_state.texture_table.count)
        snprintf(engine_state.texture_table.slots[slot].file, sizeof engine_state.texture_table.slots[slot].file,
                 "%.63s", file);
}

// A freed slot keeps the name "$" but has no pixels: it is never found, so a face
// that happens to name "$" gets a fresh load instead of an empty slot.
int FindTexture(const char *name)
{
    for (int i = 0; i < engine_state.texture_table.count; i++) {
        const Texture *slot = &engine_state.texture_table.slots[i];
        if ((slot->pixels || i == 0) && strcmp(slot->name, name) == 0) return i;
    }
    return 0;
}

// Loads `file` as a picture by the format its extension names: "BMP", "JPG" or "PNG".
static uint32_t *LoadPictureAs(const char *file, const char *extension, int *width, int *height)
{
    if (NamesEqualIgnoringCase(extension, "BMP")) return LoadBMP(file, width, height);
    if (NamesEqualIgnoringCase(extension, "JPG")) return LoadJPEG(file, width, height);
    if (NamesEqualIgnoringCase(extension, "PNG")) return LoadPNGPicture(file, width, height);
    return nullptr;
}

// The spellings a texture name is tried in after its own, in this order: PNG
// comes last, so that no name a BMP or JPG file answered before changes.
static const char *const texture_spellings[] = {"BMP", "JPG", "PNG"};

void NoteRefusedPicture(const char *role, const char *stand_in, const char *reason)
{
    char line[400];
    snprintf(line, sizeof line, "- %s is refused, %s stands in: %s\n", role, stand_in, reason);
    if (engine_state.load_diagnostic_sink) engine_state.load_diagnostic_sink(line);
}

// Keeps the first reason a file was refused for among the spellings tried (a
// spelling that finds no file leaves PictureFailure empty).
static void KeepRefusal(char *refusal, size_t size)
{
    if (!refusal[0] && PictureFailure()[0]) snprintf(refusal, size, "%s", PictureFailure());
}

// A texture name whose file stands there but is refused: said once, naming the
// file and the reason; the face falls back to slot 0 as for a missing file.
static void NoteRefusedTexture(const char *name, const char *refusal)
{
    if (!refusal[0]) return;
    char role[NAME_WORK_SIZE + 16];
    snprintf(role, sizeof role, "the texture %s", name);
    NoteRefusedPicture(role, "the standard texture", refusal);
}

int LoadTexture(const char *name)
{
    if (engine_state.texture_table.count >= TEXTURE_SLOTS) return 0;
    char work[NAME_WORK_SIZE];
    snprintf(work, sizeof work, "%s", name);
    char *dot = strrchr(work, '.');
    if (!dot) return 0;
    char *extension = dot + 1;
    if (!NamesEqualIgnoringCase(extension, "BMP") && !NamesEqualIgnoringCase(extension, "JPG") &&
        !NamesEqualIgnoringCase(extension, "PNG"))
        return 0;
    int width = 0, height = 0;
    char refusal[300] = "";
    uint32_t *pixels = LoadPictureAs(work, extension, &width, &height);
    // The other spellings (the extension has three letters here, so overwriting
    // them stays inside the name).
    for (const char *spelling : texture_spellings) {
        if (pixels) break;
        KeepRefusal(refusal, sizeof refusal);
        memcpy(extension, spelling, 3);
        pixels = LoadPictureAs(work, extension, &width, &height);
    }
    if (!pixels) {
        KeepRefusal(refusal, sizeof refusal);
        NoteRefusedTexture(name, refusal);
        return 0;
    }
    int slot = AddTextureSlot(work, pixels, width, height, 4, 0);
    SetTextureFile(slot, work);
    return slot;
}

// An 8-bit BMP gives one byte per texel (its palette indices), any other depth
// 32-bit pixels, exactly as LoadBMP8 reads them; the slot records which.
int LoadMapTexture(const char *name)
{
    if (engine_state.texture_table.count >= TEXTURE_SLOTS) return 0;
    int width = 0, height = 0;
    int texel_bytes = BmpPixelDepth(name) == 8 ? 1 : 4;
    uint32_t *pixels = texel_bytes == 1 ? (uint32_t *)LoadBMP8(name, &width, &height) : LoadBMP(name, &width, &height);
    if (!pixels) {
        char role[NAME_WORK_SIZE + 16];
        snprintf(role, sizeof role, "the map %s", name);
        if (PictureFailure()[0]) NoteRefusedPicture(role, "no map", PictureFailure());
        return 0;
    }
    int slot = AddTextureSlot(name, pixels, width, height, texel_bytes, 0);
    SetTextureFile(slot, name);
    return slot;
}

void AddTextureRef(int slot)
{
    if (slot > 0 && slot < engine_state.texture_table.count) engine_state.texture_table.slots[slot].refs++;
}

void ReleaseTextureRef(int slot)
{
    if (slot <= 0 || slot >= engine_state.texture_table.count) return;
    if (--engine_state.texture_table.slots[slot].refs <= 0) FreeTextureSlot(slot);
}

void FreeTextureSlot(int slot)
{
    if (slot < 0 || slot >= engine_state.texture_table.count) return;
    Texture *t = &engine_state.texture_table.slots[slot];
    MemFree(t->pixels);
    t->pixels = nullptr;
    t->refs = 0;
    strcpy(t->name, "$");
}

int TextureServes(int slot, int use)
{
    if (slot < 0 || slot >= engine_state.texture_table.count) return 0;
    const Texture *t = &engine_state.texture_table.slots[slot];
    if (!t->pixels || t->width <= 0 || t->height <= 0) return 0;
    if (use == USE_MAP8) return (long long)t->width * t->height * t->texel_bytes >= MAP8_SIZE * MAP8_SIZE;
    return t->texel_bytes == 4 && t->width >= 2 && t->height >= 2;
}

void DescribeUnservedTexture(int slot, int use, char *out, size_t size)
{
    if (engine_state.texture_table.count == 0) {
        snprintf(out, size, "no texture is loaded: the 3D engine has not started");
        return;
    }
    if (slot < 0 || slot >= engine_state.texture_table.count || !engine_state.texture_table.slots[slot].pixels) {
        snprintf(out, size, "its slot %d holds no texels", slot);
        return;
    }
    const Texture *t = &engine_state.texture_table.slots[slot];
    char what[TEXTURE_FILE_SIZE + 24];
    if (slot == 0)
        snprintf(what, sizeof what, "the standard texture%s%.63s", t->file[0] ? " " : "", t->file);
    else
        snprintf(what, sizeof what, "%.63s", t->file[0] ? t->file : t->name);
    if (use == USE_MAP8)
        snprintf(out, size, "%s holds %d x %d texels; an 8-bit map needs at least %d x %d", what, t->width, t->height,
                 MAP8_SIZE, MAP8_SIZE);
    else if (t->texel_bytes != 4)
        snprintf(out, size, "%s is an 8-bit picture, read as palette indices; this use needs 24- or 32-bit pixels",
                 what);
    else
        snprintf(out, size, "%s is %d x %d pixels; a texture needs at least 2 x 2", what, t->width, t->height);
}

RasterMap TextureMap(int slot)
{
    const Texture *t = &engine_state.texture_table.slots[slot];
    return RasterMap{t->pixels, t->width, t->height, t->texel_bytes};
}

int MapUseForFlags(uint32_t flags)
{
    if (flags & FaceMapSub8) return USE_MAP8;
    if (flags & (FaceMapAdd32 | FaceMapSub32)) return USE_MAP32;
    return USE_MAP8;
}

// ---- the screen-reflection map ---------------------------------------------------

// One axis of the reflection: texel i (0..255) looks at b = (2i - 256) / 256 in
// [-1, 1) and lands 64 b / sqrt(1 - b^2) pixels from the frame's centre. At i = 0
// the quotient is infinite; the truncation turns it into 0x80000000, which is
// outside the frame.
static int EnvAxis(int i, int half)
{
    float b = (float)(2 * i - 256) / 256.0f;
    return TruncToInt((float)half + 64.0f * b / sqrtf(1.0f - b * b));
}

int BuildScreenEnvTable(int width, int height)
{
    uint32_t *pixels = (uint32_t *)MemAlloc((size_t)ENV_MAP_SIDE * ENV_MAP_SIDE * 4);
    engine_state.screen_env_table = (int32_t *)MemAlloc((size_t)ENV_MAP_SIDE * ENV_MAP_SIDE * 4);
    if (!pixels || !engine_state.screen_env_table) {
        MemFree(pixels);
        return 0;
    }
    memset(pixels, 0, (size_t)ENV_MAP_SIDE * ENV_MAP_SIDE * 4);
    int slot = AddTextureSlot("$env$", pixels, ENV_MAP_SIDE, ENV_MAP_SIDE, 4, TEXTURE_FIXED_REFS);
    if (slot < 0) {
        MemFree(pixels);
        return 0;
    }
    engine_state.env_slot = slot;
    for (int r = 0; r < ENV_MAP_SIDE; r++) {
        int x = EnvAxis(r, width / 2);
        for (int k = 0; k < ENV_MAP_SIDE; k++) {
            int y = EnvAxis(k, height / 2);
            int inside = x >= 0 && x < width && y >= 0 && y < height;
            engine_state.screen_env_table[r * ENV_MAP_SIDE + k] = inside ? y * width + x : 0;
        }
    }
    return 1;
}

void FreeScreenEnvTable()
{
    MemFree(engine_state.screen_env_table);
    engine_state.screen_env_table = nullptr;
}

// Entries outside the frame point at pixel 0, which is blackened first; the
// frame keeps that black pixel.
void CopyScreenToEnv(uint32_t *frame)
{
    if (!engine_state.screen_env_table) return;
    uint32_t *env = engine_state.texture_table.slots[engine_state.env_slot].pixels;
    if (!env) return;
    DrawQueuedFaces();  // the frame as drawn so far; no queued face may still read the old copy
    frame[0] = 0;
    for (int k = 0; k < ENV_MAP_SIDE * ENV_MAP_SIDE; k++) env[k] = frame[engine_state.screen_env_table[k]];
}
