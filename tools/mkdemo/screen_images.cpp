#include "mkdemo/screen_images.h"

#include <cmath>

#include "mkdemo/image_files.h"

namespace mkdemo {

namespace {

constexpr f32 PI = 3.14159265358979f;

// A star of n points inside the cell at (x, y).
Shape Star(f32 cx, f32 cy, u32 points, f32 outer, f32 inner) {
    std::vector<Point> corners;
    for (u32 i = 0; i < points * 2; ++i) {
        f32 a = PI * static_cast<f32>(i) / static_cast<f32>(points) - PI / 2.0f;
        f32 r = i % 2 ? inner : outer;
        corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return Polygon(corners);
}

void FillCell(Canvas& c, u32 column, const Colour& top, const Colour& bottom) {
    f32 x = 16.0f * static_cast<f32>(column);
    FillShape(c, RoundedRect(x, 0.0f, x + 16.0f, 16.0f, 1.0f),
              LinearGradient({0, 0}, {0, 16}, {{0.0f, top}, {1.0f, bottom}}));
}

} // namespace

Canvas PaintProgressMarks() {
    Canvas c(128, 64);
    // One colour per mark, from the first chapter's to the last.
    const u32 colours[7] = {0xE05040, 0xF0A030, 0xE8E050, 0x60C860, 0x50B0E8, 0x7070E0, 0xC070E0};
    for (u32 i = 0; i < 7; ++i) {
        f32 cx = 32.0f * static_cast<f32>(i % 4) + 16.0f, cy = 32.0f * static_cast<f32>(i / 4) + 16.0f;
        Shape star = Star(cx, cy, 5 + (i % 3), 13.0f, 6.0f);
        FillShape(c, Grow(star, 1.2f), Solid(Rgb(0x201810)));
        FillShape(
            c, star,
            RadialGradient({cx - 3, cy - 4}, 14.0f,
                           {{0.0f, Mix(Rgb(colours[i]), Rgb(0xFFFFFF), 0.6f)}, {1.0f, Rgb(colours[i])}}));
    }
    return c;
}

Canvas PaintGaugeCells() {
    Canvas c(256, 256);
    const Colour empty = Rgb(0x202028), emptyLow = Rgb(0x101014);
    FillCell(c, 0, Rgb(0x80F080), Rgb(0x209040));
    FillCell(c, 1, empty, emptyLow);
    FillCell(c, 3, Rgb(0xF8E080), Rgb(0xC08020));
    FillCell(c, 4, empty, emptyLow);
    FillCell(c, 6, Rgb(0x90E0FF), Rgb(0x2070C0));
    FillCell(c, 7, empty, emptyLow);
    return c;
}

bool WriteScreenImages(const std::string& gameDir) {
    bool ok = WriteImageFile(gameDir + "grp/mt_06.kgf", PaintProgressMarks());
    return WriteImageFile(gameDir + "grp/mt_07.kgf", PaintGaugeCells()) && ok;
}

} // namespace mkdemo
