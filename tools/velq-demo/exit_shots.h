// Faults of the exit scene found in play-run shots of its two copies (scene.h),
// taken at the same ticks: shots "tNNNN.png" of the marked copy in one folder,
// of the bare copy in another. Three measures, each with its limit:
// - stand-ins: pixels of the marker colour (red and blue each at least
//   EXIT_MARKER_MARGIN above green) in a marked shot where the bare shot has
//   none (a lens flare's ring may be that colour in both): none may show;
// - stripes: in a bare shot, a receiver pixel (plain green: red and blue at most
//   EXIT_RECEIVER_TINT, green at least EXIT_RECEIVER_GREEN) darker by more than EXIT_DIP than
//   both its receiver neighbours above and below (or left and right); a run of
//   such pixels along the row (or column) longer than EXIT_STRIPE_RUN is a stripe,
//   a shadow the stage casts on itself: none may show;
// - shadow edges: the marked copy's lamp takes from each receiver pixel what the
//   bare copy's does not: half its pattern's share where the pixel is lit (one
//   of nine steps of EXIT_PATTERN_STEP, one value per texel, differing between
//   texels up to two apart: the page averages a copy over its shadowed fill),
//   half of the fixed 102 where the hand's shadow falls (EXIT_SHADOW_LOSS),
//   nothing where the lamp does not reach (the cells drawn plainly). Where a lit
//   pixel has a neighbour in shadow, the texel it lies in (a run of pixels of its
//   loss, ended by another texel's or by shadow) reaches at most EXIT_SHADOW_EDGE
//   pixels away from the shadow: the height of the steps the shadow's edge
//   makes. One pixel more is allowed in at most EXIT_JITTER_PERCENT of all the
//   edge's pixels: the fill starts the texel coordinates of each triangle's row
//   at the triangle's edge, not at the first pixel's centre, so a texel where
//   two triangles meet can gain a pixel. A run that leaves the lit receivers
//   first, or goes on past 64 pixels, is not counted. A shadow pixel beside
//   EXIT_CUT_RUN plain ones in a row is a shadow cut off where the lamp's view
//   ends (or where a surface that takes no shadow begins): none may show.
#pragma once
#include <string>

#include "pictures.h"

enum {
    EXIT_MARKER_MARGIN = 32,
    EXIT_RECEIVER_TINT = 8,
    EXIT_RECEIVER_GREEN = 32,
    EXIT_DIP = 24,
    EXIT_STRIPE_RUN = 3,
    EXIT_SHADOW_LOSS = 51,
    EXIT_PATTERN_STEP = EXIT_PATTERN_MASK_STEP / 2,  // the page averages the mask's share by half
    EXIT_SHADOW_EDGE = 2,
    EXIT_JITTER_PERCENT = 1,
    EXIT_CUT_RUN = 8,
};

// Prints a line for every shot with a fault and a summary of all; 1 when no
// shot has one (and the hand's shadow was seen), else 0.
int MeasureExitShots(const std::string &marked_folder, const std::string &bare_folder);
