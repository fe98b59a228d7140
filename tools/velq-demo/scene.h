// The demo magazine's exit scene, until the magazine ships its animated hand: a
// small hand of boxes (a palm and four fingers that bend) wearing the standard
// texture, which the exit sequence replaces by the magazine's last screen; a
// camera path that swings round it; and the flare sprite. Written through the
// engine's own P3D and keyframe writers, the same bytes on every build.
#pragma once
#include <string>

// The three file names, as the viewer loads them.
extern const char *const kSceneFiles[3];  // "handp.p3d", "handp.pkf", "lens.bmp"

// Writes the three files into `folder`; 0 after a message on standard error.
int WriteExitScene(const std::string &folder);

// Starts the engine in the current (magazine) directory and loads the scene and
// its path as start-up does; 1 when all of it loads, else 0 with the reason in
// `problem`.
int CheckExitScene(std::string *problem);
