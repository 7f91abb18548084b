/*
 * Paints the button sheet as plain shapes and writes it as a picture file. GlyphShape turns a
 * symbol into an outline, PaintButton lays plate, rim, glow and symbol over one another in that
 * order, and PaintMusicRoomButtons repeats this for the unlit and the lit half of the canvas. The
 * positions are literal pixels and must agree with the layout given in the header.
 */
#include "mkdemo/room_images.h"

#include <vector>

#include "mkdemo/image_files.h"

namespace mkdemo {

namespace {

enum class Glyph { PLAY, PAUSE, STOP, PREVIOUS, NEXT };

// The glyph's shape in a cell whose top-left corner is (x, y), w x h.
Shape GlyphShape(Glyph glyph, f32 x, f32 y, f32 w, f32 h) {
    // The symbol is sized in fixed pixels around the cell's centre; w and h only move that centre.
    // Play therefore comes out equally large in its 64 x 32 cell as a step would in a 32 x 32 one.
    f32 cx = x + w * 0.5f, cy = y + h * 0.5f;
    switch (glyph) {
    case Glyph::PLAY:
        return Grow(Polygon({{cx - 7, cy - 9}, {cx + 10, cy}, {cx - 7, cy + 9}}), 1.0f);
    case Glyph::PAUSE:
        return Union(RoundedRect(cx - 9, cy - 9, cx - 3, cy + 9, 1.5f),
                     RoundedRect(cx + 3, cy - 9, cx + 9, cy + 9, 1.5f));
    case Glyph::STOP:
        return RoundedRect(cx - 8, cy - 8, cx + 8, cy + 8, 2.0f);
    case Glyph::PREVIOUS:
        return Union(RoundedRect(cx - 10, cy - 8, cx - 7, cy + 8, 1.0f),
                     Union(Grow(Polygon({{cx + 1, cy - 8}, {cx - 6, cy}, {cx + 1, cy + 8}}), 0.6f),
                           Grow(Polygon({{cx + 9, cy - 8}, {cx + 2, cy}, {cx + 9, cy + 8}}), 0.6f)));
    // NEXT mirrors PREVIOUS about cx, and sharing its branch with default gives every path a
    // return value.
    case Glyph::NEXT:
    default:
        return Union(RoundedRect(cx + 7, cy - 8, cx + 10, cy + 8, 1.0f),
                     Union(Grow(Polygon({{cx - 1, cy - 8}, {cx + 6, cy}, {cx - 1, cy + 8}}), 0.6f),
                           Grow(Polygon({{cx - 9, cy - 8}, {cx - 2, cy}, {cx - 9, cy + 8}}), 0.6f)));
    }
}

// A button: a dark plate with a rim, the glyph in pale blue, or in gold
// with a glow when lit.
void PaintButton(Canvas& canvas, Glyph glyph, f32 x, f32 y, f32 w, f32 h, bool lit) {
    Shape plate = RoundedRect(x + 1.5f, y + 1.5f, x + w - 1.5f, y + h - 1.5f, 5.0f);
    FillShape(canvas, plate, Solid(Rgb(0x0a0c24, 0.9f)));
    // Taking the plate shrunk by 1.2 out of the plate leaves a ring 1.2 wide along its edge.
    FillShape(canvas, Subtract(plate, Grow(plate, -1.2f)), Solid(lit ? Rgb(0xffd070) : Rgb(0x6a80c8)));
    Shape shape = GlyphShape(glyph, x, y, w, h);
    if (lit) FillShape(canvas, Grow(shape, 3.0f), Solid(Rgb(0xffc040, 0.3f)));
    std::vector<GradientStop> fill =
        lit ? std::vector<GradientStop>{{0.0f, Rgb(0xffffff)}, {0.5f, Rgb(0xffe070)}, {1.0f, Rgb(0xf08a20)}}
            : std::vector<GradientStop>{{0.0f, Rgb(0xf0f6ff)}, {0.5f, Rgb(0xa8c0f0)}, {1.0f, Rgb(0x5068b8)}};
    // The gradient runs in canvas coordinates, so it must follow the cell: 18 pixels about its
    // middle, the height of the play and pause corners.
    FillShape(canvas, shape, LinearGradient({0, y + h * 0.5f - 9}, {0, y + h * 0.5f + 9}, fill));
}

} // namespace

Canvas PaintMusicRoomButtons() {
    Canvas canvas(ROOM_BUTTONS_SIZE, ROOM_BUTTONS_SIZE);
    const Glyph wide[3] = {Glyph::PLAY, Glyph::PAUSE, Glyph::STOP};
    for (u32 lit = 0; lit < 2; ++lit) {
        f32 ox = static_cast<f32>(lit * 64);
        for (u32 row = 0; row < 3; ++row)
            PaintButton(canvas, wide[row], ox, static_cast<f32>(row * 32), 64, 32, lit != 0);
        // Three rows of 32 put the steps at y 96; lit, next lands at 64 + 32 = 96.
        PaintButton(canvas, Glyph::PREVIOUS, ox, 96, 32, 32, lit != 0);
        PaintButton(canvas, Glyph::NEXT, ox + 32, 96, 32, 32, lit != 0);
    }
    return canvas;
}

bool WriteRoomImages(const std::string& gameDir) {
    return WriteImageFile(gameDir + "grp/mt_09.kgf", PaintMusicRoomButtons());
}

} // namespace mkdemo
