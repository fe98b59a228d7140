// Bump lighting: a light spot wandering over a mesh's 8-bit height map lights
// its texture every frame.
//
// Tables of one BUMP, each a map-sized array of 32-bit entries holding two signed
// 16-bit halves (the first, low, half for columns, the second for rows):
// - offsets: for each texel, its offset from the map's centre scaled to
//   +-166 (1.3 x 128) across the map: what a normal pointing there adds;
// - normals: the offset-table entry the mesh's camera-space normal points at,
//   drawn through the mesh's texture layout every frame; texels no face covers
//   hold the marker 0x80008000;
// - gradients: the height map's difference to the next column and the next row.
// The light map is one byte per texel, the amount SubMask takes off the texture.
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/lights.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "files/memory.h"
#include "image/pixels.h"
#include "raster/raster.h"

enum : uint32_t { UNCOVERED = 0x80008000u, UNCOVERED_HALF = 0x8000u };
enum { BUMP_SLOT_REFS = 1000000, SPOT_REACH = 129 };

static uint32_t Halves(int first, int second) { return (uint32_t)(uint16_t)first | (uint32_t)(uint16_t)second << 16; }
static int FirstHalf(uint32_t entry) { return (int16_t)(entry & 0xFFFF); }
static int SecondHalf(uint32_t entry) { return (int16_t)(entry >> 16); }

// (k - w / 2) x 1.3 x 256 / w, with 1.3 a double constant whose product is
// rounded to float at once.
static int CentreOffset(int k, int w)
{
    float from_centre = (float)k - (float)w * 0.5f;
    float scaled = (float)((double)from_centre * 1.3) * 256.0f;
    return TruncToInt(scaled / (float)w);
}

static void FillOffsets(BumpData *bump)
{
    int w = bump->width, h = bump->height;
    for (int j = 0; j < h; j++)
        for (int k = 0; k < w; k++) bump->offsets[j * w + k] = Halves(CentreOffset(k, w), CentreOffset(j, h));
}

// Texels around the covered area: an entry keeps its value only when none of its
// four neighbours is covered, otherwise it becomes (0, 0), no longer marked, so
// the texels along the layout's seams are lit like their neighbours. The pass
// runs in place, in order, as the engine always made it.
static void WidenCoverage(BumpData *bump)
{
    int w = bump->width, n = bump->width * bump->height;
    uint32_t *normals = bump->normals;
    for (int i = w; i < n - w; i++) {
        int lone = (normals[i + 1] & 0xFFFF) == UNCOVERED_HALF && (normals[i - 1] & 0xFFFF) == UNCOVERED_HALF &&
                   (normals[i + w] & 0xFFFF) == UNCOVERED_HALF && (normals[i - w] & 0xFFFF) == UNCOVERED_HALF;
        if (!lone) normals[i] = 0;
    }
}

// Height differences of the 8-bit map to the next column (first half) and the
// next row (added as a multiple of 65536); the last row and column stay 0.
static void FillGradients(BumpData *bump, const uint8_t *heights)
{
    int w = bump->width, h = bump->height;
    for (int y = 0; y < h - 1; y++) {
        for (int x = 0; x < w - 1; x++) {
            int i = y * w + x;
            bump->gradients[i] = (uint32_t)((heights[i + 1] - heights[i]) + 65536 * (heights[i + w] - heights[i]));
        }
    }
}

static void FreeBumpTables(BumpData *bump)
{
    MemFree(bump->light_map);
    MemFree(bump->output);
    MemFree(bump->offsets);
    MemFree(bump->normals);
    MemFree(bump->gradients);
    bump->light_map = nullptr;
    bump->output = nullptr;
    bump->offsets = bump->normals = bump->gradients = nullptr;
}

// The light map and the lit picture become two "$3dbmp$" slots, which own them
// from then on (they stay until the engine shuts down). On failure the tables
// the slots did not take are freed.
static int AddBumpSlots(BumpData *bump)
{
    int w = bump->width, h = bump->height;
    uint8_t *light_map = bump->light_map;
    bump->light_slot = AddTextureSlot("$3dbmp$", (uint32_t *)light_map, w, h, 1, BUMP_SLOT_REFS);
    if (bump->light_slot >= 0) bump->light_map = nullptr;
    bump->output_slot = bump->light_slot < 0 ? -1 : AddTextureSlot("$3dbmp$", bump->output, w, h, 4, BUMP_SLOT_REFS);
    if (bump->output_slot < 0) {
        FreeBumpTables(bump);
        return 0;
    }
    bump->light_map = light_map;
    return 1;
}

int InitBump(BumpData *bump, Scene *scene, int map_slot)
{
    engine_state.bump_light = BUMP_LIGHT_START;
    size_t n = (size_t)bump->width * bump->height;
    bump->light_map = (uint8_t *)MemAlloc(n);
    bump->output = (uint32_t *)MemAlloc(n * 4);
    bump->offsets = (uint32_t *)MemAlloc(n * 4);
    bump->normals = (uint32_t *)MemAlloc(n * 4);
    bump->gradients = (uint32_t *)MemAlloc(n * 4);
    if (!bump->light_map || !bump->output || !bump->offsets || !bump->normals || !bump->gradients) {
        FreeBumpTables(bump);
        return 0;
    }
    memset(bump->light_map, 0, n);
    memset(bump->output, 0, n * 4);
    memset(bump->gradients, 0, n * 4);
    FillOffsets(bump);
    for (size_t i = 0; i < n; i++) bump->normals[i] = UNCOVERED;
    RenderNormalMap(scene, bump);
    WidenCoverage(bump);
    if (!AddBumpSlots(bump)) return 0;
    FillGradients(bump, (const uint8_t *)engine_state.texture_table.slots[map_slot].pixels);
    return 1;
}

void RenderNormalMap(Scene *scene, BumpData *bump)
{
    int w = bump->width, h = bump->height;
    Mesh *mesh = scene->objects[bump->model].mesh;
    UseMapViewport(w, h);
    ComputeVertexNormals(mesh);
    const RasterMap offsets = {bump->offsets, w, h, 4};
    for (int f = 0; f < mesh->face_count; f++) {
        const Face *face = &mesh->faces[f];
        ScreenPoint layout[3];
        TexCoord coords[3];
        for (int k = 0; k < 3; k++) {
            Vec3 n = mesh->normals[face->vertex[k]];
            layout[k] = ScreenPoint{face->second[k], face->first[k]};
            coords[k] = TexCoord{(n.x + 1.0f) * (float)(w / 2), (n.y + 1.0f) * (float)(h / 2)};
        }
        SubmitScreen(bump->normals, 3, layout, coords, offsets);
    }
    RestoreViewport();
}

// The light on one texel dxl, dyl texels from the spot: the height map's slope
// and the normal move the spot; the nearer it comes on the longer axis (and half
// as much on the shorter), the less the texture is darkened. 255 (black) far
// off, 3 at the brightest.
static uint8_t SpotLight(int dxl, int dyl, uint32_t gradient, uint32_t normal)
{
    if (dxl < -SPOT_REACH || dxl > SPOT_REACH || dyl < -SPOT_REACH || dyl > SPOT_REACH) return 255;
    int gx = FirstHalf(gradient), gy = (int32_t)gradient >> 16;
    int nx = FirstHalf(normal), ny = SecondHalf(normal);
    int a = dxl - (int16_t)(gx + nx), b = dyl - (int16_t)(gy + ny);
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    if (a > 127) a = 127;
    if (b > 127) b = 127;
    int o = 127 - a < 127 - b ? ((127 - b) >> 1) - a + 127 : ((127 - a) >> 1) - b + 127;
    return (uint8_t)(o <= 64 ? 255 : 255 - 2 * (o - 64));
}

// Texels no face covers keep what they had.
static void LightTheMap(BumpData *bump)
{
    int w = bump->width, h = bump->height;
    int x = TruncToInt(engine_state.bump_light.x), y = TruncToInt(engine_state.bump_light.y);
    for (int i = 0; i < h - 1; i++) {
        for (int k = 0; k < w - 1; k++) {
            int t = i * w + k;
            if (bump->normals[t] != UNCOVERED)
                bump->light_map[t] = SpotLight(k - x, i - y, bump->gradients[t], bump->normals[t]);
        }
    }
}

// The lit picture starts from the mesh's texture. The load checked that it has
// the map's size; slot 0 may since have become the captured screen, of another
// size, of which the part inside the map is taken.
static void CopyTexture(BumpData *bump, const Texture *t)
{
    int rows = t->height < bump->height ? t->height : bump->height;
    int columns = t->width < bump->width ? t->width : bump->width;
    for (int y = 0; y < rows; y++)
        memcpy(bump->output + (size_t)y * bump->width, t->pixels + (size_t)y * t->width, (size_t)columns * 4);
}

static void MoveSpot(int w, int h)
{
    engine_state.bump_light.x += engine_state.bump_light.dx;
    engine_state.bump_light.y += engine_state.bump_light.dy;
    if (engine_state.bump_light.x > (float)w || engine_state.bump_light.x < 0.0f)
        engine_state.bump_light.dx = -engine_state.bump_light.dx;
    if (engine_state.bump_light.y > (float)h || engine_state.bump_light.y < 0.0f)
        engine_state.bump_light.dy = -engine_state.bump_light.dy;
}

void DrawBump(uint32_t *frame, Scene *scene, BumpData *bump)
{
    const Mesh *mesh = scene->objects[bump->model].mesh;
    DrawQueuedFaces();  // the lit picture changes below; no queued face may still read it
    RenderNormalMap(scene, bump);
    LightTheMap(bump);
    CopyTexture(bump, &engine_state.texture_table.slots[mesh->faces[0].texture_slot]);
    SubMask(bump->output, bump->width, bump->height, 0, 0, bump->light_map, bump->width, bump->height);
    MoveSpot(bump->width, bump->height);
    for (int f = 0; f < mesh->face_count; f++) DrawFace(frame, mesh, f, bump->output_slot, mesh->faces[f].flags);
}
