// The pictures of the demo magazine, each drawn from scratch (canvas.h) at the
// size the viewer places it: the four screen pictures, the clock digits, the
// article pictures, the splash picture and the window icon.
#pragma once
#include <string>
#include <vector>

#include "canvas.h"

enum PictureFormat { PICTURE_JPEG, PICTURE_BMP, PICTURE_BMP8 };  // BMP8: the red channel as palette index

struct PicturePlan {
    const char *name;  // file name as the magazine names it
    int width, height;
    int format;  // PictureFormat
    int keyed;   // 1: magenta 0xFF00FF marks transparent pixels
    Canvas (*draw)();
};

// Every picture of the magazine archive, in a fixed order.
extern const PicturePlan magazine_pictures[];
extern const int magazine_picture_count;
// Pictures of the exit scene (standard texture, flare sprite, spotlight mask and
// the scene's textures), packed with the magazine.
extern const PicturePlan scene_pictures[];
extern const int scene_picture_count;
// Picture i of scene_pictures as a copy of the exit scene for its checks draws
// it (an ExitSceneVariant, scene.h): the stand-ins' texture a magenta marker,
// the floor's plain green (the copies put it on the page too), and in the marked
// copy the lamp's mask a pattern of its texels, nine values EXIT_PATTERN_MASK_STEP
// apart.
PicturePlan ScenePictureFor(int i, int variant);
enum { EXIT_PATTERN_MASK_STEP = 4 };
// Pictures the shell loads from build/res (splash and window icon).
extern const PicturePlan shell_pictures[];
extern const int shell_picture_count;

// The desktop's icon, `size` pixels a side: the window icon's mark on a transparent
// square, pixels 0xAARRGGBB.
std::vector<uint32_t> DrawDesktopIcon(int size);

// Clock digits: ten cells side by side. Six pixels wide, so that the clock's four
// digits drawn from x 611 (611 + 3 * 6 + 4 + 6 = 639) stay inside a 640-wide screen.
enum { CLOCK_DIGIT_WIDTH = 5, CLOCK_DIGIT_HEIGHT = 11 };
