#include "mkdemo/field_art.h"

#include <algorithm>

#include <cmath>
#include <vector>

#include "datakit/model_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "mkdemo/battle_world.h"
#include "mkdemo/image_files.h"
#include "platform/image.h"

namespace mkdemo {

namespace {

f32 Clamp01(f32 v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Rectangle shape in pixel units.
Shape Rect(f32 x0, f32 y0, f32 x1, f32 y1) {
    return RoundedRect(x0, y0, x1, y1, 0.0f);
}

// ---- Map textures (64 x 64, tiling) ---------------------------------------

// A tiling texture from a colour per pixel.
template <class F> Canvas Tile(F colourAt) {
    Canvas c(64, 64);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x)
            c.Set(x, y, colourAt(static_cast<f32>(x), static_cast<f32>(y)));
    return c;
}

f32 Grain(u32 x, u32 y, u32 seed) {
    Noise n(seed ^ (x * 73856093u) ^ (y * 19349663u));
    n.Next();
    return n.Signed();
}

// Irregular stones laid in rows, with mortar between. A whole number of
// stones fills each row, and the stone cut by the tile's edge is one stone
// on both sides of it: the floor repeats the tile every cell, and a row
// that did not close left a seam of cut stones along every cell's edge.
Canvas Cobbles(u32 stone, u32 mortar, u32 seed, u32 rows) {
    const f32 h = 64.0f / static_cast<f32>(rows);
    const u32 perRow = static_cast<u32>(std::lround(64.0f / (h * 1.5f)));
    const f32 w = 64.0f / static_cast<f32>(perRow);
    return Tile([&](f32 x, f32 y) {
        u32 row = static_cast<u32>(y / h);
        f32 offset = (row & 1) ? w * 0.5f : 0.0f;
        f32 lx = std::fmod(x + offset, w), ly = std::fmod(y, h);
        u32 col = static_cast<u32>((x + offset) / w) % perRow;
        f32 edge = std::fmin(std::fmin(lx, w - lx), std::fmin(ly, h - ly));
        f32 shade = 0.85f + 0.15f * Grain(col, row, seed) +
                    0.05f * Grain(static_cast<u32>(x), static_cast<u32>(y), seed + 1);
        Colour s = Scale(Rgb(stone), shade);
        if (edge < 1.2f) return Rgb(mortar);
        if (edge < 2.4f) return Scale(s, 0.8f);
        return s;
    });
}

Canvas Bricks(u32 brick, u32 mortar, u32 seed) {
    return Tile([&](f32 x, f32 y) {
        u32 row = static_cast<u32>(y / 8.0f);
        f32 offset = (row & 1) ? 8.0f : 0.0f;
        f32 lx = std::fmod(x + offset, 16.0f), ly = std::fmod(y, 8.0f);
        u32 col = static_cast<u32>((x + offset) / 16.0f) % 4;
        if (lx < 1.0f || ly < 1.0f) return Rgb(mortar);
        f32 shade = 0.85f + 0.12f * Grain(col, row, seed) +
                    0.05f * Grain(static_cast<u32>(x), static_cast<u32>(y), seed);
        return Scale(Rgb(brick), ly > 6.0f ? shade * 0.85f : shade);
    });
}

Canvas Grass(u32 base, u32 seed) {
    return Tile([&](f32 x, f32 y) {
        f32 g = Grain(static_cast<u32>(x), static_cast<u32>(y), seed);
        f32 blade = Grain(static_cast<u32>(x), static_cast<u32>(y) / 3, seed + 7);
        f32 shade = 0.9f + 0.1f * g + (blade > 0.8f ? 0.15f : 0.0f);
        return Scale(Rgb(base), shade);
    });
}

Canvas Planks(u32 wood, u32 seed) {
    return Tile([&](f32 x, f32 y) {
        u32 plank = static_cast<u32>(x / 16.0f);
        f32 lx = std::fmod(x, 16.0f);
        f32 grainLine = std::sin((y + Grain(plank, 0, seed) * 20.0f) * 0.7f + lx * 0.2f);
        f32 shade = 0.85f + 0.08f * grainLine + 0.08f * Grain(plank, 1, seed);
        if (lx < 1.0f) shade *= 0.55f;
        return Scale(Rgb(wood), shade);
    });
}

Canvas RoofTiles(u32 tile, u32 seed) {
    return Tile([&](f32 x, f32 y) {
        u32 row = static_cast<u32>(y / 8.0f);
        f32 offset = (row & 1) ? 4.0f : 0.0f;
        f32 lx = std::fmod(x + offset, 8.0f), ly = std::fmod(y, 8.0f);
        f32 shade =
            0.7f + 0.3f * (ly / 8.0f) + 0.05f * Grain(static_cast<u32>((x + offset) / 8.0f), row, seed);
        if (lx < 0.8f) shade *= 0.7f;
        return Scale(Rgb(tile), shade);
    });
}

Canvas Foliage(u32 leaf, u32 seed) {
    return Tile([&](f32 x, f32 y) {
        f32 n = 0;
        for (u32 k = 0; k < 6; ++k) {
            f32 cx = 10.0f + 44.0f * (0.5f + 0.5f * Grain(k, 3, seed));
            f32 cy = 10.0f + 44.0f * (0.5f + 0.5f * Grain(k, 4, seed));
            f32 d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            n = std::fmax(n, 1.0f - d / 14.0f);
        }
        f32 shade = 0.55f + 0.45f * n + 0.06f * Grain(static_cast<u32>(x), static_cast<u32>(y), seed);
        return Scale(Rgb(leaf), shade);
    });
}

// Tall grass: tufts of blades leaning every way over dark ground, each
// blade dark at its foot and sunlit at its tip, so it reads as grass to
// wade through rather than the lawn's short turf.
Canvas TallGrass(u32 base, u32 seed) {
    struct Blade {
        f32 x, y, height, lean, width, light;
    };
    std::vector<Blade> blades;
    Noise n(seed);
    for (u32 k = 0; k < 120; ++k) {
        Blade b;
        b.x = 64.0f * n.Unit();
        b.y = 64.0f * n.Unit();
        b.height = 9.0f + 5.0f * n.Unit();
        b.lean = 4.0f * n.Signed();
        b.width = 1.1f + 0.5f * n.Unit();
        b.light = 0.15f * n.Signed();
        blades.push_back(b);
    }
    // Wrapped into -32..32 so the tile repeats without a seam.
    auto wrap = [](f32 d) { return d - 64.0f * std::floor((d + 32.0f) / 64.0f); };
    return Tile([&](f32 x, f32 y) {
        f32 shade = 0.45f + 0.06f * Grain(static_cast<u32>(x), static_cast<u32>(y), seed);
        for (const Blade& b : blades) {
            f32 up = wrap(b.y - y); // 0 at the foot, height at the tip
            if (up < 0.0f || up > b.height) continue;
            f32 t = up / b.height;
            f32 centre = b.lean * t * t;
            if (std::fabs(wrap(x - b.x) - centre) > b.width * (1.0f - 0.8f * t)) continue;
            shade = std::fmax(shade, 0.6f + 0.55f * t + b.light);
        }
        return Scale(Rgb(base), shade);
    });
}

// Bark: dark furrows running up the trunk between lighter ridges.
Canvas Bark(u32 wood, u32 seed) {
    return Tile([&](f32 x, f32 y) {
        f32 ridge = std::sin(x * 6.2831853f * 5.0f / 64.0f +
                             1.5f * Grain(static_cast<u32>(x / 4.0f), static_cast<u32>(y / 12.0f), seed));
        f32 shade = 0.75f + 0.2f * ridge + 0.06f * Grain(static_cast<u32>(x), static_cast<u32>(y), seed + 1);
        return Scale(Rgb(wood), ridge < -0.6f ? shade * 0.6f : shade);
    });
}

// ---- Sky boxes (3 x 2 atlas: top, then four walls) -------------------------

Canvas SkyBox(u32 zenith, u32 horizon, u32 hills, bool cave) {
    Canvas c(512, 256);
    for (u32 y = 0; y < 256; ++y) {
        for (u32 x = 0; x < 512; ++x) {
            u32 cell = x * 3 / 512 + (y / 128) * 3;
            f32 ly = static_cast<f32>(y % 128) / 128.0f; // 0 at the top of a wall
            Colour colour;
            if (cell == 0) {
                colour = Mix(Rgb(zenith), Rgb(horizon), 0.3f);
            } else {
                colour = Mix(Rgb(zenith), Rgb(horizon), Clamp01(ly * 1.3f));
                f32 ridge = 0.62f + 0.12f * FractalNoise1D(static_cast<f32>(x) / 40.0f, cell * 7 + 3, 4, 0);
                if (cave) ridge = 0.15f + 0.1f * FractalNoise1D(static_cast<f32>(x) / 12.0f, cell, 3, 0);
                if (cave ? ly < ridge || ly > 1.0f - ridge : ly > ridge)
                    colour = Scale(Rgb(hills), 0.8f + 0.2f * Grain(x / 4, y / 4, cell));
            }
            c.Set(x, y, colour);
        }
    }
    return c;
}

// ---- The message window and its companions ---------------------------------

// 64 x 64 in 4 x 4 cells of 16: corners, edges and a translucent inside.
Canvas WindowSkin() {
    Canvas c(64, 64);
    Shape outer = RoundedRect(1.5f, 1.5f, 62.5f, 62.5f, 7.0f);
    Shape inner = RoundedRect(4.0f, 4.0f, 60.0f, 60.0f, 5.0f);
    FillShape(c, outer, Solid(Rgb(0xD8C890)));
    FillShape(c, Subtract(outer, Grow(inner, 1.0f)), Solid(Rgb(0x6A5630)));
    // A near-black body: the lists' highlight bar is a light veil laid over
    // it, and over a dark blue it turned blue itself, hiding the sky-blue
    // text of the chosen row; over charcoal it reads as grey.
    FillShape(c, inner,
              LinearGradient({0, 4}, {0, 60}, {{0.0f, Rgb(0x1A1A20, 0.9f)}, {1.0f, Rgb(0x0A0A0E, 0.9f)}}));
    return c;
}

// Four frames of a small down arrow bobbing.
Canvas MessageCursor() {
    Canvas c(64, 16);
    const f32 bob[4] = {0.0f, 1.0f, 2.0f, 1.0f};
    for (u32 i = 0; i < 4; ++i) {
        f32 x = 16.0f * static_cast<f32>(i), y = 3.0f + bob[i];
        Shape arrow = Polygon({{x + 3, y}, {x + 13, y}, {x + 8, y + 8}});
        FillShape(c, Grow(arrow, 0.8f), Solid(Rgb(0x402800)));
        FillShape(c, arrow, Solid(Rgb(0xFFE070)));
    }
    return c;
}

Canvas Shadow() {
    Canvas c(16, 16);
    FillShape(c, Circle(8, 8, 7.5f),
              RadialGradient({8, 8}, 7.5f, {{0.0f, Rgb(0x000000, 0.55f)}, {1.0f, Rgb(0x000000, 0.0f)}}));
    return c;
}

// The badge of the turning camera: a compass in the top-left 64 x 32 cell.
Canvas CameraBadge() {
    Canvas c(128, 128);
    FillShape(c, RoundedRect(2, 2, 62, 30, 6), Solid(Rgb(0x102040, 0.8f)));
    FillShape(c, Polygon({{32, 5}, {37, 16}, {32, 27}, {27, 16}}), Solid(Rgb(0xF0F0F0)));
    FillShape(c, Polygon({{32, 5}, {37, 16}, {27, 16}}), Solid(Rgb(0xE04040)));
    FillShape(c, Strokes({{{8, 16}, {20, 16}}, {{44, 16}, {56, 16}}}, 1.2f), Solid(Rgb(0xC0C0C0)));
    return c;
}

// ---- Characters -------------------------------------------------------------

constexpr u32 FRAME_W = 16, FRAME_H = 32;
enum SpriteView { FRONT = 0, BACK = 1, LEFT = 2, RIGHT = 3 };

datakit::SpritePicture Pixels(const Canvas& c) {
    datakit::SpritePicture p;
    p.width = c.Width();
    p.height = c.Height();
    p.rgba = c.ToRgba8(false);
    return p;
}

// Legs, a tunic with its belt, and arms.
template <class Fill> void PlainClothes(Canvas& c, const Outfit& o, SpriteView view, f32 swing, Fill& fill) {
    Colour tunic = Rgb(o.tunic), trim = Rgb(o.trim), legs = Rgb(o.legs), boots = Rgb(o.boots);
    bool side = view == LEFT || view == RIGHT;
    f32 dir = view == LEFT ? -1.0f : 1.0f;
    // Legs.
    if (side) {
        fill(Rect(6.5f + swing, 24, 8.5f + swing, 30.5f), legs);
        fill(Rect(7.5f - swing, 24, 9.5f - swing, 30.5f), Scale(legs, 0.85f));
        fill(Rect(6.5f + swing + dir, 29.5f, 9.0f + swing + dir, 31.0f), boots);
    } else {
        fill(Rect(5.5f, 24, 7.5f, 30.5f - std::fmax(swing, 0.0f)), legs);
        fill(Rect(8.5f, 24, 10.5f, 30.5f + std::fmin(swing, 0.0f)), legs);
        fill(Rect(5.0f, 29.0f - std::fmax(swing, 0.0f), 7.8f, 31.0f - std::fmax(swing, 0.0f)), boots);
        fill(Rect(8.2f, 29.0f + std::fmin(swing, 0.0f), 11.0f, 31.0f + std::fmin(swing, 0.0f)), boots);
    }
    // Body and belt.
    fill(RoundedRect(side ? 5.0f : 4.0f, 14.5f, side ? 11.0f : 12.0f, 25.0f, 2.0f), tunic);
    FillShape(c, Rect(side ? 5.0f : 4.0f, 21.0f, side ? 11.0f : 12.0f, 22.2f), Solid(trim));
    // Arms.
    if (side) {
        fill(RoundedRect(7.0f - swing * 0.8f, 15.5f, 9.5f - swing * 0.8f, 22.5f, 1.2f), Scale(tunic, 0.85f));
    } else {
        fill(RoundedRect(2.2f, 15.5f + swing * 0.5f, 4.4f, 22.0f + swing * 0.5f, 1.1f), Scale(tunic, 0.9f));
        fill(RoundedRect(11.6f, 15.5f - swing * 0.5f, 13.8f, 22.0f - swing * 0.5f, 1.1f), Scale(tunic, 0.9f));
    }
}

// A robe falling from the shoulders to the ground, flaring at its hem, the
// feet showing under it only in a step; a stole of the trim colour hangs
// from the neck down its front, a cord of the legs' colour girds it, and the
// sleeves widen to the cuff.
template <class Fill> void RobeFrame(Canvas& c, const Outfit& o, SpriteView view, f32 swing, Fill& fill) {
    Colour robe = Rgb(o.tunic), stole = Rgb(o.trim), cord = Rgb(o.legs), boots = Rgb(o.boots);
    bool side = view == LEFT || view == RIGHT;
    f32 dir = view == LEFT ? -1.0f : 1.0f;
    if (swing != 0.0f) {
        f32 step = side ? swing * dir : swing;
        fill(Rect(6.0f + step, 29.5f, 8.5f + step, 31.0f), boots);
    }
    const f32 left = side ? 5.0f : 4.0f, right = side ? 11.0f : 12.0f, flare = side ? 1.2f : 1.6f;
    fill(Polygon({{left, 14.5f}, {right, 14.5f}, {right + flare, 30.5f}, {left - flare, 30.5f}}), robe);
    // The hem's shadow, where the robe folds over the feet.
    FillShape(c, Rect(left - flare + 0.5f, 29.3f, right + flare - 0.5f, 30.5f), Solid(Scale(robe, 0.8f)));
    if (view == FRONT) {
        FillShape(c, Rect(5.6f, 14.5f, 6.9f, 28.0f), Solid(stole));
        FillShape(c, Rect(9.1f, 14.5f, 10.4f, 28.0f), Solid(stole));
    } else if (side) {
        FillShape(c, Rect(8.0f + dir * 1.2f - 0.65f, 14.5f, 8.0f + dir * 1.2f + 0.65f, 27.0f), Solid(stole));
    }
    FillShape(c, Rect(left + 0.2f, 20.6f, right - 0.2f, 21.6f), Solid(cord));
    if (side) {
        fill(Polygon({{7.0f - swing * 0.6f, 15.5f},
                      {9.5f - swing * 0.6f, 15.5f},
                      {10.5f - swing * 0.8f, 22.5f},
                      {6.5f - swing * 0.8f, 22.5f}}),
             Scale(robe, 0.88f));
    } else {
        fill(Polygon({{2.4f, 15.5f}, {4.4f, 15.5f}, {4.6f, 22.5f}, {1.6f, 22.5f}}), Scale(robe, 0.9f));
        fill(Polygon({{11.6f, 15.5f}, {13.6f, 15.5f}, {14.4f, 22.5f}, {11.4f, 22.5f}}), Scale(robe, 0.9f));
    }
}

Canvas CharacterFrame(const Outfit& o, SpriteView view, u32 pose) {
    Canvas c(FRAME_W, FRAME_H);
    // Steps move the legs and arms in turn.
    f32 swing = pose == 0 ? 0.0f : (pose == 1 ? 1.5f : -1.5f);
    Colour skin = Rgb(o.skin), hair = Rgb(o.hair), trim = Rgb(o.trim), outline = Rgb(0x201810);
    bool side = view == LEFT || view == RIGHT;
    f32 dir = view == LEFT ? -1.0f : 1.0f;
    auto fill = [&](const Shape& s, const Colour& colour) {
        FillShape(c, Grow(s, 0.7f), Solid(Scale(outline, 1.0f)));
        FillShape(c, s, Solid(colour));
    };
    if (o.robe) {
        RobeFrame(c, o, view, swing, fill);
    } else {
        PlainClothes(c, o, view, swing, fill);
    }
    // Head.
    fill(Circle(8.0f, 9.0f, 5.0f), skin);
    Colour cover = o.hood ? trim : hair;
    if (view == BACK) {
        FillShape(c, Circle(8.0f, 8.8f, 5.2f), Solid(cover));
    } else if (side) {
        FillShape(c, Subtract(Circle(8.0f - dir * 0.8f, 8.2f, 5.3f), Circle(8.0f + dir * 3.0f, 11.0f, 4.0f)),
                  Solid(cover));
        FillShape(c, Circle(8.0f + dir * 2.6f, 9.6f, 0.75f), Solid(outline));
    } else {
        FillShape(c, Subtract(Circle(8.0f, 7.8f, 5.3f), Circle(8.0f, 12.0f, 4.6f)), Solid(cover));
        FillShape(c, Circle(6.2f, 10.0f, 0.75f), Solid(outline));
        FillShape(c, Circle(9.8f, 10.0f, 0.75f), Solid(outline));
    }
    return c;
}

// The screens draw a character from its sheet by place, as a grid of 16 x 4
// square cells: a column of three poses (standing, then the two steps) walks
// in place. The load list takes column 6, the camp column 0, the status
// column 2; columns 0 to 7 hold the front view, so each shows the face, and
// 8, 9 and 10 the right, back and left views the field's walk uses.
constexpr u32 GRID_CELL = 32;
u32 GridColumnOf(SpriteView view) {
    return view == FRONT ? 0 : (view == RIGHT ? 8 : (view == BACK ? 9 : 10));
}

bool BuildCharacterSheet(const Outfit& outfit, datakit::SpriteSheetDesc* out) {
    datakit::SpriteSheetBuilder builder(16, 32);
    u8 frames[4][3];
    for (u32 p = 0; p < 3; ++p) {
        auto place = [&](u32 column, SpriteView view) {
            // A cell's last row stays clear: a portrait drawn from the cell
            // below would show it as a line over the head.
            datakit::SpritePicture picture = Pixels(CharacterFrame(outfit, view, p));
            std::fill(picture.rgba.end() - picture.width * 4, picture.rgba.end(), 0);
            return builder.AddFrameAt(picture,
                                      static_cast<u16>(column * GRID_CELL + (GRID_CELL - FRAME_W) / 2),
                                      static_cast<u16>(p * GRID_CELL));
        };
        for (u32 v = 0; v < 4; ++v)
            frames[v][p] = place(GridColumnOf(static_cast<SpriteView>(v)), static_cast<SpriteView>(v));
        for (u32 column = 1; column < 8; ++column)
            place(column, FRONT);
    }
    // Directions as seen from the camera: 0 towards it, 2 to the right of
    // the screen, 4 away, 6 to the left; the diagonals show the side.
    const SpriteView views[8] = {FRONT, RIGHT, RIGHT, RIGHT, BACK, LEFT, LEFT, LEFT};
    for (u8 d = 0; d < 8; ++d) {
        const u8* f = frames[views[d]];
        builder.SetAnimation(d, {{f[0], 15}});
        builder.SetAnimation(static_cast<u8>(8 + d), {{f[1], 3}, {f[0], 3}, {f[2], 3}, {f[0], 3}});
    }
    return builder.Build(out);
}

// A lamp post of the town, dark or lit: an iron post on a foot and a
// lantern at the top, all in one frame that every animation shows.
Canvas LampFrame(bool lit) {
    Canvas c(FRAME_W, FRAME_H);
    Colour iron = Rgb(0x2A2A32);
    FillShape(c, RoundedRect(5.0f, 28.0f, 11.0f, 31.5f, 1.0f), Solid(iron));
    FillShape(c, RoundedRect(7.0f, 10.0f, 9.0f, 29.0f, 0.5f), Solid(iron));
    FillShape(c, Polygon({{3.5f, 3.0f}, {12.5f, 3.0f}, {8.0f, 0.5f}}), Solid(iron));
    if (lit) {
        FillShape(c, Circle(8.0f, 7.0f, 7.5f),
                  RadialGradient({8, 7}, 7.5f, {{0.0f, Rgb(0xFFF4C0, 0.9f)}, {1.0f, Rgb(0xFFC040, 0.0f)}}));
    }
    FillShape(c, RoundedRect(4.5f, 3.0f, 11.5f, 11.0f, 1.0f), Solid(iron));
    FillShape(c, RoundedRect(5.5f, 4.0f, 10.5f, 10.0f, 0.5f), Solid(lit ? Rgb(0xFFE070) : Rgb(0x404858)));
    return c;
}

bool WriteLampSheet(const std::string& path, bool lit) {
    datakit::SpriteSheetBuilder builder(FRAME_W, FRAME_H);
    u8 frame = builder.AddFrame(Pixels(LampFrame(lit)));
    for (u8 a = 0; a < 16; ++a)
        builder.SetAnimation(a, {{frame, 15}});
    datakit::SpriteSheetDesc desc;
    return builder.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

// The light over the shrine's altar once the cellar's warden is beaten: a
// warm glow rising from the stone. A sheet one unit wide, so it stands in
// nobody's way: the altar is stepped on through it.
Canvas AltarGlowFrame(u32 pulse) {
    Canvas c(32, 48);
    f32 swell = pulse ? 1.0f : 0.0f;
    FillShape(c, RoundedRect(2.0f, 6.0f - swell, 30.0f, 48.0f, 12.0f),
              LinearGradient({0, 48}, {0, 4}, {{0.0f, Rgb(0xFFE890, 0.75f)}, {1.0f, Rgb(0xFFC040, 0.0f)}}));
    FillShape(
        c, Circle(16.0f, 40.0f, 10.0f + swell),
        RadialGradient({16, 40}, 10.0f + swell, {{0.0f, Rgb(0xFFFFF0, 0.95f)}, {1.0f, Rgb(0xFFD060, 0.0f)}}));
    for (f32 x : {8.0f, 16.0f, 24.0f})
        FillShape(
            c, RoundedRect(x - 0.8f, 14.0f + (x == 16.0f ? -6.0f : 0.0f) - swell, x + 0.8f, 44.0f, 0.8f),
            LinearGradient({0, 44}, {0, 8}, {{0.0f, Rgb(0xFFFFE0, 0.8f)}, {1.0f, Rgb(0xFFE080, 0.0f)}}));
    return c;
}

bool WriteAltarGlowSheet(const std::string& path) {
    datakit::SpriteSheetBuilder builder(1, 48);
    u8 dim = builder.AddFrame(Pixels(AltarGlowFrame(0)));
    u8 bright = builder.AddFrame(Pixels(AltarGlowFrame(1)));
    for (u8 a = 0; a < 16; ++a)
        builder.SetAnimation(a, {{dim, 20}, {bright, 20}});
    datakit::SpriteSheetDesc desc;
    return builder.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

struct NamedOutfit {
    const char* name;
    Outfit outfit;
};

// The four characters, then the people of the maps.
const NamedOutfit OUTFITS[] = {
    {.name = "pc_0",
     .outfit = {.skin = 0xF2C8A0,
                .hair = 0x5A3418,
                .tunic = 0x2E5FAF,
                .trim = 0xD8B040,
                .legs = 0x3A3A50,
                .boots = 0x4A2A14}},
    {.name = "pc_1",
     .outfit = {.skin = 0xE8B890,
                .hair = 0xC89038,
                .tunic = 0x3A7A3A,
                .trim = 0x6A4A20,
                .legs = 0x4A3A28,
                .boots = 0x302010,
                .hood = true}},
    {.name = "pc_2",
     .outfit = {.skin = 0xF6D2B0,
                .hair = 0x20202A,
                .tunic = 0x6A3A8A,
                .trim = 0xE0E0F0,
                .legs = 0x302840,
                .boots = 0x201830}},
    {.name = "pc_3",
     .outfit = {.skin = 0xC89070,
                .hair = 0xE8E0D0,
                .tunic = 0xC86A20,
                .trim = 0x7A2A10,
                .legs = 0x5A4030,
                .boots = 0x2A1A10}},
    {.name = "npc_00",
     .outfit = {.skin = 0xF0C8A0,
                .hair = 0x7A4A20,
                .tunic = 0x9A7A50,
                .trim = 0x5A4A30,
                .legs = 0x4A4030,
                .boots = 0x3A2A18}},
    {.name = "npc_01",
     .outfit = {.skin = 0xE8C0A0,
                .hair = 0xD8D8D8,
                .tunic = 0x707888,
                .trim = 0x3A3A6A,
                .legs = 0x505060,
                .boots = 0x303030,
                .hood = true}},
    {.name = "npc_02",
     .outfit = {.skin = 0xF8D4B4,
                .hair = 0xE0A030,
                .tunic = 0xE0C040,
                .trim = 0xC05050,
                .legs = 0x4A6A9A,
                .boots = 0x6A3A1A}},
    // The priest of the shrine: bareheaded and greying, in a white robe with
    // a crimson stole and a golden cord.
    {.name = "npc_03",
     .outfit = {.skin = 0xE8C4A0,
                .hair = 0x8A8078,
                .tunic = 0xECE6D6,
                .trim = 0xA82830,
                .legs = 0xC8A040,
                .boots = 0x5A4030,
                .robe = true}},
};

struct NamedCanvas {
    const char* name;
    Canvas (*paint)();
};

Canvas Tex00() {
    return Cobbles(0x9A948A, 0x5A564E, 11, 4);
}
Canvas Tex01() {
    return Bricks(0xB8A88C, 0x706858, 12);
}
Canvas Tex02() {
    return Grass(0x4E8A34, 13);
}
Canvas Tex03() {
    return Cobbles(0x9A7A52, 0x7A6040, 14, 8);
}
// The cellar's floor: worn sandstone flags, light against its dark walls, so
// the way through reads even by lantern light.
Canvas Tex04() {
    return Cobbles(0xA89072, 0x4A3C2E, 15, 4);
}
Canvas Tex05() {
    return Bricks(0x4A4656, 0x1E1C24, 16);
}
Canvas Tex06() {
    return Planks(0x9A6A3A, 17);
}
Canvas Tex07() {
    return RoofTiles(0xA84A32, 18);
}
Canvas Tex08() {
    return Foliage(0x2E6A2A, 19);
}
Canvas Tex09() {
    return Bark(0x6A4A2A, 20);
}
Canvas Tex10() {
    return TallGrass(0x4E8A34, 21);
}
// The cellar's stairs up to the meadow: broad stone steps, each lit along
// its front edge and shadowed under the next, so the way out reads as a
// flight of steps against the flagged floor.
Canvas Tex11() {
    return Tile([](f32 x, f32 y) {
        const u32 step = static_cast<u32>(y / 16.0f);
        const f32 ly = std::fmod(y, 16.0f);
        f32 shade =
            0.9f + 0.06f * Grain(static_cast<u32>(x), static_cast<u32>(y), 22) + 0.04f * Grain(step, 0, 23);
        if (ly < 2.0f) return Rgb(0xE8DCC4);
        if (ly > 13.0f) return Scale(Rgb(0x3A2E22), shade);
        return Scale(Rgb(0xC8B490), shade * (0.8f + ly / 40.0f));
    });
}
// The warden's corner: the cellar's flags under hoar frost, pale blue with
// glints.
Canvas Tex12() {
    Canvas c = Cobbles(0xB8D4E8, 0x5A7488, 15, 4);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x)
            if (Grain(x, y, 24) > 0.85f) c.Set(x, y, Rgb(0xF4FCFF));
    return c;
}
// The meadow's steps down into the cellar: the cellar's stone steps going
// away from the eye (north, up the tile), darker the deeper they go; the
// lower flight goes on from the upper one's darkest into the dark.
Canvas StepsDown(f32 lightAtNear, f32 lightAtFar) {
    return Tile([=](f32 x, f32 y) {
        const u32 step = static_cast<u32>(y / 16.0f);
        const f32 ly = std::fmod(y, 16.0f);
        const f32 depth = lightAtFar + (lightAtNear - lightAtFar) * (y / 64.0f);
        f32 shade =
            0.9f + 0.06f * Grain(static_cast<u32>(x), static_cast<u32>(y), 25) + 0.04f * Grain(step, 0, 26);
        if (ly < 2.0f) return Scale(Rgb(0xE8DCC4), depth);
        if (ly > 13.0f) return Scale(Rgb(0x3A2E22), shade * depth);
        return Scale(Rgb(0xC8B490), shade * (0.8f + ly / 40.0f) * depth);
    });
}
Canvas Tex13() {
    return StepsDown(1.0f, 0.55f);
}
Canvas Tex14() {
    return StepsDown(0.5f, 0.05f);
}
// A waystone: a round slab of blue-grey stone set in dark flags, a ring
// carved round its rim and a rune at its heart that glows, so it reads as a
// stone to step on, never as a door or a mat.
Canvas Tex15() {
    return Tile([](f32 x, f32 y) {
        const f32 dx = x - 31.5f, dy = y - 31.5f, r = std::sqrt(dx * dx + dy * dy);
        const f32 grain = 0.92f + 0.08f * Grain(static_cast<u32>(x), static_cast<u32>(y), 25);
        if (r > 29.0f) return Scale(Rgb(0x2E2C34), grain);
        if (r > 27.5f) return Rgb(0x18161C);
        // The carved ring, lit a little from within.
        if (r > 22.0f && r < 24.5f) return Mix(Rgb(0x3A8AC8), Rgb(0x9AE8FF), Clamp01((24.5f - r) / 2.5f));
        // The rune: a star of three strokes in a small circle.
        const f32 ax = std::fabs(dx), ay = std::fabs(dy);
        const bool stroke =
            (ax < 1.8f && ay < 15.0f) || (std::fabs(0.866f * dx - 0.5f * dy) < 1.8f && r < 15.0f) ||
            (std::fabs(0.866f * dx + 0.5f * dy) < 1.8f && r < 15.0f) || (r > 8.0f && r < 10.0f);
        if (stroke) return Mix(Rgb(0xE8FCFF), Rgb(0x60C8F0), Clamp01(r / 15.0f));
        // The slab's face, brighter towards its glowing heart.
        const Colour face = Mix(Rgb(0x9AA8B8), Rgb(0x6A7484), Clamp01(r / 27.0f));
        return Mix(Scale(face, grain), Rgb(0x70C8F0), Clamp01(0.35f - r / 60.0f));
    });
}
Canvas Gnd00() {
    return SkyBox(0x3A70C8, 0xB8D8F0, 0x4A7A5A, false);
}
Canvas Gnd01() {
    return SkyBox(0x0A0A12, 0x1A1820, 0x2A2630, true);
}

// Map textures: town floor and walls, grass, path, dungeon floor and walls,
// planks, roof, foliage, bark, tall grass, the cellar's stairs and frosted
// flags, the meadow's steps down into the cellar, the waystones' slab; the two sky boxes; the interface
// pictures.
const NamedCanvas PICTURES[] = {
    {"tex_00", Tex00},      {"tex_01", Tex01},        {"tex_02", Tex02}, {"tex_03", Tex03},
    {"tex_04", Tex04},      {"tex_05", Tex05},        {"tex_06", Tex06}, {"tex_07", Tex07},
    {"tex_08", Tex08},      {"tex_09", Tex09},        {"tex_10", Tex10}, {"tex_11", Tex11},
    {"tex_12", Tex12},      {"tex_13", Tex13},        {"tex_14", Tex14}, {"tex_15", Tex15},
    {"gnd_00", Gnd00},      {"gnd_01", Gnd01},        {"mt_00", Shadow}, {"mt_01", WindowSkin},
    {"mt_03", CameraBadge}, {"mt_04", MessageCursor},
};

bool WriteModels(const std::string& dir) {
    datakit::ModelMaterialDesc white;
    bool ok = datakit::WriteModel(dir + "polygon/mdl_00.kpf", datakit::FlatTileModel(32.0f, white));
    ok = datakit::WriteModel(dir + "polygon/mdl_01.kpf", datakit::BlockModel(32.0f, 40.0f, 32.0f, white)) &&
         ok;
    ok = datakit::WriteModel(dir + "polygon/mdl_02.kpf", datakit::BlockModel(32.0f, 48.0f, 32.0f, white)) &&
         ok;
    ok = datakit::WriteModel(dir + "polygon/mdl_03.kpf", datakit::BlockModel(24.0f, 56.0f, 24.0f, white)) &&
         ok;
    ok = datakit::WriteModel(dir + "polygon/mdl_04.kpf", datakit::BlockModel(32.0f, 24.0f, 32.0f, white)) &&
         ok;
    ok = datakit::WriteModel(dir + "polygon/mdl_08.kpf", datakit::BlockModel(6.0f, 22.0f, 6.0f, white)) && ok;
    ok = datakit::WriteModel(dir + "polygon/mdl_09.kpf", TreeCrownModel(14.0f, 14.0f, 58.0f)) && ok;
    return ok;
}

} // namespace

datakit::ModelDesc TreeCrownModel(f32 radius, f32 bottom, f32 top) {
    datakit::ModelDesc m;
    m.materials.push_back({});
    // Rings from the foot up: (height as a share of the crown, radius as a
    // share of the widest).
    const f32 rings[][2] = {{0.0f, 0.45f}, {0.3f, 1.0f}, {0.7f, 0.9f}, {1.0f, 0.4f}};
    constexpr u32 SIDES = 8;
    auto at = [&](u32 ring, u32 side) -> std::array<f32, 3> {
        f32 a = 6.2831853f * static_cast<f32>(side % SIDES) / SIDES;
        f32 r = radius * rings[ring][1];
        return {r * std::cos(a), bottom + (top - bottom) * rings[ring][0], r * std::sin(a)};
    };
    // Each side clockwise from outside: the lower ring's corner, the upper
    // one's, then the next side's upper and lower.
    for (u32 ring = 0; ring + 1 < 4; ++ring)
        for (u32 side = 0; side < SIDES; ++side)
            datakit::AddTexturedQuad(
                &m, {at(ring, side), at(ring + 1, side), at(ring + 1, side + 1), at(ring, side + 1)});
    // The top, seen from above: the octagon as three quads, corners going
    // the other way round.
    const u32 caps[3][4] = {{3, 2, 1, 0}, {7, 6, 5, 4}, {0, 7, 4, 3}};
    for (const auto& q : caps)
        datakit::AddTexturedQuad(&m, {at(3, q[0]), at(3, q[1]), at(3, q[2]), at(3, q[3])});
    return m;
}

Canvas PaintCharacterFrame(const Outfit& outfit, u32 view, u32 pose) {
    return CharacterFrame(outfit, static_cast<SpriteView>(view & 3), pose);
}

const Outfit& CharacterOutfit(u8 character) {
    return OUTFITS[character & 3].outfit;
}

bool WriteCharacterSheet(const std::string& path, const Outfit& outfit) {
    datakit::SpriteSheetDesc desc;
    return BuildCharacterSheet(outfit, &desc) && datakit::WriteSpriteSheet(path, desc);
}

bool WriteFieldArt(const std::string& gameDir) {
    bool ok = true;
    for (const NamedCanvas& p : PICTURES)
        ok = WriteImageFile(gameDir + "grp/" + p.name + ".kgf", p.paint()) && ok;
    for (const NamedOutfit& o : OUTFITS)
        ok = WriteCharacterSheet(gameDir + "chara/" + o.name + ".krc", o.outfit) && ok;
    ok = WriteLampSheet(gameDir + "chara/lamp_00.krc", false) && ok;
    ok = WriteLampSheet(gameDir + "chara/lamp_01.krc", true) && ok;
    ok = WriteAltarGlowSheet(gameDir + "chara/glow_00.krc") && ok;
    ok = WriteWardenFieldSheet(gameDir + "chara/wd_00.krc") && ok;
    return WriteModels(gameDir) && ok;
}

bool WriteFieldPreviews(const std::string& folder) {
    bool ok = true;
    for (const NamedCanvas& p : PICTURES)
        ok = WritePreviewPng(folder + p.name + ".png", p.paint()) && ok;
    for (const NamedOutfit& o : OUTFITS) {
        // The twelve frames side by side, enlarged four times.
        Canvas strip(FRAME_W * 12 * 4, FRAME_H * 4, Rgb(0x808080));
        for (u32 v = 0; v < 4; ++v)
            for (u32 p = 0; p < 3; ++p)
                strip.Draw(CharacterFrame(o.outfit, static_cast<SpriteView>(v), p),
                           static_cast<i32>((v * 3 + p) * FRAME_W * 4), 0, 4);
        ok = WritePreviewPng(folder + o.name + ".png", strip) && ok;
    }
    return ok;
}

} // namespace mkdemo
