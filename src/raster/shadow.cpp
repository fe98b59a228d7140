// Shadow passes: the casters' depth map, the receivers' shadow test and the
// planar shadow stamp.
#include "raster/fill.h"

namespace {

// A caster enters the map as if SHADOW_DEPTH_BIAS farther from the light.
void ProjectCasterDepth(const CameraVertex &c, ScreenVertex *s)
{
    // The bias makes the caster look farther from the light, so its stored depth is smaller. The
    // receiver counts a point as hidden only when the stored value is greater than its own light
    // depth, so a surface with no caster in front of it is not marked hidden by its own depth.
    // Example: z = 48 gives 2^34 / 64 = 2^28, stored as 4096.
    s->a[0] = 1.0f / (c.z + SHADOW_DEPTH_BIAS) * DEPTH_SCALE;
}

// Receiver attributes: U, V, U2, V2 = coordinates * 65536, w = (1 / z) * 2^34, and
// the light depth as it came (and as ClipNear interpolated it).
void ProjectReceiver(const CameraVertex &c, ScreenVertex *s)
{
    // The four texel attributes (U, V, U2, V2) become 16.16 fixed point for the spans.
    for (int k = 0; k < 4; k++) s->a[k] = c.a[k] * TEXEL_SCALE;
    s->a[4] = 1.0f / c.z * DEPTH_SCALE;
    // The light depth is passed on unscaled because it is already on the DEPTH_SCALE / z scale.
    s->a[5] = c.a[4];
}

// The planar stamp's rows: positions only, in the buffer's own coordinates.
struct StampFill {
    // The stamp interpolates no attributes, only the edge positions.
    static constexpr int kFloats = 0, kInts = 0;
    static constexpr bool kStamp = true;

    uint32_t *buffer;
    int width, height;

    void Prepare(const float *) {}

    // A row reaching outside the buffer is left out whole, not cut.
    void Span(int row, float x_left, float x_right, const float *, const int32_t *)
    {
        // A row whose ends fall outside the buffer is skipped whole. Example: width 640 and
        // x_right 640.2 give cr 640, so nothing on that row is drawn.
        int32_t cl = FloorToInt(x_left), cr = FloorToInt(x_right);
        if (cl < 0 || cr >= width || row < 0 || row >= height) return;
        // The row offset is computed in 64 bits so that row * width cannot overflow int.
        uint32_t *p = buffer + (int64_t)row * width;
        for (int32_t c = cl; c <= cr; c++)
            if (!(p[c] & 0x80000000u)) p[c] = ((p[c] >> 1) & 0x7F7F7F) | 0x80000000u;
    }
};

// Polygons that clip to more than this many vertices are not stamped.
enum { STAMP_MAX_VERTICES = 10 };

}  // namespace

void SubmitShadowDepth(int16_t *depth_map, int n, const RasterVertex *positions, ScreenPoint *out_points,
                       float *out_light_depths)
{
    RASTER_CHECK_ROUNDING();
    if (raster_state.watch_submission)
        raster_state.watch_submission(
            {SUBMIT_SHADOW_DEPTH, depth_map, n, positions, nullptr, nullptr, nullptr, {}, {}, nullptr, nullptr, 0});
    // 2^34 * 0.2 rounded to float at once, as the light depth of z = NEAR_Z.
    const float unseen = (float)((double)DEPTH_SCALE * 0.2);
    // Every output is preset before any check, so faces that are refused or culled still leave
    // defined values.
    for (int i = 0; i < n; i++) out_points[i] = {0.0f, 0.0f}, out_light_depths[i] = unseen;
    // One vertex nearer than NEAR_Z rejects the whole face; this pass does not clip at the near
    // plane.
    if (CountBehindNear(positions, n) > 0) return;  // no near clipping in this pass

    float p = raster_state.viewport.projection_scale;
    for (int i = 0; i < n; i++) {
        const RasterVertex &q = positions[i];
        // Example: with P = 128, the vertex (10, 5, 20) maps to (64, -32).
        out_points[i] = {q.x * p / q.z, -(q.y * p) / q.z};
        // The reported light depth has no bias; only the depth written into the map does.
        out_light_depths[i] = 1.0f / q.z * DEPTH_SCALE;
    }
    // The outputs above are filled even when the map is null or the face is culled here.
    if (!depth_map || !VertexCountUsable(n) || !FacesViewer(positions)) return;
    ScreenVertex screen[MAX_POLY_VERTICES], work_a[CLIP_CAPACITY], work_b[CLIP_CAPACITY];
    for (int i = 0; i < n; i++) {
        screen[i].x = out_points[i].x, screen[i].y = out_points[i].y;
        // Only z is read by ProjectCasterDepth, so the attributes stay empty.
        CameraVertex c = {positions[i].x, positions[i].y, positions[i].z, {}};
        ProjectCasterDepth(c, &screen[i]);
    }
    AffineFill<FILL_DEPTH_ONLY> fill = {};
    fill.depth = depth_map;
    ClipRect rect = ViewportClip();
    int count;
    // The polygon is clipped carrying one attribute, its depth. A null result means nothing
    // remains inside the rectangle.
    const ScreenVertex *poly =
        ClipToRect(screen, n, 1, rect, ClassifyVertices(screen, n, rect), work_a, work_b, &count);
    if (poly) DrawOrQueue(fill, count, poly);
}

void SubmitShadowReceiver(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords,
                          const TexCoord *map_coords, RasterMap texture, const int16_t *depth_map,
                          const uint8_t *light_map, int map_width, int map_height, const float *light_depths)
{
    RASTER_CHECK_ROUNDING();
    if (raster_state.watch_submission)
        raster_state.watch_submission({SUBMIT_SHADOW_RECEIVER,
                                       target,
                                       n,
                                       positions,
                                       nullptr,
                                       coords,
                                       map_coords,
                                       texture,
                                       {light_map, map_width, map_height, 1},
                                       depth_map,
                                       light_depths,
                                       0});
    // Both maps are read as SHADOW_MAP_SIZE x SHADOW_MAP_SIZE, whatever the sides say.
    if (!target || !raster_state.viewport.zbuffer || !Texture32Usable(texture) || !depth_map || !light_map ||
        map_width < SHADOW_MAP_SIZE || map_height < SHADOW_MAP_SIZE)
        return;
    // The face is culled only after every buffer and map has passed the checks above.
    if (!VertexCountUsable(n) || !FacesViewer(positions)) return;
    AffineFill<FILL_SHADOW_RECV> fill = {};
    fill.target = target, fill.depth = raster_state.viewport.zbuffer;
    fill.sources = {TexelsOf(texture), depth_map, light_map, TextureLog2(map_width), TextureLog2(map_height)};
    CameraVertex camera[MAX_POLY_VERTICES];
    // Both coordinate sets and the light depths are packed as camera attributes, so ClipNear
    // interpolates them together.
    GatherCameraVertices(camera, n, positions, coords, map_coords, light_depths);
    // Five attributes are clipped; ProjectReceiver widens them to six by inserting w.
    DrawFromCamera(fill, camera, n, 5, ProjectReceiver);
}

int StampPlanarShadow(int n, const ScreenPoint *points, uint32_t *buffer, int width, int height, int x0, int y0, int x1,
                      int y1)
{
    RASTER_CHECK_ROUNDING();
    if (raster_state.watch_submission)
        raster_state.watch_submission({SUBMIT_STAMP,
                                       buffer,
                                       n,
                                       nullptr,
                                       points,
                                       nullptr,
                                       nullptr,
                                       {buffer, width, height, 4},
                                       {},
                                       nullptr,
                                       nullptr,
                                       0});
    // An oversized polygon returns 0, the same result as one that lies wholly outside.
    if (n > MAX_POLY_VERTICES) return 0;
    // The subtraction is done in 64 bits so that an x1 or y1 of INT_MIN cannot overflow; the
    // bounds are inclusive. Example: x1 = 640 gives 639.
    ClipRect rect = {x0, (int)((int64_t)x1 - 1), y0, (int)((int64_t)y1 - 1)};
    ScreenVertex screen[MAX_POLY_VERTICES], work_a[CLIP_CAPACITY], work_b[CLIP_CAPACITY];
    for (int i = 0; i < n; i++) screen[i].x = points[i].x, screen[i].y = points[i].y;
    ClipCounts counts = ClassifyVertices(screen, n, rect);
    for (int side = 0; side < 4; side++)
        if (counts.beyond[side] == n) return 0;
    int count;
    const ScreenVertex *poly = ClipToRect(screen, n, 0, rect, counts, work_a, work_b, &count, true);
    // The result is 1 even when nothing is stamped: a null buffer, too many clipped vertices or an
    // empty clip.
    if (poly && buffer && count <= STAMP_MAX_VERTICES) {
        DrawQueuedFaces();  // queued faces may read the texture stamped here
        StampFill fill = {buffer, width, height};
        DrawPolygon(fill, count, poly);
    }
    return 1;
}
