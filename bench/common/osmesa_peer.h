// The peer VELQ's software rasteriser is measured against: Mesa's llvmpipe
// through OSMesa, on one thread (LP_NUM_THREADS=0), drawing into a 32-bit frame
// (0xAARRGGBB in memory, like VELQ's) with a 16-bit depth buffer. Built only when
// OSMesa is installed (then VELQ_HAVE_OSMESA is defined for the programs that
// link it).
//
// Triangles are given as VELQ hands faces to its rasteriser: camera-space
// positions (x right, y up, z away from the viewer) projected with VELQ's scale
// P (sx = x P / z, sy = -y P / z around the frame's centre), and texel
// coordinates (u selects the row, v the column). The peer draws them
// perspective-correct, with nearest texels that repeat, and a depth test that
// keeps the nearer of two (equal depths pass).
#pragma once

#include <cstdint>

namespace velqbench {

struct PeerVertex {
    float x, y, z;  // camera space
    float u, v;     // texels: row, column
};

enum PeerBlend {
    PEER_OPAQUE,  // the texel
    PEER_HALF,    // average of texel and frame
    PEER_ADD,     // texel + frame, saturating
};

// Opens the context and its frame; near_z and far_z bound the depth range.
// Returns 1, or 0 with a line on stderr.
int StartGlPeer(int width, int height, float projection_scale, float near_z, float far_z);
const char *GlPeerRenderer();

// Uploads a texture of 0x00RRGGBB pixels (sides powers of two) and makes it the
// current one.
void UseGlPeerTexture(const uint32_t *pixels, int width, int height);

// Clears the frame to `colour` and the depth buffer to the farthest value.
void ClearGlPeer(uint32_t colour);
// Takes `count` vertices (count / 3 triangles) into GL's own layout (texel
// coordinates scaled by the current texture's sides), to be drawn
// by DrawGlPeerTriangles until the next call.
void SetGlPeerTriangles(const PeerVertex *vertices, int count);
// Draws the triangles of the last SetGlPeerTriangles with the current texture.
void DrawGlPeerTriangles(PeerBlend blend);

// A frame of many textures: textures uploaded once and kept (a handle each), and
// batches of triangles, each with its texture, kept in GL's layout. Both live
// until the process ends. Handles are 0, 1, 2, ... in the order made.
int MakeGlPeerTexture(const uint32_t *pixels, int width, int height);
int MakeGlPeerBatch(int texture, const PeerVertex *vertices, int count);
// Draws one batch with its texture.
void DrawGlPeerBatch(int batch, PeerBlend blend);
// Waits until everything drawn has reached the frame (glFinish).
void FinishGlPeer();

}  // namespace velqbench
