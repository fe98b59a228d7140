#include "engine3d/pipeline.h"

#include <cmath>

#include "engine3d/engine.h"
#include "engine3d/flares.h"
#include "engine3d/lights.h"
#include "engine3d/texture.h"
#include "image/pixels.h"
#include "raster/raster.h"

static const double HALF_PI = 1.5707963267948966;  // added in double, rounded to float at once

// ---- matrices -------------------------------------------------------------------------

// a x b, every element summed over k = 0..3 in order.
static Matrix4 Multiply(const Matrix4 &a, const Matrix4 &b)
{
    Matrix4 c;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            c.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return c;
}

static Matrix4 Translation(float x, float y, float z)
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
}

static Matrix4 RotationX(float a)
{
    float c = cosf(a), s = sinf(a);
    return {{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
}

static Matrix4 RotationY(float a)
{
    float c = cosf(a), s = sinf(a);
    return {{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
}

static Matrix4 RotationZ(float a)
{
    float c = cosf(a), s = sinf(a);
    return {{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

void SetCamera(float x, float y, float z, float ax, float ay, float az)
{
    engine_state.CurrentMatrix =
        Multiply(Multiply(Multiply(Translation(x, y, z), RotationY(ay)), RotationX(ax)), RotationZ(az));
}

void PushObjectTransform(float x, float y, float z, float ax, float ay, float az)
{
    Matrix4 local = Multiply(Multiply(Multiply(RotationY(ay), RotationZ(az)), RotationX(ax)), Translation(x, y, z));
    engine_state.CurrentMatrix = Multiply(local, engine_state.CurrentMatrix);
}

void PushInverseTransform(float x, float y, float z, float ax, float ay, float az)
{
    Matrix4 local = Multiply(Multiply(Multiply(Translation(x, y, z), RotationX(ax)), RotationZ(az)), RotationY(ay));
    engine_state.CurrentMatrix = Multiply(local, engine_state.CurrentMatrix);
}

Vec3 TransformPoint(Vec3 p)
{
    const float(*m)[4] = engine_state.CurrentMatrix.m;
    return Vec3{p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// ---- the object hierarchy ----------------------------------------------------------------
// The loader has checked that parents lie in the table and form no cycle.

void ApplyObjectChain(float t, const Scene *scene, int i)
{
    int parent = ParentObject(scene, i);
    if (parent >= 0) ApplyObjectChain(t, scene, parent);
    Placement p = EvalTrack(&scene->objects[i].track, t);
    PushObjectTransform(p.x, p.y, p.z, p.ax, p.ay, p.az);
}

void ApplyInverseChain(float t, const Scene *scene, int i)
{
    Placement p = EvalTrack(&scene->objects[i].track, t);
    PushInverseTransform(-p.x, -p.y, -p.z, -p.ax, -p.ay, -p.az);
    int parent = ParentObject(scene, i);
    if (parent >= 0) ApplyInverseChain(t, scene, parent);
}

int RootObject(const Scene *scene, int i)
{
    for (int parent = ParentObject(scene, i); parent >= 0; parent = ParentObject(scene, i)) i = parent;
    return i;
}

void TransformObject(Scene *scene, int i)
{
    SceneObject *object = &scene->objects[i];
    if (object->type == MODEL) {
        Mesh *mesh = object->mesh;
        for (int v = 0; v < mesh->vertex_count; v++) mesh->camera[v] = TransformPoint(mesh->model[v]);
    } else if (object->type == SHADOW) {
        object->light->camera = TransformPoint(object->light->position);
    }
}

// ---- a frame --------------------------------------------------------------------------------

static void SetIdentityCamera() { SetCamera(0, 0, 0, 0, 0, 0); }

// A ZSHADOW light becomes a camera: from its placed position it looks along its
// own pitch and yaw, and its record holds that camera while its depth map is
// drawn. The angles are put back at once, the position after the frame.
static void PrepareDepthShadow(Scene *scene, int i, float t)
{
    DepthShadowData *light = scene->objects[i].depth_shadow;
    SetIdentityCamera();
    ApplyObjectChain(t, scene, i);
    float pitch = light->pitch, yaw = light->yaw, roll = light->roll;
    Vec3 look = {light->position.x + sinf(-yaw) * cosf(pitch), light->position.y + sinf(pitch),
                 light->position.z + cosf(-yaw) * cosf(pitch)};
    Vec3 target = TransformPoint(look);
    Vec3 position = TransformPoint(light->position);
    float dx = position.x - target.x, dy = position.y - target.y, dz = position.z - target.z;
    light->pitch = -atanf(dy / sqrtf(dz * dz + dx * dx));
    light->yaw = (float)((double)Heading(dx, dz) + HALF_PI);
    light->roll = 0.0f;
    light->position = Vec3{-position.x, -position.y, -position.z};
    RenderShadowDepth(scene, i, t);
    light->pitch = pitch;
    light->yaw = yaw;
    light->roll = roll;
}

// Moves object i into camera space for this frame. Flares and light-map lights
// also get a position in world space or in the lit mesh's own space.
static void PlaceObject(Scene *scene, int i, float t, Placement cam)
{
    SceneObject *object = &scene->objects[i];
    SetCamera(cam);
    ApplyObjectChain(t, scene, i);
    if (object->type == SUN) {
        SetIdentityCamera();
        ApplyObjectChain(t, scene, i);
        object->flare->position = TransformPoint(object->flare->position);
    } else if (object->type == SHADOW) {
        TransformObject(scene, i);
        int k = object->light->model;
        if (scene->objects[k].type != MODEL) k = scene->objects[k].light->model;  // the double light
        SetIdentityCamera();
        ApplyInverseChain(t, scene, k);
        ApplyObjectChain(t, scene, i);
        object->light->position = TransformPoint(object->light->position);
    } else if (object->type == SHADOW_LINK) {
        LightLinkData *link = object->link;
        link->position = scene->objects[link->source].light->position;
        SetIdentityCamera();
        ApplyInverseChain(t, scene, link->model);
        ApplyObjectChain(t, scene, link->source);
        link->position = TransformPoint(link->position);
    } else {
        TransformObject(scene, i);
    }
}

// The record position that a frame rewrites, or null for a type whose position
// stays.
static Vec3 *FramePosition(SceneObject *object)
{
    switch (object->type) {
    case SUN: return &object->flare->position;
    case SHADOW: return &object->light->position;
    case ZSHADOW: return &object->depth_shadow->position;
    }
    return nullptr;
}

void RenderScene(uint32_t *frame, Scene *scene, float t, Placement cam)
{
    int count = scene->header.object_count;
    Vec3 saved[SCENE_MAX_OBJECTS];
    for (int i = 0; i < count; i++) {
        Vec3 *position = FramePosition(&scene->objects[i]);
        if (position) saved[i] = *position;
    }
    for (int i = 0; i < count; i++)
        if (scene->objects[i].type == ZSHADOW) PrepareDepthShadow(scene, i, t);
    for (int i = 0; i < count; i++) PlaceObject(scene, i, t, cam);
    SetCamera(cam);
    OpenFrameBands(frame);
    DrawObjects(frame, scene);
    CloseFrameBands();
    for (int i = 0; i < count; i++) {
        Vec3 *position = FramePosition(&scene->objects[i]);
        if (position) *position = saved[i];
    }
}

// ---- passes over every pixel -------------------------------------------------------------------

// One per-pixel routine over a whole frame, as bands of whole rows on the draw
// threads: each pixel's result is its own, so it is the same as one call.
struct FramePass {
    uint32_t *frame;
    const int16_t *depth;  // DarkenByDepth's map
    int amount;            // BrightenFrame's
    int width;
};

static void BrightenRows(void *context, int top, int bottom)
{
    const FramePass *pass = (const FramePass *)context;
    BrightAll(pass->frame + (size_t)top * pass->width, (bottom - top) * pass->width, pass->amount);
}

static void DarkenRows(void *context, int top, int bottom)
{
    const FramePass *pass = (const FramePass *)context;
    size_t at = (size_t)top * pass->width;
    DarkMask16(pass->frame + at, (const uint16_t *)pass->depth + at, pass->width, bottom - top);
}

void BrightenFrame(uint32_t *frame, int amount)
{
    DrawQueuedFaces();
    FramePass pass = {frame, nullptr, amount, raster_state.viewport.width};
    RunRowBands(BrightenRows, &pass, 0, raster_state.viewport.height);
}

void DarkenByDepth(uint32_t *frame, const int16_t *depth, int width, int height)
{
    if (!frame || !depth || width <= 0 || height <= 0) return;
    DrawQueuedFaces();
    FramePass pass = {frame, depth, 0, width};
    RunRowBands(DarkenRows, &pass, 0, height);
}

// ---- drawing passes ---------------------------------------------------------------------------

static uint32_t FirstFlags(const SceneObject *object) { return object->mesh->faces[0].flags; }

static int Has(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

// A translucent face: blended (averaged or added) and no mirror.
static int HasBlend(uint32_t flags, uint32_t blend) { return Has(flags, blend) && !Has(flags, FaceMirror); }

static void DrawFacesWith(uint32_t *frame, const Mesh *mesh, uint32_t blend)
{
    for (int f = 0; f < mesh->face_count; f++) {
        const Face *face = &mesh->faces[f];
        if (HasBlend(face->flags, blend)) DrawFace(frame, mesh, f, face->texture_slot, face->flags);
    }
}

static void DrawAllFaces(uint32_t *frame, const Mesh *mesh, int slot)
{
    for (int f = 0; f < mesh->face_count; f++) DrawFace(frame, mesh, f, slot, mesh->faces[f].flags);
}

// Pass 1: opaque meshes, lit meshes and bump meshes.
static void DrawSolidPass(uint32_t *frame, Scene *scene)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        SceneObject *object = &scene->objects[i];
        switch (object->type) {
        case MODEL: DrawModel(frame, scene, i); break;
        case SHADOW: DrawLitModel(frame, scene, i, object->light->model, object->light->position); break;
        case SHADOW_LINK:
            DrawLitModel(frame, scene, object->link->source, object->link->model, object->link->position);
            break;
        case BUMP: DrawBump(frame, scene, object->bump); break;
        }
    }
}

// Pass 4: the flares, then the whole frame brightened by what they added up to.
static void DrawFlarePass(uint32_t *frame, Scene *scene)
{
    engine_state.flash = 0;
    for (int i = 0; i < scene->header.object_count; i++)
        if (scene->objects[i].type == SUN) DrawFlare(frame, scene->objects[i].flare);
    if (engine_state.flash != 0) BrightenFrame(frame, engine_state.flash);
}

// First-face flags that hand a mesh to a drawer of its own instead of DrawModel
// and the translucent pass: its light-map lights (FaceLit), a depth-shadow
// light's receivers, its bump object, or passes 5, 7 and 8. Without that drawer
// (a lit mesh with no light) the mesh is not drawn at all.
static const uint32_t kOwnedElsewhere =
    FaceDepthTint | FaceLit | FaceDepthShadow | FaceScreenEnv | FaceBump | FaceVertexSprites;

// Pass 6: translucent meshes after everything opaque. A mesh whose first face
// averages shows its averaging faces, then its adding faces when the first face
// also adds. A mesh whose first face adds without averaging shows its adding
// faces too (no pass would draw it otherwise), unless another drawer owns it.
static void DrawTranslucentPass(uint32_t *frame, Scene *scene)
{
    for (int i = 0; i < scene->header.object_count; i++) {
        if (scene->objects[i].type != MODEL) continue;
        uint32_t first = FirstFlags(&scene->objects[i]);
        int averages = HasBlend(first, FaceBlendHalf);
        if (averages) DrawFacesWith(frame, scene->objects[i].mesh, FaceBlendHalf);
        if (HasBlend(first, FaceBlendAdd) && (averages || !Has(first, kOwnedElsewhere)))
            DrawFacesWith(frame, scene->objects[i].mesh, FaceBlendAdd);
    }
}

void DrawObjects(uint32_t *frame, Scene *scene)
{
    int count = scene->header.object_count;
    DrawSolidPass(frame, scene);
    for (int i = 0; i < count; i++)
        if (scene->objects[i].type == ZSHADOW) DrawShadowReceivers(frame, scene, i);
    for (int i = 0; i < count; i++)
        if (scene->objects[i].type == PARTICLE) DrawEmitter(frame, scene->objects[i].emitter);
    DrawFlarePass(frame, scene);
    for (int i = 0; i < count; i++)
        if (scene->objects[i].type == MODEL && Has(FirstFlags(&scene->objects[i]), FaceVertexSprites))
            DrawVertexSprites(frame, scene->objects[i].mesh);
    DrawTranslucentPass(frame, scene);
    for (int i = 0; i < count; i++) {
        if (scene->objects[i].type != MODEL || !Has(FirstFlags(&scene->objects[i]), FaceScreenEnv)) continue;
        CopyScreenToEnv(frame);
        DrawAllFaces(frame, scene->objects[i].mesh, engine_state.env_slot);
    }
    // The depth tint reads no texture; "$env$" stands in for one.
    for (int i = 0; i < count; i++)
        if (scene->objects[i].type == MODEL && Has(FirstFlags(&scene->objects[i]), FaceDepthTint))
            DrawAllFaces(frame, scene->objects[i].mesh, engine_state.env_slot);
}

// Meshes that other passes or objects draw: DrawModel leaves them alone.
static int DrawnElsewhere(uint32_t first)
{
    return Has(first, kOwnedElsewhere) || HasBlend(first, FaceBlendHalf) || HasBlend(first, FaceBlendAdd);
}

// A mirror is one face, or two in a row (a quad); its blended faces are laid
// over the reflection. Returns how many faces it took.
static int DrawMirrorFaces(uint32_t *frame, Scene *scene, int i, int f)
{
    const Mesh *mesh = scene->objects[i].mesh;
    int n = f + 1 < mesh->face_count && Has(mesh->faces[f + 1].flags, FaceMirror) ? 2 : 1;
    DrawMirror(frame, scene, i, f, n);
    for (int g = f; g < f + n; g++) {
        const Face *face = &mesh->faces[g];
        if (Has(face->flags, FaceBlendHalf)) DrawFace(frame, mesh, g, face->texture_slot, FaceBlendHalf);
        if (Has(face->flags, FaceBlendAdd)) DrawFace(frame, mesh, g, face->texture_slot, FaceBlendAdd);
    }
    return n;
}

void DrawModel(uint32_t *frame, Scene *scene, int i)
{
    Mesh *mesh = scene->objects[i].mesh;
    uint32_t first = mesh->faces[0].flags;
    if (Has(first, FaceEnvMap | FaceTwoMap) && !Has(first, FaceKeepNormals)) ComputeVertexNormals(mesh);
    if (DrawnElsewhere(first)) return;
    for (int f = 0; f < mesh->face_count;) {
        const Face *face = &mesh->faces[f];
        uint32_t flags = face->flags;
        if (Has(flags, FaceNoTexture)) {
            DrawBareFace(frame, mesh, f, flags);
        } else if (Has(flags, FaceTwoMap)) {
            DrawTwoMapFace(frame, mesh, f, flags);
        } else if (HasBlend(flags, FaceBlendHalf)) {
            // drawn by the translucent pass
        } else if (Has(flags, FaceMirror)) {
            f += DrawMirrorFaces(frame, scene, i, f);
            continue;
        } else if (Has(flags, FaceShadowed)) {
            BakeFaceShadows(frame, scene, i, f);
        } else {
            DrawFace(frame, mesh, f, face->texture_slot, flags);
        }
        f++;
    }
}

// ---- single faces -------------------------------------------------------------------------------

void FaceCorners(const Mesh *mesh, const Face *face, RasterVertex corners[3])
{
    for (int k = 0; k < 3; k++) {
        Vec3 p = mesh->camera[face->vertex[k]];
        corners[k] = RasterVertex{p.x, p.y, p.z};
    }
}

static void OwnCoords(const Face *face, TexCoord coords[3])
{
    for (int k = 0; k < 3; k++) coords[k] = TexCoord{face->first[k], face->second[k]};
}

// Coordinates from the corners' normals: first = (a + 1) x (first_side / 2),
// second = (b + 1) x (second_side / 2), where a, b are the normal's y, x
// (first_from_y) or x, y; the halves are integer divisions.
static void NormalCoords(const Mesh *mesh, const Face *face, int first_side, int second_side, int first_from_y,
                         TexCoord coords[3])
{
    for (int k = 0; k < 3; k++) {
        Vec3 n = mesh->normals[face->vertex[k]];
        float a = first_from_y ? n.y : n.x, b = first_from_y ? n.x : n.y;
        coords[k] = TexCoord{(a + 1.0f) * (float)(first_side / 2), (b + 1.0f) * (float)(second_side / 2)};
    }
}

void DrawFace(uint32_t *frame, const Mesh *mesh, int f, int slot, uint32_t flags)
{
    const Face *face = &mesh->faces[f];
    const Texture *t = &engine_state.texture_table.slots[slot];
    RasterVertex corners[3];
    TexCoord coords[3];
    FaceCorners(mesh, face, corners);
    if (Has(flags, FaceEnvMap))
        NormalCoords(mesh, face, t->height, t->width, 1, coords);
    else
        OwnCoords(face, coords);
    SubmitFace(frame, 3, corners, coords, TextureMap(slot), flags);
}

// The first map's normal coordinates take n.x for the row and n.y for the column,
// the other way round from DrawFace.
static void TwoMapCoords(const Mesh *mesh, const Face *face, uint32_t flags, TexCoord coords[3])
{
    const Texture *t = &engine_state.texture_table.slots[face->texture_slot];
    if (Has(flags, FaceEnvMap))
        NormalCoords(mesh, face, t->width, t->height, 0, coords);
    else
        OwnCoords(face, coords);
}

void TwoMapCoords(const Mesh *mesh, const Face *face, TexCoord coords[3])
{
    TwoMapCoords(mesh, face, face->flags, coords);
}

// The second map's coordinates always come from the normals.
void DrawTwoMapFace(uint32_t *frame, const Mesh *mesh, int f, uint32_t flags)
{
    const Face *face = &mesh->faces[f];
    const Texture *map = &engine_state.texture_table.slots[face->map_slot];
    RasterVertex corners[3];
    TexCoord coords[3], map_coords[3];
    FaceCorners(mesh, face, corners);
    TwoMapCoords(mesh, face, flags, coords);
    NormalCoords(mesh, face, map->width, map->height, 0, map_coords);
    SubmitTwoMap(frame, 3, corners, coords, map_coords, TextureMap(face->texture_slot), TextureMap(face->map_slot),
                 flags | FaceEnvMap);
}

void DrawBareFace(uint32_t *frame, const Mesh *mesh, int f, uint32_t flags)
{
    RasterVertex corners[3];
    const TexCoord coords[3] = {{0, 0}, {0, 0}, {0, 0}};
    FaceCorners(mesh, &mesh->faces[f], corners);
    SubmitFace(frame, 3, corners, coords, RasterMap{nullptr, 0, 0, 4}, flags);
}

void ComputeVertexNormals(Mesh *mesh)
{
    for (int v = 0; v < mesh->vertex_count; v++) mesh->normals[v] = Vec3{0, 0, 0};
    for (int f = 0; f < mesh->face_count; f++) {
        const int *corner = mesh->faces[f].vertex;
        Vec3 v0 = mesh->camera[corner[0]], v1 = mesh->camera[corner[1]], v2 = mesh->camera[corner[2]];
        Vec3 a = {v1.x - v0.x, v1.y - v0.y, v1.z - v0.z}, b = {v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
        Vec3 n = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        for (int k = 0; k < 3; k++) {
            Vec3 *sum = &mesh->normals[corner[k]];
            *sum = Vec3{sum->x + n.x, sum->y + n.y, sum->z + n.z};
        }
    }
    for (int v = 0; v < mesh->vertex_count; v++) {
        Vec3 *n = &mesh->normals[v];
        float length = sqrtf(n->x * n->x + n->y * n->y + n->z * n->z);
        *n = Vec3{n->x / length, n->y / length, n->z / length};
    }
}
