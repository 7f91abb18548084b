/*
 * Draws the attack sheets from geometric shapes. The beast and the musketeer each have a painter
 * for one cell, which takes the cell's corner, a direction d and a pose; x offsets multiplied by d
 * mirror the figure, so one set of numbers serves both halves of a sheet. The sheet functions walk
 * the halves and poses, while the ring and the calamity work out their positions in their own
 * loops. Later fills cover earlier ones, so outlines go down before colours.
 */
#include "mkdemo/screen_wide_art.h"

#include <cmath>

namespace mkdemo {

namespace {

constexpr f32 PI = 3.14159265358979f;

// One cell of the beast at (ox, oy), facing d (+1 right, -1 left); pose 0
// crouches, 1..3 leap and strike ever further.
void PaintBeast(Canvas& c, f32 ox, f32 oy, f32 d, u32 pose) {
    // The body moves by half the reach and the claws by all of it on top: pose 3 has reach 7.5 and
    // shifts the body 3.75.
    f32 reach = static_cast<f32>(pose) * 2.5f;
    // The leap is highest in pose 2; poses 1 and 3 share 2.5 as the way up and the way down.
    f32 rise = pose == 0 ? 0 : pose == 2 ? 4.0f : 2.5f;
    f32 cx = ox + 16 + d * reach * 0.5f, cy = oy + 20 - rise;
    Colour fur = Rgb(0xC07828), dark = Rgb(0x5A3010), outline = Rgb(0x201008);
    Shape body = RoundedRect(cx - 9, cy - 5, cx + 9, cy + 5, 4.5f);
    Shape head = Circle(cx + d * 9, cy - 5, 5);
    Shape tail = Strokes({{{cx - d * 8, cy - 2}, {cx - d * 14, cy - 8}}}, 1.3f);
    std::vector<Segment> legs;
    // k is a leg's place along the body. Crouching, the legs hang straight down to cy + 10;
    // leaping, the feet move 2 pixels forward and end at cy + 9.
    for (f32 k : {-6.0f, -2.0f, 3.0f, 7.0f})
        legs.push_back({{cx + k, cy + 3}, {cx + k + d * (pose ? 2.0f : 0), cy + 9 + (pose ? 0 : 1.0f)}});
    Shape all = Union(Union(body, head), Union(tail, Strokes(legs, 1.2f)));
    // Growing the union rather than the single parts gives one outline round the whole figure,
    // with no dark seams where the parts meet.
    FillShape(c, Grow(all, 0.8f), Solid(outline));
    FillShape(c, all, LinearGradient({cx, cy - 8}, {cx, cy + 8}, {{0, fur}, {1, dark}}));
    FillShape(c, Circle(cx + d * 10.5f, cy - 6, 1.1f), Solid(Rgb(0xFFF080)));
    FillShape(c, Polygon({{cx + d * 6, cy - 9}, {cx + d * 8, cy - 14}, {cx + d * 10, cy - 9}}), Solid(dark));
    if (pose == 0) return;
    // Claw marks sweep out ahead of it.
    std::vector<Segment> claws;
    for (f32 k = 0; k < 3; ++k) {
        f32 x = cx + d * (13 + reach + k * 2), y = cy - 10 + k * 4;
        claws.push_back({{x, y}, {x + d * 5, y + 6}});
    }
    // The marks grow more solid with the pose: opacity 0.6, 0.8, then 1.0.
    FillShape(c, Strokes(claws, 0.9f), Solid(Rgb(0xFFFFFF, 0.4f + 0.2f * static_cast<f32>(pose))));
}

// One cell of the musketeer at (ox, oy), facing d; pose 0 aims, 1 fires, 2
// and 3 show the smoke clearing.
void PaintMusketeer(Canvas& c, f32 ox, f32 oy, f32 d, u32 pose) {
    // He stands 14 pixels behind the cell's middle to leave room for the gun. Facing right he is
    // at ox + 18 and the muzzle at ox + 44; facing left, at ox + 46 and ox + 20.
    f32 cx = ox + 32 - d * 14, foot = oy + 31;
    Colour coat = Rgb(0x304070), face = Rgb(0xF0C8A0), outline = Rgb(0x101018);
    Shape legs = Strokes({{{cx - 2, foot - 9}, {cx - 3, foot}}, {{cx + 2, foot - 9}, {cx + 3, foot}}}, 1.2f);
    Shape torso = RoundedRect(cx - 4, foot - 21, cx + 4, foot - 8, 2);
    Shape head = Circle(cx, foot - 24, 3);
    Shape hat = Polygon({{cx - 5, foot - 26}, {cx, foot - 32}, {cx + 5, foot - 26}});
    Shape all = Union(Union(legs, torso), Union(head, hat));
    // The gun is not part of this union, so it gets no rim.
    FillShape(c, Grow(all, 0.7f), Solid(outline));
    FillShape(c, legs, Solid(Rgb(0x202020)));
    FillShape(c, torso, Solid(coat));
    FillShape(c, head, Solid(face));
    FillShape(c, hat, Solid(Rgb(0x181818)));
    // The long gun held level at the shoulder.
    f32 muzzle = cx + d * 26;
    FillShape(c, Strokes({{{cx - d * 3, foot - 17}, {muzzle, foot - 17}}}, 1.0f), Solid(Rgb(0x604020)));
    if (pose == 1) {
        FillShape(
            c, Circle(muzzle + d * 3, foot - 17, 4),
            RadialGradient({muzzle + d * 3, foot - 17}, 4, {{0, Rgb(0xFFFFE0)}, {1, Rgb(0xFF8020, 0.2f)}}));
    } else if (pose > 1) {
        // The puff drifts on, rises, swells and thins: pose 2 has drift 3, radius 4.6 and opacity
        // 0.35, pose 3 has drift 6, radius 6.7 and about 0.23.
        f32 drift = static_cast<f32>(pose - 1) * 3;
        FillShape(c, Circle(muzzle + d * (3 + drift), foot - 18 - drift, 2.5f + drift * 0.7f),
                  Solid(Rgb(0xE0E0E0, 0.7f / static_cast<f32>(pose))));
    }
}

} // namespace

Canvas CurseRingImage() {
    Canvas c(64, 64);
    // Gradient stops are fractions of radius 31: 0.7 is about 21.7, the ring's inner edge, and
    // 0.85 about 26.4, so the brightest band lies under the runes at 26.5.
    FillShape(
        c, Subtract(Circle(32, 32, 31), Circle(32, 32, 22)),
        RadialGradient({32, 32}, 31,
                       {{0.7f, Rgb(0x300040, 0.2f)}, {0.85f, Rgb(0xA020C0)}, {1, Rgb(0x100010, 0.6f)}}));
    std::vector<Segment> runes;
    for (u32 k = 0; k < 12; ++k) {
        f32 a = static_cast<f32>(k) * PI / 6;
        f32 x = 32 + std::cos(a) * 26.5f, y = 32 + std::sin(a) * 26.5f;
        // Each rune is a stroke 4 long lying along the circle. For k = 0 it runs from (58.5, 34)
        // to (58.5, 30).
        runes.push_back(
            {{x - std::sin(a) * 2, y + std::cos(a) * 2}, {x + std::sin(a) * 2, y - std::cos(a) * 2}});
    }
    FillShape(c, Strokes(runes, 0.8f), Solid(Rgb(0xFFC0FF)));
    FillShape(c, Circle(32, 32, 20),
              RadialGradient({32, 32}, 20, {{0, Rgb(0x200020, 0.5f)}, {1, Rgb(0x600080, 0)}}));
    return c;
}

Canvas BeastSheet() {
    Canvas c(64, 128);
    for (u32 half = 0; half < 2; ++half)
        for (u32 pose = 0; pose < 4; ++pose)
            PaintBeast(c, static_cast<f32>(half * 32), static_cast<f32>(pose * 32), half == 0 ? 1.0f : -1.0f,
                       pose);
    return c;
}

Canvas MusketeerSheet() {
    Canvas c(128, 128);
    for (u32 half = 0; half < 2; ++half)
        for (u32 pose = 0; pose < 4; ++pose)
            PaintMusketeer(c, static_cast<f32>(half * 64), static_cast<f32>(pose * 32),
                           half == 0 ? 1.0f : -1.0f, pose);
    return c;
}

Canvas CalamitySheet() {
    Canvas c(128, 128);
    for (u32 f = 0; f < 4; ++f) {
        f32 x0 = static_cast<f32>(f * 16), phase = static_cast<f32>(f);
        // Lightning: a zigzag bolt down the column.
        std::vector<Segment> bolt;
        f32 x = x0 + 8, y = 0;
        for (u32 k = 0; k < 6; ++k) {
            // The side changes with each segment, and f flips the starting side, so neighbouring
            // pictures show the bolt mirrored.
            f32 nx = x0 + 8 + ((k + f) % 2 ? 4.0f : -4.0f), ny = y + 11;
            bolt.push_back({{x, y}, {nx, ny}});
            x = nx, y = ny;
        }
        FillShape(c, Strokes(bolt, 2.2f), Solid(Rgb(0x80A0FF, 0.5f)));
        FillShape(c, Strokes(bolt, 0.9f), Solid(Rgb(0xFFFFFF)));
        // A whirlwind: bands narrowing toward its foot.
        for (u32 k = 0; k < 8; ++k) {
            f32 yy = 66 + static_cast<f32>(k) * 7.5f, w = 7.5f - static_cast<f32>(k) * 0.7f;
            // A step of 1.6 per picture equals two bands of 0.8, so the sway travels up the funnel
            // by two bands from one picture to the next.
            f32 sway = std::sin(phase * 1.6f + static_cast<f32>(k) * 0.8f) * 1.5f;
            FillShape(c, RoundedRect(x0 + 8 - w + sway, yy, x0 + 8 + w + sway, yy + 4, 2),
                      Solid(Rgb(0xB0C8B0, 0.75f)));
        }
        f32 r0 = 64 + x0;
        // Flames rising from the ground.
        for (u32 k = 0; k < 3; ++k) {
            // The heights stay from 18 to below 28, so the tips remain inside the 32-pixel
            // quarter. Picture 0 has flames of 18, 25 and 22.
            f32 fx = r0 + 3 + static_cast<f32>(k) * 5,
                h = 18 + std::fmod(phase * 5 + static_cast<f32>(k) * 7, 10);
            FillShape(c, Polygon({{fx - 3, 32}, {fx, 32 - h}, {fx + 3, 32}}),
                      LinearGradient({fx, 32 - h}, {fx, 32}, {{0, Rgb(0xFFF0A0)}, {1, Rgb(0xFF3010)}}));
        }
        // Hail: ice stones falling.
        for (u32 k = 0; k < 4; ++k) {
            // The stones fall 7 pixels per picture and wrap after 28, so after four pictures their
            // heights repeat.
            f32 hx = r0 + 3 + static_cast<f32>((k * 5 + f * 3) % 11),
                hy = 34 + std::fmod(phase * 7 + static_cast<f32>(k) * 8, 28);
            FillShape(c, Circle(hx, hy, 1.6f), Solid(Rgb(0xE0F4FF)));
        }
        // Rocks tumbling down.
        for (u32 k = 0; k < 3; ++k) {
            // The remainders keep rx from 4 to 12 and ry below 122, so a rock with its rim, 3.6
            // from centre to side, fits its 16-pixel column.
            f32 rx = r0 + 4 + static_cast<f32>((k * 6 + f * 2) % 9),
                ry = 68 + std::fmod(phase * 9 + static_cast<f32>(k) * 19, 54);
            FillShape(c, Grow(RoundedRect(rx - 3, ry - 3, rx + 3, ry + 3, 1.5f), 0.6f), Solid(Rgb(0x201810)));
            FillShape(c, RoundedRect(rx - 3, ry - 3, rx + 3, ry + 3, 1.5f), Solid(Rgb(0x806850)));
        }
    }
    return c;
}

} // namespace mkdemo
