#include "engine3d/hand.h"

#include <cstdio>
#include <cstring>

Scene hand_scene;
CameraPath hand_path;

int LoadHandModel()
{
    fputs("+ loading 3d\n", stdout);
    return LoadScene(&hand_scene, "handp.p3d");
}

int LoadHandPath() { return LoadCameraPath(&hand_path, "handp.pkf"); }

void FreeHandScene()
{
    FreeScene(&hand_scene);
    memset(&hand_path, 0, sizeof hand_path);
}
