// Mirrors: the other meshes reflected through a mirror face's plane, drawn only
// where the mirror itself is seen.
//
// The reflection is drawn against a mask of its own in place of the depth
// buffer. The mask starts at 0x7F7F everywhere: no face of the frame's depth
// range (z above 8) gets past that. The mirror faces are then drawn into a
// scratch page, tested against the frame's depth buffer (and writing their depth
// there, so the mirror hides what lies behind it from later meshes); every pixel
// they reach becomes 0 in the mask, the farthest depth, so that reflected faces
// pass there and are sorted among themselves by the mask's depth test. Outside
// the mirror nothing reflected is drawn.
#include <cstring>

#include "engine3d/lights.h"
#include "engine3d/pipeline.h"
#include "engine3d/texture.h"
#include "engine3d/vec3.h"
#include "files/memory.h"
#include "raster/raster.h"

enum { MASK_CLOSED = 0x7F7F, MASK_OPEN = 0 };

// The work areas of one mirror: the mask, the scratch page the mirror is marked
// in, and the reflected vertices of one mesh with the side each lies on.
struct MirrorWork {
    int16_t *mask;
    uint32_t *marks;
    Vec3 *reflected;
    uint8_t *behind;  // 1: the vertex lies behind the mirror (the side its normal points to)
};

static void FreeMirrorWork(MirrorWork *work)
{
    MemFree(work->mask);
    MemFree(work->marks);
    MemFree(work->reflected);
    MemFree(work->behind);
}

static int AllocMirrorWork(MirrorWork *work, size_t pixels)
{
    work->mask = (int16_t *)MemAlloc(pixels * sizeof(int16_t));
    work->marks = (uint32_t *)MemAlloc(pixels * sizeof(uint32_t));
    work->reflected = (Vec3 *)MemAlloc(MESH_MAX_VERTICES * sizeof(Vec3));
    work->behind = (uint8_t *)MemAlloc(MESH_MAX_VERTICES);
    if (work->mask && work->marks && work->reflected && work->behind) return 1;
    FreeMirrorWork(work);
    return 0;
}

// Draws the mirror faces into the scratch page with a texture of one marker
// colour: affine, like the blended overlays later laid over the mirror, so both
// get the same depth values. Then opens the mask wherever a face was drawn;
// returns how many pixels it opened.
static size_t MarkMirror(MirrorWork *work, size_t pixels, const Mesh *mesh, int f, int n)
{
    static const uint32_t marker[4 * 4] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    memset(work->marks, 0, pixels * sizeof(uint32_t));
    for (int g = f; g < f + n; g++) {
        RasterVertex corners[3];
        TexCoord coords[3];
        FaceCorners(mesh, &mesh->faces[g], corners);
        for (int k = 0; k < 3; k++) coords[k] = TexCoord{mesh->faces[g].first[k], mesh->faces[g].second[k]};
        SubmitFace(work->marks, 3, corners, coords, RasterMap{marker, 4, 4, 4}, FaceAffine);
    }
    size_t open = 0;
    for (size_t k = 0; k < pixels; k++) {
        work->mask[k] = work->marks[k] ? MASK_OPEN : MASK_CLOSED;
        open += work->marks[k] != 0;
    }
    return open;
}

// v' = v - 2 d n with d = ((v - V0) . n) / (n . n): the mirror image of every
// vertex through the plane through V0 with normal n.
static void ReflectMesh(MirrorWork *work, const Mesh *mesh, Vec3 origin, Vec3 normal)
{
    float nn = Dot(normal, normal);
    for (int v = 0; v < mesh->vertex_count; v++) {
        Vec3 p = mesh->camera[v];
        float d = Dot(Sub(p, origin), normal) / nn;
        work->reflected[v] = Sub(p, Scale(normal, 2.0f * d));
        work->behind[v] = d > 0.0f;
    }
}

// Every face of the mesh with a corner in front of the mirror, reflected, with
// its second and third corners (and their coordinates) swapped.
static void DrawReflectedMesh(uint32_t *frame, const MirrorWork *work, const Mesh *mesh)
{
    for (int f = 0; f < mesh->face_count; f++) {
        const Face *face = &mesh->faces[f];
        const int *v = face->vertex;
        if ((face->flags & FaceMirror) || (work->behind[v[0]] && work->behind[v[1]] && work->behind[v[2]])) continue;
        static const int order[3] = {0, 2, 1};
        TexCoord own[3], coords[3];
        RasterVertex corners[3];
        TwoMapCoords(mesh, face, own);
        for (int k = 0; k < 3; k++) {
            Vec3 p = work->reflected[v[order[k]]];
            corners[k] = RasterVertex{p.x, p.y, p.z};
            coords[k] = own[order[k]];
        }
        SubmitFace(frame, 3, corners, coords, TextureMap(face->texture_slot), face->flags);
    }
}

void DrawMirror(uint32_t *frame, Scene *scene, int model, int f, int n)
{
    size_t pixels = (size_t)viewport.width * viewport.height;
    MirrorWork work;
    if (!AllocMirrorWork(&work, pixels)) return;
    const Mesh *mirror = scene->objects[model].mesh;
    size_t open = MarkMirror(&work, pixels, mirror, f, n);
    const int *corner = mirror->faces[f].vertex;
    Vec3 v0 = mirror->camera[corner[0]];
    Vec3 normal = Cross(Sub(mirror->camera[corner[1]], v0), Sub(mirror->camera[corner[2]], v0));
    if (open > 0 && Dot(normal, normal) > 0.0f) {
        int16_t *depth = viewport.zbuffer;
        SetDepthBuffer(work.mask);
        for (int m = 0; m < scene->header.object_count; m++) {
            if (m == model || scene->objects[m].type != MODEL) continue;
            ReflectMesh(&work, scene->objects[m].mesh, v0, normal);
            DrawReflectedMesh(frame, &work, scene->objects[m].mesh);
        }
        SetDepthBuffer(depth);
    }
    FreeMirrorWork(&work);
}
