// Engine start-up and shut-down: the texture table's fixed slots, the viewport
// (the rasteriser's, set through raster.h), the reflection and shadow tables, the
// flare sprites, the depth buffer, and the release of all of it.
#pragma once
#include <cstdint>

#include "engine3d/flares.h"
#include "engine3d/keyframe.h"
#include "engine3d/lights.h"
#include "engine3d/pipeline.h"
#include "engine3d/scene.h"
#include "engine3d/texture.h"

// The step of InitEngine that failed, or 0.
enum EngineError {
    ENGINE_OK = 0,
    ENGINE_ENV_MAP = 1,        // "$env$" and its table
    ENGINE_SHADOW_SLOT = 2,    // "$shadow$"
    ENGINE_FLARES = 3,         // the flare sprites ("lens.bmp" missing or unreadable)
    ENGINE_DEPTH_SHADOW = 4,   // depth map and light mask
    ENGINE_ROUNDING = 5,       // the rounding mode cannot be set and read back
    ENGINE_ZBUFFER = 6,        // depth buffer allocation
    ENGINE_ZBUFFER_ALIGN = 7,  // depth buffer at an odd address
};

// What an engine_error code means, for the line after the failure report.
const char *EngineErrorText(int code);

// Everything the engine keeps between calls, in one place. The frame part is what
// one frame's drawing reads and changes; the rest is made by InitEngine and the
// loads and released by ShutdownEngine and FreeHandScene. The rasteriser's own
// target (viewport, clip, projection) is raster_state, one layer down.
struct EngineState {
    // ---- the frame
    int engine_width, engine_height;  // the frame size InitEngine was given
    int16_t *zbuffer;                 // engine_width x engine_height depth values
    Matrix4 CurrentMatrix;            // the single working transform (pipeline.h)
    int flash;                        // whole-frame brightening accumulated by one frame's flares
    int engine_error;                 // the EngineError of the last failed InitEngine, or 0

    // ---- made at start-up, released at shut-down
    TextureTable texture_table;  // fixed table of TEXTURE_SLOTS slots (texture.h)
    int env_slot;                // index of "$env$"
    int shadow_slot;             // index of "$shadow$"
    int32_t *screen_env_table;   // the 256 x 256 frame-pixel indices "$env$" is copied through
    uint32_t *lens_sprite[LENS_SPRITES];
    int lens_size[LENS_SPRITES];  // sides at the viewport width: 160, 96, 76, 56, 14 at 640
    int16_t *depth_map;           // 256 x 256 depth values seen from a ZSHADOW light
    uint8_t *light_mask;          // 256 x 256 bytes: "zs_mask.bmp", or all 0 without it
    BumpLight bump_light;         // the light spot all BUMP objects share (lights.h)

    // ---- the exit scene and what its loads reported (hand.h, scene.h)
    Scene hand_scene;
    CameraPath hand_path;
    MissingTexture scene_missing[SCENE_MISSING_RECORDS];
    int scene_missing_count;                         // records kept; SCENE_MISSING_RECORDS + 1 when more were found
    void (*load_diagnostic_sink)(const char *line);  // the loaders' lines; standard output by default
};
extern EngineState engine_state;

// The frame part back to its start: the identity transform, no flash, and the
// depth buffer (when there is one) cleared to farthest. Tests start from it.
void ResetEngineFrame();

// Starts the engine for frames of width x height; 1, or 0 with engine_error set.
// A failed start releases what it made (ShutdownEngine need not follow).
int InitEngine(int width, int height);
// Releases everything InitEngine made, then every texture still held (with the
// line "- still textures in cache: {NAME[REFS] ...}").
void ShutdownEngine();
// Sets the engine_width x engine_height depth values to 0 (farthest).
void ClearZBuffer();

enum { SCREEN_TEXTURE_WIDTH = 512, SCREEN_TEXTURE_HEIGHT = 256, SCREEN_TEXTURE_REFS = 1000000 };

// The exit sequence's capture of the last screen: `buffer` (512 x 256 pixels,
// taken over) is filled from `page` (engine_width x engine_height) by
// nearest-neighbour down-scaling and becomes texture slot 0, so that faces with
// the standard texture show the magazine's own screen.
void ScreenToTexture(uint32_t *buffer, const uint32_t *page);
