#include "mkdemo/screen_images.h"

#include <cmath>
#include <string>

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

// Capitals of the line-drawn alphabet, centred in the box, white on a dark
// rim: the battle tints some of them (a heal's figures are green).
void Caption(Canvas& c, const std::string& text, f32 x0, f32 y0, f32 x1, f32 y1, f32 capHeight, f32 pen,
             u32 rgb = 0xFFFFFF) {
    f32 width = TextWidth(text, capHeight);
    f32 x = (x0 + x1 - width) / 2.0f, baseline = (y0 + y1 + capHeight) / 2.0f;
    Shape strokes = Strokes(LayoutText(text, x, baseline, capHeight), pen);
    FillShape(c, Grow(strokes, 1.2f), Solid(Rgb(0x101018)));
    FillShape(c, strokes, Solid(Rgb(rgb)));
}

// A bottle of remedy in the box (x, y, size); grey when it cannot be used yet.
void Bottle(Canvas& c, f32 x, f32 y, f32 size, u32 rgb) {
    f32 u = size / 32.0f;
    Shape body = Union(RoundedRect(x + 8 * u, y + 12 * u, x + 24 * u, y + 29 * u, 5 * u),
                       RoundedRect(x + 13 * u, y + 4 * u, x + 19 * u, y + 14 * u, 1.5f * u));
    FillOutlined(c, body, Shaded({x + 16 * u, y + 20 * u}, 10 * u, rgb));
    FillShape(c, RoundedRect(x + 12 * u, y + 2 * u, x + 20 * u, y + 6 * u, 1.0f * u), Solid(Rgb(0x8A5A30)));
}

// An arrow of the target marker, pointing (dx, dy) from the centre of its
// 16 x 16 cell.
void Arrow(Canvas& c, f32 cx, f32 cy, f32 dx, f32 dy) {
    f32 len = std::sqrt(dx * dx + dy * dy);
    dx /= len, dy /= len;
    f32 px = -dy, py = dx;
    Shape head = Polygon({{cx + dx * 6.5f, cy + dy * 6.5f},
                          {cx - dx * 4.0f + px * 5.5f, cy - dy * 4.0f + py * 5.5f},
                          {cx - dx * 1.5f, cy - dy * 1.5f},
                          {cx - dx * 4.0f - px * 5.5f, cy - dy * 4.0f - py * 5.5f}});
    FillOutlined(c, head, Solid(Rgb(0xF06040)));
}

// The battle's cells of the status atlas, by their place in it (pixels of
// the 256 x 256 picture): the state icons, the item and pause icons, the
// target marker and its arrows, the member marker, the flight label, the
// figures and the AP and EN labels of the damage counts, the command icons.
void PaintBattleCells(Canvas& c) {
    // Row 1, after the ailments: waiting (ready to act) and busy.
    FillOutlined(c, Circle(88, 24, 5.0f), Shaded({88, 24}, 5.0f, 0x60E070));
    FillOutlined(c, Polygon({{99, 18}, {109, 18}, {104, 24}, {109, 30}, {99, 30}, {104, 24}}),
                 Solid(Rgb(0xF0A040)));
    // The item button, ready and cooling down; the battle running and paused.
    Bottle(c, 128, 0, 32, 0xE04860);
    Bottle(c, 160, 0, 32, 0x707078);
    FillOutlined(c, Polygon({{200, 6}, {218, 16}, {200, 26}}), Shaded({206, 16}, 10.0f, 0x60D060));
    FillOutlined(c, RoundedRect(230, 6, 236, 26, 1.0f), Solid(Rgb(0xE0E0E8)));
    FillOutlined(c, RoundedRect(243, 6, 249, 26, 1.0f), Solid(Rgb(0xE0E0E8)));
    // The target marker, a ribbon over the enemy, and its arrows toward an
    // enemy off screen: rows at y 48 (down) and 64 (up).
    FillOutlined(c, Polygon({{194, 34}, {254, 34}, {246, 41}, {254, 46}, {194, 46}, {202, 41}}),
                 LinearGradient({0, 34}, {0, 46}, {{0.0f, Rgb(0xFF9060)}, {1.0f, Rgb(0xC03020)}}));
    Arrow(c, 200, 56, -1, 1);  // down, the enemy to the left
    Arrow(c, 216, 56, 0, 1);   // down
    Arrow(c, 232, 56, 1, 1);   // down, to the right
    Arrow(c, 248, 56, 1, 0);   // right
    Arrow(c, 200, 72, 1, -1);  // up, to the right
    Arrow(c, 216, 72, 0, -1);  // up
    Arrow(c, 232, 72, -1, -1); // up, to the left
    Arrow(c, 248, 72, -1, 0);  // left
    // The marker over the member in control, in three steps of its pulse.
    for (u32 k = 0; k < 3; ++k) {
        f32 x = 16.0f * static_cast<f32>(k) + 8.0f, lift = static_cast<f32>(k);
        FillOutlined(c, Polygon({{x - 6, 51 - lift}, {x + 6, 51 - lift}, {x, 61 - lift}}),
                     Shaded({x, 55}, 7.0f, k == 1 ? 0xFFF080 : 0xF0D040));
    }
    // The flight label: a plate whose lower half holds the flight gauge.
    FillShape(c, RoundedRect(1, 65, 127, 95, 6.0f), Solid(Rgb(0x101018, 0.85f)));
    FillShape(c, RoundedRect(3, 67, 125, 93, 5.0f), Solid(Rgb(0x2A3448, 0.9f)));
    Caption(c, "ESCAPE", 0, 66, 128, 79, 8.0f, 0.9f, 0xF0E090);
    // Figures 0 to 7, then 8, 9 and the AP and EN labels, each in a 32 x 32
    // cell drawn at half size over the one hit.
    for (u32 d = 0; d < 10; ++d) {
        f32 x = 32.0f * static_cast<f32>(d % 8), y = 128.0f + 32.0f * static_cast<f32>(d / 8);
        Caption(c, std::string(1, static_cast<char>('0' + d)), x, y, x + 32, y + 32, 22.0f, 2.4f);
    }
    const char* labels[4] = {"A", "P", "E", "N"};
    for (u32 k = 0; k < 4; ++k) {
        f32 x = 64.0f + 32.0f * static_cast<f32>(k);
        Caption(c, labels[k], x, 160, x + 32, 192, 20.0f, 2.2f, k < 2 ? 0xA0D0FF : 0xFFE080);
    }
    // The command menu's icons: items, strategies, abilities.
    Bottle(c, 4, 196, 56, 0xE04860);
    FillOutlined(c, Strokes({{{84, 204}, {84, 250}}}, 2.0f), Solid(Rgb(0x8A6A40)));
    FillOutlined(c, Polygon({{86, 204}, {118, 212}, {86, 228}}), Shaded({96, 212}, 16.0f, 0x4080F0));
    FillOutlined(c, Star(160, 224, 5, 26.0f, 11.0f), Shaded({160, 224}, 24.0f, 0xF0C040));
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
    PaintBattleCells(c);
    return c;
}

bool WriteScreenImages(const std::string& gameDir) {
    bool ok = WriteImageFile(gameDir + "grp/mt_02.kgf", PaintCampMarkers());
    ok = WriteImageFile(gameDir + "grp/mt_05.kgf", PaintElementIcons()) && ok;
    ok = WriteImageFile(gameDir + "grp/mt_06.kgf", PaintProgressMarks()) && ok;
    return WriteImageFile(gameDir + "grp/mt_07.kgf", PaintGaugeCells()) && ok;
}

} // namespace mkdemo
