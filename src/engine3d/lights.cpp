#include "engine3d/lights.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "engine3d/vec3.h"
#include "files/memory.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "raster/raster.h"

int InitShadowBuffers()
{
    FreeShadowBuffers();
    const size_t texels = (size_t)SHADOW_MAP_SIZE * SHADOW_MAP_SIZE;
    engine_state.depth_map = (int16_t *)MemAlloc(texels * 2);
    if (!engine_state.depth_map) return 0;
    memset(engine_state.depth_map, 0, texels * 2);
    engine_state.light_mask = LoadBMP8Scaled("zs_mask.bmp", SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    if (!engine_state.light_mask && PictureFailure()[0])
        NoteRefusedPicture("the spotlight mask", "an empty mask", PictureFailure());
    if (!engine_state.light_mask) {
        engine_state.light_mask = (uint8_t *)MemAlloc(texels);
        if (!engine_state.light_mask) return 0;
        memset(engine_state.light_mask, 0, texels);
    }
    return 1;
}

void FreeShadowBuffers()
{
    FreeMirrorWork();
    MemFree(engine_state.depth_map);
    MemFree(engine_state.light_mask);
    engine_state.depth_map = nullptr;
    engine_state.light_mask = nullptr;
}

// ---- light-map lights -------------------------------------------------------------

float ClampMapCoord(float value, int bound)
{
    if (!(value >= 0.0f)) return 0.0f;
    if (value >= (float)bound) return (float)(bound - 1);
    return value;
}

// Mode 4: the view ray to the corner, e, reflected about the corner's normal n;
// the closer the reflection points back at the light (l the direction from the
// light, scaled by the distance in the mesh's space), the brighter.
static TexCoord Highlight(Vec3 light_camera, Vec3 light, const LitCorner &corner, int map_width)
{
    Vec3 e = Divide(corner.camera, Length(corner.camera));
    Vec3 l = Divide(Sub(corner.camera, light_camera), Length(Sub(corner.model, light)));
    Vec3 n = corner.normal;
    Vec3 r = Sub(e, Scale(n, 2.0f * Dot(e, n)));
    float s = -Dot(r, l);
    if (!(s > 0.0f)) s = 0.0f;
    return TexCoord{1.0f, (1.0f - s) * (float)map_width};
}

TexCoord LightMapCoords(int mode, float factor, Vec3 light, Vec3 light_camera, const LitCorner &corner, int map_width)
{
    Vec3 d = Sub(corner.model, light);
    switch (mode) {
    case 0: return TexCoord{d.x * factor, d.z * factor};
    case 1: return TexCoord{d.x * factor, d.y * factor};
    case 2: return TexCoord{d.y * factor, d.z * factor};
    case 3: return TexCoord{1.0f, Length(d) * factor};
    case 4: return Highlight(light_camera, light, corner, map_width);
    }
    return TexCoord{0.0f, 0.0f};
}

static int IsObject(const Scene *scene, int index, int type)
{
    return index >= 0 && index < scene->header.object_count && scene->objects[index].type == type;
}

// The SHADOW that names `light` as the object it lights, or -1.
static int SecondLight(const Scene *scene, int light)
{
    for (int i = 0; i < scene->header.object_count; i++)
        if (scene->objects[i].type == SHADOW && scene->objects[i].light->model == light) return i;
    return -1;
}

// What a lit face needs: the corners, the first map's coordinates and, per
// corner, its model-space and camera-space positions and normal.
struct LitFace {
    RasterVertex corners[3];
    TexCoord coords[3];
    LitCorner lit[3];
};

static void GatherLitFace(const Mesh *mesh, const Face *face, LitFace *out)
{
    FaceCorners(mesh, face, out->corners);
    TwoMapCoords(mesh, face, out->coords);
    for (int k = 0; k < 3; k++) {
        int v = face->vertex[k];
        out->lit[k] = LitCorner{mesh->model[v], mesh->camera[v], mesh->normals[v]};
    }
}

static void SubmitLitFace(uint32_t *frame, const Face *face, const LitFace *lit, TexCoord map_coords[3])
{
    const Texture *map = &engine_state.texture_table.slots[face->map_slot];
    for (int k = 0; k < 3; k++)
        map_coords[k] =
            TexCoord{ClampMapCoord(map_coords[k].u, map->width), ClampMapCoord(map_coords[k].v, map->height)};
    SubmitTwoMap(frame, 3, lit->corners, lit->coords, map_coords, TextureMap(face->texture_slot),
                 TextureMap(face->map_slot), face->flags);
}

void DrawLitModel(uint32_t *frame, Scene *scene, int light, int model, Vec3 position)
{
    const LightMapData *data = scene->objects[light].light;
    if (!IsObject(scene, data->model, MODEL)) return;
    int second = SecondLight(scene, light);
    if (second >= 0) {
        DrawDoubleLitModel(frame, scene, light, second, model);
        return;
    }
    Mesh *mesh = scene->objects[model].mesh;
    int map_width = engine_state.texture_table.slots[mesh->faces[0].map_slot].width;
    if (data->mode == 4 && !(mesh->faces[0].flags & FaceEnvMap)) ComputeVertexNormals(mesh);
    for (int f = 0; f < mesh->face_count; f++) {
        LitFace lit;
        TexCoord map_coords[3];
        GatherLitFace(mesh, &mesh->faces[f], &lit);
        for (int k = 0; k < 3; k++)
            map_coords[k] = LightMapCoords(data->mode, data->factor, position, data->camera, lit.lit[k], map_width);
        SubmitLitFace(frame, &mesh->faces[f], &lit, map_coords);
    }
}

// Across the map the distance from light B falls from its right edge, down it the
// distance from light A grows: each texel of the map is one pair of distances.
void DrawDoubleLitModel(uint32_t *frame, Scene *scene, int light_a, int light_b, int model)
{
    const LightMapData *a = scene->objects[light_a].light, *b = scene->objects[light_b].light;
    const Mesh *mesh = scene->objects[model].mesh;
    float map_width = (float)engine_state.texture_table.slots[mesh->faces[0].map_slot].width;
    for (int f = 0; f < mesh->face_count; f++) {
        LitFace lit;
        TexCoord map_coords[3];
        GatherLitFace(mesh, &mesh->faces[f], &lit);
        for (int k = 0; k < 3; k++) {
            Vec3 v = lit.lit[k].model;
            map_coords[k] =
                TexCoord{map_width - b->factor * Length(Sub(v, b->position)), a->factor * Length(Sub(v, a->position))};
        }
        SubmitLitFace(frame, &mesh->faces[f], &lit, map_coords);
    }
}

// ---- depth-map shadows -------------------------------------------------------------

enum { MAP_OFFSET = 129 };  // centred map coordinates to map texels, as the light's viewport lays them
constexpr float MAP_SIDE = (float)SHADOW_MAP_SIZE;
constexpr float LIGHT_SCALE = 128.0f;  // the light's projection scale per unit of its record's scale

static int UsesDepthShadow(const SceneObject *object)
{
    return object->type == MODEL && (object->mesh->faces[0].flags & FaceDepthShadow);
}

// A mesh's entry is made at its first use; 0 when memory runs out (the mesh then
// neither casts nor receives).
static int PrepareEntry(DepthShadowEntry *entry, int vertex_count)
{
    if (entry->prepared) return 1;
    size_t n = (size_t)(vertex_count > 0 ? vertex_count : 1);
    entry->map_x = (float *)MemAlloc(n * sizeof(float));
    entry->map_y = (float *)MemAlloc(n * sizeof(float));
    entry->depth = (int32_t *)MemAlloc(n * sizeof(int32_t));
    if (!entry->map_x || !entry->map_y || !entry->depth) {
        MemFree(entry->map_x);
        MemFree(entry->map_y);
        MemFree(entry->depth);
        *entry = DepthShadowEntry{};
        return 0;
    }
    memset(entry->map_x, 0, n * sizeof(float));
    memset(entry->map_y, 0, n * sizeof(float));
    memset(entry->depth, 0, n * sizeof(int32_t));
    entry->prepared = 1;
    return 1;
}

static float MapTexel(float centred)
{
    float x = centred + (float)MAP_OFFSET;
    if (!(x >= 0.0f)) return 0.0f;
    return x > MAP_SIDE ? MAP_SIDE : x;
}

// The mesh seen from the light: its faces into the depth map, and each vertex's
// map position and light depth (a vertex shared by faces keeps the last face's).
static void CastDepthShadow(Scene *scene, DepthShadowData *light, int j, float t)
{
    Mesh *mesh = scene->objects[j].mesh;
    DepthShadowEntry *entry = &light->entries[j];
    if (!PrepareEntry(entry, mesh->vertex_count)) return;
    SetCamera(light->position.x, light->position.y, light->position.z, light->pitch, light->yaw, light->roll);
    ApplyObjectChain(t, scene, j);
    TransformObject(scene, j);
    for (int f = 0; f < mesh->face_count; f++) {
        const Face *face = &mesh->faces[f];
        RasterVertex corners[3];
        ScreenPoint points[3];
        float depths[3];
        FaceCorners(mesh, face, corners);
        SubmitShadowDepth(engine_state.depth_map, 3, corners, points, depths);
        for (int k = 0; k < 3; k++) {
            int v = face->vertex[k];
            entry->map_x[v] = MapTexel(points[k].x);
            entry->map_y[v] = MapTexel(points[k].y);
            entry->depth[v] = TruncToInt(depths[k]);
        }
    }
}

void RenderShadowDepth(Scene *scene, int i, float t)
{
    DepthShadowData *light = scene->objects[i].depth_shadow;
    UseMapViewport(SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);  // saves the frame's viewport
    float scale = raster_state.viewport.projection_scale;
    SetViewport(SHADOW_MAP_SIZE, SHADOW_MAP_SIZE);
    SetProjectionScale(light->scale * LIGHT_SCALE);
    memset(engine_state.depth_map, 0, (size_t)SHADOW_MAP_SIZE * SHADOW_MAP_SIZE * sizeof *engine_state.depth_map);
    for (int j = 0; j < scene->header.object_count; j++)
        if (UsesDepthShadow(&scene->objects[j])) CastDepthShadow(scene, light, j, t);
    SetProjectionScale(scale);
    RestoreViewport();
}

void DrawShadowReceivers(uint32_t *frame, Scene *scene, int i)
{
    const DepthShadowData *light = scene->objects[i].depth_shadow;
    for (int j = 0; j < scene->header.object_count; j++) {
        const DepthShadowEntry *entry = &light->entries[j];
        if (!UsesDepthShadow(&scene->objects[j]) || !entry->prepared) continue;
        const Mesh *mesh = scene->objects[j].mesh;
        for (int f = 0; f < mesh->face_count; f++) {
            const Face *face = &mesh->faces[f];
            RasterVertex corners[3];
            TexCoord coords[3], map_coords[3];
            float depths[3];
            FaceCorners(mesh, face, corners);
            TwoMapCoords(mesh, face, coords);
            for (int k = 0; k < 3; k++) {
                int v = face->vertex[k];
                map_coords[k] = TexCoord{entry->map_y[v], entry->map_x[v]};
                depths[k] = (float)entry->depth[v];
            }
            SubmitShadowReceiver(frame, 3, corners, coords, map_coords, TextureMap(face->texture_slot),
                                 engine_state.depth_map, engine_state.light_mask, SHADOW_MAP_SIZE, SHADOW_MAP_SIZE,
                                 depths);
        }
    }
}

// ---- projected face shadows ----------------------------------------------------------

// One line for each reason a backup cannot be made, the first time it happens:
// the face is drawn without its shadows every frame after that.
static void ReportOnce(int *said, const char *line)
{
    if (*said) return;
    *said = 1;
    fputs(line, stdout);
}

// The backup of a face texture: the slot "NAME@", a copy of the texture made at
// its first use. -1 when it cannot be had.
static int BackupSlot(int slot)
{
    static int said_full = 0, said_memory = 0, said_name = 0;
    const Texture *t = &engine_state.texture_table.slots[slot];
    char name[TEXTURE_NAME_SIZE];
    if (strlen(t->name) + 2 > sizeof name) {
        ReportOnce(&said_name, "- texture name too long for a shadow backup!\n");
        return -1;
    }
    snprintf(name, sizeof name, "%s@", t->name);
    int backup = FindTexture(name);
    if (backup > 0) {
        const Texture *b = &engine_state.texture_table.slots[backup];
        return b->width == t->width && b->height == t->height && b->texel_bytes == 4 ? backup : -1;
    }
    if (engine_state.texture_table.count >= TEXTURE_SLOTS) {
        ReportOnce(&said_full, "out of texs!\n");
        return -1;
    }
    size_t bytes = (size_t)t->width * t->height * 4;
    uint32_t *pixels = (uint32_t *)MemAlloc(bytes);
    if (!pixels) {
        ReportOnce(&said_memory, "mem burp!\n");
        return -1;
    }
    memcpy(pixels, t->pixels, bytes);
    return AddTextureSlot(name, pixels, t->width, t->height, 4, 0);
}

struct TexelRect {
    int x0, y0, x1, y1;  // columns x0..x1-1, rows y0..y1-1
};

// A bound of the face's coordinates, truncated, moved out by one texel and held
// to the texture (coordinates far outside are held first, so nothing overflows).
static int RectBound(float value, int outward, int size)
{
    float held = value < -2.0f ? -2.0f : value > (float)size + 2.0f ? (float)size + 2.0f : value;
    int bound = (!(held == held) ? 0 : TruncToInt(held)) + outward;
    return bound < 0 ? 0 : bound > size ? size : bound;
}

// The texels the face covers: columns from its second coordinates, rows from
// its first.
static TexelRect FaceTexels(const Face *face, const Texture *t)
{
    float c0 = fminf(fminf(face->second[0], face->second[1]), face->second[2]);
    float c1 = fmaxf(fmaxf(face->second[0], face->second[1]), face->second[2]);
    float r0 = fminf(fminf(face->first[0], face->first[1]), face->first[2]);
    float r1 = fmaxf(fmaxf(face->first[0], face->first[1]), face->first[2]);
    return TexelRect{RectBound(c0, -1, t->width), RectBound(r0, -1, t->height), RectBound(c1, 1, t->width),
                     RectBound(r1, 1, t->height)};
}

// The receiving face's plane in model space, with the affine map from a point
// of the plane to the face's texture (column, row).
struct ShadowPlane {
    Vec3 origin, normal, a, b;  // origin V0, normal (V1 - V0) x (V2 - V0), the two edges
    float length;               // of the normal
    float aa, ab, bb, det;
    ScreenPoint t0, ta, tb;  // the texel of V0 and the steps along the two edges
    Vec3 light;
    float light_distance;
};

// Signed: positive on the side the normal points to.
static float PlaneDistance(const ShadowPlane *plane, Vec3 p)
{
    return Dot(plane->normal, Sub(p, plane->origin)) / plane->length;
}

// 0 when the face has no area or the light lies in its plane: no shadow then.
static int MakeShadowPlane(const Mesh *mesh, const Face *face, Vec3 light, ShadowPlane *plane)
{
    Vec3 v0 = mesh->model[face->vertex[0]], v1 = mesh->model[face->vertex[1]], v2 = mesh->model[face->vertex[2]];
    plane->origin = v0;
    plane->a = Sub(v1, v0);
    plane->b = Sub(v2, v0);
    plane->normal = Cross(plane->a, plane->b);
    plane->length = Length(plane->normal);
    if (!(plane->length > 0.0f) || !std::isfinite(plane->length)) return 0;
    plane->aa = Dot(plane->a, plane->a);
    plane->ab = Dot(plane->a, plane->b);
    plane->bb = Dot(plane->b, plane->b);
    plane->det = plane->aa * plane->bb - plane->ab * plane->ab;
    plane->t0 = ScreenPoint{face->second[0], face->first[0]};
    plane->ta = ScreenPoint{face->second[1] - face->second[0], face->first[1] - face->first[0]};
    plane->tb = ScreenPoint{face->second[2] - face->second[0], face->first[2] - face->first[0]};
    plane->light = light;
    plane->light_distance = PlaneDistance(plane, light);
    return plane->light_distance != 0.0f && std::isfinite(plane->light_distance) && plane->det > 0.0f;
}

// The shadow of corner v on the plane, in texels: the line from the light through
// v meets the plane. 0 when v lies beyond the light's distance from the plane, on
// the plane's other side, or exactly as far as the light (its shadow is at
// infinity).
static int ShadowTexel(const ShadowPlane *plane, Vec3 v, ScreenPoint *texel)
{
    float e = plane->light_distance, d = PlaneDistance(plane, v);
    if (fabsf(d) > fabsf(e) || d * e < 0.0f || d == e) return 0;
    Vec3 p = Add(plane->light, Scale(Sub(v, plane->light), e / (e - d)));
    Vec3 q = Sub(p, plane->origin);
    float qa = Dot(q, plane->a), qb = Dot(q, plane->b);
    float s = (qa * plane->bb - qb * plane->ab) / plane->det, u = (qb * plane->aa - qa * plane->ab) / plane->det;
    *texel =
        ScreenPoint{plane->t0.x + s * plane->ta.x + u * plane->tb.x, plane->t0.y + s * plane->ta.y + u * plane->tb.y};
    return 1;
}

// The world position of the last SUN, or the origin.
static Vec3 ShadowLight(const Scene *scene)
{
    Vec3 light = {0, 0, 0};
    for (int i = 0; i < scene->header.object_count; i++)
        if (scene->objects[i].type == SUN) light = scene->objects[i].flare->position;
    return light;
}

// Stamps the shadow of every caster face but f itself; the number stamped.
static int StampCasterShadows(const Scene *scene, int model, int f, const ShadowPlane *plane, Texture *t,
                              TexelRect rect)
{
    int stamped = 0;
    for (int i = 0; i < scene->header.object_count; i++) {
        const SceneObject *object = &scene->objects[i];
        if (object->type != MODEL || !(object->mesh->faces[0].flags & FaceCaster)) continue;
        const Mesh *caster = object->mesh;
        for (int g = 0; g < caster->face_count; g++) {
            const Face *face = &caster->faces[g];
            if (!(face->flags & FaceCaster) || (i == model && g == f)) continue;
            ScreenPoint texels[3];
            int k = 0;
            while (k < 3 && ShadowTexel(plane, caster->model[face->vertex[k]], &texels[k])) k++;
            if (k < 3) continue;
            stamped += StampPlanarShadow(3, texels, t->pixels, t->width, t->height, rect.x0, rect.y0, rect.x1, rect.y1);
        }
    }
    return stamped;
}

// Receiver and casters are taken in their own model space, as if placed by the
// identity; the light is the SUN's world position.
void BakeFaceShadows(uint32_t *frame, Scene *scene, int model, int f)
{
    const Mesh *mesh = scene->objects[model].mesh;
    const Face *face = &mesh->faces[f];
    int backup = BackupSlot(face->texture_slot);
    ShadowPlane plane;
    int stamped = 0;
    Texture *t = &engine_state.texture_table.slots[face->texture_slot];
    TexelRect rect = FaceTexels(face, t);
    if (backup > 0 && MakeShadowPlane(mesh, face, ShadowLight(scene), &plane))
        stamped = StampCasterShadows(scene, model, f, &plane, t, rect);
    DrawFace(frame, mesh, f, face->texture_slot, face->flags);
    if (stamped) DrawQueuedFaces();  // the face must be drawn before its texture is put back
    if (stamped)
        CopyRect(t->pixels, engine_state.texture_table.slots[backup].pixels, t->width, rect.x0, rect.y0, rect.x1,
                 rect.y1);
}
