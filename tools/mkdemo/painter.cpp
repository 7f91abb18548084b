/*
 * Paints pictures in software. A shape is a signed distance function with a bounding box, a paint
 * is a function from position to colour, and FillShape joins the two on a Canvas of floating-point
 * pixels, which ToRgba8 finally reduces to bytes. Shapes nest, because operators such as Grow and
 * Union wrap the distance functions of their arguments. Text becomes line segments in LayoutText,
 * the form that Strokes turns into a shape. The noise functions at the end give repeatable
 * variation from a seed.
 */
#include "mkdemo/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace mkdemo {

namespace {

constexpr f32 PI = 3.14159265358979f;

f32 Clamp01(f32 v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Projects the point onto the line and clamps to the ends: from (0,0)-(4,0), the point (6,0) gives
// t = 1.5, clamped to 1, and distance 2. A segment of no length measures to its single point,
// which lets Strokes draw dots.
f32 SegmentDistance(f32 x, f32 y, const Point& a, const Point& b) {
    f32 dx = b.x - a.x, dy = b.y - a.y;
    f32 px = x - a.x, py = y - a.y;
    f32 len2 = dx * dx + dy * dy;
    f32 t = len2 > 0.0f ? Clamp01((px * dx + py * dy) / len2) : 0.0f;
    f32 ex = px - dx * t, ey = py - dy * t;
    return std::sqrt(ex * ex + ey * ey);
}

Bounds BoundsOf(const std::vector<Point>& points) {
    // Starts inside out so that the first point sets all four sides. An empty list leaves it so,
    // and Strokes tests for that case before calling.
    Bounds b{1e30f, 1e30f, -1e30f, -1e30f};
    for (const Point& p : points) {
        b.x0 = std::min(b.x0, p.x);
        b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x);
        b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

} // namespace

// Takes 0xRRGGBB and ignores higher bits: 0xFF8000 gives about (1, 0.5, 0).
Colour Rgb(u32 rgb, f32 alpha) {
    return {static_cast<f32>((rgb >> 16) & 0xFF) / 255.0f, static_cast<f32>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<f32>(rgb & 0xFF) / 255.0f, alpha};
}

// t is not clamped, so values outside 0 to 1 run past the two colours.
Colour Mix(const Colour& from, const Colour& to, f32 t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// Alpha is kept. Channels may rise above 1 here; they are held to range only in ToRgba8.
Colour Scale(const Colour& colour, f32 brightness) {
    return {colour.r * brightness, colour.g * brightness, colour.b * brightness, colour.a};
}

// Pixels are stored row by row. The width is widened first so the product is not computed in 32
// bits where size_t is larger.
Canvas::Canvas(u32 w, u32 h, Colour fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

// Source-over blending with colour not premultiplied by alpha. Over a clear pixel the new colour
// is taken whole; at half alpha over an opaque one the two are averaged and the result stays
// opaque.
void Canvas::Blend(u32 x, u32 y, const Colour& colour, f32 coverage) {
    if (x >= width || y >= height) return;
    f32 as = Clamp01(colour.a * coverage);
    // This return also keeps a above zero for the divisions below.
    if (as <= 0.0f) return;
    Colour& d = pixels[static_cast<size_t>(y) * width + x];
    f32 ad = d.a * (1.0f - as);
    f32 a = as + ad;
    d.r = (colour.r * as + d.r * ad) / a;
    d.g = (colour.g * as + d.g * ad) / a;
    d.b = (colour.b * as + d.b * ad) / a;
    d.a = a;
}

// Each source pixel becomes a block of scale by scale pixels, blended and not copied, so clear
// source pixels leave the target as it was. A scale of 0 draws nothing.
void Canvas::Draw(const Canvas& source, i32 x, i32 y, u32 scale) {
    for (u32 sy = 0; sy < source.height * scale; ++sy) {
        i32 ty = y + static_cast<i32>(sy);
        // Clipping is done on signed values, before the casts that would turn a negative position
        // into a huge one.
        if (ty < 0 || ty >= static_cast<i32>(height)) continue;
        for (u32 sx = 0; sx < source.width * scale; ++sx) {
            i32 tx = x + static_cast<i32>(sx);
            if (tx < 0 || tx >= static_cast<i32>(width)) continue;
            Blend(static_cast<u32>(tx), static_cast<u32>(ty), source.At(sx / scale, sy / scale), 1.0f);
        }
    }
}

std::vector<u8> Canvas::ToRgba8(bool dither) const {
    // A 4 x 4 ordered-dither matrix, tiled over the picture by the low two bits of x and y.
    static const f32 BAYER[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    std::vector<u8> out(pixels.size() * 4);
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = 0; x < width; ++x) {
            const Colour& c = pixels[static_cast<size_t>(y) * width + x];
            // The cast below truncates, so a fixed 0.5 rounds to nearest, while the matrix spreads
            // the rounding: 100.25 becomes 101 in 4 of every 16 pixels and 100 in the rest.
            f32 offset = dither ? (BAYER[(y & 3) * 4 + (x & 3)] + 0.5f) / 16.0f : 0.5f;
            f32 channels[4] = {c.r, c.g, c.b, c.a};
            for (u32 i = 0; i < 4; ++i) {
                // Alpha is not dithered: a speckled edge would show through the alpha test.
                f32 v = Clamp01(channels[i]) * 255.0f + (i == 3 ? 0.5f : offset);
                out[(static_cast<size_t>(y) * width + x) * 4 + i] = static_cast<u8>(std::min(v, 255.0f));
            }
        }
    }
    return out;
}

// A view maps pixels to shape units as (pixel - origin) * scale, so with scale 0.5 and origin 10
// the centre of pixel 14 lies at 2.25. Both scales must be nonzero, since the inverse mapping
// divides by them.
void FillShape(Canvas& canvas, const Shape& shape, const Paint& paint, const View& view, u32 samples) {
    if (samples == 0) samples = 1;
    // The larger scale is used so the margin holds on both axes. Half the diagonal of a square
    // pixel is about 0.71 of its side, just under the 0.75 below.
    f32 pixelSize = std::max(std::fabs(view.scaleX), std::fabs(view.scaleY));
    // Beyond this distance from the edge a pixel is wholly in or out.
    f32 sure = pixelSize * 0.75f;
    auto toPixelX = [&](f32 sx) { return sx / view.scaleX + view.originX; };
    auto toPixelY = [&](f32 sy) { return sy / view.scaleY + view.originY; };
    // A negative scale mirrors the picture and swaps the two ends, hence the min and max.
    f32 px0 = std::min(toPixelX(shape.bounds.x0), toPixelX(shape.bounds.x1));
    f32 px1 = std::max(toPixelX(shape.bounds.x0), toPixelX(shape.bounds.x1));
    f32 py0 = std::min(toPixelY(shape.bounds.y0), toPixelY(shape.bounds.y1));
    f32 py1 = std::max(toPixelY(shape.bounds.y0), toPixelY(shape.bounds.y1));
    // One spare pixel on each side leaves room for soft edges. For a shape wholly off the canvas
    // the first index exceeds the last and the loops do not run.
    i32 x0 = std::max(0, static_cast<i32>(std::floor(px0)) - 1);
    i32 y0 = std::max(0, static_cast<i32>(std::floor(py0)) - 1);
    i32 x1 = std::min(static_cast<i32>(canvas.Width()) - 1, static_cast<i32>(std::ceil(px1)) + 1);
    i32 y1 = std::min(static_cast<i32>(canvas.Height()) - 1, static_cast<i32>(std::ceil(py1)) + 1);
    f32 step = 1.0f / static_cast<f32>(samples);
    for (i32 y = y0; y <= y1; ++y) {
        for (i32 x = x0; x <= x1; ++x) {
            f32 cx = (static_cast<f32>(x) + 0.5f - view.originX) * view.scaleX;
            f32 cy = (static_cast<f32>(y) + 0.5f - view.originY) * view.scaleY;
            f32 d = shape.distance(cx, cy);
            f32 coverage;
            // Only pixels near the edge pay for the sample grid; the rest are settled by one
            // distance.
            if (d >= sure) {
                continue;
            } else if (d <= -sure) {
                coverage = 1.0f;
            } else {
                u32 inside = 0;
                for (u32 sy = 0; sy < samples; ++sy) {
                    for (u32 sx = 0; sx < samples; ++sx) {
                        f32 qx = (static_cast<f32>(x) + (static_cast<f32>(sx) + 0.5f) * step - view.originX) *
                                 view.scaleX;
                        f32 qy = (static_cast<f32>(y) + (static_cast<f32>(sy) + 0.5f) * step - view.originY) *
                                 view.scaleY;
                        if (shape.distance(qx, qy) < 0.0f) ++inside;
                    }
                }
                if (inside == 0) continue;
                // With 4 samples a side, 6 points inside out of 16 give a coverage of 0.375.
                coverage = static_cast<f32>(inside) / static_cast<f32>(samples * samples);
            }
            // The paint is asked once, at the pixel's centre; only the edge is sampled more
            // finely.
            canvas.Blend(static_cast<u32>(x), static_cast<u32>(y), paint(cx, cy), coverage);
        }
    }
}

// Distances are negative inside, zero on the edge and positive outside. Each shape here keeps this
// rule, and FillShape and the operators depend on it.
Shape Circle(f32 cx, f32 cy, f32 radius) {
    return {[=](f32 x, f32 y) { return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - radius; },
            {cx - radius, cy - radius, cx + radius, cy + radius}};
}

// Measures to an inner box smaller by the radius, then subtracts the radius, which rounds the
// corners. The radius should not exceed half the shorter side. For a 10 by 6 box of radius 1, the
// centre gives -2 - 1 = -3, its distance to the nearest side.
Shape RoundedRect(f32 x0, f32 y0, f32 x1, f32 y1, f32 radius) {
    f32 cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    f32 hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    return {[=](f32 x, f32 y) {
                f32 qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
                f32 ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
            },
            {x0, y0, x1, y1}};
}

Shape Polygon(std::vector<Point> points) {
    // Must come before the lambda, which moves the points away.
    Bounds bounds = BoundsOf(points);
    return {[pts = std::move(points)](f32 x, f32 y) {
                f32 best = 1e30f;
                bool inside = false;
                size_t n = pts.size();
                // j trails i and starts at the last point, so the outline closes itself.
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    const Point& a = pts[i];
                    const Point& b = pts[j];
                    best = std::min(best, SegmentDistance(x, y, a, b));
                    // Even-odd rule: each edge crossed to the right of the point flips the state,
                    // so areas covered twice become holes. Comparing with > on both ends counts a
                    // shared corner once and skips level edges, which would divide by zero.
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                        inside = !inside;
                }
                return inside ? -best : best;
            },
            bounds};
}

// Every segment gets round ends, so segments that meet are joined smoothly.
Shape Strokes(std::vector<Segment> segments, f32 halfWidth) {
    std::vector<Point> ends;
    for (const Segment& s : segments) {
        ends.push_back(s.a);
        ends.push_back(s.b);
    }
    Bounds bounds = ends.empty() ? Bounds{} : BoundsOf(ends).Grow(halfWidth);
    return {[segs = std::move(segments), halfWidth](f32 x, f32 y) {
                f32 best = 1e30f;
                for (const Segment& s : segs) {
                    // Cheap rejection on the box around the segment first.
                    f32 lo = std::min(s.a.x, s.b.x), hi = std::max(s.a.x, s.b.x);
                    // The gap along one axis is never more than the true distance, so a segment
                    // whose gap exceeds the best so far cannot win.
                    f32 gap = std::max(lo - x, x - hi);
                    if (gap > best) continue;
                    lo = std::min(s.a.y, s.b.y);
                    hi = std::max(s.a.y, s.b.y);
                    gap = std::max(lo - y, y - hi);
                    if (gap > best) continue;
                    best = std::min(best, SegmentDistance(x, y, s.a, s.b));
                }
                // With no segments this stays huge, so every point is outside.
                return best - halfWidth;
            },
            bounds};
}

// Lowering every distance moves the edge outward; a negative amount shrinks the shape. The lambda
// holds its own copy of the distance function, so the source shape need not outlive it.
Shape Grow(const Shape& shape, f32 by) {
    return {[d = shape.distance, by](f32 x, f32 y) { return d(x, y) - by; }, shape.bounds.Grow(by)};
}

Shape Union(const Shape& a, const Shape& b) {
    return {[da = a.distance, db = b.distance](f32 x, f32 y) { return std::min(da(x, y), db(x, y)); },
            {std::min(a.bounds.x0, b.bounds.x0), std::min(a.bounds.y0, b.bounds.y0),
             std::max(a.bounds.x1, b.bounds.x1), std::max(a.bounds.y1, b.bounds.y1)}};
}

Shape Subtract(const Shape& from, const Shape& cut) {
    // Negating the cut's distance swaps its inside and outside, and the maximum keeps what lies in
    // both. Cutting never enlarges a shape, so the first box still holds.
    return {[da = from.distance, db = cut.distance](f32 x, f32 y) { return std::max(da(x, y), -db(x, y)); },
            from.bounds};
}

Shape Translate(const Shape& shape, f32 dx, f32 dy) {
    // Moving the shape by dx means asking the old one about x - dx.
    return {[d = shape.distance, dx, dy](f32 x, f32 y) { return d(x - dx, y - dy); },
            {shape.bounds.x0 + dx, shape.bounds.y0 + dy, shape.bounds.x1 + dx, shape.bounds.y1 + dy}};
}

Paint Solid(const Colour& colour) {
    return [colour](f32, f32) { return colour; };
}

// Stops must be in rising order. Positions beyond either end take the end colour. With stops at 0,
// 0.5 and 1, t = 0.75 lies halfway between the last two. Two stops at one position make a hard
// edge.
Colour SampleStops(const std::vector<GradientStop>& stops, f32 t) {
    if (stops.empty()) return {};
    if (t <= stops.front().at) return stops.front().colour;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            f32 span = stops[i].at - stops[i - 1].at;
            f32 u = span > 0.0f ? (t - stops[i - 1].at) / span : 1.0f;
            return Mix(stops[i - 1].colour, stops[i].colour, u);
        }
    }
    return stops.back().colour;
}

Paint LinearGradient(Point from, Point to, std::vector<GradientStop> stops) {
    f32 dx = to.x - from.x, dy = to.y - from.y;
    f32 len2 = dx * dx + dy * dy;
    // When both ends coincide, t becomes 0 everywhere instead of 0 / 0.
    if (len2 <= 0.0f) len2 = 1.0f;
    return [=, s = std::move(stops)](f32 x, f32 y) {
        return SampleStops(s, ((x - from.x) * dx + (y - from.y) * dy) / len2);
    };
}

Paint RadialGradient(Point centre, f32 radius, std::vector<GradientStop> stops) {
    // A radius of zero or less is treated as 1 to keep the division valid.
    if (radius <= 0.0f) radius = 1.0f;
    return [=, s = std::move(stops)](f32 x, f32 y) {
        f32 dx = x - centre.x, dy = y - centre.y;
        return SampleStops(s, std::sqrt(dx * dx + dy * dy) / radius);
    };
}

// ---------------------------------------------------------------------------
// The line alphabet. Each glyph is a list of polylines on a 4 x 6 grid (y
// downward, 6 the baseline): "x,y" points, "/" to lift the pen, and arcs
// "(cx,cy,rx,ry,from,to)" in degrees, 0 pointing right and 90 down.

namespace {

// The width is the pen's advance in grid units, before the letter gap; a bare stem such as 'I' has
// none.
struct Glyph {
    f32 width;
    const char* path;
};

const std::map<char, Glyph>& Alphabet() {
    // Built on the first call and shared afterwards. There are no small letters, so callers must
    // pass capitals or get blanks.
    static const std::map<char, Glyph> glyphs = {
        {'A', {4, "0,6 2,0 4,6 / 0.7,4 3.3,4"}},
        {'B', {4, "0,6 0,0 2.7,0 (2.7,1.5,1.3,1.5,-90,90) 0,3 / 0,3 2.6,3 (2.6,4.5,1.4,1.5,-90,90) 0,6"}},
        {'C', {4, "(2,3,2,3,-40,-320)"}},
        {'D', {4, "0,0 0,6 1.5,6 (1.5,3,2.5,3,90,-90) 0,0"}},
        {'E', {4, "4,0 0,0 0,6 4,6 / 0,3 3,3"}},
        {'F', {4, "4,0 0,0 0,6 / 0,3 3,3"}},
        {'G', {4, "(2,3,2,3,-40,-360) 2.2,3"}},
        {'H', {4, "0,0 0,6 / 4,0 4,6 / 0,3 4,3"}},
        {'I', {0, "0,0 0,6"}},
        {'J', {4, "4,0 4,4.2 (2,4.2,2,1.8,0,180)"}},
        {'K', {4, "0,0 0,6 / 4,0 0,4 / 1.3,2.7 4,6"}},
        {'L', {4, "0,0 0,6 4,6"}},
        {'M', {5, "0,6 0,0 2.5,4 5,0 5,6"}},
        {'N', {4, "0,6 0,0 4,6 4,0"}},
        {'O', {4, "(2,3,2,3,0,360)"}},
        {'P', {4, "0,6 0,0 2.6,0 (2.6,1.6,1.4,1.6,-90,90) 0,3.2"}},
        {'Q', {4, "(2,3,2,3,0,360) / 2.6,4.4 4.2,6.2"}},
        {'R', {4, "0,6 0,0 2.6,0 (2.6,1.6,1.4,1.6,-90,90) 0,3.2 / 2.2,3.2 4,6"}},
        {'S', {4, "(2,1.5,1.9,1.5,-15,-270) (2,4.5,2,1.5,-90,165)"}},
        {'T', {4, "0,0 4,0 / 2,0 2,6"}},
        {'U', {4, "0,0 0,4 (2,4,2,2,180,0) 4,0"}},
        {'V', {4, "0,0 2,6 4,0"}},
        {'W', {5, "0,0 1.25,6 2.5,1.5 3.75,6 5,0"}},
        {'X', {4, "0,0 4,6 / 4,0 0,6"}},
        {'Y', {4, "0,0 2,3 4,0 / 2,3 2,6"}},
        {'Z', {4, "0,0 4,0 0,6 4,6"}},
        {'0', {4, "(2,3,2,3,0,360) / 3.1,1.3 0.9,4.7"}},
        {'1', {3, "0.3,1.2 1.7,0 1.7,6 / 0.3,6 3,6"}},
        {'2', {4, "(2,1.8,1.9,1.8,-160,20) 0,6 4,6"}},
        {'3', {4, "(2,1.5,1.9,1.5,-160,90) / (2,4.5,2,1.5,-90,160)"}},
        {'4', {4, "3,6 3,0 0,4.2 4,4.2"}},
        {'5', {4, "4,0 0.3,0 0.1,2.8 (1.9,4.1,2.1,1.9,-140,150)"}},
        {'6', {4, "(2,4.1,2,1.9,0,360) / (2,3.4,2,3.4,-180,-50)"}},
        {'7', {4, "0,0 4,0 1.5,6"}},
        {'8', {4, "(2,1.5,1.7,1.5,0,360) / (2,4.5,2,1.5,0,360)"}},
        {'9', {4, "(2,1.9,2,1.9,0,360) / (2,2.6,2,3.4,0,130)"}},
        {'-', {2, "0,3.5 2,3.5"}},
        {'.', {0, "0,5.9 0,6"}},
        {',', {1, "1,5.6 0.3,7"}},
        {'!', {0, "0,0 0,4 / 0,5.9 0,6"}},
        {'?', {4, "(2,1.6,2,1.6,-160,60) 2,3.8 2,4.2 / 2,5.9 2,6"}},
        {'\'', {0, "0,0 0,1.6"}},
        {':', {0, "0,1.9 0,2 / 0,5.9 0,6"}},
        {'/', {3, "3,0 0,6"}},
        {'+', {4, "0,3 4,3 / 2,1 2,5"}},
        {'&', {4, "4,6 (1.5,1.4,1.2,1.4,40,-220) (1.7,4.4,1.7,1.6,-110,20) 4,3.2"}},
    };
    return glyphs;
}

// In grid units, where a capital is 6 high.
constexpr f32 SPACE_WIDTH = 2.5f;
constexpr f32 LETTER_GAP = 1.6f;

// Moves p only on success, so a caller can tell malformed text from a number.
bool ReadNumber(const char*& p, f32* out) {
    char* end = nullptr;
    f32 v = std::strtof(p, &end);
    if (end == p) return false;
    p = end;
    *out = v;
    return true;
}

// The glyph's polylines in grid units.
std::vector<std::vector<Point>> ParseGlyph(const char* path) {
    // Starts with one empty polyline so that points read before any "/" have a place to go.
    std::vector<std::vector<Point>> lines(1);
    const char* p = path;
    while (*p) {
        if (*p == ' ' || *p == ',') {
            ++p;
        } else if (*p == '/') {
            lines.emplace_back();
            ++p;
        } else if (*p == '(') {
            ++p;
            f32 v[6] = {};
            for (f32& value : v) {
                // Malformed text ends the parse and keeps the lines read so far.
                if (!ReadNumber(p, &value)) return lines;
                if (*p == ',') ++p;
            }
            if (*p == ')') ++p;
            f32 sweep = std::fabs(v[5] - v[4]);
            // One step per 10 degrees and at least two: a full circle gets 36 steps. Angles may
            // run downward, which draws the arc the other way.
            u32 steps = std::max(2u, static_cast<u32>(sweep / 10.0f));
            for (u32 i = 0; i <= steps; ++i) {
                f32 a = (v[4] + (v[5] - v[4]) * static_cast<f32>(i) / static_cast<f32>(steps)) * PI / 180.0f;
                // Arc points join the current polyline, so a straight line links them to the point
                // before.
                lines.back().push_back({v[0] + v[2] * std::cos(a), v[1] + v[3] * std::sin(a)});
            }
        } else {
            Point pt;
            if (!ReadNumber(p, &pt.x)) return lines;
            if (*p == ',') ++p;
            if (!ReadNumber(p, &pt.y)) return lines;
            lines.back().push_back(pt);
        }
    }
    return lines;
}

} // namespace

std::vector<Segment> LayoutText(const std::string& text, f32 x, f32 baseline, f32 capHeight,
                                f32 letterSpacing, f32 widthScale) {
    std::vector<Segment> segments;
    // Grid row 6 lands on the baseline: at capHeight 12 a unit is 2, so row 0 lies 12 above it and
    // a comma's tail at row 7 lies 2 below.
    f32 unit = capHeight / 6.0f;
    f32 unitX = unit * widthScale;
    f32 pen = x;
    const auto& glyphs = Alphabet();
    for (size_t i = 0; i < text.size(); ++i) {
        auto it = glyphs.find(text[i]);
        // A character without a glyph counts as a space, which advances the pen but gets no letter
        // gap.
        if (it == glyphs.end()) {
            pen += SPACE_WIDTH * unitX + letterSpacing;
            continue;
        }
        for (const auto& line : ParseGlyph(it->second.path)) {
            for (size_t k = 0; k + 1 < line.size(); ++k) {
                segments.push_back({{pen + line[k].x * unitX, baseline - (6.0f - line[k].y) * unit},
                                    {pen + line[k + 1].x * unitX, baseline - (6.0f - line[k + 1].y) * unit}});
            }
            // A lone point becomes a segment of no length, which Strokes draws as a round dot.
            if (line.size() == 1) {
                Point p{pen + line[0].x * unitX, baseline - (6.0f - line[0].y) * unit};
                segments.push_back({p, p});
            }
        }
        pen += it->second.width * unitX;
        if (i + 1 < text.size()) pen += LETTER_GAP * unitX + letterSpacing;
    }
    return segments;
}

// Repeats the pen advances of LayoutText, so change the two together. "AB" at capHeight 6 without
// extra spacing or stretching is 4 + 1.6 + 4 = 9.6 wide. The thickness of the strokes is not
// included.
f32 TextWidth(const std::string& text, f32 capHeight, f32 letterSpacing, f32 widthScale) {
    f32 unitX = capHeight / 6.0f * widthScale;
    f32 width = 0.0f;
    const auto& glyphs = Alphabet();
    for (size_t i = 0; i < text.size(); ++i) {
        auto it = glyphs.find(text[i]);
        width += (it == glyphs.end() ? SPACE_WIDTH : it->second.width) * unitX;
        if (it == glyphs.end()) {
            width += letterSpacing;
        } else if (i + 1 < text.size()) {
            width += LETTER_GAP * unitX + letterSpacing;
        }
    }
    return width;
}

// ---------------------------------------------------------------------------

u32 Noise::Next() {
    // xorshift32: small, fast and the same everywhere.
    state ^= state << 13;
    // Zero maps to itself under these shifts, so the state must start nonzero.
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

f32 Noise::Unit() {
    // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24, so the result is
    // at least 0 and always below 1.
    return static_cast<f32>(Next() >> 8) / 16777216.0f;
}

namespace {

// Hashes a lattice position and seed to a value from -1 up to but not including 1. Equal inputs
// give equal values, so nothing has to be stored.
f32 LatticeValue(i64 i, u32 seed) {
    u32 h = static_cast<u32>(i) * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<f32>(h >> 8) / 8388608.0f - 1.0f;
}

} // namespace

// Adds octaves of smoothed lattice noise, each at twice the frequency and half the strength.
// Dividing by the total strength, 1.75 for three octaves, keeps the result within -1 to 1.
f32 FractalNoise1D(f32 x, u32 seed, u32 octaves, u32 period) {
    f32 sum = 0.0f, amplitude = 1.0f, total = 0.0f;
    f32 frequency = 1.0f;
    for (u32 o = 0; o < octaves; ++o) {
        f32 fx = x * frequency;
        i64 i = static_cast<i64>(std::floor(fx));
        f32 t = fx - static_cast<f32>(i);
        // Smoothstep flattens the slope at lattice points, which avoids visible creases there.
        t = t * t * (3.0f - 2.0f * t);
        // The period doubles with the frequency, so all octaves repeat after the same x: a period
        // of 8 wraps the third octave at 32 points. Zero means no wrapping.
        i64 p = static_cast<i64>(period) << o;
        // The second modulo brings negative positions into range: with p = 8, -1 becomes 7.
        i64 a = p > 0 ? ((i % p) + p) % p : i;
        i64 b = p > 0 ? (((i + 1) % p) + p) % p : i + 1;
        sum += amplitude * (LatticeValue(a, seed + o) * (1.0f - t) + LatticeValue(b, seed + o) * t);
        total += amplitude;
        amplitude *= 0.5f;
        frequency *= 2.0f;
    }
    // With zero octaves the total is 0, and so is the result.
    return total > 0.0f ? sum / total : 0.0f;
}

} // namespace mkdemo
