// The peer VELQ's software rasteriser is measured against: Mesa's llvmpipe
// through OSMesa, drawing into a 32-bit frame (0xAARRGGBB in memory, like VELQ's)
// with a 16-bit depth buffer and a stencil buffer. Built only when OSMesa is
// installed (then VELQ_HAVE_OSMESA is defined for the programs that link it).
//
// Threads: llvmpipe rasterises on as many threads as LP_NUM_THREADS says when
// its first context is made, by default one per processor; this module leaves the
// variable as the environment has it. llvmpipe reads it once per process, so the
// one-thread peer beside it (LP_NUM_THREADS=0: everything on the calling thread)
// runs in a child process (ForkOneThreadPeer). Work spread over threads, or done
// in another process, is compared in wall time (harness.h).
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
    float u2, v2;   // texels of the second map, if the batch has one
};

enum PeerBlend {
    PEER_OPAQUE,  // the texel
    PEER_HALF,    // average of texel and frame
    PEER_ADD,     // texel + frame, saturating
};

enum PeerMap {
    PEER_NO_MAP,
    PEER_MAP_ADD,       // texel + map value per channel, saturating
    PEER_MAP_SUBTRACT,  // texel - map value per channel, at least 0
};

// The stencil's part in a mirror: the mirror's faces mark where it is seen (no
// colour), the reflection is drawn only there, then the mirror's own depth is
// put back (no colour, depth always written).
enum PeerStencil { PEER_STENCIL_OFF, PEER_STENCIL_MARK, PEER_STENCIL_INSIDE, PEER_STENCIL_RESTORE };

// How a batch is drawn.
struct PeerState {
    PeerBlend blend = PEER_OPAQUE;
    PeerMap map_mode = PEER_NO_MAP;
    int map = -1;            // kept texture of the second map
    bool depth_test = true;  // test and write the depth buffer
    PeerStencil stencil = PEER_STENCIL_OFF;
    bool scissor = false;  // only inside the rectangle below (rows from the top)
    int left = 0, top = 0, width = 0, height = 0;
    bool clear_depth = false;    // clear the depth (inside the scissor) first
    bool clear_stencil = false;  // clear the stencil after
    bool map_viewport = false;   // draw depth only into a square corner of the frame of `width` pixels
    float projection_scale = 0;  // P of a map viewport (0: the frame's)
};

// Opens the context and its frame; near_z and far_z bound the depth range.
// Returns 1, or 0 with a line on stderr.
int StartGlPeer(int width, int height, float projection_scale, float near_z, float far_z);
const char *GlPeerRenderer();
// The threads llvmpipe draws on, as the environment sets them: "LP_NUM_THREADS=N"
// or "all processors (N)".
const char *GlPeerThreads();

// Uploads a texture of 0x00RRGGBB pixels (sides powers of two) and makes it the
// current one.
void UseGlPeerTexture(const uint32_t *pixels, int width, int height);

// Clears the frame to `colour` and the depth buffer to the farthest value.
void ClearGlPeer(uint32_t colour);
// Clears the depth buffer to the farthest value and the stencil to 0, not the frame.
void ClearGlPeerDepth();
// Takes `count` vertices (count / 3 triangles) into GL's own layout (texel
// coordinates scaled by the current texture's sides), to be drawn
// by DrawGlPeerTriangles until the next call.
void SetGlPeerTriangles(const PeerVertex *vertices, int count);
// Draws the triangles of the last SetGlPeerTriangles with the current texture,
// depth-tested or not.
void DrawGlPeerTriangles(PeerBlend blend, bool depth_test = true);

// A frame of many textures: textures uploaded once and kept (a handle each), and
// batches of triangles, each with its texture and state, kept in GL's layout.
// Both live until the process ends. Handles are 0, 1, 2, ... in the order made.
int MakeGlPeerTexture(const uint32_t *pixels, int width, int height);
// An 8-bit map: each byte stands for all three channels.
int MakeGlPeerByteTexture(const uint8_t *bytes, int width, int height);
int MakeGlPeerBatch(int texture, const PeerVertex *vertices, int count, const PeerState &state = PeerState());
// Draws one batch with its texture and state.
void DrawGlPeerBatch(int batch);
// Waits until everything drawn has reached the frame (glFinish).
void FinishGlPeer();
const uint32_t *GlPeerFrame();

// ---- the one-thread peer ----------------------------------------------------------
//
// Called first thing in main, before any thread exists: forks a child process
// with LP_NUM_THREADS=0 that waits for work. DrawInOneThreadPeer(work) has it run
// draw(work) (which makes its peer itself on first use, as the parent would) and
// waits until it has finished; a pipe's round trip (tens of microseconds) is part
// of the time. Returns 0 when the child is gone or its draw failed.
void ForkOneThreadPeer(bool (*draw)(int work));
int DrawInOneThreadPeer(int work);

}  // namespace velqbench
