// Drawing surface of the demo builder: a picture in VELQ's pixel format
// (0x00RRGGBB, top row first) and the few painting operations the generated
// pictures are made of. Shapes are described by signed distance functions and
// drawn with one pixel of anti-aliasing; text goes through VELQ's own font
// engine, rendered at twice the size and averaged down for smoother edges.
// Everything here is deterministic: the same calls always give the same pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
    float r, g, b;  // 0..255
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

// A distance in pixels from the shape's edge: negative inside, positive outside.
typedef std::function<float(float x, float y)> ShapeDistance;

Canvas MakeCanvas(int width, int height, Rgb fill);
Rgb ReadPixel(const Canvas &canvas, int x, int y);
void BlendPixel(Canvas &canvas, int x, int y, Rgb colour, float alpha);
void AddPixel(Canvas &canvas, int x, int y, Rgb colour, float amount);
Rgb MixColour(Rgb a, Rgb b, float t);

// Vertical gradient through evenly spaced colour stops over rows y0..y1-1.
void FillVertical(Canvas &canvas, int x0, int y0, int x1, int y1, const std::vector<Rgb> &stops);
// Horizontal gradient through evenly spaced stops over columns x0..x1-1.
void FillHorizontal(Canvas &canvas, int x0, int y0, int x1, int y1, const std::vector<Rgb> &stops);

// Fills the shape inside the box x0..x1-1, y0..y1-1 with colour at alpha.
void FillShape(Canvas &canvas, int x0, int y0, int x1, int y1, const ShapeDistance &shape, Rgb colour, float alpha);
// Fills the shape with the pixels of `source` (a canvas of the same size holding
// e.g. a gradient), blended by the shape's edge coverage.
void FillShapeFrom(Canvas &canvas, int x0, int y0, int x1, int y1, const ShapeDistance &shape, const Canvas &source);
// Draws the outline of a shape as a band `thickness` pixels wide centred on its edge.
void StrokeShape(Canvas &canvas, int x0, int y0, int x1, int y1, const ShapeDistance &shape, float thickness,
                 Rgb colour, float alpha);

ShapeDistance CircleShape(float cx, float cy, float radius);
ShapeDistance RoundRectShape(float x0, float y0, float x1, float y1, float radius);
ShapeDistance SegmentShape(float ax, float ay, float bx, float by, float half_width);
ShapeDistance PolygonShape(const std::vector<float> &xy);  // x, y pairs, any winding

// Adds a soft radial light (additive, falls off to nothing at radius).
void AddGlow(Canvas &canvas, float cx, float cy, float radius, Rgb colour, float strength);
// Adds fine monochrome grain of +-amount per channel from a fixed seed.
void AddGrain(Canvas &canvas, float amount, uint32_t seed);

// Deterministic pseudo-random numbers (xorshift32) for patterns and noise.
struct Random {
    uint32_t state;
};
uint32_t NextRandom(Random &random);
float RandomUnit(Random &random);  // 0 <= value < 1

// Fonts of the builder, opened once from the DejaVu folder.
enum BuilderFont { FONT_SANS, FONT_SANS_BOLD, FONT_SANS_OBLIQUE, FONT_MONO_BOLD, FONT_SERIF_BOLD, FONT_COUNT };
// Starts VELQ's font engine and opens every builder font; 0 (with a message) on failure.
int OpenBuilderFonts(const char *font_dir);
void CloseBuilderFonts();
// 1 when the font engine reported an error since the fonts were opened: a picture
// drawn then may lack text, so the build must not pass it off as finished.
int FontTroubleSeen();
// Width in pixels of text at size points (96 dpi).
int TextWidth(int font, int size, const char *text);
// Draws text with its pen at (x, baseline y) in colour at alpha.
void DrawText(Canvas &canvas, int font, int size, int x, int y, const char *text, Rgb colour, float alpha);
// Text with a soft dark shadow one pixel down and right, for text over pictures.
void DrawTextShadowed(Canvas &canvas, int font, int size, int x, int y, const char *text, Rgb colour);
// Coverage (0..1) of text drawn with its pen at (x, baseline y), canvas-sized.
std::vector<float> TextCoverage(int width, int height, int font, int size, int x, int y, const char *text);

// Keys a picture for magenta transparency: every pixel less than half inside the
// silhouette becomes 0xFF00FF, every other keeps its colour (nudged off 0xFF00FF
// should it be exactly that). Edges are hard on purpose: a half-blended pixel
// would show as a pink fringe on the page.
void ApplyColourKey(Canvas &canvas, const ShapeDistance &silhouette);
