// The exit scene of the demo magazine: the reader's last screen standing as a
// page on a floating stage, the hand (hand.h) sliding in before it, a standing
// mirror, a lamp that lights the stage through a ZSHADOW light (its lens flare a
// SUN), sparkles from the index fingertip, a dome of night sky around it all,
// and the camera's path. Built in code, the same on every build.
//
// The camera's first key frames the page exactly as the screen was (the page is
// 1600 x 1200 units, 800 units ahead: a 90-degree view), so the first frame is
// the reader's screen; the hand's shadow reaches it before the hand does, and
// then the camera pulls back and goes round the stage.
//
// World: y up, the floor's top at y = 0, the page in the plane z = 600 facing -z.
#pragma once
#include <string>

#include "engine3d/keyframe.h"
#include "engine3d/scene.h"

// Length of the hand's tracks and the camera path, tenths of a second: beyond
// the fade's end (about 295) and the sequence's own end (320).
constexpr float EXIT_SCENE_LENGTH = 320.0f;

// The scene as the reader sees it, or one of two copies that let a script find
// faults in play-run shots of it (tests/magazine/exit_frames.sh):
// - EXIT_MARKED: the shadow stand-ins wear a marker colour (magenta), the page and
//   the floor one plain green, and the lamp's mask a pattern of its texels, nine
//   values EXIT_PATTERN_MASK_STEP apart (every texel of the lamp's depth map
//   shows as a cell);
// - EXIT_BARE: no stand-ins (the hand casts no shadow), the page and floor plain
//   green: every shadow left on them is one the stage casts on itself.
// Both keep every shape, track and path of the scene as shown.
enum ExitSceneVariant { EXIT_AS_SHOWN, EXIT_MARKED, EXIT_BARE };

// Builds the scene (after BeginScene) and the camera path; 0 when memory runs out.
int BuildExitScene(Scene *scene, CameraPath *path, ExitSceneVariant variant = EXIT_AS_SHOWN);

// The scene and path files, as start-up loads them.
extern const char *const kSceneFiles[2];  // "handp.p3d", "handp.pkf"

// Writes the two files into `folder`; 0 after a message on standard error.
int WriteExitScene(const std::string &folder, ExitSceneVariant variant = EXIT_AS_SHOWN);

// Starts the engine in the current (magazine) directory and loads the scene and
// its path as start-up does; 1 when all of it loads, else 0 with the reason in
// `problem`.
int CheckExitScene(std::string *problem);
