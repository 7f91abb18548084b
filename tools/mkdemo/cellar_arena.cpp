// The cellar's arena backdrop: a vaulted room of dressed stone, lit by a
// torch on each wall, its flagged floor and the feet of its walls rimed
// with the warden's frost.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "mkdemo/battle_world.h"
#include "mkdemo/painter.h"

namespace mkdemo {

namespace {

// The sheet and the arena's box it is cut for: 3 x 2 faces, walls 1280
// long and 256 high round a floor and a vault 1280 square. Everything below
// is laid out in the box's own units and turned into texels at the end, so
// a course of stones keeps its shape on a wall whose texels are stretched
// nearly four times as wide as they are high.
constexpr u32 SHEET_W = 2048, SHEET_H = 1024;
constexpr f32 SIDE = 1280.0f, WALL_HIGH = 256.0f;
constexpr f32 ROUND = 4.0f * SIDE; // the walk round the four walls
// The box's units in one texel, across and up a wall, and across the floor.
constexpr f32 TEXEL_X = 3.0f * SIDE / SHEET_W, TEXEL_Y = 2.0f * WALL_HIGH / SHEET_H;
constexpr f32 FLOOR_TEXEL_Z = 2.0f * SIDE / SHEET_H;

// The piers stand this far apart all round, one at each corner and one
// under each torch in the middle of each wall.
constexpr f32 BAY = 320.0f;
constexpr f32 PIER_HALF = 30.0f;
constexpr f32 COURSE = 22.0f;   // the walls' courses of stone
constexpr f32 CAPITAL = 176.0f; // where the arches spring from the piers
constexpr f32 ARCH_RISE = 58.0f;
constexpr f32 ARCH_RING = 13.0f;
constexpr f32 TORCH_HIGH = 134.0f;

// Where the faces meet: the walls' top and the vault's rim are one colour,
// the walls' foot and the floor's rim another, so no seam shows.
const Colour VAULT_RIM = Rgb(0x121110);
const Colour WALL_FOOT = Rgb(0x1E1B18);

const Colour WALL_STONE = Rgb(0x5E5850);
const Colour PIER_STONE = Rgb(0x6C665C);
const Colour MORTAR = Rgb(0x24201C);
const Colour FLAG_STONE = Rgb(0x7A6C5C);
const Colour FLAG_JOINT = Rgb(0x2A241E);
const Colour RIB_STONE = Rgb(0x4A443C);
const Colour WEB_STONE = Rgb(0x2E2A26);
const Colour FROST = Rgb(0xB4C6D0);
const Colour GLINT = Rgb(0xEAF2F6);
const Colour TORCH_LIGHT = Rgb(0xFFA050);
const Colour IRON = Rgb(0x1A1816);

f32 Hash(u32 a, u32 b, u32 c) {
    Noise n(a * 73856093u ^ b * 19349663u ^ c * 83492791u ^ 0x5bd1e995u);
    n.Next();
    return n.Unit();
}

f32 SmoothStep(f32 edge0, f32 edge1, f32 x) {
    f32 t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// How much of a texel a joint of half width `half` covers, the texel's
// distance from the joint's middle and its size given in the same units.
f32 JointCover(f32 distance, f32 half, f32 texel) {
    return SmoothStep(half + 0.5f * texel, half - 0.5f * texel, distance);
}

Colour Clamp(Colour c) {
    return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), 1.0f};
}

// Light added by a torch whose flame is `distance` away.
f32 TorchGlow(f32 distance, f32 reach) {
    return std::exp(-distance * distance / (2.0f * reach * reach));
}

// A soft mottling over the floor, about -1..1: 1-D noise along three ways
// across it, so it runs in no one direction.
f32 Mottle(f32 x, f32 z, u32 seed, f32 scale) {
    f32 a = FractalNoise1D(x * scale, seed, 3, 0);
    f32 b = FractalNoise1D((-0.5f * x + 0.866f * z) * scale, seed + 1, 3, 0);
    f32 c = FractalNoise1D((-0.5f * x - 0.866f * z) * scale, seed + 2, 3, 0);
    return (a + b + c) / 1.5f;
}

// Rime over a stone: thick at the foot of the walls and at the floor's rim,
// thinning out upwards and inwards, with glints where it catches the light.
// `grainy` 0..1: how much its crystals show, none where two faces meet (a
// texel's grain is its own, and the texels either side of a corner are
// not one another's).
Colour Rimed(const Colour& stone, f32 amount, f32 grainy, u32 gx, u32 gy) {
    // Grainy, as crystals are, not a smooth coat.
    f32 grain = 1.0f + grainy * 0.5f * (Hash(gx, gy, 990) - 0.5f);
    Colour c =
        Mix(stone, Scale(FROST, (0.5f + 0.25f * amount) * grain), std::min(1.0f, 0.8f * amount * grain));
    if (amount > 0.4f && Hash(gx, gy, 991) > 0.99f) c = Mix(c, GLINT, 0.7f * grainy);
    return c;
}

// ---- The walls ---------------------------------------------------------------------

// A wall's stone before the light falls on it, and how much the vault's
// shadow dims it.
struct WallStone {
    Colour colour;
    f32 shade = 1.0f;
};

// The stone at `walk` units along the walk round the room and `high` above
// the floor.
WallStone StoneAt(f32 walk, f32 high, u32 gx, u32 gy) {
    const f32 pierAt = std::round(walk / BAY) * BAY;
    const f32 across = std::fabs(walk - pierAt);
    const u32 pier = static_cast<u32>(std::lround(pierAt / BAY)) % 16;
    const u32 bay = static_cast<u32>(walk / BAY) % 16;
    const f32 inBay = walk - std::floor(walk / BAY) * BAY;
    // The pier is wider at its foot and under the arches.
    const bool capital = high > CAPITAL - 10.0f && high < CAPITAL;
    const f32 pierHalf = PIER_HALF + (high < 12.0f ? 6.0f : 0.0f) + (capital ? 7.0f : 0.0f);
    const f32 span = 0.5f * BAY - PIER_HALF;
    const f32 archX = std::clamp((inBay - 0.5f * BAY) / span, -1.0f, 1.0f);
    const f32 archLine = CAPITAL + ARCH_RISE * std::sqrt(1.0f - archX * archX);
    WallStone s;
    if (across < pierHalf) {
        // A pier: big blocks in courses of their own, rounded by the light
        // falling on its face, a moulded foot and capital, and above the
        // capital the rib it carries up into the vault.
        const f32 block = 2.0f * COURSE, y = high + 0.5f * COURSE;
        const f32 cy = std::fmod(y, block);
        const f32 round = across / pierHalf;
        f32 shade =
            (0.92f + 0.12f * Hash(pier, static_cast<u32>(y / block), 3)) * (1.0f - 0.35f * round * round);
        if (capital) shade *= high > CAPITAL - 3.0f ? 1.15f : 0.9f;
        s.colour = Scale(PIER_STONE, shade);
        s.colour = Mix(s.colour, MORTAR, JointCover(std::min(cy, block - cy), 1.1f, TEXEL_Y));
        // The pier's edges, where it stands out of the wall.
        s.colour = Mix(s.colour, MORTAR, 0.7f * JointCover(pierHalf - across, 1.5f, TEXEL_X));
        if (high > CAPITAL) s.shade = 1.0f - 0.45f * SmoothStep(CAPITAL, WALL_HIGH, high);
        // The torch's iron bracket on the middle pier of each wall.
        if (pier % 4 == 2) {
            bool bracket = across < 5.0f && high > TORCH_HIGH - 20.0f && high < TORCH_HIGH - 6.0f;
            bool cup = across < 9.0f && high > TORCH_HIGH - 8.0f && high < TORCH_HIGH - 2.0f;
            if (bracket || cup) s.colour = IRON;
        }
        return s;
    }
    if (high > archLine + ARCH_RING) {
        // Above the arch the vault turns away into the dark.
        f32 t = SmoothStep(archLine + ARCH_RING, WALL_HIGH, high);
        s.colour = Mix(Scale(WEB_STONE, 0.8f), VAULT_RIM, t);
        s.colour = Mix(s.colour, MORTAR, 0.6f * JointCover(high - archLine - ARCH_RING, 1.2f, TEXEL_Y));
        s.shade = 0.6f;
        return s;
    }
    if (high > archLine) {
        // The arch's ring: wedge-shaped stones set on end round it.
        constexpr f32 WEDGE = 0.19f;
        f32 angle = std::atan2(high - CAPITAL, (inBay - 0.5f * BAY) * ARCH_RISE / span);
        f32 wedge = angle / WEDGE;
        f32 joint = std::fabs(wedge - std::round(wedge)) * WEDGE * (span + ARCH_RING);
        f32 shade = 0.9f + 0.15f * Hash(bay, static_cast<u32>(std::lround(wedge)) + 40u, 7);
        s.colour = Scale(PIER_STONE, shade * 0.85f);
        s.colour = Mix(s.colour, MORTAR, JointCover(joint, 1.5f, TEXEL_X));
        s.colour = Mix(s.colour, MORTAR, JointCover(high - archLine, 1.2f, TEXEL_Y));
        s.shade = 0.7f;
        return s;
    }
    // The wall between the piers: stones in courses, each course's joints
    // staggered from the last; under the arch, in the vault's shadow.
    const u32 course = static_cast<u32>(high / COURSE);
    const f32 cy = high - static_cast<f32>(course) * COURSE;
    const f32 along = inBay + 64.0f * Hash(bay, course, 1);
    const f32 length = 52.0f + 20.0f * Hash(bay, course, 2);
    const u32 stone = static_cast<u32>(along / length);
    const f32 lx = along - static_cast<f32>(stone) * length;
    f32 shade = 0.8f + 0.22f * Hash(bay * 64u + stone, course, 4) + 0.05f * (Hash(gx, gy, 5) - 0.5f);
    // Each stone's upper edge catches the light, its lower edge less.
    shade *= 0.94f + 0.1f * SmoothStep(COURSE * 0.2f, COURSE * 0.9f, cy);
    // The shadow the pier casts on the wall beside it.
    shade *= 0.7f + 0.3f * SmoothStep(pierHalf, pierHalf + 14.0f, across);
    s.colour = Scale(WALL_STONE, shade);
    f32 mortar = std::max(JointCover(std::min(cy, COURSE - cy), 1.2f, TEXEL_Y),
                          JointCover(std::min(lx, length - lx), 1.8f, TEXEL_X));
    s.colour = Mix(s.colour, MORTAR, mortar);
    if (high > CAPITAL) s.shade = 1.0f - 0.35f * SmoothStep(CAPITAL, archLine, high);
    return s;
}

// A wall's texel, lit: by a torch on the middle of each wall, dim under
// the vault, rimed at its foot.
Colour WallAt(f32 walk, f32 high, u32 gx, u32 gy) {
    walk = std::fmod(walk + ROUND, ROUND);
    WallStone s = StoneAt(walk, high, gx, gy);
    Colour c = s.colour;
    const f32 fromTorch = std::fmod(walk + ROUND - 0.5f * SIDE, SIDE);
    const f32 sideways = std::min(fromTorch, SIDE - fromTorch);
    const f32 toTorch = std::hypot(sideways, high - TORCH_HIGH - 10.0f);
    const f32 glow = TorchGlow(toTorch, 120.0f);
    const f32 light = (0.5f + 0.2f * SmoothStep(140.0f, 0.0f, high)) * s.shade;
    c = Scale(c, light * (1.0f + 1.1f * glow));
    c = Mix(c, Mix(c, TORCH_LIGHT, 0.35f), glow);
    // The flame itself, in front of the pier.
    const f32 flameY = (high - TORCH_HIGH) / 18.0f;
    if (sideways < 10.0f && flameY > 0.0f && flameY < 1.0f) {
        f32 width = 15.0f * std::sqrt(flameY) * (1.0f - flameY);
        f32 core = SmoothStep(width + TEXEL_X, width - TEXEL_X, sideways);
        Colour flame =
            Mix(Rgb(0xFFF4C0), Rgb(0xFF8A30), std::clamp(sideways / std::max(width, 0.5f), 0.0f, 1.0f));
        c = Mix(c, flame, core);
    }
    // The warden's frost up the foot of the walls, ragged along its edge.
    const f32 rimeLine = 8.0f + 30.0f * (0.5f + 0.5f * FractalNoise1D(walk / ROUND * 64.0f, 71, 4, 64));
    const f32 rime = SmoothStep(rimeLine, rimeLine - 20.0f, high);
    const f32 toCorner = std::min(std::fmod(walk, SIDE), SIDE - std::fmod(walk, SIDE));
    if (rime > 0.0f) c = Rimed(c, rime, SmoothStep(2.0f, 12.0f, toCorner), gx, gy);
    // Where the wall meets the floor, in the shadow of the join, and where
    // it meets the vault.
    c = Mix(c, WALL_FOOT, SmoothStep(8.0f, 1.5f, high));
    c = Mix(c, VAULT_RIM, SmoothStep(WALL_HIGH - 10.0f, WALL_HIGH - 1.5f, high));
    return Clamp(c);
}

// ---- The floor -------------------------------------------------------------------------

// Flags laid in straight rows, their lengths and joints different in every
// row: the rows' cuts, from one side of the floor to the other.
struct FlagRows {
    static constexpr f32 ROW = 58.0f;
    std::vector<std::vector<f32>> cuts;
    FlagRows() {
        u32 rows = static_cast<u32>(std::ceil(SIDE / ROW));
        cuts.resize(rows);
        for (u32 r = 0; r < rows; ++r) {
            f32 at = -90.0f * Hash(r, 0, 11);
            u32 k = 0;
            cuts[r].push_back(at);
            while (at < SIDE) {
                at += 62.0f + 50.0f * Hash(r, ++k, 12);
                cuts[r].push_back(at);
            }
        }
    }
};

Colour FloorAt(const FlagRows& rows, f32 x, f32 z, u32 gx, u32 gy) {
    u32 row = std::min<u32>(static_cast<u32>(z / FlagRows::ROW), static_cast<u32>(rows.cuts.size()) - 1);
    f32 cz = z - static_cast<f32>(row) * FlagRows::ROW;
    const std::vector<f32>& cuts = rows.cuts[row];
    size_t k = static_cast<size_t>(std::upper_bound(cuts.begin(), cuts.end(), x) - cuts.begin());
    k = std::clamp<size_t>(k, 1, cuts.size() - 1);
    f32 x0 = cuts[k - 1], x1 = cuts[k];
    // Worn flags: each its own shade, smoothed by feet, corners chipped.
    // The floor is seen at a slant close in front, and textures are
    // sampled without mipmaps: nothing on it changes sharply from one texel
    // to the next, or it shimmers as the camera moves. So no grain of its
    // own, and the joints fade in over several texels.
    f32 shade = 0.78f + 0.24f * Hash(row, static_cast<u32>(k), 13);
    shade *= 0.95f + 0.06f * Mottle(x, z, 14, 0.03f);
    Colour c = Scale(FLAG_STONE, shade);
    f32 dx = std::min(x - x0, x1 - x), dz = std::min(cz, FlagRows::ROW - cz);
    f32 chip = 5.0f - std::hypot(std::max(0.0f, 5.0f - dx), std::max(0.0f, 5.0f - dz));
    constexpr f32 JOINT_FADE = 4.0f;
    f32 joint = std::max({JointCover(dz, 3.0f, JOINT_FADE * FLOOR_TEXEL_Z),
                          JointCover(dx, 3.0f, JOINT_FADE * TEXEL_X),
                          JointCover(std::max(0.0f, chip), 0.0f, JOINT_FADE * TEXEL_X)});
    c = Mix(c, FLAG_JOINT, 0.85f * joint);
    // The light: brightest in the middle of the room, dimming to the walls,
    // warm under each wall's torch.
    f32 mx = x - 0.5f * SIDE, mz = z - 0.5f * SIDE;
    f32 light = 0.52f + 0.45f * std::exp(-(mx * mx + mz * mz) / (2.0f * 420.0f * 420.0f));
    f32 glow = 0.0f;
    for (auto [tx, tz] :
         {std::pair{0.5f * SIDE, 0.0f}, {0.5f * SIDE, SIDE}, {0.0f, 0.5f * SIDE}, {SIDE, 0.5f * SIDE}})
        glow = std::max(glow, TorchGlow(std::hypot(x - tx, z - tz), 170.0f));
    c = Scale(c, light * (1.0f + 0.5f * glow));
    c = Mix(c, Mix(c, TORCH_LIGHT, 0.3f), glow);
    // Frost creeping in from the walls, ragged, deepest in the corners.
    const std::array<std::pair<f32, f32>, 4> sides = {{{x, z}, {SIDE - x, z}, {z, x}, {SIDE - z, x}}};
    const f32 corner = std::hypot(std::min(x, SIDE - x), std::min(z, SIDE - z));
    f32 rime = 0.0f, toWall = SIDE;
    for (u32 w = 0; w < 4; ++w) {
        auto [distance, along] = sides[w];
        toWall = std::min(toWall, distance);
        f32 reach =
            24.0f + 56.0f * (0.5f + 0.5f * FractalNoise1D(along / SIDE * 24.0f + 24.0f * static_cast<f32>(w),
                                                          72, 3, 96));
        reach = std::max(reach, 200.0f - corner);
        rime = std::max(rime, SmoothStep(reach, reach - 60.0f, distance));
    }
    // In patches, and here and there out on the floor where the cold has
    // crept furthest.
    rime *= std::clamp(0.65f + 0.6f * Mottle(x, z, 73, 0.02f), 0.0f, 1.0f);
    rime = std::max(rime, 0.5f * SmoothStep(0.45f, 0.75f, Mottle(x, z, 74, 0.006f)));
    // Smooth rime: its crystals' grain and glints would be the fine detail.
    if (rime > 0.0f) c = Rimed(c, rime * (0.7f + 0.3f * joint), 0.0f, gx, gy);
    // The shadow at the foot of the walls deepens over many texels.
    c = Mix(c, WALL_FOOT, SmoothStep(40.0f, 2.0f, toWall));
    return Clamp(c);
}

// ---- The vault ------------------------------------------------------------------------

// Ribs over every bay between the piers, crossing on the diagonals, with a
// boss where they meet; the webs between them in courses, in the dark.
Colour VaultAt(f32 x, f32 z) {
    f32 bx = std::fmod(x, BAY) - 0.5f * BAY, bz = std::fmod(z, BAY) - 0.5f * BAY;
    f32 edge = std::min(0.5f * BAY - std::fabs(bx), 0.5f * BAY - std::fabs(bz));
    f32 diagonal = std::fabs(std::fabs(bx) - std::fabs(bz)) * 0.7071f;
    f32 rib = std::min(edge, diagonal);
    f32 crown = std::max(std::fabs(bx), std::fabs(bz)) / (0.5f * BAY);
    Colour web = Scale(WEB_STONE, 0.7f + 0.3f * crown);
    f32 course = std::fmod(std::max(std::fabs(bx), std::fabs(bz)), 18.0f);
    web = Mix(web, MORTAR, 0.6f * JointCover(std::min(course, 18.0f - course), 1.0f, TEXEL_X));
    Colour c = Mix(web, RIB_STONE, JointCover(rib, 7.0f, TEXEL_X));
    c = Mix(c, Scale(RIB_STONE, 1.3f), JointCover(std::hypot(bx, bz), 12.0f, TEXEL_X));
    f32 toWall = std::min({x, SIDE - x, z, SIDE - z});
    c = Mix(c, VAULT_RIM, SmoothStep(60.0f, 4.0f, toWall));
    return Clamp(Scale(c, 0.75f));
}

} // namespace

Canvas CellarArena() {
    Canvas c(SHEET_W, SHEET_H);
    const FlagRows rows;
    // The walls' places on the walk round the arena: the quads of faces 4,
    // 2, 1 and 5 stand end to end in that order, each with its texture's
    // left edge where the one before ends.
    const std::array<u32, 6> WALK = {0, 2, 1, 0, 0, 3};
    for (u32 y = 0; y < SHEET_H; ++y)
        for (u32 x = 0; x < SHEET_W; ++x) {
            f32 u = (static_cast<f32>(x) + 0.5f) / SHEET_W * 3.0f,
                v = (static_cast<f32>(y) + 0.5f) / SHEET_H * 2.0f;
            u32 column = std::min<u32>(2, static_cast<u32>(u)), row = std::min<u32>(1, static_cast<u32>(v));
            u32 face = row * 3 + column;
            f32 fx = u - static_cast<f32>(column), fy = v - static_cast<f32>(row);
            Colour col;
            if (face == 0)
                col = VaultAt(fx * SIDE, fy * SIDE);
            else if (face == 3)
                col = FloorAt(rows, fx * SIDE, fy * SIDE, x, y);
            else
                col = WallAt((static_cast<f32>(WALK[face]) + fx) * SIDE, (1.0f - fy) * WALL_HIGH, x, y);
            c.Set(x, y, col);
        }
    return c;
}

} // namespace mkdemo
