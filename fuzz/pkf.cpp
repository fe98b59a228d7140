// Arbitrary bytes as a keyframe file: the loader must refuse or load them without
// reading past the file or the path's tables; a loaded path is evaluated before,
// between, at and after its keys and a small scene is drawn from it, without
// drawing outside the page. Under ASan and UBSan.
#include <cmath>

#include "engine3d/writer.h"
#include "engine3d_fuzz.h"

// Two triangles facing the origin, one textured, one plain, built once.
static Scene *TargetScene()
{
    static Scene scene;
    static int built = 0;
    if (built) return &scene;
    built = 1;
    BeginScene(&scene);
    for (int m = 0; m < 2; m++) {
        Mesh *mesh = AddMesh(&scene, 3, 1);
        mesh->model[0] = Vec3{-10, -10, (float)m};
        mesh->model[1] = Vec3{0, 10, (float)m};
        mesh->model[2] = Vec3{10, -10, (float)m};
        mesh->faces[0].vertex[1] = 1;
        mesh->faces[0].vertex[2] = 2;
        mesh->faces[0].second[1] = 15.0f;
        mesh->faces[0].flags = m == 0 ? 1 : FaceAffine | FaceWire;
    }
    return &scene;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int home = EnterWithInput("input.pkf", data, size);
    static CameraPath path;
    if (LoadCameraPath(&path, "input.pkf")) {
        if (path.position.count < 1 || path.position.count > PATH_MAX_KEYS) abort();
        if (path.target.count < 1 || path.target.count > PATH_MAX_KEYS) abort();
        RoundDownScope round_down;
        const float times[] = {-3.0f, 0.0f, path.length * 0.5f, path.length, path.length + 1.0f, NAN, INFINITY};
        Placement cameras[7];
        for (int i = 0; i < 7; i++) cameras[i] = EvalCameraPath(&path, times[i]);
        RenderFuzzFrames(TargetScene(), cameras, 7, times, 1);
    }
    LeaveFuzzMagazine(home);
    return 0;
}
