// Mesa's llvmpipe through OSMesa as a reference rasteriser (see osmesa_peer.h).
#include "common/osmesa_peer.h"

#include <GL/gl.h>
#include <GL/osmesa.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velqbench {

namespace {

// Null until StartGlPeer succeeds, and again after a failed MakeCurrent; GlPeerRenderer checks it
// before querying GL.
OSMesaContext context;
// Kept so that DrawGlPeerBatch can restore the full-frame viewport and projection after drawing
// into a map viewport.
int frame_width, frame_height;
float frame_scale, depth_near, depth_far;
// The colour buffer OSMesa draws into, one uint32_t per pixel; GlPeerFrame hands out its data.
std::vector<uint32_t> frame;
// The one texture name reused by every UseGlPeerTexture; each upload replaces its image.
GLuint texture;
// Starting at 1 means triangles set before any upload keep their texel coordinates unscaled.
float texture_width = 1, texture_height = 1;
std::vector<float> positions, texcoords, texcoords2;  // the triangles to draw, in GL's layout

// Kept textures and batches (MakeGlPeerTexture, MakeGlPeerBatch).
struct KeptTexture {
    GLuint name;
    float width, height;
};
struct Batch {
    // Index into kept_textures.
    int texture;
    PeerState state;
    std::vector<float> positions, texcoords, texcoords2;
};
// Handles are indices into these vectors, which only grow.
std::vector<KeptTexture> kept_textures;
std::vector<Batch> batches;

// Acts on the texture currently bound, so callers bind first.
void SetNearestRepeat()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// VELQ's vertices in GL's layout, texel coordinates over the textures' sides.
void ToGlLayout(const PeerVertex *vertices, int count, float width, float height, float map_width, float map_height,
                std::vector<float> &xyz, std::vector<float> &st, std::vector<float> &st2)
{
    xyz.resize((size_t)count * 3);
    st.resize((size_t)count * 2);
    st2.resize((size_t)count * 2);
    for (int i = 0; i < count; i++) {
        xyz[i * 3] = vertices[i].x, xyz[i * 3 + 1] = vertices[i].y, xyz[i * 3 + 2] = vertices[i].z;
        // GL's s runs along a row (VELQ's v), t down the rows (VELQ's u).
        st[i * 2] = vertices[i].v / width, st[i * 2 + 1] = vertices[i].u / height;
        // s = v / width and t = u / height, so u = 64 on a 256-high texture gives t = 0.25; with
        // map sides of 1, as SetGlPeerTriangles passes, st2 holds v2 and u2 unscaled.
        st2[i * 2] = vertices[i].v2 / map_width, st2[i * 2 + 1] = vertices[i].u2 / map_height;
    }
}

// PEER_HALF weights both source and frame by a constant alpha of 0.5; any other non-opaque value
// adds them with GL_ONE, GL_ONE.
void SetBlend(PeerBlend blend)
{
    if (blend == PEER_OPAQUE) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        if (blend == PEER_HALF) {
            glBlendColor(0, 0, 0, 0.5f);
            glBlendFunc(GL_CONSTANT_ALPHA, GL_CONSTANT_ALPHA);
        } else {
            glBlendFunc(GL_ONE, GL_ONE);
        }
    }
}

// The second texture unit: the map added to or subtracted from the texel.
void SetMap(PeerMap mode, int map)
{
    // Changes are made on unit 1, then unit 0 is made active again so that later binds reach the
    // main texture.
    glActiveTexture(GL_TEXTURE1);
    if (mode == PEER_NO_MAP || map < 0) {
        glDisable(GL_TEXTURE_2D);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, kept_textures[(size_t)map].name);
        // Unit 1 combines the previous result (the unit 0 texel) with the map texel's RGB; GL_ADD
        // clamps at 1 and GL_SUBTRACT at 0, which gives the saturation that PeerMap describes.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, mode == PEER_MAP_ADD ? GL_ADD : GL_SUBTRACT);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PREVIOUS);
        glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    }
    glActiveTexture(GL_TEXTURE0);
}

void SetStencil(PeerStencil stencil)
{
    // MARK and RESTORE write no colour; alpha stays writable in every mode.
    glColorMask(stencil == PEER_STENCIL_MARK || stencil == PEER_STENCIL_RESTORE ? GL_FALSE : GL_TRUE,
                stencil == PEER_STENCIL_MARK || stencil == PEER_STENCIL_RESTORE ? GL_FALSE : GL_TRUE,
                stencil == PEER_STENCIL_MARK || stencil == PEER_STENCIL_RESTORE ? GL_FALSE : GL_TRUE, GL_TRUE);
    // RESTORE passes every depth test, so the mirror's depth overwrites whatever the reflection
    // left; the other modes keep LEQUAL, where equal depths pass.
    glDepthFunc(stencil == PEER_STENCIL_RESTORE ? GL_ALWAYS : GL_LEQUAL);
    if (stencil == PEER_STENCIL_OFF || stencil == PEER_STENCIL_RESTORE) {
        glDisable(GL_STENCIL_TEST);
    } else if (stencil == PEER_STENCIL_MARK) {
        glEnable(GL_STENCIL_TEST);
        // REPLACE on depth pass writes 1 wherever a mirror fragment is visible; stencil or depth
        // failures leave the stencil as it was.
        glStencilFunc(GL_ALWAYS, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    } else {
        glEnable(GL_STENCIL_TEST);
        // Only pixels marked 1 are drawn, and the stencil is left unchanged.
        glStencilFunc(GL_EQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
}

// VELQ's projection as a GL matrix: x_clip = x P / (W/2), y_clip = y P / (H/2),
// w_clip = z, and z mapped from near..far onto -1..1.
void LoadProjection(int width, int height, float p, float near_z, float far_z)
{
    // Column-major: m[11] sets w_clip = z, and m[10] and m[14] map z = near to -1 and z = far to
    // 1; for example, near 1 and far 3 give m[10] = 2 and m[14] = -3, so z = 1 gives (2 - 3) / 1 =
    // -1 and z = 3 gives (6 - 3) / 3 = 1.
    float m[16] = {};
    m[0] = p / (width / 2.0f);
    m[5] = p / (height / 2.0f);
    m[10] = (far_z + near_z) / (far_z - near_z);
    m[11] = 1.0f;
    m[14] = -2.0f * far_z * near_z / (far_z - near_z);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

// The client arrays point into the vectors' storage; unit 1's coordinates are set through
// glClientActiveTexture, which is switched back to unit 0 afterwards, and the triangle count comes
// from xyz.size() / 3.
void DrawArrays(const std::vector<float> &xyz, const std::vector<float> &st, const std::vector<float> &st2)
{
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glTexCoordPointer(2, GL_FLOAT, 0, st.data());
    glClientActiveTexture(GL_TEXTURE1);
    glTexCoordPointer(2, GL_FLOAT, 0, st2.data());
    glClientActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(xyz.size() / 3));
}

}  // namespace

int StartGlPeer(int width, int height, float projection_scale, float near_z, float far_z)
{
    // The last argument 0 keeps a GALLIUM_DRIVER that the environment already sets.
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    // BGRA pixels, 16 depth bits, 8 stencil bits, no accumulation buffer, and no shared context.
    context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 8, 0, nullptr);
    if (!context) {
        fprintf(stderr, "osmesa: no context\n");
        return 0;
    }
    frame_width = width, frame_height = height;
    frame_scale = projection_scale, depth_near = near_z, depth_far = far_z;
    // The buffer is sized before OSMesaMakeCurrent, because OSMesa draws into this memory.
    frame.assign((size_t)width * height, 0);
    if (!OSMesaMakeCurrent(context, frame.data(), GL_UNSIGNED_BYTE, width, height)) {
        fprintf(stderr, "osmesa: cannot make the context current\n");
        OSMesaDestroyContext(context);
        context = nullptr;
        return 0;
    }
    OSMesaPixelStore(OSMESA_Y_UP, 0);  // row 0 at the top, as in VELQ's frames
    glViewport(0, 0, width, height);
    LoadProjection(width, height, projection_scale, near_z, far_z);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_TEXTURE_2D);
    // REPLACE makes a fragment's colour the texel alone.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    // Coordinate arrays are enabled once for both units; DrawArrays supplies pointers for both on
    // every draw.
    glClientActiveTexture(GL_TEXTURE1);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glClearStencil(0);
    glGenTextures(1, &texture);
    return 1;
}

const char *GlPeerRenderer() { return context ? (const char *)glGetString(GL_RENDERER) : "none"; }

const char *GlPeerThreads()
{
    // Static, so the returned pointer stays valid until the next call rewrites it; it reports the
    // environment, not what llvmpipe read.
    static std::string said;
    const char *asked = getenv("LP_NUM_THREADS");
    said = asked ? std::string("LP_NUM_THREADS=") + asked
                 : "all processors (" + std::to_string(std::thread::hardware_concurrency()) + ")";
    return said.c_str();
}

void UseGlPeerTexture(const uint32_t *pixels, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    SetNearestRepeat();
    // Later SetGlPeerTriangles calls divide by these sides; triangles set before this upload keep
    // their old scaling.
    texture_width = (float)width, texture_height = (float)height;
}

void ClearGlPeer(uint32_t colour)
{
    // Only the low 24 bits count: red from bits 16 to 23, green from 8 to 15, blue from 0 to 7;
    // alpha is cleared to 0.
    glClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void ClearGlPeerDepth()
{
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void SetGlPeerTriangles(const PeerVertex *vertices, int count)
{
    // Map sides of 1 leave the second coordinates unscaled.
    ToGlLayout(vertices, count, texture_width, texture_height, 1, 1, positions, texcoords, texcoords2);
}

void DrawGlPeerTriangles(PeerBlend blend, bool depth_test)
{
    SetBlend(blend);
    // Turns off unit 1, so that a batch's map does not carry over into these triangles.
    SetMap(PEER_NO_MAP, -1);
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, texture);
    DrawArrays(positions, texcoords, texcoords2);
}

static int KeepTexture(GLenum format, GLenum source_format, const void *pixels, int width, int height)
{
    // The name is filled in by glGenTextures; the sides are kept as floats for ToGlLayout's
    // division.
    KeptTexture kept = {0, (float)width, (float)height};
    glGenTextures(1, &kept.name);
    glBindTexture(GL_TEXTURE_2D, kept.name);
    glTexImage2D(GL_TEXTURE_2D, 0, format, width, height, 0, source_format, GL_UNSIGNED_BYTE, pixels);
    SetNearestRepeat();
    kept_textures.push_back(kept);
    return (int)kept_textures.size() - 1;
}

int MakeGlPeerTexture(const uint32_t *pixels, int width, int height)
{
    return KeepTexture(GL_RGBA8, GL_BGRA, pixels, width, height);
}

int MakeGlPeerByteTexture(const uint8_t *bytes, int width, int height)
{
    // An alignment of 1 lets rows have any byte width; it is set back to 4, the GL default,
    // afterwards; a luminance texel supplies the same value for R, G and B.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int handle = KeepTexture(GL_LUMINANCE8, GL_LUMINANCE, bytes, width, height);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return handle;
}

int MakeGlPeerBatch(int texture_handle, const PeerVertex *vertices, int count, const PeerState &state)
{
    Batch batch;
    batch.texture = texture_handle;
    batch.state = state;
    // texture_handle and state.map must be handles that were returned earlier; they are used as
    // indices without a check.
    const KeptTexture &kept = kept_textures[(size_t)texture_handle];
    float map_width = 1, map_height = 1;
    if (state.map >= 0)
        map_width = kept_textures[(size_t)state.map].width, map_height = kept_textures[(size_t)state.map].height;
    ToGlLayout(vertices, count, kept.width, kept.height, map_width, map_height, batch.positions, batch.texcoords,
               batch.texcoords2);
    batches.push_back(std::move(batch));
    return (int)batches.size() - 1;
}

void DrawGlPeerBatch(int index)
{
    const Batch &batch = batches[(size_t)index];
    const PeerState &s = batch.state;
    if (s.scissor) {
        glEnable(GL_SCISSOR_TEST);
        // Rows from the top become GL rows from the bottom: a frame of 480, top 10 and height 100
        // give y = 370.
        glScissor(s.left, frame_height - s.top - s.height, s.width, s.height);  // GL counts rows from the bottom
    }
    // Runs with the scissor already enabled, so it clears only inside the rectangle.
    if (s.clear_depth) glClear(GL_DEPTH_BUFFER_BIT);
    if (s.map_viewport) {
        // A square `width` pixels wide at the frame's top-left corner, drawn with the batch's
        // projection_scale and with colour writes off, so only depth is written.
        glViewport(0, frame_height - s.width, s.width, s.width);
        LoadProjection(s.width, s.width, s.projection_scale, depth_near, depth_far);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    }
    SetBlend(s.blend);
    SetMap(s.map_mode, s.map);
    // Skipped for map viewports, because SetStencil would switch colour writes back on.
    if (!s.map_viewport) SetStencil(s.stencil);
    if (s.depth_test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, kept_textures[(size_t)batch.texture].name);
    DrawArrays(batch.positions, batch.texcoords, batch.texcoords2);
    // Restores the full-frame viewport, projection and colour mask that the map viewport replaced.
    if (s.map_viewport) {
        glViewport(0, 0, frame_width, frame_height);
        LoadProjection(frame_width, frame_height, frame_scale, depth_near, depth_far);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    // Clearing after the draw, with the scissor still on, limits it to the rectangle when the
    // batch has one.
    if (s.clear_stencil) glClear(GL_STENCIL_BUFFER_BIT);
    if (s.scissor) glDisable(GL_SCISSOR_TEST);
}

void FinishGlPeer() { glFinish(); }

// The pixels are complete only after FinishGlPeer.
const uint32_t *GlPeerFrame() { return frame.data(); }

// ---- the one-thread peer ----------------------------------------------------------

namespace {

// The write end of the request pipe and the read end of the answer pipe; -1 until a fork succeeds,
// which makes DrawInOneThreadPeer return 0.
int to_child = -1, from_child = -1;

// The child's life: one draw per request, a byte back when it is done.
[[noreturn]] void ServeOneThreadPeer(int requests, int answers, bool (*draw)(int work))
{
    // Set before draw makes its first context, so llvmpipe in the child reads 0.
    setenv("LP_NUM_THREADS", "0", 1);
    for (;;) {
        int work = 0;
        // End of file or a short read, for example once the parent has gone, ends the child; _exit
        // skips exit handlers and does not flush the stdio buffers inherited from the parent.
        if (read(requests, &work, sizeof work) != (ssize_t)sizeof work) _exit(0);
        char done = draw(work) ? 1 : 0;
        if (write(answers, &done, 1) != 1) _exit(0);
    }
}

}  // namespace

void ForkOneThreadPeer(bool (*draw)(int work))
{
    int requests[2], answers[2];
    // On failure nothing is forked and to_child stays -1.
    if (pipe(requests) != 0 || pipe(answers) != 0) return;
    // Flushing before fork keeps buffered output from sitting in both processes' copies of the
    // buffers.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        // Each process closes the ends it does not use, so that the child's read sees end of file
        // once the parent's write end is closed.
        close(requests[1]);
        close(answers[0]);
        ServeOneThreadPeer(requests[0], answers[1], draw);
    }
    close(requests[0]);
    close(answers[1]);
    to_child = requests[1], from_child = answers[0];
    // With SIGPIPE ignored, a write to a child that has gone returns an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);  // a child that is gone makes a request fail, not the benchmark
}

int DrawInOneThreadPeer(int work)
{
    char done = 0;
    // Sends the int as raw bytes and waits for the single answer byte; only a reply of exactly 1
    // counts as success.
    if (to_child < 0 || write(to_child, &work, sizeof work) != (ssize_t)sizeof work) return 0;
    return read(from_child, &done, 1) == 1 && done == 1;
}

}  // namespace velqbench
