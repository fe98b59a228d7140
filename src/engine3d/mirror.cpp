// Mirrors: the other meshes reflected through a mirror face's plane, drawn only
// where the mirror itself is seen.
//
// The reflection is drawn against a mask of its own in place of the depth
// buffer. The mask is closed (0x7FFF, nearer than anything the frame's depth range
// holds) except where the mirror faces are seen: they are drawn into a scratch
// page, tested against the frame's depth buffer (writing their depth there, so
// the mirror hides what lies behind it from later meshes), and every pixel they
// reach opens the mask (0, the farthest depth), so that reflected faces pass
// there and are sorted among themselves by the mask's depth test. The reflection
// is also clipped to the mirror's rectangle on the screen.
//
// The work areas are kept from one mirror to the next (a frame-sized mask and
// scratch page, room for one mesh's reflected vertices) and only the mirror's
// rectangle is touched per mirror; they go with the other shadow buffers.
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine3d/flares.h"
#include "engine3d/lights.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "engine3d/vec3.h"
#include "files/memory.h"
#include "raster/raster.h"

enum { MASK_CLOSED = 0x7FFF, MASK_OPEN = 0, MIRROR_MARGIN = 2 };

struct MirrorWork {
    int16_t *mask;
    uint32_t *marks;
    Vec3 *reflected;
    uint8_t *behind;  // 1: the vertex lies behind the mirror (the side its normal points to)
    size_t pixels;    // what mask and marks hold
};

static MirrorWork mirror_work;

void FreeMirrorWork()
{
    MemFree(mirror_work.mask);
    MemFree(mirror_work.marks);
    MemFree(mirror_work.reflected);
    MemFree(mirror_work.behind);
    mirror_work = MirrorWork{};
}

// Work areas for a frame of `pixels`: the mask all closed, the page all clear.
static int PrepareMirrorWork(size_t pixels)
{
    if (mirror_work.mask && mirror_work.pixels == pixels) return 1;
    FreeMirrorWork();
    mirror_work.mask = (int16_t *)MemAlloc(pixels * sizeof(int16_t));
    mirror_work.marks = (uint32_t *)MemAlloc(pixels * sizeof(uint32_t));
    mirror_work.reflected = (Vec3 *)MemAlloc(MESH_MAX_VERTICES * sizeof(Vec3));
    mirror_work.behind = (uint8_t *)MemAlloc(MESH_MAX_VERTICES);
    if (!mirror_work.mask || !mirror_work.marks || !mirror_work.reflected || !mirror_work.behind) {
        FreeMirrorWork();
        return 0;
    }
    mirror_work.pixels = pixels;
    for (size_t k = 0; k < pixels; k++) mirror_work.mask[k] = MASK_CLOSED;
    memset(mirror_work.marks, 0, pixels * sizeof(uint32_t));
    return 1;
}

// Pixel columns x0..x1 and rows y0..y1 of the frame, inclusive.
struct PixelRect {
    int x0, y0, x1, y1;
};

// The frame pixels the mirror faces can reach: their projected corners with a
// margin for rounding, or the whole frame when a corner lies before the near
// plane (clipping there can carry the face anywhere). Empty when x1 < x0.
static PixelRect MirrorRect(const Mesh *mesh, int f, int n)
{
    const PixelRect whole = {0, 0, raster_state.viewport.width - 1, raster_state.viewport.height - 1};
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int g = f; g < f + n; g++) {
        for (int k = 0; k < 3; k++) {
            Vec3 q = mesh->camera[mesh->faces[g].vertex[k]];
            if (!(q.z >= NEAR_Z) || !std::isfinite(q.x) || !std::isfinite(q.y)) return whole;
            ScreenSpot spot = ProjectPoint(q);
            x0 = fminf(x0, spot.sx);
            x1 = fmaxf(x1, spot.sx);
            y0 = fminf(y0, spot.sy);
            y1 = fmaxf(y1, spot.sy);
        }
    }
    // Far outside the frame the rectangle is held to it before it becomes an int.
    auto held = [](float v, int size) { return v < -1.0f ? -1.0f : v > (float)size ? (float)size : v; };
    PixelRect rect = {TruncToInt(held(x0, raster_state.viewport.width)) - MIRROR_MARGIN,
                      TruncToInt(held(y0, raster_state.viewport.height)) - MIRROR_MARGIN,
                      TruncToInt(held(x1, raster_state.viewport.width)) + MIRROR_MARGIN,
                      TruncToInt(held(y1, raster_state.viewport.height)) + MIRROR_MARGIN};
    rect.x0 = rect.x0 < 0 ? 0 : rect.x0;
    rect.y0 = rect.y0 < 0 ? 0 : rect.y0;
    rect.x1 = rect.x1 > whole.x1 ? whole.x1 : rect.x1;
    rect.y1 = rect.y1 > whole.y1 ? whole.y1 : rect.y1;
    return rect;
}

// The mirror's rectangle, row by row on the draw threads (each pixel is its own).
struct MaskPass {
    PixelRect rect;
    int width;
    std::atomic<size_t> open;  // pixels opened
};

// Rows of the rectangle: the mask opened where the page is marked, the marks cleared.
static void OpenMaskRows(void *context, int top, int bottom)
{
    MaskPass *pass = (MaskPass *)context;
    size_t open = 0;
    for (int y = top; y < bottom; y++) {
        size_t row = (size_t)y * pass->width;
        for (int x = pass->rect.x0; x <= pass->rect.x1; x++) {
            uint32_t *mark = &mirror_work.marks[row + x];
            open += *mark != 0;
            mirror_work.mask[row + x] = *mark ? MASK_OPEN : MASK_CLOSED;
            *mark = 0;
        }
    }
    pass->open += open;
}

// Draws the mirror faces into the scratch page with a texture of one marker
// colour: affine, like the blended overlays later laid over the mirror, so both
// get the same depth values. Then opens the mask wherever a face was drawn and
// clears the page again; returns how many pixels it opened.
static size_t MarkMirror(const Mesh *mesh, int f, int n, PixelRect rect)
{
    static const uint32_t marker[4 * 4] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int g = f; g < f + n; g++) {
        RasterVertex corners[3];
        TexCoord coords[3];
        FaceCorners(mesh, &mesh->faces[g], corners);
        for (int k = 0; k < 3; k++) coords[k] = TexCoord{mesh->faces[g].first[k], mesh->faces[g].second[k]};
        SubmitFace(mirror_work.marks, 3, corners, coords, RasterMap{marker, 4, 4, 4}, FaceAffine);
    }
    DrawQueuedFaces();  // the marks, and everything before them, are drawn
    MaskPass pass = {rect, raster_state.viewport.width, 0};
    RunRowBands(OpenMaskRows, &pass, rect.y0, rect.y1 - rect.y0 + 1);
    return pass.open;
}

static void CloseMaskRows(void *context, int top, int bottom)
{
    const MaskPass *pass = (const MaskPass *)context;
    for (int y = top; y < bottom; y++)
        for (int x = pass->rect.x0; x <= pass->rect.x1; x++)
            mirror_work.mask[(size_t)y * pass->width + x] = MASK_CLOSED;
}

static void CloseMask(PixelRect rect)
{
    MaskPass pass = {rect, raster_state.viewport.width, 0};
    RunRowBands(CloseMaskRows, &pass, rect.y0, rect.y1 - rect.y0 + 1);
}

// v' = v - 2 d n with d = ((v - V0) . n) / (n . n): the mirror image of every
// vertex through the plane through V0 with normal n.
static void ReflectMesh(const Mesh *mesh, Vec3 origin, Vec3 normal)
{
    float nn = Dot(normal, normal);
    for (int v = 0; v < mesh->vertex_count; v++) {
        Vec3 p = mesh->camera[v];
        float d = Dot(Sub(p, origin), normal) / nn;
        mirror_work.reflected[v] = Sub(p, Scale(normal, 2.0f * d));
        mirror_work.behind[v] = d > 0.0f;
    }
}

// Every face of the mesh with a corner in front of the mirror, reflected, with
// its second and third corners (and their coordinates) swapped.
static void DrawReflectedMesh(uint32_t *frame, const Mesh *mesh)
{
    static const int order[3] = {0, 2, 1};
    for (int f = 0; f < mesh->face_count; f++) {
        const Face *face = &mesh->faces[f];
        const int *v = face->vertex;
        const uint8_t *behind = mirror_work.behind;
        if ((face->flags & FaceMirror) || (behind[v[0]] && behind[v[1]] && behind[v[2]])) continue;
        TexCoord own[3], coords[3];
        RasterVertex corners[3];
        TwoMapCoords(mesh, face, own);
        for (int k = 0; k < 3; k++) {
            Vec3 p = mirror_work.reflected[v[order[k]]];
            corners[k] = RasterVertex{p.x, p.y, p.z};
            coords[k] = own[order[k]];
        }
        SubmitFace(frame, 3, corners, coords, TextureMap(face->texture_slot), face->flags);
    }
}

// The clip rectangle narrowed to the mirror's pixels (centred coordinates; the
// left bound lies one column outside, as spans exclude their left end).
static void ClipToRect(PixelRect rect)
{
    int left = rect.x0 - raster_state.viewport.width / 2 - 1, right = rect.x1 - raster_state.viewport.width / 2;
    int top = rect.y0 - raster_state.viewport.height / 2, bottom = rect.y1 - raster_state.viewport.height / 2;
    if (left > raster_state.viewport.xmin) raster_state.viewport.xmin = left;
    if (right < raster_state.viewport.xmax) raster_state.viewport.xmax = right;
    if (top > raster_state.viewport.ymin) raster_state.viewport.ymin = top;
    if (bottom < raster_state.viewport.ymax) raster_state.viewport.ymax = bottom;
}

static void DrawReflection(uint32_t *frame, Scene *scene, int model, Vec3 origin, Vec3 normal, PixelRect rect)
{
    const Viewport saved = raster_state.viewport;
    SetDepthBuffer(mirror_work.mask);
    ClipToRect(rect);
    for (int m = 0; m < scene->header.object_count; m++) {
        if (m == model || scene->objects[m].type != MODEL) continue;
        ReflectMesh(scene->objects[m].mesh, origin, normal);
        DrawReflectedMesh(frame, scene->objects[m].mesh);
    }
    raster_state.viewport = saved;
}

void DrawMirror(uint32_t *frame, Scene *scene, int model, int f, int n)
{
    if (!PrepareMirrorWork((size_t)raster_state.viewport.width * raster_state.viewport.height)) return;
    const Mesh *mirror = scene->objects[model].mesh;
    PixelRect rect = MirrorRect(mirror, f, n);
    if (rect.x1 < rect.x0 || rect.y1 < rect.y0) return;
    size_t open = MarkMirror(mirror, f, n, rect);
    const int *corner = mirror->faces[f].vertex;
    Vec3 v0 = mirror->camera[corner[0]];
    Vec3 normal = Cross(Sub(mirror->camera[corner[1]], v0), Sub(mirror->camera[corner[2]], v0));
    if (open > 0 && Dot(normal, normal) > 0.0f) DrawReflection(frame, scene, model, v0, normal, rect);
    DrawQueuedFaces();  // the reflection is drawn against the mask before it closes
    CloseMask(rect);
}
