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

// A dark rim under a shape, so an icon reads on any window.
void FillOutlined(Canvas& c, const Shape& shape, const Paint& paint) {
    FillShape(c, Grow(shape, 1.0f), Solid(Rgb(0x101018)));
    FillShape(c, shape, paint);
}

Paint Shaded(Point centre, f32 radius, u32 rgb) {
    return RadialGradient({centre.x - radius * 0.3f, centre.y - radius * 0.4f}, radius * 1.3f,
                          {{0.0f, Mix(Rgb(rgb), Rgb(0xFFFFFF), 0.55f)}, {1.0f, Rgb(rgb)}});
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

Canvas PaintCampMarkers() {
    Canvas c(64, 32);
    // Left half: the menu's arrow, pointing at the entry.
    FillOutlined(c, Polygon({{8, 5}, {26, 16}, {8, 27}, {12, 16}}), Shaded({14, 16}, 12.0f, 0xF0C040));
    // Right half: the leader's marker, a small crown.
    Shape crown = Polygon({{37, 25}, {35, 9}, {42, 16}, {48, 6}, {54, 16}, {61, 9}, {59, 25}});
    FillOutlined(c, crown, Shaded({48, 16}, 13.0f, 0x60C8F0));
    FillShape(c, Circle(48, 20, 2.0f), Solid(Rgb(0xF05060)));
    return c;
}

Canvas PaintElementIcons() {
    Canvas c(128, 128);
    // The nine elements, each a coloured emblem in its 32 x 32 cell.
    const u32 colours[9] = {0xE85030, 0x4080F0, 0x60D060, 0xD8C040, 0xA0E0FF,
                            0x9060D0, 0xF0F0D0, 0x505060, 0xE070B0};
    for (u32 i = 0; i < 9; ++i) {
        f32 cx = 32.0f * static_cast<f32>(i & 3) + 16.0f, cy = 32.0f * static_cast<f32>(i / 4) + 16.0f;
        Shape emblem = i % 3 == 0   ? Circle(cx, cy, 11.0f)
                       : i % 3 == 1 ? Polygon({{cx, cy - 12}, {cx + 11, cy + 9}, {cx - 11, cy + 9}})
                                    : Star(cx, cy, 4 + i / 3, 12.0f, 5.5f);
        FillOutlined(c, emblem, Shaded({cx, cy}, 12.0f, colours[i]));
    }
    // The value markers, drawn over an element's emblem in its lower right:
    // weak (negative), resistant (1..99), immune (100), absorbing (above).
    const struct {
        u32 column, row, rgb;
    } markers[4] = {{1, 2, 0xE04040}, {2, 2, 0x40A0F0}, {3, 2, 0xF0F0F0}, {0, 3, 0x50E070}};
    for (u32 k = 0; k < 4; ++k) {
        f32 x = 32.0f * static_cast<f32>(markers[k].column) + 24.0f;
        f32 y = 32.0f * static_cast<f32>(markers[k].row) + 24.0f;
        Shape badge = k == 0   ? Polygon({{x - 6, y - 4}, {x + 6, y - 4}, {x, y + 6}})
                      : k == 3 ? Polygon({{x - 6, y + 4}, {x + 6, y + 4}, {x, y - 6}})
                               : Circle(x, y, 5.5f);
        FillOutlined(c, badge, Solid(Rgb(markers[k].rgb)));
        if (k == 1) FillShape(c, Circle(x, y, 2.5f), Solid(Rgb(0x101018)));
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
    // Row 1: the ailments (poison, paralysis, bind, slow, stun).
    FillOutlined(c, Circle(8, 24, 5.0f), Shaded({8, 24}, 5.0f, 0x60D040));
    FillOutlined(c, Polygon({{27, 17}, {20, 26}, {24, 26}, {21, 31}, {28, 23}, {24, 23}}),
                 Solid(Rgb(0xF0E040)));
    FillOutlined(c, Strokes({{{36, 20}, {44, 28}}, {{44, 20}, {36, 28}}}, 1.5f), Solid(Rgb(0xC0C0D0)));
    FillOutlined(c, Strokes({{{56, 19}, {56, 24}}, {{56, 24}, {59, 26}}}, 1.2f), Solid(Rgb(0x80B0F0)));
    FillOutlined(c, Star(72, 24, 5, 6.5f, 3.0f), Solid(Rgb(0xF0A040)));
    // Row 2: the weapons whose ammunition lasts (the attack kinds 0..3, the
    // fourth with and without its mark).
    FillOutlined(c, Strokes({{{3, 45}, {12, 36}}}, 1.5f), Solid(Rgb(0xE0E0F0)));
    FillOutlined(c, Strokes({{{20, 44}, {28, 36}}, {{19, 38}, {26, 45}}}, 1.2f), Solid(Rgb(0xC09060)));
    FillOutlined(c, RoundedRect(34, 38, 46, 43, 1.5f), Solid(Rgb(0x909098)));
    FillOutlined(c, RoundedRect(50, 38, 62, 43, 1.5f), Solid(Rgb(0x707078)));
    FillShape(c, Circle(44, 40.5f, 1.5f), Solid(Rgb(0xF04040)));
    FillOutlined(c, Circle(72, 40, 4.5f), Shaded({72, 40}, 4.5f, 0x9090F0));
    return c;
}

bool WriteScreenImages(const std::string& gameDir) {
    bool ok = WriteImageFile(gameDir + "grp/mt_02.kgf", PaintCampMarkers());
    ok = WriteImageFile(gameDir + "grp/mt_05.kgf", PaintElementIcons()) && ok;
    ok = WriteImageFile(gameDir + "grp/mt_06.kgf", PaintProgressMarks()) && ok;
    return WriteImageFile(gameDir + "grp/mt_07.kgf", PaintGaugeCells()) && ok;
}

} // namespace mkdemo
