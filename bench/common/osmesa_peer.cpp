// Mesa's llvmpipe through OSMesa as a reference rasteriser (see osmesa_peer.h).
#include "common/osmesa_peer.h"

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace velqbench {

namespace {

OSMesaContext context;
std::vector<uint32_t> frame;
GLuint texture;
float texture_width = 1, texture_height = 1;
std::vector<float> positions, texcoords;  // the triangles to draw, in GL's layout

// Kept textures and batches (MakeGlPeerTexture, MakeGlPeerBatch).
struct KeptTexture {
    GLuint name;
    float width, height;
};
struct Batch {
    int texture;
    std::vector<float> positions, texcoords;
};
std::vector<KeptTexture> kept_textures;
std::vector<Batch> batches;

void SetNearestRepeat()
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

// VELQ's vertices in GL's layout, texel coordinates over the texture's sides.
void ToGlLayout(const PeerVertex *vertices, int count, float width, float height, std::vector<float> &xyz,
                std::vector<float> &st)
{
    xyz.resize((size_t)count * 3);
    st.resize((size_t)count * 2);
    for (int i = 0; i < count; i++) {
        xyz[i * 3] = vertices[i].x, xyz[i * 3 + 1] = vertices[i].y, xyz[i * 3 + 2] = vertices[i].z;
        // GL's s runs along a row (VELQ's v), t down the rows (VELQ's u).
        st[i * 2] = vertices[i].v / width, st[i * 2 + 1] = vertices[i].u / height;
    }
}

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

// VELQ's projection as a GL matrix: x_clip = x P / (W/2), y_clip = y P / (H/2),
// w_clip = z, and z mapped from near..far onto -1..1.
void LoadProjection(int width, int height, float p, float near_z, float far_z)
{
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

}  // namespace

int StartGlPeer(int width, int height, float projection_scale, float near_z, float far_z)
{
    // llvmpipe reads these when its screen is created: rasterise in the calling
    // thread only.
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
    context = OSMesaCreateContextExt(OSMESA_BGRA, 16, 0, 0, nullptr);
    if (!context) {
        fprintf(stderr, "osmesa: no context\n");
        return 0;
    }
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
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glGenTextures(1, &texture);
    return 1;
}

const char *GlPeerRenderer() { return context ? (const char *)glGetString(GL_RENDERER) : "none"; }

void UseGlPeerTexture(const uint32_t *pixels, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    SetNearestRepeat();
    texture_width = (float)width, texture_height = (float)height;
}

void ClearGlPeer(uint32_t colour)
{
    glClearColor(((colour >> 16) & 255) / 255.0f, ((colour >> 8) & 255) / 255.0f, (colour & 255) / 255.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void SetGlPeerTriangles(const PeerVertex *vertices, int count)
{
    ToGlLayout(vertices, count, texture_width, texture_height, positions, texcoords);
}

void DrawGlPeerTriangles(PeerBlend blend)
{
    SetBlend(blend);
    glBindTexture(GL_TEXTURE_2D, texture);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texcoords.data());
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(positions.size() / 3));
}

int MakeGlPeerTexture(const uint32_t *pixels, int width, int height)
{
    KeptTexture kept = {0, (float)width, (float)height};
    glGenTextures(1, &kept.name);
    glBindTexture(GL_TEXTURE_2D, kept.name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    SetNearestRepeat();
    kept_textures.push_back(kept);
    return (int)kept_textures.size() - 1;
}

int MakeGlPeerBatch(int texture_handle, const PeerVertex *vertices, int count)
{
    Batch batch;
    batch.texture = texture_handle;
    const KeptTexture &kept = kept_textures[(size_t)texture_handle];
    ToGlLayout(vertices, count, kept.width, kept.height, batch.positions, batch.texcoords);
    batches.push_back(std::move(batch));
    return (int)batches.size() - 1;
}

void DrawGlPeerBatch(int index, PeerBlend blend)
{
    const Batch &batch = batches[(size_t)index];
    SetBlend(blend);
    glBindTexture(GL_TEXTURE_2D, kept_textures[(size_t)batch.texture].name);
    glVertexPointer(3, GL_FLOAT, 0, batch.positions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, batch.texcoords.data());
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)(batch.positions.size() / 3));
}

void FinishGlPeer() { glFinish(); }

}  // namespace velqbench
