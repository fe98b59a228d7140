// The submission calls of textured faces (SubmitFace, SubmitTwoMap, SubmitScreen)
// and the perspective span filler.
#include "raster/fill.h"
#include "raster/glow.h"

// ---- perspective spans ---------------------------------------------------------

void PerspectiveFill::Prepare(const float *dadx)
{
    // Called once per face before any Span: keeps the x derivatives of attributes 0 to 2 (U/z, V/z
    // and 1/z) and turns the 1/z derivative into the fixed-point depth step each pixel adds,
    // floored like the starting depth in Span.
    du_dx = dadx[0], dv_dx = dadx[1], dw_dx = dadx[2];
    sd = (uint32_t)FloorToInt(dw_dx * DEPTH_SCALE);
}

void PerspectiveFill::Span(int row, float x_left, float x_right, const float *a, const int32_t *)
{
    SpanCut cut;
    if (!CutSpan(layout, x_left, x_right, &cut)) return;
    // The attributes arrive at the span's left end; CutSpan's s moves them along x to the first
    // pixel that survives the cut.
    float u = a[0] + du_dx * cut.s, v = a[1] + dv_dx * cut.s, w = a[2] + dw_dx * cut.s;
    // The one exact division for the span's start; after this, u and v are divided only at the end
    // of each 16-pixel run and once for the tail.
    float u0 = u / w, v0 = v / w;
    int log2w = sources.tex.log2w, log2h = sources.tex.log2h;
    // u is packed with the texture's log2 height and v with its log2 width, since the texel row
    // comes from u and the column from v. The map accumulators stay zero because FILL_TEXTURE_Z
    // reads no map.
    SpanAccumulators acc = {
        Accumulator(u0, log2h), Accumulator(v0, log2w), 0, 0, (uint32_t)FloorToInt(DEPTH_SCALE * w), 0};
    // Only depth has a constant step across the span; the u and v steps are filled in per run
    // below.
    SpanAccumulators steps = {0, 0, 0, 0, sd, 0};
    // The frame and the depth buffer share one layout, so a single index addresses both.
    int64_t index = PixelIndex(layout, row, cut.first);
    uint32_t *frame = target + index;
    int16_t *zbuf = depth + index;
    // Pixels from skip to end are drawn; the runs before them are still stepped
    // through, so the drawn ones get the values of the whole span.
    int end = cut.skip + cut.draw, start = 0;
    // Clips a run [start, start + length) to the drawn range [skip, end). For example, with skip
    // 20 and a run starting at 16, it steps the accumulators over 4 pixels and then fills from 20
    // up to the run's end or end, whichever comes first.
    auto draw_run = [&](int length) {
        int lo = std::max(start, cut.skip), hi = std::min(start + length, end);
        if (lo > start) StepAccumulators(acc, steps, (uint32_t)(lo - start));
        if (hi > lo) FillPixels<FILL_TEXTURE_Z>(frame + lo, zbuf + lo, hi - lo, acc, steps, sources);
    };
    // Full runs that start before the end, a batch at a time: first the steps of
    // every run of the batch (the divisions of one run need not wait for the
    // pixels of the one before), then their pixels.
    enum { BATCH = 32 };
    uint32_t run_u[BATCH], run_v[BATCH];
    // Whole 16-pixel runs, but no run that starts at or past end. With count 50: end 35 keeps 3
    // runs, while end 30 keeps 2 and leaves the tail code to return.
    int runs = std::min(cut.count / 16, (end + 15) / 16);
    for (int first = 0; first < runs; first += BATCH) {
        int batch = std::min((int)BATCH, runs - first);
        for (int j = 0; j < batch; j++) {
            // Projected values move 16 pixels along x and are divided to give the exact
            // coordinates at the run's far end.
            w += 16.0f * dw_dx, u += 16.0f * du_dx, v += 16.0f * dv_dx;
            float u1 = u / w, v1 = v / w;
            // The difference is floored and divided by 16 with an arithmetic shift, then shifted
            // up so that whole texels land in the accumulator's top log2 bits. With log2h 8, one
            // texel per pixel (65536) becomes 2^24, whose top 8 bits read 1.
            run_u[j] = (uint32_t)(FloorToInt(u1 - u0) >> 4) << (16 - log2h);
            run_v[j] = (uint32_t)(FloorToInt(v1 - v0) >> 4) << (16 - log2w);
            // The next run's difference starts from these exact values, not from the stepped
            // accumulator.
            u0 = u1, v0 = v1;
        }
        // start advances by 16 for every run, including runs that lie wholly before skip and are
        // only stepped.
        for (int j = 0; j < batch; j++, start += 16) {
            steps.u = run_u[j], steps.v = run_v[j];
            draw_run(16);
        }
    }
    // The tail is whatever is left after the whole runs; it is skipped once start has reached end.
    int rest = cut.count - start;
    if (start >= end || rest <= 0) return;
    steps.u = steps.v = 0;
    if (rest > 1) {  // a single pixel needs no step
        // The tail's step spans rest - 1 intervals, so it lands on the tail's last pixel. For rest
        // 5, k is 4 and the coordinates are those of the tail's pixel 4.
        float k = (float)(rest - 1), wk = w + dw_dx * k;
        float u1 = (u + du_dx * k) / wk, v1 = (v + dv_dx * k) / wk;
        steps.u = (uint32_t)FloorToInt((u1 - u0) / k) << (16 - log2h);
        steps.v = (uint32_t)FloorToInt((v1 - v0) / k) << (16 - log2w);
    }
    draw_run(rest);
}

// ---- front ends ------------------------------------------------------------------

void GatherCameraVertices(CameraVertex *out, int n, const RasterVertex *positions, const TexCoord *first,
                          const TexCoord *second, const float *single)
{
    // Attributes are packed in order (first pair, second pair, single value), and any that are
    // absent are left out. Given first and single only, a[0] and a[1] come from first and a[2] is
    // the single value.
    for (int i = 0; i < n; i++) {
        CameraVertex &c = out[i];
        c.x = positions[i].x, c.y = positions[i].y, c.z = positions[i].z;
        int k = 0;
        if (first) c.a[k++] = first[i].u, c.a[k++] = first[i].v;
        if (second) c.a[k++] = second[i].u, c.a[k++] = second[i].v;
        if (single) c.a[k++] = single[i];
    }
}

namespace {

// Attributes of the perspective mode: U = (u / z) * 65536, V likewise, w = 1 / z.
void ProjectPerspective(const CameraVertex &c, ScreenVertex *s)
{
    s->a[0] = c.a[0] / c.z * TEXEL_SCALE;
    s->a[1] = c.a[1] / c.z * TEXEL_SCALE;
    // w stays unscaled here; Span and Prepare apply DEPTH_SCALE themselves.
    s->a[2] = 1.0f / c.z;
}

// Attributes of the affine modes: U = u * 65536 (every pair), w = (1 / z) * 2^34.
void ProjectAffine(const CameraVertex &c, ScreenVertex *s)
{
    s->a[0] = c.a[0] * TEXEL_SCALE;
    s->a[1] = c.a[1] * TEXEL_SCALE;
    // u and v are not divided by z, so they are interpolated linearly across the screen.
    s->a[2] = 1.0f / c.z * DEPTH_SCALE;
}

void ProjectTwoMap(const CameraVertex &c, ScreenVertex *s)
{
    // Both coordinate pairs come first, so depth becomes the fifth attribute.
    for (int k = 0; k < 4; k++) s->a[k] = c.a[k] * TEXEL_SCALE;
    s->a[4] = 1.0f / c.z * DEPTH_SCALE;
}

void ProjectDepth(const CameraVertex &c, ScreenVertex *s) { s->a[0] = 1.0f / c.z * DEPTH_SCALE; }

template <AffineMode M>
void SubmitAffineMode(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords, RasterMap texture)
{
    // Zero-initialising leaves the map fields empty, which the modes used here never read.
    AffineFill<M> fill = {};
    fill.target = target, fill.depth = raster_state.viewport.zbuffer, fill.sources.tex = TexelsOf(texture);
    CameraVertex camera[MAX_POLY_VERTICES];
    GatherCameraVertices(camera, n, positions, coords, nullptr, nullptr);
    // The count passed here matches the camera attributes gathered: 2 for one pair, 4 for two
    // pairs and 0 for depth alone.
    DrawFromCamera(fill, camera, n, 2, ProjectAffine);
}

void SubmitAffine(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords, RasterMap texture,
                  uint32_t flags)
{
    // When several blend flags are set, half wins over add.
    if (flags & FaceBlendHalf)
        SubmitAffineMode<FILL_HALF_Z>(target, n, positions, coords, texture);
    else if (flags & FaceBlendAdd)
        SubmitAffineMode<FILL_ADD_Z>(target, n, positions, coords, texture);
    else
        SubmitAffineMode<FILL_TEXTURE_Z>(target, n, positions, coords, texture);
}

void SubmitPerspective(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords,
                       RasterMap texture)
{
    PerspectiveFill fill = {};
    fill.target = target, fill.depth = raster_state.viewport.zbuffer, fill.sources.tex = TexelsOf(texture);
    CameraVertex camera[MAX_POLY_VERTICES];
    GatherCameraVertices(camera, n, positions, coords, nullptr, nullptr);
    DrawFromCamera(fill, camera, n, 2, ProjectPerspective);
}

void SubmitDepthTint(uint32_t *target, int n, const RasterVertex *positions)
{
    // No texture is set up; every vertex carries depth only.
    AffineFill<FILL_DEPTH_TINT> fill = {};
    fill.target = target, fill.depth = raster_state.viewport.zbuffer;
    CameraVertex camera[MAX_POLY_VERTICES];
    GatherCameraVertices(camera, n, positions, nullptr, nullptr, nullptr);
    DrawFromCamera(fill, camera, n, 0, ProjectDepth);
}

template <AffineMode M>
void SubmitTwoMapMode(uint32_t *target, int n, const CameraVertex *camera, RasterMap texture, RasterMap map)
{
    AffineFill<M> fill = {};
    fill.target = target, fill.depth = raster_state.viewport.zbuffer, fill.sources.tex = TexelsOf(texture);
    // A map whose side is not a power of two from 4 to 4096 gets a log2 of 1 from TextureLog2.
    fill.sources.map = map.pixels, fill.sources.map_log2w = TextureLog2(map.width);
    fill.sources.map_log2h = TextureLog2(map.height);
    DrawFromCamera(fill, camera, n, 4, ProjectTwoMap);
}

// A face that goes on to a fill: a depth buffer to test against, a vertex count
// the drawers take (more than MAX_POLY_VERTICES is reported), facing the viewer.
bool ReachesFill(int n, const RasterVertex *positions)
{
    return raster_state.viewport.zbuffer && VertexCountUsable(n) && FacesViewer(positions);
}

}  // namespace

void SubmitFace(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords, RasterMap texture,
                uint32_t flags)
{
    RASTER_CHECK_ROUNDING();
    // The watcher sees every call, even one that is then dropped for a null target or an unusable
    // texture.
    if (raster_state.watch_submission)
        raster_state.watch_submission(
            {SUBMIT_FACE, target, n, positions, nullptr, coords, nullptr, texture, {}, nullptr, nullptr, flags});
    if (!target) return;
    // Depth tint is tested before the mirror and texture checks because it needs no texture.
    if (flags & FaceDepthTint) {
        if (ReachesFill(n, positions)) SubmitDepthTint(target, n, positions);
        return;
    }
    // A mirrored face is drawn only when it is half-blended; otherwise even its wire is dropped.
    if ((flags & FaceMirror) && !(flags & FaceBlendHalf)) return;
    if (flags & (FaceAffine | FaceBlendHalf | FaceBlendAdd)) {
        if (Texture32Usable(texture) && ReachesFill(n, positions))
            SubmitAffine(target, n, positions, coords, texture, flags);
        // The wire is drawn even when the fill was refused.
        if (flags & FaceWire) DrawGlowWire(target, n, positions);
        return;
    }
    // Without an affine or blend flag, a wire face gets no fill at all.
    if (flags & FaceWire) return DrawGlowWire(target, n, positions);
    if (Texture32Usable(texture) && ReachesFill(n, positions)) SubmitPerspective(target, n, positions, coords, texture);
}

void SubmitTwoMap(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords,
                  const TexCoord *map_coords, RasterMap texture, RasterMap map, uint32_t flags)
{
    RASTER_CHECK_ROUNDING();
    if (raster_state.watch_submission)
        raster_state.watch_submission(
            {SUBMIT_TWO_MAP, target, n, positions, nullptr, coords, map_coords, texture, map, nullptr, nullptr, flags});
    // FaceMapSub8 outranks the 32-bit flags, and with no map flag set the mode defaults to the
    // 8-bit add.
    bool map8 = (flags & FaceMapSub8) || !(flags & (FaceMapAdd32 | FaceMapSub32));
    // An 8-bit map is checked with Map8Usable and a 32-bit map as a texture.
    if (!target || !Texture32Usable(texture) || (map8 ? !Map8Usable(map) : !Texture32Usable(map))) return;
    if (!ReachesFill(n, positions)) return;
    CameraVertex camera[MAX_POLY_VERTICES];
    // The texture coordinates go to a[0..1] and the map coordinates to a[2..3].
    GatherCameraVertices(camera, n, positions, coords, map_coords, nullptr);
    if (flags & FaceMapSub8)
        SubmitTwoMapMode<FILL_MAP_SUB8>(target, n, camera, texture, map);
    else if (flags & FaceMapAdd32)
        SubmitTwoMapMode<FILL_MAP_ADD32>(target, n, camera, texture, map);
    else if (flags & FaceMapSub32)
        SubmitTwoMapMode<FILL_MAP_SUB32>(target, n, camera, texture, map);
    else
        SubmitTwoMapMode<FILL_MAP_ADD8>(target, n, camera, texture, map);
}

void SubmitScreen(uint32_t *target, int n, const ScreenPoint *points, const TexCoord *coords, RasterMap texture)
{
    RASTER_CHECK_ROUNDING();
    if (raster_state.watch_submission)
        raster_state.watch_submission(
            {SUBMIT_SCREEN, target, n, nullptr, points, coords, nullptr, texture, {}, nullptr, nullptr, 0});
    // Screen faces skip ReachesFill, so they need neither a depth buffer nor a face toward the
    // viewer.
    if (!target || !Texture32Usable(texture) || !VertexCountUsable(n)) return;
    AffineFill<FILL_TEXTURE_2D> fill = {};
    fill.target = target, fill.sources.tex = TexelsOf(texture);
    ScreenVertex screen[MAX_POLY_VERTICES], work_a[CLIP_CAPACITY], work_b[CLIP_CAPACITY];
    for (int i = 0; i < n; i++) {
        screen[i].x = points[i].x, screen[i].y = points[i].y;
        screen[i].a[0] = coords[i].u * TEXEL_SCALE, screen[i].a[1] = coords[i].v * TEXEL_SCALE;
    }
    ClipRect rect = ViewportClip();
    int count;
    // The clip alternates between the two work arrays; when nothing is left it returns null and
    // the face is not drawn.
    const ScreenVertex *poly =
        ClipToRect(screen, n, 2, rect, ClassifyVertices(screen, n, rect), work_a, work_b, &count);
    if (poly) DrawOrQueue(fill, count, poly);
}
