/*
 * Plays the exit sequence frame by frame for render and view. StartPlayer brings up the engine
 * with the scene, paints the background page and captures it as the standard texture. PlayTick
 * then draws each tick's frame over that same page, records the tick at which the fade becomes
 * due, and darkens every later frame by an amount that grows with each tick. StopPlayer undoes
 * StartPlayer, and RestartPlayer runs the two in turn.
 */
#include "player.h"

#include <cstring>

#include "engine3d/engine.h"
#include "engine3d/exit.h"
#include "files/memory.h"
#include "image/picture.h"
#include "image/pixels.h"
#include "raster/raster.h"
#include "scene_tool.h"

// Steps from tick 0 to the first tick whose time makes the fade due, then adds the number of fade
// steps, under the same rounding the frames use.
long ExitLastTick()
{
    RoundDownScope round_down;
    long first = 0;
    while (!ExitFadeIsDue(ExitTime((unsigned)first))) first++;
    return first + 255 / EXIT_FADE_STEP;  // the last v of at most 255
}

// The page before the first frame: the background picture at the top-left, or black.
static int DrawBackground(ScenePlayer *player)
{
    // The page starts all black, so it stays black where the picture is missing or does not reach.
    player->background_page.assign((size_t)FRAME_WIDTH * FRAME_HEIGHT, 0);
    if (player->background.empty()) return 0;
    std::string name = EnterDirectoryOf(player->background);
    bitmap_t picture = LoadPicture(name.c_str());
    // Loading the picture changed the directory, so the scene's directory, which StartPlayer keeps
    // entered, is entered again.
    EnterDirectoryOf(player->scene_path);
    if (!picture.pixels) return Fail(player->background, "not a BMP or JPEG picture VELQ can read");
    DrawBMP(player->background_page.data(), FRAME_WIDTH, FRAME_HEIGHT, 0, 0, picture);
    MemFree(picture.pixels);
    return 0;
}

int StartPlayer(ScenePlayer *player, const std::string &scene_path, const std::string &background)
{
    player->scene_path = scene_path;
    player->background = background;
    player->tick = -1;
    player->fade_start = -1;
    if (int status = StartSceneEngine(scene_path, &player->scene)) {
        LeaveDirectory();
        return status;
    }
    player->running = 1;
    DetectMMX();  // as start-up does: the packed pixel paths (same results, faster)
    if (int status = DrawBackground(player)) {
        StopPlayer(player);
        return status;
    }
    player->page = player->background_page;
    uint32_t *capture = (uint32_t *)MemAlloc((size_t)SCREEN_TEXTURE_WIDTH * SCREEN_TEXTURE_HEIGHT * 4);
    if (!capture) {
        StopPlayer(player);
        return Fail(scene_path, "out of memory");
    }
    ScreenToTexture(capture, player->page.data());  // slot 0 owns it from here on
    // The rounding holds to the end of the function, covering the key-time sums in PrepareTracks.
    RoundDownScope round_down;
    player->scene_end = 0.0f;
    PrepareTracks(&player->scene, &player->scene_end);
    return 0;
}

void StopPlayer(ScenePlayer *player)
{
    if (!player->running) return;
    StopSceneEngine(&player->scene);
    LeaveDirectory();
    player->running = 0;
}

int RestartPlayer(ScenePlayer *player)
{
    StopPlayer(player);
    return StartPlayer(player, player->scene_path, player->background);
}

int PlayTick(ScenePlayer *player, long tick, Placement camera)
{
    // A tick past the end returns 0 before touching the page or the emitters.
    if (tick > ExitLastTick()) return 0;
    RoundDownScope round_down;
    float t = ExitTime((unsigned)tick);
    RenderExitFrame(player->page.data(), &player->scene, camera, t);
    // The tick at which the fade becomes due is only recorded and is not darkened. Each later tick
    // is darkened by EXIT_FADE_STEP times the ticks since then, so three ticks on it is three
    // steps.
    if (player->fade_start >= 0) {
        DarkAll(player->page.data(), FRAME_WIDTH * FRAME_HEIGHT, EXIT_FADE_STEP * (int)(tick - player->fade_start));
    } else if (ExitFadeIsDue(t)) {
        player->fade_start = tick;
    }
    player->tick = tick;
    // The emitters move on after the draw, so the next tick draws their next positions.
    AdvanceExitEmitters(&player->scene, t);
    return 1;
}
