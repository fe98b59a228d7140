#include "exit_scene.h"

#include <cstdio>

#include "engine3d/engine.h"
#include "engine3d/keyframe.h"
#include "engine3d/scene.h"
#include "lint.h"

enum { FRAME_WIDTH = 640, FRAME_HEIGHT = 480 };

static void ReportWithReason(const char *file, const char *message, const char *reason)
{
    if (reason[0] == '-' && reason[1] == ' ') reason += 2;  // the loaders' lines start with "- "
    char text[320];
    snprintf(text, sizeof text, "%s (%s)", message, reason);
    ReportFault(file, 1, 1, 0, text);
}

// The model's textures are looked up while it loads, so the engine runs for the
// check; without "lens.bmp" the engine does not start and the hand is not tried.
void CheckExitScene()
{
    void (*sink)(const char *) = load_diagnostic_sink;
    load_diagnostic_sink = nullptr;  // the reasons go into the reports instead
    if (!InitEngine(FRAME_WIDTH, FRAME_HEIGHT)) {
        char message[64];
        snprintf(message, sizeof message, "- can't init kv3d! code %i", engine_error);
        ReportWithReason(engine_error == ENGINE_FLARES ? "lens.bmp" : "handp.p3d", message, EngineErrorText(engine_error));
        load_diagnostic_sink = sink;
        return;
    }
    Scene scene;
    if (!LoadScene(&scene, "handp.p3d")) ReportWithReason("handp.p3d", "- 3d model not loaded!", LastLoadProblem());
    FreeScene(&scene);
    CameraPath path;
    if (!LoadCameraPath(&path, "handp.pkf")) ReportWithReason("handp.pkf", "- 3d animation not loaded!", LastLoadProblem());
    ShutdownEngine();
    load_diagnostic_sink = sink;
}
