// The exit sequence as velq-scene plays it, for `render` and `view`: the scene
// over a page that starts as the background picture (or black), captured as the
// standard texture; then frame after frame, each at its tick of 1/50 second
// (t = tick / 5 tenths), rendered over the page (never cleared), darkened by
// depth, and from the tick at which the sequence fades by itself (t past 268.8)
// darkened by the fade, until the fade is through. Played one frame per tick from
// tick 0, the frames are the ones the exit sequence shows on a clock that moves
// one tick per frame.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine3d/keyframe.h"
#include "engine3d/scene.h"

enum { FRAME_WIDTH = 640, FRAME_HEIGHT = 480 };

struct ScenePlayer {
    std::string scene_path, background;
    Scene scene = {};
    int running = 0;             // the engine holds the scene
    std::vector<uint32_t> page;  // FRAME_WIDTH x FRAME_HEIGHT
    std::vector<uint32_t> background_page;
    long tick = -1;          // the tick of the frame in the page, -1 before the first
    long fade_start = -1;    // the tick the fade began at, -1 before
    float scene_end = 0.0f;  // the end of the scene's own animation, in tenths
};

// The last tick whose frame the exit sequence shows when no key is pressed (1472,
// at t = 294.4): the fade starts at the first tick past 268.8 and lasts 128 ticks.
long ExitLastTick();

// Starts the engine with the scene (from inside its folder, which stays entered)
// and the page with the background picture; 0, or the exit status after a message.
int StartPlayer(ScenePlayer *player, const std::string &scene_path, const std::string &background);
// Releases the scene and the engine; safe when not started.
void StopPlayer(ScenePlayer *player);
// Loads the files again and starts over: the engine anew (the texture table
// never reuses a slot), the background, tick -1. 0, or the exit status after a
// message; the player is stopped then.
int RestartPlayer(ScenePlayer *player);
// Draws the frame of `tick` (later than player->tick) seen from `camera` into the
// page, as the exit sequence draws it; the emitters then move on by one frame.
// 0 when the sequence has ended before that tick (the page keeps what it had).
int PlayTick(ScenePlayer *player, long tick, Placement camera);
