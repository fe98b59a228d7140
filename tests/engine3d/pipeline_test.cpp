// The frame pipeline's transforms: the camera, the order of an object chain, the
// inverse chain, the per-frame placement of lights and what a frame puts back,
// and the vertex normals.
#include <cmath>

#include "engine3d/pipeline.h"
#include "engine_fixtures.h"

namespace {

const float kHalfPi = 1.57079632679f;

void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// An object whose one key holds the given placement.
SceneObject *AddPlaced(Scene *scene, int type, Placement p, int parent)
{
    SceneObject *object = AddSceneObject(scene, type);
    SetObjectKeys(object, 1);
    const float values[6] = {p.x, p.y, p.z, p.ax, p.ay, p.az};
    for (int c = 0; c < 6; c++) object->track.channel[c][0] = values[c];
    SetObjectParent(object, parent);
    return object;
}

struct Pipeline : testing::Test {
    RoundDownScope round_down;
    Scene scene;
    void SetUp() override { BeginScene(&scene); }
    void TearDown() override { FreeScene(&scene); }
    void Prepare()
    {
        float end = 0.0f;
        PrepareTracks(&scene, &end);
    }
};

TEST_F(Pipeline, TheZeroCameraLooksAlongZWithYUp)
{
    SetCamera(0, 0, 0, 0, 0, 0);
    ExpectNear(TransformPoint(Vec3{0, 0, 10}), Vec3{0, 0, 10}, 0.0f);
    // The camera at (0, 0, -10) sees the origin 10 ahead; turned by the yaw -pi/2 it
    // looks along +x (the yaw EvalCameraPath gives a camera on -x looking at the origin).
    SetCamera(0, 0, 10, 0, 0, 0);
    ExpectNear(TransformPoint(Vec3{0, 0, 0}), Vec3{0, 0, 10}, 0.0f);
    SetCamera(0, 0, 0, 0, -kHalfPi, 0);
    ExpectNear(TransformPoint(Vec3{10, 0, 0}), Vec3{0, 0, 10});
    // Pitch: a point above the axis comes down onto it when the camera looks up.
    SetCamera(0, 0, 0, kHalfPi / 2, 0, 0);
    Vec3 p = TransformPoint(Vec3{0, 10, 10});
    EXPECT_NEAR(p.y, 0.0f, 1e-4f);
    EXPECT_NEAR(p.z, 14.1421f, 1e-3f);
}

// Parent chain 2 -> 1 -> 0: child first. Object 2 moves the point by (0, 0, 5),
// object 1 turns it a quarter about y, object 0 moves it by (10, 0, 0).
TEST_F(Pipeline, AChainAppliesTheChildFirst)
{
    AddPlaced(&scene, SUN, Placement{10, 0, 0, 0, 0, 0}, -1);
    AddPlaced(&scene, SUN, Placement{0, 0, 0, 0, kHalfPi, 0}, 0);
    AddPlaced(&scene, SUN, Placement{0, 0, 5, 0, 0, 0}, 1);
    Prepare();
    SetCamera(0, 0, 0, 0, 0, 0);
    ApplyObjectChain(0.0f, &scene, 2);
    // (1, 0, 0) -> (1, 0, 5) -> turned: (5, 0, -1) -> (15, 0, -1). Parent first would give (0, 0, -6).
    ExpectNear(TransformPoint(Vec3{1, 0, 0}), Vec3{15, 0, -1});
    EXPECT_EQ(RootObject(&scene, 2), 0);
    EXPECT_EQ(RootObject(&scene, 0), 0);
}

// Local transforms rotate about y, then z, then x, then translate.
TEST_F(Pipeline, AnObjectRotatesAboutYThenZThenX)
{
    SetCamera(0, 0, 0, 0, 0, 0);
    PushObjectTransform(0, 0, 0, kHalfPi, kHalfPi, 0);
    // (1, 0, 0) about y: (0, 0, -1); then about x: (0, 1, 0). The other order gives (0, 0, -1).
    ExpectNear(TransformPoint(Vec3{1, 0, 0}), Vec3{0, 1, 0});
}

TEST_F(Pipeline, TheInverseChainUndoesTheChain)
{
    AddPlaced(&scene, SUN, Placement{3, -2, 7, 0.3f, 1.1f, -0.4f}, -1);
    AddPlaced(&scene, SUN, Placement{-5, 1, 2, -0.8f, 0.2f, 2.0f}, 0);
    Prepare();
    SetCamera(0, 0, 0, 0, 0, 0);
    ApplyInverseChain(0.0f, &scene, 1);
    ApplyObjectChain(0.0f, &scene, 1);
    ExpectNear(TransformPoint(Vec3{4, -9, 13}), Vec3{4, -9, 13});
    // And world space to object space: the chain's own image of a point comes back to it.
    SetCamera(0, 0, 0, 0, 0, 0);
    ApplyObjectChain(0.0f, &scene, 1);
    Vec3 world = TransformPoint(Vec3{1, 2, 3});
    SetCamera(0, 0, 0, 0, 0, 0);
    ApplyInverseChain(0.0f, &scene, 1);
    ExpectNear(TransformPoint(world), Vec3{1, 2, 3});
}

// A frame moves a light into its mesh's space and a flare into world space, and
// puts both positions back afterwards; the mesh's camera-space vertices stay.
TEST_F(Pipeline, AFramePlacesLightsAndPutsTheirPositionsBack)
{
    Mesh *mesh = AddMesh(&scene, 3, 1);
    mesh->model[1] = Vec3{1, 0, 0};
    mesh->model[2] = Vec3{0, 1, 0};
    SetFace(mesh, 0, 0, 1, 2, "", "", FaceLit);
    SetObjectKeys(&scene.objects[0], 1);
    scene.objects[0].track.channel[KEY_X][0] = 100.0f;  // the mesh stands at x = 100
    SceneObject *light = AddSceneObject(&scene, SHADOW);
    light->light->position = Vec3{0, 0, 0};
    light->light->model = 0;
    SceneObject *sun = AddPlaced(&scene, SUN, Placement{0, 50, 0, 0, 0, 0}, -1);
    sun->flare->position = Vec3{1, 1, 1};
    Prepare();

    std::vector<uint32_t> frame(640 * 480);
    std::vector<int16_t> depth(640 * 480);
    SetViewport(640, 480);
    SetDepthBuffer(depth.data());
    RenderScene(frame.data(), &scene, 0.0f, Placement{0, 0, 20, 0, 0, 0});
    // Camera space: the camera looks from z = -20.
    ExpectNear(mesh->camera[1], Vec3{101, 0, 20});
    ExpectNear(light->light->camera, Vec3{0, 0, 20});
    ExpectNear(light->light->position, Vec3{0, 0, 0});
    ExpectNear(sun->flare->position, Vec3{1, 1, 1});
    SetDepthBuffer(nullptr);
}

TEST_F(Pipeline, VertexNormalsAreAreaWeightedAndUnitLength)
{
    Mesh *mesh = AddMesh(&scene, 4, 2);
    mesh->camera[0] = Vec3{0, 0, 10};
    mesh->camera[1] = Vec3{0, 1, 10};
    mesh->camera[2] = Vec3{1, 0, 10};
    mesh->camera[3] = Vec3{0, 0, 11};
    SetFace(mesh, 0, 0, 1, 2, "", "", 1);  // in the plane z = 10
    SetFace(mesh, 1, 0, 2, 3, "", "", 1);  // in the plane y = 0
    ComputeVertexNormals(mesh);
    ExpectNear(mesh->normals[1], Vec3{0, 0, -1});
    ExpectNear(mesh->normals[3], Vec3{0, -1, 0});
    float s = 1.0f / sqrtf(2.0f);  // two faces of equal area
    ExpectNear(mesh->normals[0], Vec3{0, -s, -s});
}

}  // namespace
