// A small painter for the demo's pictures: shapes given as signed distance
// functions (negative inside, in shape units), filled with a paint and
// anti-aliased by supersampling each pixel along the shape's edge.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "types.h"

namespace mkdemo {

// Straight (not premultiplied) colour, each channel 0..1.
struct Colour {
    f32 r = 0, g = 0, b = 0, a = 0;
};

Colour Rgb(u32 rgb, f32 alpha = 1.0f);
Colour Mix(const Colour& from, const Colour& to, f32 t);
Colour Scale(const Colour& colour, f32 brightness);

struct Point {
    f32 x = 0, y = 0;
};

struct Bounds {
    f32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Bounds Grow(f32 by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// A region: its signed distance at a point and a box that holds all of it.
struct Shape {
    std::function<f32(f32 x, f32 y)> distance;
    Bounds bounds;
};

using Paint = std::function<Colour(f32 x, f32 y)>;

class Canvas {
  public:
    Canvas(u32 width, u32 height, Colour fill = {});

    u32 Width() const { return width; }
    u32 Height() const { return height; }
    const Colour& At(u32 x, u32 y) const { return pixels[y * width + x]; }
    void Set(u32 x, u32 y, const Colour& colour) { pixels[y * width + x] = colour; }
    // Source-over compositing of colour, weighted by coverage 0..1.
    void Blend(u32 x, u32 y, const Colour& colour, f32 coverage);
    // Copies another canvas in at (x, y), compositing it over this one;
    // enlarged scale times, each source pixel a scale x scale square (the
    // previews, to judge small pictures).
    void Draw(const Canvas& source, i32 x, i32 y, u32 scale = 1);
    // 8-bit RGBA, rows top first, with an ordered dither against banding.
    std::vector<u8> ToRgba8(bool dither = true) const;

  private:
    u32 width;
    u32 height;
    std::vector<Colour> pixels;
};

// How canvas pixels map to shape units: shape = (pixel - origin) * scale.
// A non-square scale draws a picture meant to be shown squeezed.
struct View {
    f32 originX = 0, originY = 0;
    f32 scaleX = 1, scaleY = 1;
};

// Fills the shape with the paint (evaluated in shape units). samples x
// samples points per pixel decide the coverage where an edge passes.
void FillShape(Canvas& canvas, const Shape& shape, const Paint& paint, const View& view = {},
               u32 samples = 4);

// Shapes.
Shape Circle(f32 cx, f32 cy, f32 radius);
Shape RoundedRect(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius);
// A closed polygon, inside by the even-odd rule.
Shape Polygon(std::vector<Point> points);
// Line segments with round caps, each half width thick on both sides.
struct Segment {
    Point a, b;
};
Shape Strokes(std::vector<Segment> segments, f32 halfWidth);
Shape Grow(const Shape& shape, f32 by);
Shape Union(const Shape& a, const Shape& b);
Shape Subtract(const Shape& from, const Shape& cut);
Shape Translate(const Shape& shape, f32 dx, f32 dy);

// Paints.
Paint Solid(const Colour& colour);
struct GradientStop {
    f32 at;
    Colour colour;
};
Paint LinearGradient(Point from, Point to, std::vector<GradientStop> stops);
Paint RadialGradient(Point centre, f32 radius, std::vector<GradientStop> stops);
Colour SampleStops(const std::vector<GradientStop>& stops, f32 t);

// A line-drawn capital alphabet (A-Z, 0-9 and a few signs) for titles and
// captions. Glyphs are 4 units wide and 6 high, the pen moving 5 units per
// letter; LayoutText scales them to the cap height and returns the strokes.
std::vector<Segment> LayoutText(const std::string& text, f32 x, f32 baseline, f32 capHeight,
                                f32 letterSpacing = 0.0f, f32 widthScale = 1.0f);
f32 TextWidth(const std::string& text, f32 capHeight, f32 letterSpacing = 0.0f, f32 widthScale = 1.0f);

// A deterministic generator, so the demo data is the same on every build.
class Noise {
  public:
    explicit Noise(u32 seed) : state(seed) {}
    u32 Next();
    // Uniform in [0, 1).
    f32 Unit();
    // Uniform in [-1, 1).
    f32 Signed() { return Unit() * 2.0f - 1.0f; }

  private:
    u32 state;
};

// Smooth 1-D value noise with octaves, about -1..1, repeating every period.
f32 FractalNoise1D(f32 x, u32 seed, u32 octaves, u32 period);

} // namespace mkdemo
