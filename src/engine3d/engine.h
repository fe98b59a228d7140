// Engine start-up and shut-down: the texture table's fixed slots, the viewport
// (the rasteriser's, set through raster.h), the reflection and shadow tables, the
// flare sprites, the depth buffer, and the release of all of it.
#pragma once
#include <cstdint>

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

extern int engine_error;
// What an engine_error code means, for the line after the failure report.
const char *EngineErrorText(int code);
extern int engine_width, engine_height;  // the frame size InitEngine was given
extern int16_t *zbuffer;                 // engine_width x engine_height depth values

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
