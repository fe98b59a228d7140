// A frame through the rasteriser: where the camera puts a point, and the order of
// the drawing passes as the frame and depth buffer show it (translucent meshes
// after the opaque ones, light-mapped meshes only with their light, the depth
// tint last).
#include <algorithm>

#include "engine3d/engine.h"
#include "engine3d/pipeline.h"
#include "engine_fixtures.h"

namespace {

const int kCentre = 240 * 640 + 320;
// Pixels of a Square's two faces: right of and below its diagonal, left of and above it.
const int kFirstFace = kCentre + 10 - 3 * 640, kSecondFace = kCentre - 10 + 3 * 640;

struct Passes : EngineDir {
    Scene scene;
    std::vector<uint32_t> frame = std::vector<uint32_t>(640 * 480, 0);
    void SetUp() override
    {
        EngineDir::SetUp();
        BeginScene(&scene);
    }
    void TearDown() override
    {
        FreeScene(&scene);
        EngineDir::TearDown();
    }
    // A solid 8 x 8 texture of one colour.
    int Solid(uint32_t colour)
    {
        uint32_t *pixels = (uint32_t *)MemAlloc(8 * 8 * 4);
        for (int i = 0; i < 64; i++) pixels[i] = colour;
        return AddTextureSlot("solid", pixels, 8, 8, 4, 1);
    }
    // A square of side 2 x half at depth z around the view axis, as two faces
    // turning counter-clockwise as the camera sees them.
    Mesh *Square(float half, float z, int slot, uint32_t flags, uint32_t second_flags)
    {
        Mesh *mesh = AddMesh(&scene, 4, 2);
        mesh->model[0] = Vec3{-half, -half, z};
        mesh->model[1] = Vec3{half, -half, z};
        mesh->model[2] = Vec3{half, half, z};
        mesh->model[3] = Vec3{-half, half, z};
        SetFace(mesh, 0, 0, 1, 2, "", "", flags);
        SetFace(mesh, 1, 0, 2, 3, "", "", second_flags);
        mesh->faces[0].texture_slot = mesh->faces[1].texture_slot = slot;
        return mesh;
    }
    void Render()
    {
        RoundDownScope round_down;
        ClearZBuffer();
        RenderScene(frame.data(), &scene, 0.0f, Placement{0, 0, 0, 0, 0, 0});
    }
    int Drawn() const
    {
        int count = 0;
        for (int i = 0; i < 640 * 480; i++) count += engine_state.zbuffer[i] != 0;
        return count;
    }
};

// The zero camera looks along +z: a point 10 ahead lands on the centre pixel with
// the depth 2^34 / 10 >> 16; one unit to the right is 32 pixels right (scale 320).
TEST_F(Passes, TheZeroCameraPutsAPointTenAheadAtTheCentre)
{
    Square(1.0f, 10.0f, Solid(0x00336699), 1, 1);
    Render();
    EXPECT_EQ(engine_state.zbuffer[kCentre], 26214);
    EXPECT_EQ(frame[kCentre], 0x00336699u);
    EXPECT_NE(engine_state.zbuffer[kCentre + 31], 0);
    EXPECT_EQ(engine_state.zbuffer[kCentre + 33], 0);
    EXPECT_EQ(engine_state.zbuffer[kCentre - 33 * 640], 0);
    EXPECT_EQ(Drawn(), 65 * 64);  // rows -32..32 (both ends drawn), columns -31..32
}

// A half-blended mesh first in the table, in front of an opaque one: it is still
// drawn after it, so it averages with the opaque mesh's colour, not with black.
TEST_F(Passes, AHalfBlendedMeshIsDrawnAfterTheOpaqueOnes)
{
    Square(1.0f, 20.0f, Solid(0x00FFFFFF), FaceBlendHalf, 1);  // its second face has no blend
    Square(4.0f, 30.0f, Solid(0x00808080), 1, 1);
    Render();
    EXPECT_EQ(frame[kFirstFace], 0x00BFBFBFu);
    // The mesh's face without FaceBlendHalf is drawn by no pass: the opaque mesh shows.
    EXPECT_EQ(frame[kSecondFace], 0x00808080u);
}

TEST_F(Passes, AnAddingMeshIsDrawnOverTheOpaqueOnes)
{
    Square(1.0f, 20.0f, Solid(0x00102030), FaceBlendAdd, FaceBlendAdd);
    Square(4.0f, 30.0f, Solid(0x00F08080), 1, 1);
    Render();
    EXPECT_EQ(frame[kCentre], 0x00FFA0B0u);
}

TEST_F(Passes, ALightMappedMeshIsInvisibleWithoutItsLight)
{
    Square(1.0f, 20.0f, Solid(0x00FFFFFF), FaceLit, 1);
    Render();
    EXPECT_EQ(Drawn(), 0);
    EXPECT_EQ(frame[kCentre], 0u);
}

// Adding does not make a mesh visible that its first face gives to a drawer the
// scene lacks: a lit mesh without its light, a receiver without a depth-shadow
// light, a bump mesh without its bump object.
TEST_F(Passes, AnAddingMeshOwnedByAMissingDrawerStaysInvisible)
{
    for (uint32_t owner : {FaceLit, FaceDepthShadow, FaceBump}) {
        Square(1.0f, 20.0f, Solid(0x00102030), owner | FaceBlendAdd, FaceBlendAdd);
        Render();
        EXPECT_EQ(Drawn(), 0) << std::hex << owner;
        EXPECT_EQ(frame[kCentre], 0u) << std::hex << owner;
        FreeScene(&scene);
        BeginScene(&scene);
    }
}

// A vertex-sprite mesh that also adds is drawn once, by the sprite pass.
TEST_F(Passes, AnAddingSpriteMeshIsDrawnOnlyAsSprites)
{
    std::vector<uint32_t> frames[2];
    for (uint32_t extra : {0u, (uint32_t)FaceBlendAdd}) {
        Square(1.0f, 20.0f, Solid(0x00102030), FaceVertexSprites | extra, extra);
        std::fill(frame.begin(), frame.end(), 0u);
        Render();
        frames[extra ? 1 : 0] = frame;
        FreeScene(&scene);
        BeginScene(&scene);
    }
    EXPECT_NE(std::count(frames[0].begin(), frames[0].end(), 0u), 640 * 480);  // the sprites show
    EXPECT_TRUE(frames[0] == frames[1]);
}

// The depth tint comes last and darkens green and red of what lies behind it by
// the depth between the two.
TEST_F(Passes, TheDepthTintDarkensWhatIsBehind)
{
    Square(1.0f, 20.0f, 0, FaceDepthTint, FaceDepthTint);
    Square(4.0f, 40.0f, Solid(0x00FFFFFF), 1, 1);
    Render();
    // Depth values 2^34 / z >> 16: 13107 at z = 20, 6553 at z = 40; the tint takes
    // min(255, difference >> 3) from green and red.
    EXPECT_EQ(frame[kCentre], 0x000000FFu);
    EXPECT_EQ(engine_state.zbuffer[kCentre], 13107);
    EXPECT_EQ(frame[kCentre + 24 + 24 * 640], 0x00FFFFFFu);  // outside the tinted square
}

TEST_F(Passes, MirrorFacesDrawOnlyTheirBlendOverTheReflection)
{
    Square(1.0f, 20.0f, Solid(0x00FFFFFF), FaceMirror, FaceMirror | FaceBlendHalf);
    Render();
    EXPECT_EQ(frame[kFirstFace], 0u);            // a mirror alone draws nothing (no reflection yet)
    EXPECT_EQ(frame[kSecondFace], 0x007F7F7Fu);  // its blended face, over black
}

}  // namespace
