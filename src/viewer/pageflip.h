// The page-flip blend: the page on screen fades out by subtraction while the new
// page fades in by subtraction, so the mid-point is darker than either page.
#pragma once
#include <cstdint>

// Blends `pixel_count` pixels. `destination` holds the new page and receives the
// result; `old` is the page still on screen. `progress` is limited to 0..255 (a
// negative progress counts as 0). mmx_present (image/pixels.h) picks the path:
//   packed: every byte (top byte included) = sat(sat(old - p) + sat(new - (255 - p)))
//   plain:  every colour channel = max(0, old - p) + max(0, new - (256 - p)), which
//           stays within a byte; the top byte is the sum of both top bytes (modulo 256).
void PageFlipBlend(uint32_t *destination, const uint32_t *old, int progress, int pixel_count);

// The two paths on their own, for tests and benchmarks.
void PageFlipBlendPacked(uint32_t *destination, const uint32_t *old, int progress, int pixel_count);
void PageFlipBlendPlain(uint32_t *destination, const uint32_t *old, int progress, int pixel_count);
