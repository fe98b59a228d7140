#include "engine3d/hand.h"

#include <cstdio>
#include <cstring>

Scene hand_scene;
CameraPath hand_path;

int LoadHandModel()
{
    fputs("+ loading 3d\n", stdout);
    return LoadScene(&hand_scene, HAND_MODEL_FILE);
}

int LoadHandPath() { return LoadCameraPath(&hand_path, HAND_PATH_FILE); }

void FreeHandScene()
{
    FreeScene(&hand_scene);
    memset(&hand_path, 0, sizeof hand_path);
}
