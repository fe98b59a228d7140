#include "engine3d/lights.h"

#include <cstring>

#include "engine3d/pipeline.h"
#include "files/memory.h"
#include "image/picture.h"
#include "raster/raster.h"

int16_t *depth_map = nullptr;
uint8_t *light_mask = nullptr;

int InitShadowBuffers()
{
    FreeShadowBuffers();
    const size_t texels = (size_t)SHADOW_MAP_SIZE * SHADOW_MAP_SIZE;
    depth_map = (int16_t *)MemAlloc(texels * 2);
    if (!depth_map) return 0;
    memset(depth_map, 0, texels * 2);
    light_mask = LoadBMP8Scaled("zs_mask.bmp", SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    if (!light_mask) {
        light_mask = (uint8_t *)MemAlloc(texels);
        if (!light_mask) return 0;
        memset(light_mask, 0, texels);
    }
    return 1;
}

void FreeShadowBuffers()
{
    MemFree(depth_map);
    MemFree(light_mask);
    depth_map = nullptr;
    light_mask = nullptr;
}

// ---- drawn by the next step of the engine ----------------------------------------

void DrawLitModel(uint32_t *, Scene *, int, int, Vec3) {}
void DrawDoubleLitModel(uint32_t *, Scene *, int, int, int) {}
void RenderShadowDepth(Scene *, int, float) {}
void DrawShadowReceivers(uint32_t *, Scene *, int) {}
void DrawMirror(uint32_t *, Scene *, int, int, int) {}
int InitBump(BumpData *, Scene *, int) { return 1; }
void RenderNormalMap(Scene *, BumpData *) {}
void DrawBump(uint32_t *, Scene *, BumpData *) {}

// No shadow is stamped yet: the face is drawn as it is.
void BakeFaceShadows(uint32_t *frame, Scene *scene, int model, int f)
{
    const Mesh *mesh = scene->objects[model].mesh;
    DrawFace(frame, mesh, f, mesh->faces[f].texture_slot, mesh->faces[f].flags);
}
