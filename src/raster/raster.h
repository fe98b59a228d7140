// The software rasteriser: turns the 3D engine's camera-space faces into pixels
// of a 32-bit frame buffer with a signed 16-bit depth buffer beside it.
//
// A face arrives as short parallel arrays (positions, texel coordinates, maybe a
// second coordinate set) with its texture and flag word. A front end chosen by
// the flags clips it against the near plane z = NEAR_Z, projects it, drops it if
// it faces away, clips it against the viewport's clip rectangle and hands it to
// one polygon drawer, which walks the left and right edges row by row and fills
// spans with the mode's per-pixel formula.
//
// Numbers. Everything is single-precision float, each operation rounded toward
// minus infinity, and every float-to-integer conversion that is not a truncation
// is FloorToInt. That rounding mode is not the process default: every caller
// (engine, tools, tests, benchmarks, fuzz targets) wraps its rasteriser and engine
// work in a RoundDownScope; debug builds check for it in every submission call.
// Fixed-point accumulators are 32-bit and wrap modulo 2^32.
//
// Coordinates. Camera space: x right, y up, z away from the viewer. Centred
// screen space: sx = x * P / z, sy = -(y * P) / z, P the viewport's projection
// scale; (0, 0) is the centre pixel and pixel centres lie on integer
// coordinates. Pixel (column c, row r) is element centre + r * width + c of the
// frame buffer and of the depth buffer.
//
// Depth. D = FloorToInt(DEPTH_SCALE / z) as a 32-bit value; the depth buffer holds
// D >> 16 (about 2^18 / z), larger is nearer, 0 (cleared) is farthest. D fits 32
// signed bits only for z > 8; nearer points convert to 0x80000000, whose upper
// half -32768 never passes the depth test against a cleared buffer.
//
// Fill convention. A pixel (c, r) is drawn when ceil(y_top) <= r <= floor(y_bottom)
// and x_left(r) < c <= x_right(r): top and bottom rows inclusive, left column
// exclusive, right inclusive. Faces whose vertices run clockwise on the screen
// draw nothing.
//
// Safety. No input (NaN, infinite or huge coordinates, degenerate faces, odd
// texture sizes) makes the rasteriser read or write outside the frame, the depth
// buffer, a texture or a map, provided the target buffers are as large as the
// viewport says (width * height). Maps that are too small for the mode that
// would read them are refused silently: see RasterMap.
//
// Threads. The submission calls and the viewport belong to one thread, the
// calling one. While it has a frame open for bands (OpenFrameBands), the fills
// of that frame are drawn by every draw thread, each a band of rows, and the
// frame comes out byte for byte as on one thread; see "drawing on several
// threads" below.
#pragma once

#include <cfenv>
#include <cstdint>
#include <immintrin.h>

// ---- numeric conventions ---------------------------------------------------

enum {
    MAX_POLY_VERTICES = 50,  // largest polygon a drawer accepts (a clipped triangle has at most 8)
    SHADOW_DARKEN = 0x66,    // subtracted from each channel of a texel hidden from the light
    SHADOW_MAP_SIZE = 256,   // depth map and light map of the receiver pass: 256 x 256
    MAP8_SIZE = 128,         // the 8-bit map modes always address 128 x 128 bytes
};

constexpr float NEAR_Z = 5.0f;                 // only points with z >= NEAR_Z are drawn
constexpr float DEPTH_SCALE = 17179869184.0f;  // 2^34: D = DEPTH_SCALE / z
constexpr float TEXEL_SCALE = 65536.0f;        // texel coordinates enter the spans as 16.16
constexpr float SHADOW_DEPTH_BIAS = 16.0f;     // casters are written as if this much farther away

// Float to int32 rounding toward minus infinity; NaN, infinities and values
// outside the int32 range give 0x80000000. Exact only inside a RoundDownScope
// (the 32-bit SSE conversion rounds by the current mode).
inline int32_t FloorToInt(float x) { return _mm_cvtss_si32(_mm_set_ss(x)); }

// Float to int32 rounding toward zero, whatever the mode, with the same
// 0x80000000 rule: never a C++ cast of a float that may be out of range.
inline int32_t TruncToInt(float x) { return _mm_cvttss_si32(_mm_set_ss(x)); }

// log2 of a texture side: 2 for 4, 3 for 8, ... 12 for 4096; 1 for anything else
// (2 included), so a side that is not a power of two from 4 to 4096 is addressed
// as if it were 2 texels long.
int TextureLog2(int size);

// Switches the floating-point rounding mode to toward-minus-infinity for its
// lifetime and puts the previous mode back when it ends, on every path:
//     { RoundDownScope round_down; ... SubmitFace(...); ... }
// Keep text parsing and printing (strtof, printf follow the mode) outside it.
struct RoundDownScope {
    int previous;
    RoundDownScope() : previous(fegetround()) { fesetround(FE_DOWNWARD); }
    ~RoundDownScope() { fesetround(previous); }
    RoundDownScope(const RoundDownScope &) = delete;
    RoundDownScope &operator=(const RoundDownScope &) = delete;
};

// ---- records -----------------------------------------------------------------

// A camera-space position.
struct RasterVertex {
    float x, y, z;
};

// Texel coordinates: u runs along the texture's height and selects the row, v
// along its width and selects the column. Outside the texture they wrap.
struct TexCoord {
    float u, v;
};

// A position already in centred screen coordinates (SubmitScreen, the outputs of
// SubmitShadowDepth), or in a buffer's own pixel coordinates (StampPlanarShadow).
struct ScreenPoint {
    float x, y;
};

// A texture or map as the rasteriser reads it: width x height texels, row after
// row, each 4 bytes (0x00RRGGBB, or any 32-bit value for the bump tables) or 1
// byte (an 8-bit map). Texel addresses wrap by the power-of-two part of each side
// (TextureLog2), so a mode reads at most 2^log2(width) * 2^log2(height) texels.
//
// What each use requires; a face whose map fails it is not drawn (silently):
// - texture of every textured fill, and a 32-bit second map: texel_bytes 4 and
//   both sides at least 2 (a side of 1 would be addressed as 2 texels long);
// - 8-bit second map (MapAdd8, MapSub8): at least 128 x 128 bytes in all
//   (width * height * texel_bytes >= 16384), since those modes always address
//   128 rows of 128 bytes, whatever the sides say; a 32-bit map is read bytewise.
// Fills that read no texture (depth tint, glow wire) accept any RasterMap,
// including an empty one {nullptr, 0, 0, 4}.
struct RasterMap {
    const void *pixels;
    int width, height;
    int texel_bytes;  // 4 or 1
};

// ---- viewport ----------------------------------------------------------------

// What the rasteriser reads about its target. Set by the engine through the
// functions below; `zbuffer` may also be swapped directly (the mirror pass draws
// against a mask of its own).
struct Viewport {
    int width;               // pixels per row: the row pitch of the frame, depth buffer and any map drawn
    int height;              // rows
    int centre;              // element index of the centred origin (0, 0)
    int xmin, xmax;          // clip bounds in x: spans exclude their left end, so xmin lies one column
    int ymin, ymax;          //   left of the first drawn one; y bounds are both drawn
    float projection_scale;  // P
    int16_t *zbuffer;        // width * height signed depth values, same indexing as the frame
};

// The main view of a width x height screen: clip x from -width/2 - 1 to
// width/2 - 1, y from -height/2 to height/2 - 1, centre (width*height)/2 +
// width/2, projection scale width/2 (integer halves). The depth buffer pointer is
// kept. For 640 x 480: x -321..319, y -240..239, centre 153920, P 320.0.
void SetViewport(int width, int height);
void SetProjectionScale(float scale);
void SetDepthBuffer(int16_t *zbuffer);
// Saves everything but the projection scale and the depth buffer, then draws into
// a w x h map from its top-left corner: clip x 0..w-1, y 0..h-1, centre 0.
void UseMapViewport(int w, int h);
// Puts back what UseMapViewport saved.
void RestoreViewport();

// ---- face flags read here (the other bits of a face's word belong to the engine)

enum RasterFaceFlags : uint32_t {
    FaceBlendHalf = 0x00000008,  // affine fill averaged 50/50 with the frame
    FaceMirror = 0x00000040,     // mirror face: SubmitFace draws nothing unless FaceBlendHalf is set too
    FaceAffine = 0x00001000,     // affine opaque fill instead of the perspective-correct one
    FaceWire = 0x00002000,       // glow wireframe, alone or over an affine fill
    FaceMapSub8 = 0x00004000,    // SubmitTwoMap: subtract an 8-bit map
    FaceMapAdd32 = 0x00020000,   // SubmitTwoMap: add a 32-bit map
    FaceBlendAdd = 0x00040000,   // affine fill added to the frame with saturation
    FaceMapSub32 = 0x00080000,   // SubmitTwoMap: subtract a 32-bit map
    FaceDepthTint = 0x00400000,  // depth-tint pass instead of any textured fill
};

// ---- submission --------------------------------------------------------------
// All arrays have n entries and are only read (the engine sends n = 3); n below 3
// draws nothing, n above MAX_POLY_VERTICES is reported by RasterError and draws
// nothing. Targets are viewport.width * viewport.height pixels.

// One face by its flags: FaceDepthTint -> depth tint; FaceMirror without
// FaceBlendHalf -> nothing; FaceAffine / FaceBlendHalf / FaceBlendAdd -> affine
// fill (averaged, added or opaque), then the glow wire if FaceWire; FaceWire
// alone -> glow wire only; otherwise perspective-correct texture. Every fill but
// the wire is depth-tested against viewport.zbuffer and writes it.
void SubmitFace(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords, RasterMap texture,
                uint32_t flags);

// Affine depth-tested fill combined with a second map through its own
// coordinates: FaceMapSub8 -> texel - byte; else FaceMapAdd32 -> texel + pixel;
// else FaceMapSub32 -> texel - pixel; else texel + byte (per channel, clamped).
void SubmitTwoMap(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords,
                  const TexCoord *map_coords, RasterMap texture, RasterMap map, uint32_t flags);

// Affine texture without depth, from positions already in the viewport's centred
// screen coordinates: no near plane, no back-face test (a clockwise polygon still
// draws nothing). Used for the engine's own maps (the bump normal map).
void SubmitScreen(uint32_t *target, int n, const ScreenPoint *points, const TexCoord *coords, RasterMap texture);

// Shadow caster seen from a light, into a 16-bit depth map drawn through the
// current viewport (the engine uses a 256 x 256 map viewport). Every vertex's
// screen position and light depth (DEPTH_SCALE / z) are written to the outputs;
// a face with a vertex nearer than NEAR_Z is not drawn and leaves (0, 0) and
// DEPTH_SCALE * 0.2 there. Casters enter the map as if SHADOW_DEPTH_BIAS farther.
void SubmitShadowDepth(int16_t *depth_map, int n, const RasterVertex *positions, ScreenPoint *out_points,
                       float *out_light_depths);

// Shadow receiver: an affine depth-tested texture whose texels are darkened by
// SHADOW_DARKEN where the depth map says the point is hidden from the light, and
// otherwise by the light map's byte. map_coords are (row, column) in map texels;
// light_depths are the receiver's vertices' depths on the DEPTH_SCALE / z scale of
// the light. Both maps are addressed as SHADOW_MAP_SIZE x SHADOW_MAP_SIZE (the
// engine passes 256, 256; smaller sides are refused): map_width and map_height
// scale the map coordinates, as a texture's sides do.
void SubmitShadowReceiver(uint32_t *target, int n, const RasterVertex *positions, const TexCoord *coords,
                          const TexCoord *map_coords, RasterMap texture, const int16_t *depth_map,
                          const uint8_t *light_map, int map_width, int map_height, const float *light_depths);

// Darkens a polygon given in the buffer's own pixel coordinates (top-left origin)
// once: every channel halved and bit 31 set as a mark, so overlapping shadows
// darken a pixel only once. The polygon is clipped to columns x0..x1-1 and rows
// y0..y1-1; a row that would still reach outside the buffer is left out whole.
// Returns 0 when the polygon lies wholly beyond one side of that rectangle, else 1.
int StampPlanarShadow(int n, const ScreenPoint *points, uint32_t *buffer, int width, int height, int x0, int y0, int x1,
                      int y1);

// Outlines a face with additive glowing dots (128 at a dot, 32 on its four
// neighbours), 4 pixels inside the clip rectangle. A face with a vertex nearer
// than NEAR_Z, or facing away, is not outlined.
void DrawGlowWire(uint32_t *target, int n, const RasterVertex *positions);

// ---- drawing on several threads ------------------------------------------------
//
// A frame opened for bands queues the fills that write it, or any buffer laid out
// like it (the viewport's width and origin as they are at the opening: its depth
// buffer, a scratch page of its size). The other draw threads draw the queue while
// it grows, each band of rows on one thread at a time, every queued fill in order,
// limited to the band; DrawQueuedFaces has the calling thread take bands too and
// returns when everything queued is drawn. Fills laid out otherwise (depth maps
// and textures drawn through a map viewport), the glow wire and the planar stamp
// first draw what is queued and then run at once. Whoever reads or writes the
// frame, its depth buffer, a scratch page or a texture a queued face uses, other
// than through a submission, calls DrawQueuedFaces first; textures and maps must
// not change (nor be drawn into) while faces that use them are queued.
//
// Each draw thread holds a RoundDownScope while it draws. The threads are made
// once, at the first frame that needs them, and end with the process.

enum { MAX_DRAW_THREADS = 8 };

// Threads that draw a frame opened for bands, 1 to MAX_DRAW_THREADS (clamped).
// 1 draws everything at once on the calling thread, as if no frame were open.
// Until set, the environment variable VELQ_THREADS decides (a whole number from
// 1 to MAX_DRAW_THREADS; anything else is reported once on standard error and
// ignored), else the processor count (at most MAX_DRAW_THREADS).
void SetDrawThreads(int threads);
int DrawThreads();

// Opens `frame` (viewport.width x viewport.height pixels, the current viewport)
// for bands, when more than one thread draws; a frame already open is drawn and
// closed first.
void OpenFrameBands(uint32_t *frame);
// Returns when everything queued is drawn (nothing queued: at once).
void DrawQueuedFaces();
// Draws everything queued and closes the frame.
void CloseFrameBands();

// Runs job(context, band) for every band 0 .. bands - 1 on the draw threads (each
// band once, on one thread, in no set order) and returns when all are done. For
// passes over a whole frame that split into independent parts. Nothing may be
// queued (call DrawQueuedFaces first).
void RunBands(void (*job)(void *context, int band), void *context, int bands);
// RunBands over rows first .. first + count - 1, one band of whole rows per draw
// thread: rows(context, top, bottom) for the rows top .. bottom - 1 of each.
void RunRowBands(void (*rows)(void *context, int top, int bottom), void *context, int first, int count);

// ---- watching submissions ------------------------------------------------------
//
// What a submission call was given, for a tool that hands a frame's work to
// another rasteriser (the exit benchmark's peer). The arrays are the caller's,
// valid during the call only; those a call does not take are null, and so is
// everything of a RasterMap it does not take. The viewport is as the call sees it.

enum SubmissionKind {
    SUBMIT_FACE,
    SUBMIT_TWO_MAP,
    SUBMIT_SCREEN,
    SUBMIT_SHADOW_DEPTH,
    SUBMIT_SHADOW_RECEIVER,
    SUBMIT_STAMP,
};

struct Submission {
    SubmissionKind kind;
    const void *target;  // the frame, map or buffer written
    int n;
    const RasterVertex *positions;
    const ScreenPoint *points;  // SubmitScreen, StampPlanarShadow
    const TexCoord *coords, *map_coords;
    RasterMap texture, map;  // the receiver's light map is `map`, of bytes
    const int16_t *depth_map;
    const float *light_depths;
    uint32_t flags;
};

// ---- the rasteriser's state -----------------------------------------------------

// Everything the rasteriser keeps between calls.
struct RasterState {
    Viewport viewport;      // the target every submission draws through (the setters above)
    int raster_simd;        // the pixel loops that draw a run (RasterSimd, span.h): the best path at start
    uint32_t *glow_target;  // the frame the glow wire's dots go to; DrawGlowWire sets it (glow.h)
    // Called by every submission call on entry, before anything is drawn; null (the
    // default) when nobody watches.
    void (*watch_submission)(const Submission &submission);
};
extern RasterState raster_state;

// Back to the start: an empty viewport, the best pixel loops, no glow target, no
// watcher. Tests start from it.
void ResetRasterState();
