/*
 * Loads the exit scene and its camera path into engine_state, and releases them.
 */
#include "engine3d/hand.h"
#include "engine3d/engine.h"

#include <cstdio>
#include <cstring>

int LoadHandModel()
{
    fputs("+ loading 3d\n", stdout);
    return LoadScene(&engine_state.hand_scene, HAND_MODEL_FILE);
}

int LoadHandPath() { return LoadCameraPath(&engine_state.hand_path, HAND_PATH_FILE); }

void FreeHandScene()
{
    FreeScene(&engine_state.hand_scene);
    // The path is zeroed, the same state LoadCameraPath leaves after a failed load.
    memset(&engine_state.hand_path, 0, sizeof engine_state.hand_path);
}
