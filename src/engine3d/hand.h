// The scene the exit sequence plays: the hand "handp.p3d" and its camera path
// "handp.pkf", loaded as the last steps of start-up and released at shut-down.
#pragma once

#include "engine3d/keyframe.h"
#include "engine3d/scene.h"

// The two files, in the magazine directory or its archive.
inline const char *const HAND_MODEL_FILE = "handp.p3d";
inline const char *const HAND_PATH_FILE = "handp.pkf";

// Prints the progress line "+ loading 3d" and loads "handp.p3d"; 0 when it does
// not load (the loader has printed why).
int LoadHandModel();
// Loads "handp.pkf"; 0 when it does not load.
int LoadHandPath();
// Releases the hand (safe when nothing was loaded).
void FreeHandScene();
