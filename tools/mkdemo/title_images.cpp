/*
 * Paints the title screen's pictures from formulas and fixed seeds, then writes them out as image
 * files. TITLE_PICTURES pairs a file name with a painter, and WriteTitleImages calls each painter
 * and saves the canvas it returns. The painters work back to front, so the order of their calls
 * decides what covers what. Shapes are built as values first (grown, cut, moved) and coloured only
 * when filled. The drawing helpers share nothing but constants and the canvas handed to them, and
 * y grows downwards throughout.
 */
#include "mkdemo/title_images.h"

#include <algorithm>
#include <cmath>

#include "mkdemo/image_files.h"

namespace mkdemo {

// The index is also the row in the atlas: PaintTitleAtlas puts label n at y = n * 32, so
// reordering the names moves the cells.
const char* const RING_LABELS[5] = {"NEW GAME", "CONTINUE", "MUSIC ROOM", "CONTROLLER", "QUIT"};

// The names become the file names under grp/, without the extension.
const NamedPicture TITLE_PICTURES[4] = {
    {"bg_01", PaintTitleBackground},
    {"mt_08", PaintTitleAtlas},
    {"mt_11", PaintTitleArrows},
    {"mt_10", PaintEmblem},
};

namespace {

constexpr f32 PI = 3.14159265358979f;

f32 Clamp01(f32 v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Additive light: the alpha of light is ignored and base keeps its own, so the glows brighten a
// pixel without changing its opacity.
Colour Add(const Colour& base, const Colour& light, f32 amount) {
    return {base.r + light.r * amount, base.g + light.g * amount, base.b + light.b * amount, base.a};
}

// ---------------------------------------------------------------------------
// Background: a night sky over layered mountains, a crescent moon, a band of
// aurora and a citadel on the hills at the left.

// Height of a mountain ridge (smaller is higher) at image column x.
struct Ridge {
    f32 base;      // the valleys
    f32 amplitude; // how far the peaks rise above them
    f32 scale;     // pixels per noise lattice step
    u32 seed;
    f32 sharpness; // 0 rolling hills, 1 jagged peaks

    // With noise in -1..1, n stays in 0..1 and the ridge between base - amplitude and base. For
    // the far ridge, smooth 0.5 and peaks 0.8 give n = 0.05 + 0.576 = 0.626, so the height is 392
    // - 165 * 0.626, about row 289.
    f32 At(f32 x) const {
        f32 smooth = 0.5f + 0.5f * FractalNoise1D(x / scale, seed, 5, 0);
        // One minus the absolute value makes a crease wherever the noise crosses zero, which reads
        // as a summit. The other seed and the wider scale keep these creases from following the
        // smooth hills.
        f32 peaks = 1.0f - std::fabs(FractalNoise1D(x / (scale * 1.7f), seed + 101, 4, 0));
        f32 n = smooth * (1.0f - sharpness) + peaks * peaks * sharpness;
        return base - amplitude * n;
    }
};

// From far to near the valleys sit lower and the peaks rise less, so each nearer layer leaves the
// one behind it visible.
const Ridge FAR_RIDGE = {.base = 392.0f, .amplitude = 165.0f, .scale = 230.0f, .seed = 11, .sharpness = 0.9f};
const Ridge MID_RIDGE = {.base = 412.0f, .amplitude = 85.0f, .scale = 160.0f, .seed = 23, .sharpness = 0.6f};
const Ridge NEAR_RIDGE = {.base = 462.0f, .amplitude = 48.0f, .scale = 140.0f, .seed = 37, .sharpness = 0.2f};

// The citadel stands on the near hills, seen left of the ring.
constexpr f32 CITADEL_X = 820.0f;

// The mist, the hill fill and the citadel's footing all use this function rather than
// NEAR_RIDGE.At, so they agree on the raised ground. The lift is 34 pixels at CITADEL_X and about
// 12.5 at 120 pixels to either side.
f32 NearRidgeAt(f32 x) {
    // A broad rise under the citadel.
    f32 d = (x - CITADEL_X) / 120.0f;
    return NEAR_RIDGE.At(x) - 34.0f * std::exp(-d * d);
}

Colour SkyAt(f32 x, f32 y) {
    // Stop positions are image rows, not fractions. The list is static because this runs for every
    // pixel of the background.
    static const std::vector<GradientStop> stops = {
        {0.0f, Rgb(0x04061a)},   {170.0f, Rgb(0x0e1446)}, {270.0f, Rgb(0x2a2468)}, {300.0f, Rgb(0x5a3a84)},
        {335.0f, Rgb(0xb8607a)}, {362.0f, Rgb(0xf0a066)}, {390.0f, Rgb(0xffd08a)},
    };
    Colour c = SampleStops(stops, y);
    // A warm glow where the sun has gone down, behind the far peaks.
    f32 dx = (x - 1090.0f) / 520.0f, dy = (y - 390.0f) / 240.0f;
    // Full strength at (1090, 390), falling to about a ninth at 520 pixels across or 240 up.
    f32 glow = std::exp(-(dx * dx + dy * dy) * 2.2f);
    return Add(c, Rgb(0xff9a60), 0.35f * glow);
}

// Aurora intensity and colour at a point of the upper sky.
Colour AuroraAt(f32 x, f32 y) {
    // The hem wanders with x: a slow sine plus finer noise around row 170.
    f32 centre = 170.0f + 38.0f * std::sin(x / 330.0f) + 30.0f * FractalNoise1D(x / 240.0f, 71, 4, 0);
    f32 dy = y - centre;
    // A bright lower hem, with curtains rising from it.
    f32 profile = dy > 0.0f ? std::exp(-(dy / 10.0f) * (dy / 10.0f)) : std::exp(dy / 75.0f);
    // Two more noises vary along x alone: a 7 pixel scale gives the thin vertical rays, a 150
    // pixel scale the bright and dim stretches. Squaring the second deepens the gaps.
    f32 rays = 0.55f + 0.45f * FractalNoise1D(x / 7.0f, 73, 3, 0);
    f32 strength = 0.5f + 0.5f * FractalNoise1D(x / 150.0f, 79, 3, 0);
    f32 amount = Clamp01(profile * rays * strength * strength * 0.55f);
    Colour colour = Mix(Rgb(0x40f0c0), Rgb(0x8050e0), Clamp01(-dy / 110.0f));
    // Alpha carries the intensity here. The caller passes it to Add as the amount instead of
    // blending with it.
    colour.a = amount;
    return colour;
}

// Adds light rather than painting over, so overlapping stars and the aurora sum. The position may
// be fractional: distances run from pixel centres, which keeps small stars from snapping to the
// grid.
void AddStar(Canvas& canvas, f32 x, f32 y, f32 brightness, const Colour& tint, bool flare) {
    f32 sigma = 0.45f + 0.8f * brightness;
    // A flare's arms fade by 1/e every 3 pixels, so at 9 they are down to about 5% and the cut
    // does not show.
    i32 reach = flare ? 9 : 3;
    for (i32 oy = -reach; oy <= reach; ++oy) {
        for (i32 ox = -reach; ox <= reach; ++ox) {
            i32 px = static_cast<i32>(std::floor(x)) + ox, py = static_cast<i32>(std::floor(y)) + oy;
            // Tested while still signed, since a negative coordinate cast to u32 would become a
            // huge one.
            if (px < 0 || py < 0 || px >= static_cast<i32>(canvas.Width()) ||
                py >= static_cast<i32>(canvas.Height()))
                continue;
            f32 dx = static_cast<f32>(px) + 0.5f - x, dy = static_cast<f32>(py) + 0.5f - y;
            f32 light = brightness * std::exp(-(dx * dx + dy * dy) / (2.0f * sigma * sigma));
            if (flare) {
                // Thin cross-shaped glints on the brightest stars.
                light += 0.5f * brightness * std::exp(-dy * dy / 0.25f) * std::exp(-std::fabs(dx) / 3.0f);
                light += 0.5f * brightness * std::exp(-dx * dx / 0.25f) * std::exp(-std::fabs(dy) / 3.0f);
            }
            Colour c = canvas.At(static_cast<u32>(px), static_cast<u32>(py));
            canvas.Set(static_cast<u32>(px), static_cast<u32>(py), Add(c, tint, light));
        }
    }
}

// Fills everything below a ridge line with colour, anti-aliased along it.
template <typename F>
void FillBelow(Canvas& canvas, F ridgeAt, const Colour& top, const Colour& bottom, f32 depth) {
    // Ridge samples per pixel column, taken at x + 0.125, 0.375, 0.625 and 0.875, so steep slopes
    // get smooth edges too.
    constexpr u32 SUB = 4;
    for (u32 x = 0; x < canvas.Width(); ++x) {
        f32 h[SUB];
        f32 highest = 1e30f;
        for (u32 s = 0; s < SUB; ++s) {
            h[s] = ridgeAt(static_cast<f32>(x) + (static_cast<f32>(s) + 0.5f) / SUB);
            highest = std::min(highest, h[s]);
        }
        // Clamped before the cast, as a ridge above the image would give a negative row. A ridge
        // below the image leaves the column untouched.
        u32 y0 = static_cast<u32>(std::max(0.0f, std::floor(highest)));
        for (u32 y = y0; y < canvas.Height(); ++y) {
            f32 coverage = 0.0f;
            for (u32 s = 0; s < SUB; ++s)
                coverage += Clamp01(static_cast<f32>(y) + 1.0f - h[s]);
            coverage /= SUB;
            // The gradient starts at the ridge line of this column, not at a fixed row, so the
            // lighter top colour follows the slopes.
            Colour c = Mix(top, bottom, Clamp01((static_cast<f32>(y) - highest) / depth));
            canvas.Blend(x, y, c, coverage);
        }
    }
}

// Haze lying in the valleys above a ridge.
template <typename F>
void AddMist(Canvas& canvas, F ridgeAt, const Colour& colour, f32 height, f32 strength) {
    for (u32 x = 0; x < canvas.Width(); ++x) {
        f32 h = ridgeAt(static_cast<f32>(x) + 0.5f);
        f32 drift = 0.6f + 0.4f * FractalNoise1D(static_cast<f32>(x) / 90.0f, 91, 3, 0);
        // Three heights up the mist has thinned to about 5%, so starting there leaves no visible
        // edge.
        i32 top = static_cast<i32>(h - height * 3.0f);
        // Runs slightly past the ridge line so that no clear gap shows through the soft edge of
        // the hill. The ridge itself has to be filled afterwards to cover the excess.
        for (i32 y = std::max(0, top); y < static_cast<i32>(h) + 2 && y < static_cast<i32>(canvas.Height());
             ++y) {
            f32 above = h - static_cast<f32>(y);
            f32 amount = strength * drift * std::exp(-std::max(0.0f, above) / height);
            canvas.Blend(x, static_cast<u32>(y), colour, amount);
        }
    }
}

// Has to run before the near ridge is filled: the walls reach below the ground line and the hill
// hides their feet.
void PaintCitadel(Canvas& canvas, const Colour& colour) {
    // Sunk 6 pixels below the crest. Heights are subtracted from this row, so larger ones stand
    // higher.
    f32 ground = NearRidgeAt(CITADEL_X) + 6.0f;
    f32 cx = CITADEL_X;
    std::vector<Shape> parts;
    // Curtain wall with battlements.
    parts.push_back(RoundedRect(cx - 62, ground - 38, cx + 66, ground + 10, 1));
    for (i32 i = 0; i < 9; ++i) {
        // Nine blocks 7 wide at a pitch of 14.5 span cx - 60 to cx + 63, just inside the wall's
        // -62 to +66. They overlap its top by 2 pixels, so no seam shows.
        f32 bx = cx - 60 + static_cast<f32>(i) * 14.5f;
        parts.push_back(RoundedRect(bx, ground - 45, bx + 7, ground - 36, 0.5f));
    }
    // Keep with a tall spire.
    parts.push_back(RoundedRect(cx - 16, ground - 92, cx + 14, ground - 30, 1));
    parts.push_back(Polygon({{cx - 20, ground - 90}, {cx - 1, ground - 168}, {cx + 18, ground - 90}}));
    parts.push_back(RoundedRect(cx - 1.5f, ground - 184, cx + 0.5f, ground - 160, 0.5f));
    // Side towers with conical roofs.
    const f32 towers[3][3] = {{-52, 70, 9}, {38, 62, 8}, {60, 48, 7}}; // offset, height, half width
    // The first tower, for example, runs from cx - 61 to cx - 43 and is 70 high. Its roof
    // overhangs by 3 on both sides and peaks at 70 + 9 * 3.2 = 98.8.
    for (const auto& t : towers) {
        f32 tx = cx + t[0];
        parts.push_back(RoundedRect(tx - t[2], ground - t[1], tx + t[2], ground - 20, 1));
        parts.push_back(Polygon({{tx - t[2] - 3, ground - t[1] + 1},
                                 {tx, ground - t[1] - t[2] * 3.2f},
                                 {tx + t[2] + 3, ground - t[1] + 1}}));
    }
    for (const Shape& s : parts)
        FillShape(canvas, s, Solid(colour));
    // Lit windows.
    const f32 windows[][2] = {{-3, 74}, {4, 74},  {-3, 58},  {-52, 52},
                              {38, 46}, {60, 34}, {-30, 22}, {16, 22}};
    // Each entry is a window's centre: offset from cx, then height above ground. The faint glow
    // goes on first so that the pane stays crisp on top.
    for (const auto& w : windows) {
        Shape win =
            RoundedRect(cx + w[0] - 1.3f, ground - w[1] - 2.2f, cx + w[0] + 1.3f, ground - w[1] + 2.2f, 0.6f);
        FillShape(canvas, Grow(win, 3.0f), Solid(Rgb(0xffb050, 0.12f)));
        FillShape(canvas, win, Solid(Rgb(0xffd080)));
    }
}

void PaintMoon(Canvas& canvas) {
    const f32 mx = 1235.0f, my = 128.0f, r = 38.0f;
    // Halo.
    for (i32 y = static_cast<i32>(my - 220); y < static_cast<i32>(my + 220); ++y) {
        for (i32 x = static_cast<i32>(mx - 220); x < static_cast<i32>(mx + 220); ++x) {
            // The halo starts at row 128 - 220 = -92, so its upper part lies outside the image.
            if (x < 0 || y < 0) continue;
            f32 dx = static_cast<f32>(x) + 0.5f - mx, dy = static_cast<f32>(y) + 0.5f - my;
            f32 d = std::sqrt(dx * dx + dy * dy);
            // Constant across the disc, then fading by 1/e every 55 pixels from its rim. At 220
            // pixels from the centre about 0.01 is left, so the square's border is invisible.
            f32 light = 0.32f * std::exp(-std::max(0.0f, d - r) / 55.0f);
            Colour c = canvas.At(static_cast<u32>(x), static_cast<u32>(y));
            canvas.Set(static_cast<u32>(x), static_cast<u32>(y), Add(c, Rgb(0x8aa0ff), light));
        }
    }
    Shape disc = Circle(mx, my, r);
    // The unlit part hides the stars behind it.
    FillShape(canvas, disc, Solid(Rgb(0x151a3c, 0.92f)));
    // The cutting circle is a little smaller and shifted up and left, leaving a crescent at the
    // lower right, about 22 pixels at its thickest.
    Shape lit = Subtract(disc, Circle(mx - 17.0f, my - 9.0f, r * 0.93f));
    FillShape(canvas, lit, [=](f32 x, f32 y) {
        f32 dx = (x - mx) / r, dy = (y - my) / r;
        // Height of a unit sphere at this point: 1 in the middle, 0 at the edge. The clamp keeps
        // the root real for points just outside the disc.
        f32 limb = std::sqrt(Clamp01(1.0f - dx * dx - dy * dy));
        // Faint maria on the lit crescent.
        f32 maria = 0.08f * (std::sin(x * 0.31f) * std::sin(y * 0.27f) + 1.0f);
        return Mix(Rgb(0xb8b4c8), Rgb(0xfff8e6), Clamp01(0.45f + 0.55f * limb - maria));
    });
}

} // namespace

Canvas PaintTitleBackground() {
    const u32 w = BACKGROUND_WIDTH, h = BACKGROUND_HEIGHT;
    Canvas canvas(w, h);
    for (u32 y = 0; y < h; ++y) {
        for (u32 x = 0; x < w; ++x) {
            f32 fx = static_cast<f32>(x) + 0.5f, fy = static_cast<f32>(y) + 0.5f;
            Colour c = SkyAt(fx, fy);
            // The aurora's hem fades out within a few dozen pixels, well above this row, so lower
            // rows skip the noise.
            if (fy < 330.0f) {
                Colour aurora = AuroraAt(fx, fy);
                c = Add(c, aurora, aurora.a);
            }
            canvas.Set(x, y, c);
        }
    }
    // The seed is fixed and each star takes four draws in the order x, y, brightness, hue. Adding,
    // dropping or swapping a draw rearranges the whole sky.
    Noise noise(0x5EED1234u);
    for (u32 i = 0; i < 3400; ++i) {
        f32 x = noise.Unit() * static_cast<f32>(w);
        // The exponent crowds stars towards the top: a draw of 0.5 lands at row 134 instead of
        // 190.
        f32 y = std::pow(noise.Unit(), 1.5f) * 380.0f;
        // Cubing makes bright stars rare: a draw of 0.5 gives only about 0.26.
        f32 b = 0.15f + 0.85f * std::pow(noise.Unit(), 3.0f);
        // Full brightness down to row 210, none from row 370, so stars die out in the sunset. The
        // flare test on fade keeps glints above row 290.
        f32 fade = Clamp01((370.0f - y) / 160.0f);
        f32 hue = noise.Unit();
        Colour tint = hue < 0.3f ? Rgb(0xbcd0ff) : (hue > 0.85f ? Rgb(0xffe2b8) : Rgb(0xffffff));
        AddStar(canvas, x, y, b * fade, tint, b > 0.86f && fade > 0.5f);
    }
    // After the stars, because the dark disc must cover those behind it.
    PaintMoon(canvas);

    FillBelow(
        canvas, [](f32 x) { return FAR_RIDGE.At(x); }, Rgb(0x4a3a7c), Rgb(0x3a2d66), 120.0f);
    // Each mist uses the ridge that is filled next, so it lies over the farther layer and behind
    // the nearer one.
    AddMist(
        canvas, [](f32 x) { return MID_RIDGE.At(x); }, Rgb(0xd08aa8), 16.0f, 0.55f);
    FillBelow(
        canvas, [](f32 x) { return MID_RIDGE.At(x); }, Rgb(0x2c2150), Rgb(0x1c1638), 90.0f);
    AddMist(canvas, NearRidgeAt, Rgb(0x9a6aa8), 12.0f, 0.45f);
    PaintCitadel(canvas, Rgb(0x0f0c1e));
    FillBelow(canvas, NearRidgeAt, Rgb(0x100d20), Rgb(0x06050c), 160.0f);
    return canvas;
}

// ---------------------------------------------------------------------------
// Logo, header and ring labels.

namespace {

struct Lettering {
    std::string text;
    f32 centreX, baseline, capHeight;
    // Longer text is squeezed horizontally to fit. Shorter text is not stretched.
    f32 maxWidth;
    f32 stroke;  // half width of the letter strokes
    f32 outline; // width of the dark rim around them
    // Positions run from 0 at the top edge of the strokes to 1 at their bottom edge.
    std::vector<GradientStop> fill;
    Colour rim;
    f32 shadow; // offset of the drop shadow, 0 for none
};

Shape LetteringShape(const Lettering& l) {
    f32 spacing = l.stroke * 0.6f;
    f32 full = TextWidth(l.text, l.capHeight, spacing);
    f32 squeeze = std::min(1.0f, l.maxWidth / full);
    // Measured again with the squeeze applied, so centring uses the same settings as the layout
    // below.
    f32 width = TextWidth(l.text, l.capHeight, spacing, squeeze);
    return Strokes(LayoutText(l.text, l.centreX - width * 0.5f, l.baseline, l.capHeight, spacing, squeeze),
                   l.stroke);
}

void PaintLettering(Canvas& canvas, const Lettering& l, const View& view) {
    Shape letters = LetteringShape(l);
    // The shadow is cast by the grown shape, so it matches the rim and not just the letters.
    if (l.shadow > 0.0f) {
        FillShape(canvas, Translate(Grow(letters, l.outline), l.shadow, l.shadow),
                  Solid(Rgb(0x000000, 0.55f)), view);
    }
    FillShape(canvas, Grow(letters, l.outline), Solid(l.rim), view);
    // Strokes spill over the cap line and baseline by their half width, so the gradient is
    // stretched to match. For the logo it runs from 50 - 36 - 3.4 = 10.6 to 53.4.
    f32 top = l.baseline - l.capHeight - l.stroke, bottom = l.baseline + l.stroke;
    FillShape(canvas, letters, LinearGradient({0, top}, {0, bottom}, l.fill), view);
}

} // namespace

Canvas PaintTitleAtlas() {
    Canvas canvas(ATLAS_WIDTH, ATLAS_HEIGHT);

    // Logo, shown at its own size (320 x 64).
    Lettering logo{.text = "VOSTRELANE",
                   .centreX = 160.0f,
                   .baseline = 50.0f,
                   .capHeight = 36.0f,
                   .maxWidth = 296.0f,
                   .stroke = 3.4f,
                   .outline = 2.4f,
                   .fill = {{0.0f, Rgb(0xfffbe8)},
                            {0.45f, Rgb(0xffd76a)},
                            {0.55f, Rgb(0xf0a830)},
                            {1.0f, Rgb(0xb45a18)}},
                   .rim = Rgb(0x120a2a),
                   .shadow = 2.5f};
    // A thin gold rule behind the word, broken by it.
    FillShape(canvas,
              Subtract(RoundedRect(6, 30.5f, 314, 32.5f, 1), Grow(LetteringShape(logo), logo.outline + 2.5f)),
              Solid(Rgb(0xe8b850, 0.85f)));
    // The rule was cut 2.5 pixels wider than the rim, so a clear gap remains around the word.
    PaintLettering(canvas, logo, {});
    // Glints on the rule's ends.
    for (f32 x : {6.0f, 314.0f}) {
        // Diamonds 5 wide and 11 tall, centred on the rule's middle at y = 31.5.
        FillShape(canvas, Polygon({{x, 26}, {x + 2.5f, 31.5f}, {x, 37}, {x - 2.5f, 31.5f}}),
                  Solid(Rgb(0xfff4c0)));
    }

    // The music room's header, the second row (0, 64) 320 x 64, and the
    // controller screen's, the third (0, 128).
    for (u32 row = 1; row <= 2; ++row) {
        Lettering header{.text = row == 1 ? "MUSIC ROOM" : "CONTROLLER",
                         .centreX = 160.0f,
                         .baseline = static_cast<f32>(row * 64) + 44.0f,
                         .capHeight = 24.0f,
                         .maxWidth = 280.0f,
                         .stroke = 2.6f,
                         .outline = 2.0f,
                         .fill = {{0.0f, Rgb(0xffffff)}, {0.5f, Rgb(0xb8d0ff)}, {1.0f, Rgb(0x5a74c8)}},
                         .rim = Rgb(0x0a0c24),
                         .shadow = 2.0f};
        PaintLettering(canvas, header, {});
    }

    // Ring labels: drawn in screen units (192 x 16) and stored twice as tall,
    // since the ring shows each 192 x 32 cell squeezed to 192 x 16.
    for (u32 n = 0; n < 5; ++n) {
        // The 0.5 is label units per stored pixel downwards, so the 12.8 baseline lands 25.6 rows
        // into the cell. For n = 2 that is row 89.6 of the atlas.
        View view{320.0f, static_cast<f32>(n * 32), 1.0f, 0.5f};
        Lettering label{.text = RING_LABELS[n],
                        .centreX = 96.0f,
                        .baseline = 12.8f,
                        .capHeight = 10.0f,
                        .maxWidth = 184.0f,
                        .stroke = 1.2f,
                        .outline = 1.0f,
                        .fill = {{0.0f, Rgb(0xffffff)}, {0.6f, Rgb(0xe0ecff)}, {1.0f, Rgb(0x90b0f0)}},
                        .rim = Rgb(0x08081c, 0.95f),
                        .shadow = 0.0f};
        PaintLettering(canvas, label, view);
    }
    return canvas;
}

// ---------------------------------------------------------------------------
// Arrows: left arrow in the left half, right in the right; normal above, lit
// below. Each 32 x 32 cell is shown at 24 x 24.

Canvas PaintTitleArrows() {
    Canvas canvas(ARROWS_SIZE, ARROWS_SIZE);
    for (u32 lit = 0; lit < 2; ++lit) {
        for (u32 right = 0; right < 2; ++right) {
            f32 ox = static_cast<f32>(right * 32), oy = static_cast<f32>(lit * 32);
            // Maps cell coordinates to the canvas and mirrors x for the right arrow: the tip at
            // 7.5 goes to 24.5. One set of points thus serves both directions.
            auto at = [&](f32 x, f32 y) { return Point{ox + (right ? 32.0f - x : x), oy + y}; };
            // A left-pointing arrowhead with a notch at its back, rounded by growing.
            Shape head = Grow(Polygon({at(7.5f, 16), at(22, 7), at(19, 16), at(22, 25)}), 1.6f);
            // The glow reaches 5.1 pixels beyond the polygon, leaving about 2 to the nearest cell
            // edge, so it does not bleed into the neighbouring arrow.
            if (lit) FillShape(canvas, Grow(head, 3.5f), Solid(Rgb(0xffc040, 0.28f)));
            FillShape(canvas, Grow(head, 1.6f), Solid(Rgb(0x0a0a20, 0.95f)));
            std::vector<GradientStop> fill = lit ? std::vector<GradientStop>{{0.0f, Rgb(0xffffff)},
                                                                             {0.5f, Rgb(0xffe070)},
                                                                             {1.0f, Rgb(0xf08a20)}}
                                                 : std::vector<GradientStop>{{0.0f, Rgb(0xf0f6ff)},
                                                                             {0.5f, Rgb(0xa8c0f0)},
                                                                             {1.0f, Rgb(0x5068b8)}};
            // Gradient points are canvas positions, hence the cell's oy. Without it the lower pair
            // would not get the same shading as the upper.
            FillShape(canvas, head, LinearGradient({0, oy + 6}, {0, oy + 26}, fill));
        }
    }
    return canvas;
}

// ---------------------------------------------------------------------------
// The emblem of the opening page: a four-pointed star in a gold ring.

Canvas PaintEmblem() {
    Canvas canvas(EMBLEM_SIZE, EMBLEM_SIZE);
    const f32 c = 16.0f;
    Shape ring = Subtract(Circle(c, c, 14.5f), Circle(c, c, 12.0f));
    std::vector<Point> star;
    for (u32 i = 0; i < 8; ++i) {
        // Starts straight up, since y grows downwards, and turns 45 degrees a step. Even points
        // are the tips, the first at (16, 4.5), and odd ones the notches on the diagonals.
        f32 a = static_cast<f32>(i) * PI / 4.0f - PI / 2.0f;
        f32 radius = (i % 2 == 0) ? 11.5f : 3.6f;
        star.push_back({c + radius * std::cos(a), c + radius * std::sin(a)});
    }
    Shape starShape = Polygon(star);
    Paint gold = LinearGradient({0, 2}, {0, 30},
                                {{0.0f, Rgb(0xfff6d0)}, {0.5f, Rgb(0xf0c050)}, {1.0f, Rgb(0xa05a18)}});
    FillShape(canvas, Circle(c, c, 12.0f), Solid(Rgb(0x10143a, 0.9f)));
    FillShape(canvas, Grow(starShape, 1.0f), Solid(Rgb(0x06061a)));
    FillShape(canvas, starShape,
              LinearGradient({4, 4}, {28, 28}, {{0.0f, Rgb(0xffffff)}, {1.0f, Rgb(0x8ab0ff)}}));
    // Drawn after the star: the ring's dark rim reaches in to radius 11.2 and trims the tips at
    // 11.5 along with their outline.
    FillShape(canvas, Grow(ring, 0.8f), Solid(Rgb(0x06061a)));
    FillShape(canvas, ring, gold);
    FillShape(canvas, Circle(c, c, 1.6f), Solid(Rgb(0xffffff)));
    return canvas;
}

// Returns false if any picture failed to write. gameDir is joined without a separator, so it must
// end with '/'.
bool WriteTitleImages(const std::string& gameDir) {
    bool ok = true;
    for (const NamedPicture& picture : TITLE_PICTURES) {
        Canvas canvas = picture.paint();
        // The write stands left of &&, so a failure does not stop the remaining pictures from
        // being written.
        ok = WriteImageFile(gameDir + "grp/" + picture.name + ".kgf", canvas) && ok;
    }
    return ok;
}

} // namespace mkdemo
