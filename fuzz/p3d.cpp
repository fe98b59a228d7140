// Arbitrary bytes as a P3D scene: the loader must refuse or load them without
// reading past the file, and what loads is drawn (from a few cameras, at a few
// times, through every pass) without drawing outside the page; the scene is then
// released. Under ASan and UBSan.
#include "engine3d_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int home = EnterWithInput("input.p3d", data, size);
    Scene scene;
    if (LoadScene(&scene, "input.p3d")) {
        static const Placement cameras[] = {{0, 0, 30, 0, 0, 0}, {0, -5, 0, 0.4f, 2.5f, 0.1f}};
        static const float times[] = {0.0f, 7.3f, 1e9f};
        RenderFuzzFrames(&scene, cameras, 2, times, 3);
    }
    if (scene.header.object_count != 0 && !scene.objects) abort();
    FreeScene(&scene);
    LeaveFuzzMagazine(home);
    return 0;
}
