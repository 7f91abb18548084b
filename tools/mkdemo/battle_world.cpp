#include "mkdemo/battle_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "datakit/model_writer.h"
#include "datakit/sound_writer.h"
#include "datakit/sprite_sheet_writer.h"
#include "gamedata/ability_ids.h"
#include "gamedata/data_records.h"
#include "mkdemo/enemy_screen_art.h"
#include "mkdemo/field_art.h"
#include "mkdemo/image_files.h"
#include "mkdemo/music.h"
#include "mkdemo/painter.h"
#include "mkdemo/party_data.h"
#include "mkdemo/screen_wide_art.h"

namespace mkdemo {

namespace {

constexpr f32 PI = 3.14159265f;

datakit::SpritePicture Pixels(const Canvas& c) {
    datakit::SpritePicture p;
    p.width = c.Width();
    p.height = c.Height();
    p.rgba = c.ToRgba8(false);
    return p;
}

Shape Box(f32 x0, f32 y0, f32 x1, f32 y1) {
    return RoundedRect(x0, y0, x1, y1, 0.01f);
}

// ---- The members' battle sheets ------------------------------------------------

// The weapon a frame shows, by attack kind: fist, sword, gun, beam cannon.
void DrawWeapon(Canvas& c, u8 kind, u32 phase, bool toRight) {
    f32 d = toRight ? 1.0f : -1.0f;
    f32 hx = 8.0f + d * (phase == 0 ? 1.0f : phase == 1 ? 4.0f : 6.0f);
    f32 hy = phase == 0 ? 18.0f : 17.0f;
    Colour outline = Rgb(0x201810);
    switch (kind) {
    case 0:
        FillShape(c, Circle(hx, hy, 1.8f), Solid(Rgb(0xF0C8A0)));
        break;
    case 1: {
        f32 angle = phase == 0 ? -2.2f : phase == 1 ? -0.9f : 0.2f;
        Point tip{hx + d * std::cos(angle) * 9.0f, hy + std::sin(angle) * 9.0f};
        FillShape(c, Strokes({{{hx, hy}, tip}}, 1.0f), Solid(Rgb(0xE8ECF4)));
        FillShape(c, Strokes({{{hx - 1.5f, hy + 0.5f}, {hx + 1.5f, hy - 0.5f}}}, 0.6f), Solid(Rgb(0xC8A040)));
        break;
    }
    case 2:
        FillShape(c, Box(std::fmin(hx, hx + d * 5), hy - 1.2f, std::fmax(hx, hx + d * 5), hy + 0.8f),
                  Solid(outline));
        if (phase == 2) FillShape(c, Circle(hx + d * 7, hy - 0.2f, 1.6f), Solid(Rgb(0xFFE070)));
        break;
    default:
        FillShape(c, Box(std::fmin(hx - d, hx + d * 6), hy - 2.0f, std::fmax(hx - d, hx + d * 6), hy + 1.5f),
                  Solid(Rgb(0x606878)));
        if (phase == 2) FillShape(c, Circle(hx + d * 7.5f, hy, 2.0f), Solid(Rgb(0x80E0FF)));
        break;
    }
}

// A frame turned a quarter to lie on the ground: 32 wide, 16 high.
Canvas Lying(const Canvas& upright) {
    Canvas c(32, 16);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 32; ++x)
            c.Set(x, y, upright.At(15 - y, 31 - x));
    return c;
}

Canvas Tinted(Canvas c, Colour tint, f32 amount) {
    for (u32 y = 0; y < c.Height(); ++y)
        for (u32 x = 0; x < c.Width(); ++x) {
            Colour p = c.At(x, y);
            Colour m = Mix(p, tint, amount);
            m.a = p.a;
            c.Set(x, y, m);
        }
    return c;
}

// Animations: 0..3 standing and 4..7 walking in the four sectors of the
// facing (toward -z, +x, +z, -x), then two facings (right, left) of attack,
// guard, hurt, down, casting, the victory pose and the techniques' motions 8
// to 11. The arena keeps a member's facing z the reverse of its step's, so
// sector 0 is a walk toward the eye (down the screen), drawn from the front,
// and sector 2 one away from it, drawn from the back.
bool WriteMemberSheet(const std::string& path, u8 member, u8 kind) {
    const Outfit& o = CharacterOutfit(member);
    datakit::SpriteSheetBuilder b(16, 32);
    const u32 sectorViews[4] = {0, 3, 1, 2};
    u8 walk[4][3];
    for (u32 s = 0; s < 4; ++s)
        for (u32 p = 0; p < 3; ++p)
            walk[s][p] = b.AddFrame(Pixels(PaintCharacterFrame(o, sectorViews[s], p)));
    for (u8 s = 0; s < 4; ++s) {
        b.SetAnimation(s, {{walk[s][0], 15}});
        b.SetAnimation(static_cast<u8>(4 + s),
                       {{walk[s][1], 2}, {walk[s][0], 2}, {walk[s][2], 2}, {walk[s][0], 2}});
    }
    for (u8 facing = 0; facing < 2; ++facing) {
        bool right = facing == 0;
        u32 view = right ? 3 : 2;
        Canvas stand = PaintCharacterFrame(o, view, 0);
        u8 attack[3];
        for (u32 phase = 0; phase < 3; ++phase) {
            Canvas f = PaintCharacterFrame(o, view, phase == 2 ? 1 : 0);
            DrawWeapon(f, kind, phase, right);
            attack[phase] = b.AddFrame(Pixels(f));
        }
        Canvas guard = stand;
        FillShape(guard, Box(right ? 11.0f : 2.0f, 14.0f, right ? 14.0f : 5.0f, 24.0f), Solid(Rgb(0x8090B0)));
        u8 guardFrame = b.AddFrame(Pixels(guard));
        u8 hurt = b.AddFrame(Pixels(Tinted(PaintCharacterFrame(o, view, 2), Rgb(0xFF4040), 0.45f)));
        u8 down = b.AddFrame(Pixels(Lying(stand)));
        Canvas cast = PaintCharacterFrame(o, 0, 0);
        FillShape(cast, Circle(8.0f, 3.0f, 2.5f),
                  RadialGradient({8, 3}, 2.5f, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0x80C0FF, 0.3f)}}));
        u8 castFrame = b.AddFrame(Pixels(cast));
        Canvas cheer = PaintCharacterFrame(o, 0, 0);
        FillShape(cheer, Strokes({{{3.5f, 16}, {2.0f, 9}}, {{12.5f, 16}, {14.0f, 9}}}, 1.1f),
                  Solid(Rgb(o.tunic)));
        u8 cheerFrame = b.AddFrame(Pixels(cheer));
        u8 f = facing;
        b.SetAnimation(static_cast<u8>(8 + f),
                       {{attack[0], 2}, {attack[1], 1}, {attack[2], 3}, {attack[0], 2}});
        b.SetAnimation(static_cast<u8>(10 + f), {{guardFrame, 15}});
        b.SetAnimation(static_cast<u8>(12 + f), {{hurt, 15}});
        b.SetAnimation(static_cast<u8>(14 + f), {{down, 15}});
        b.SetAnimation(static_cast<u8>(16 + f),
                       {{castFrame, 2}, {attack[1], 2}, {attack[2], 3}, {castFrame, 2}});
        b.SetAnimation(static_cast<u8>(18 + f), {{cheerFrame, 15}});
        // The techniques' motions: the gun's aimed shot fires on key frame 4
        // (and 2 for the quick ones), the sword's wave leaves on key frame 2
        // and the kunai on 1; each goes on a step past its last key frame, so
        // it ends when it comes round.
        b.SetAnimation(static_cast<u8>(20 + f), {{castFrame, 2},
                                                 {attack[0], 2},
                                                 {attack[2], 2},
                                                 {attack[0], 2},
                                                 {attack[2], 3},
                                                 {attack[1], 2},
                                                 {castFrame, 2}});
        b.SetAnimation(static_cast<u8>(22 + f),
                       {{castFrame, 3}, {attack[0], 2}, {attack[1], 1}, {attack[2], 3}, {attack[0], 2}});
        b.SetAnimation(static_cast<u8>(24 + f), {{castFrame, 3}, {attack[2], 3}, {castFrame, 2}});
        b.SetAnimation(static_cast<u8>(26 + f),
                       {{attack[0], 2}, {attack[2], 3}, {attack[0], 2}, {castFrame, 2}});
    }
    datakit::SpriteSheetDesc desc;
    return b.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

// ---- The monsters ----------------------------------------------------------------

// The monsters' shapes: a slime, a bat (or anything on wings), a beetle (a
// shell on legs), a wolf (four legs), a figure on two legs, a floating spirit.
constexpr u8 SHAPE_SLIME = 0, SHAPE_WINGED = 1, SHAPE_BEETLE = 2, SHAPE_WOLF = 3, SHAPE_FIGURE = 4,
             SHAPE_SPIRIT = 5;

// The monsters' battle sheets b_<number>, by whose they are. The town's,
// the meadow's and the cellar's far corner's:
constexpr u8 SHEET_MOSS_SLIME = 0, SHEET_DUSK_BAT = 1, SHEET_STONE_BEETLE = 2, SHEET_GREY_WOLF = 3,
             SHEET_TWIN_SLIME = 4, SHEET_FROST_WISP = 5, SHEET_CELLAR_WARDEN = 6;
// The staff roll's last walker:
constexpr u8 SHEET_ROLL_BEETLE = 13;
// The monsters met once the four have met, which play the arts' motions:
constexpr u8 SHEET_CELLAR_IMP = 14, SHEET_RUST_CRAB = 15, SHEET_CANDLE_GHOST = 16, SHEET_PLAINS_HAWK = 17,
             SHEET_BANDIT_GUNNER = 18, SHEET_STORM_RAM = 19, SHEET_HILL_BRAWLER = 20,
             SHEET_IRON_SENTINEL = 21, SHEET_GALE_DRAKE = 22, SHEET_SHADE_KNIGHT = 23, SHEET_SUN_SERAPH = 24;

// A monster's look on its battle sheet: the sheet it is drawn on, its
// frames' size, its body's colour, the shade it darkens to, its eyes'
// colour and its shape.
struct MonsterLook {
    u8 sheet = 0;
    u8 width = 0, height = 0;
    u32 body = 0, shade = 0, eye = 0;
    u8 shape = SHAPE_SLIME;
};

// The pose of motion 6: a slime pinched in two, a wolf with its head thrown
// back, a bat or beetle rearing.
constexpr u32 POSE_REARING = 3;

Canvas MonsterFrame(const MonsterLook& m, bool right, u32 pose) {
    Canvas c(m.width, m.height);
    f32 w = m.width, h = m.height;
    f32 d = right ? 1.0f : -1.0f;
    f32 lean = pose == 2 ? 3.0f * d : pose == 1 ? 1.0f * d : pose == POSE_REARING ? -1.5f * d : 0.0f;
    f32 squash = pose == 1 ? 1.5f : 0.0f;
    Colour body = Rgb(m.body), shade = Rgb(m.shade), outline = Rgb(0x181010);
    switch (m.shape) {
    case SHAPE_SLIME: {
        Shape blob = RoundedRect(2 + lean, h * 0.35f + squash, w - 2 + lean, h - 1, w * 0.3f);
        if (pose == POSE_REARING) {
            // Two halves drawing apart at a narrow waist.
            Shape half = RoundedRect(1, h * 0.3f, w * 0.5f + 1, h - 1, w * 0.22f);
            blob = Union(half, Translate(half, w * 0.5f - 2, 0));
        }
        FillShape(c, Grow(blob, 0.8f), Solid(outline));
        FillShape(c, blob, LinearGradient({0, h * 0.35f}, {0, h}, {{0, body}, {1, shade}}));
        FillShape(c, Circle(w * 0.35f + lean, h * 0.45f + squash, 2.5f), Solid(Rgb(0xFFFFFF, 0.5f)));
        break;
    }
    case SHAPE_WINGED: {
        f32 flap = pose == 1 ? -4.0f : 2.0f;
        Shape wings = Polygon(
            {{1, h * 0.5f + flap}, {w * 0.5f, h * 0.4f}, {w - 1, h * 0.5f + flap}, {w * 0.5f, h * 0.7f}});
        FillShape(c, Grow(wings, 0.6f), Solid(outline));
        FillShape(c, wings, Solid(shade));
        Shape torso = Circle(w * 0.5f + lean, h * 0.55f, h * 0.2f);
        FillShape(c, Grow(torso, 0.6f), Solid(outline));
        FillShape(c, torso, Solid(body));
        break;
    }
    case SHAPE_WOLF: {
        // Side on, the head toward the facing; rearing, the muzzle points up.
        f32 cx = w * 0.46f, headX = cx + d * w * 0.26f;
        f32 headY = pose == POSE_REARING ? h * 0.28f : h * 0.45f;
        Shape legs = Strokes({{{cx - w * 0.28f, h * 0.7f}, {cx - w * 0.3f + lean, h - 1}},
                              {{cx + w * 0.22f, h * 0.7f}, {cx + w * 0.24f + lean, h - 1}}},
                             1.2f);
        Shape torso = RoundedRect(cx - w * 0.36f, h * 0.5f + squash, cx + w * 0.3f, h * 0.76f, h * 0.12f);
        Shape tail = Strokes({{{cx - d * w * 0.34f, h * 0.55f}, {cx - d * w * 0.46f, h * 0.42f}}}, 1.0f);
        Shape head = Circle(headX, headY, h * 0.13f);
        Shape muzzle =
            pose == POSE_REARING
                ? Polygon(
                      {{headX - 1.5f, headY}, {headX + d * 2.0f, headY - h * 0.2f}, {headX + 1.5f, headY}})
                : Polygon({{headX, headY - 1.5f}, {headX + d * h * 0.25f, headY + 1}, {headX, headY + 2.5f}});
        Shape ear = Polygon({{headX - d * 2.0f, headY - 2},
                             {headX - d * 1.0f, headY - h * 0.2f},
                             {headX + d * 0.5f, headY - 2}});
        Shape neck = Strokes({{{cx + d * w * 0.18f, h * 0.58f}, {headX, headY}}}, h * 0.09f);
        Shape whole = Union(Union(Union(legs, torso), Union(tail, neck)), Union(Union(head, muzzle), ear));
        FillShape(c, Grow(whole, 0.7f), Solid(outline));
        FillShape(c, whole, LinearGradient({0, h * 0.3f}, {0, h}, {{0, body}, {1, shade}}));
        // The eye sits on the head.
        FillShape(c, Circle(headX + d * 1.0f, headY - 0.5f, 1.0f), Solid(Rgb(m.eye)));
        return c;
    }
    case SHAPE_FIGURE: {
        // Side on: legs apart on a stride, a body, a head and one arm thrown
        // toward the facing; rearing, the arm goes up.
        f32 cx = w * 0.5f + lean * 0.5f, stride = pose == 1 ? w * 0.1f : w * 0.18f;
        Shape legs =
            Strokes({{{cx, h * 0.62f}, {cx - stride, h - 1}}, {{cx, h * 0.62f}, {cx + stride, h - 1}}},
                    std::fmax(0.8f, w * 0.07f));
        Shape torso = RoundedRect(cx - w * 0.2f, h * 0.3f, cx + w * 0.2f, h * 0.66f, w * 0.08f);
        Shape head = Circle(cx + lean * 0.3f, h * 0.2f, std::fmin(w * 0.2f, h * 0.12f));
        Point hand = pose == POSE_REARING ? Point{cx + d * w * 0.2f, h * 0.02f + 1}
                     : pose == 2          ? Point{cx + d * w * 0.48f, h * 0.36f}
                                          : Point{cx + d * w * 0.3f, h * 0.5f};
        Shape arm = Strokes({{{cx, h * 0.36f}, hand}}, std::fmax(0.7f, w * 0.06f));
        Shape whole = Union(Union(legs, torso), Union(head, arm));
        FillShape(c, Grow(whole, 0.7f), Solid(outline));
        FillShape(c, whole, LinearGradient({0, h * 0.1f}, {0, h}, {{0, body}, {1, shade}}));
        FillShape(c, Circle(cx + d * w * 0.08f + lean * 0.3f, h * 0.19f, std::fmax(0.7f, w * 0.05f)),
                  Solid(Rgb(m.eye)));
        return c;
    }
    case SHAPE_SPIRIT: {
        // A glowing ball with a fading tail below it; it swells as it casts.
        f32 r = std::fmin(w, h) * (pose == POSE_REARING ? 0.34f : pose == 1 ? 0.27f : 0.3f);
        Point centre{w * 0.5f + lean, h * 0.42f};
        Shape tail = Polygon({{centre.x - r * 0.8f, centre.y},
                              {centre.x - d * r * 0.6f, h - 1},
                              {centre.x + r * 0.8f, centre.y}});
        FillShape(c, tail, LinearGradient({0, centre.y}, {0, h}, {{0, shade}, {1, Rgb(m.shade, 0)}}));
        FillShape(c, Circle(centre.x, centre.y, r + 2),
                  RadialGradient(centre, r + 2, {{0.6f, Rgb(m.body, 0.6f)}, {1, Rgb(m.body, 0)}}));
        FillShape(c, Circle(centre.x, centre.y, r),
                  RadialGradient(centre, r, {{0, Rgb(0xFFFFFF)}, {0.5f, body}, {1, shade}}));
        for (f32 side : {-1.0f, 1.0f})
            FillShape(c, Circle(centre.x + d * r * 0.3f + side * r * 0.25f, centre.y - r * 0.1f, 1.0f),
                      Solid(Rgb(m.eye)));
        return c;
    }
    default: { // SHAPE_BEETLE
        Shape shell = RoundedRect(2 + lean, h * 0.3f, w - 2 + lean, h - 3, h * 0.3f);
        FillShape(c, Grow(shell, 0.8f), Solid(outline));
        FillShape(c, shell, LinearGradient({0, h * 0.3f}, {w, h}, {{0, body}, {1, shade}}));
        FillShape(c, Strokes({{{w * 0.5f + lean, h * 0.32f}, {w * 0.5f + lean, h - 3}}}, 0.5f),
                  Solid(outline));
        for (f32 x : {w * 0.25f, w * 0.5f, w * 0.75f})
            FillShape(c, Strokes({{{x, h - 4}, {x - 1, h - 1}}}, 0.6f), Solid(outline));
        break;
    }
    }
    f32 ex = w * 0.5f + d * w * 0.22f + lean;
    FillShape(c, Circle(ex, h * (m.shape == 1 ? 0.52f : 0.58f), 1.4f), Solid(Rgb(m.eye)));
    return c;
}

// Motions 5 to 11 of the monsters that carry the demo's many arts: eight
// key frames each, a wind-up, the lunge on key frame 1 where a blow lands,
// and more swings and a rearing before the recovery, so every art finds the
// key frames it fires or strikes on, whichever motion it plays.
constexpr u8 ART_MOTIONS = 7;

// Animations: two facings (right, left) of standing, walking, attacking,
// guarding, hurt and the ability motion; with arts, motions 5 to 11 as
// above. The battle takes a monster's height from its cell, and a gun's
// shot or a fist passes over one lower than the weapon is held: a monster
// taller than wide stands in a cell as tall as its picture.
// "chara/b_00.krc" for sheet 0.
std::string MonsterSheetFile(u8 sheet) {
    char name[32];
    std::snprintf(name, sizeof name, "chara/b_%02u.krc", static_cast<unsigned>(sheet));
    return name;
}

bool WriteMonsterSheet(const std::string& path, const MonsterLook& m, bool arts = false) {
    datakit::SpriteSheetBuilder b(m.width, std::max(m.width, m.height));
    for (u8 facing = 0; facing < 2; ++facing) {
        bool right = facing == 0;
        u8 f0 = b.AddFrame(Pixels(MonsterFrame(m, right, 0)));
        u8 f1 = b.AddFrame(Pixels(MonsterFrame(m, right, 1)));
        u8 f2 = b.AddFrame(Pixels(MonsterFrame(m, right, 2)));
        u8 hurt = b.AddFrame(Pixels(Tinted(MonsterFrame(m, right, 1), Rgb(0xFFFFFF), 0.5f)));
        b.SetAnimation(static_cast<u8>(0 + facing), {{f0, 6}, {f1, 6}});
        b.SetAnimation(static_cast<u8>(2 + facing), {{f1, 2}, {f0, 2}, {f2, 2}, {f0, 2}});
        b.SetAnimation(static_cast<u8>(4 + facing), {{f1, 3}, {f0, 1}, {f2, 4}, {f0, 2}});
        b.SetAnimation(static_cast<u8>(6 + facing), {{f1, 15}});
        b.SetAnimation(static_cast<u8>(8 + facing), {{hurt, 15}});
        // Motion 5 is the monsters' own ability motion (a fallen monster
        // shows its hurt pose): a long wind-up, the lunge on key frame 1 where
        // their melee abilities strike, and the recovery.
        b.SetAnimation(static_cast<u8>(10 + facing), {{f1, 5}, {f2, 4}, {f0, 3}});
        // Motion 6, the howl and the split: the howl holds its first step;
        // the split parts on key frame 2, and its copy stands a while on 3.
        u8 rear = b.AddFrame(Pixels(MonsterFrame(m, right, POSE_REARING)));
        b.SetAnimation(static_cast<u8>(12 + facing), {{rear, 4}, {f1, 3}, {rear, 4}, {rear, 6}, {f0, 3}});
        if (!arts) continue;
        for (u8 k = 0; k < ART_MOTIONS; ++k)
            b.SetAnimation(static_cast<u8>(10 + 2 * k + facing),
                           {{f1, 4}, {f2, 3}, {f0, 2}, {f2, 2}, {rear, 2}, {f1, 2}, {f2, 2}, {f0, 2}});
    }
    datakit::SpriteSheetDesc desc;
    return b.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

// clang-format off
constexpr MonsterLook LOOKS[] = {
    {.sheet = SHEET_MOSS_SLIME, .width = 24, .height = 24, .body = 0x60C050, .shade = 0x2A6A30, .eye = 0x101010, .shape = SHAPE_SLIME},
    {.sheet = SHEET_DUSK_BAT, .width = 28, .height = 24, .body = 0x7A5A8A, .shade = 0x3A2A4A, .eye = 0xFFD040, .shape = SHAPE_WINGED},
    {.sheet = SHEET_STONE_BEETLE, .width = 28, .height = 24, .body = 0x8A6A3A, .shade = 0x4A3018, .eye = 0xFF5030, .shape = SHAPE_BEETLE},
    {.sheet = SHEET_GREY_WOLF, .width = 28, .height = 24, .body = 0x9A9AA4, .shade = 0x4E4E5A, .eye = 0xFFE060, .shape = SHAPE_WOLF},
    {.sheet = SHEET_TWIN_SLIME, .width = 24, .height = 24, .body = 0x60A8E0, .shade = 0x2A4E8A, .eye = 0x101010, .shape = SHAPE_SLIME},
    // The cellar's frost wisp and its warden, a tall frost-grey figure that
    // stands over the party: no taller, so that where it stands, near enough
    // to the party for the view close on the leader, it is seen whole below
    // the member panel.
    {.sheet = SHEET_FROST_WISP, .width = 28, .height = 24, .body = 0xB8E0F8, .shade = 0x5A88B0, .eye = 0x2040FF, .shape = SHAPE_WINGED},
    {.sheet = SHEET_CELLAR_WARDEN, .width = 32, .height = 40, .body = 0x8AA0B8, .shade = 0x2A3448, .eye = 0x80E0FF, .shape = SHAPE_FIGURE},
};
// clang-format on

// The staff roll's last walker: a beetle of the shrine, in gold.
constexpr MonsterLook ROLL_LOOK = {.sheet = SHEET_ROLL_BEETLE,
                                   .width = 32,
                                   .height = 32,
                                   .body = 0xE0B848,
                                   .shade = 0x8A6A20,
                                   .eye = 0x101010,
                                   .shape = SHAPE_BEETLE};

// The sheets of the monsters met once the four have met: the cellar's imp,
// crab and candle ghost; the open plain's hawk, gunner, ram and brawler;
// the far plain's sentinel, drake, shade knight and seraph.
// clang-format off
constexpr MonsterLook ART_LOOKS[] = {
    {.sheet = SHEET_CELLAR_IMP, .width = 12, .height = 20, .body = 0x8A7A5A, .shade = 0x4A3A28, .eye = 0xFFE040, .shape = SHAPE_FIGURE},
    {.sheet = SHEET_RUST_CRAB, .width = 24, .height = 20, .body = 0xC0583A, .shade = 0x6A2418, .eye = 0x101010, .shape = SHAPE_BEETLE},
    {.sheet = SHEET_CANDLE_GHOST, .width = 24, .height = 28, .body = 0xFFB040, .shade = 0xC04010, .eye = 0x401000, .shape = SHAPE_SPIRIT},
    {.sheet = SHEET_PLAINS_HAWK, .width = 28, .height = 24, .body = 0xA07848, .shade = 0x5A3A20, .eye = 0xFFD040, .shape = SHAPE_WINGED},
    {.sheet = SHEET_BANDIT_GUNNER, .width = 16, .height = 30, .body = 0x6A7A4A, .shade = 0x3A4028, .eye = 0xFFFFFF, .shape = SHAPE_FIGURE},
    {.sheet = SHEET_STORM_RAM, .width = 28, .height = 24, .body = 0xD8D8C0, .shade = 0x6A6A90, .eye = 0x40A0FF, .shape = SHAPE_WOLF},
    {.sheet = SHEET_HILL_BRAWLER, .width = 18, .height = 32, .body = 0xC88A5A, .shade = 0x7A4A2A, .eye = 0x101010, .shape = SHAPE_FIGURE},
    {.sheet = SHEET_IRON_SENTINEL, .width = 40, .height = 32, .body = 0x8A96A8, .shade = 0x3A4250, .eye = 0xFF3020, .shape = SHAPE_BEETLE},
    {.sheet = SHEET_GALE_DRAKE, .width = 40, .height = 32, .body = 0x58B070, .shade = 0x24583A, .eye = 0xFFE060, .shape = SHAPE_WINGED},
    {.sheet = SHEET_SHADE_KNIGHT, .width = 18, .height = 34, .body = 0x584070, .shade = 0x201830, .eye = 0xFF60FF, .shape = SHAPE_FIGURE},
    {.sheet = SHEET_SUN_SERAPH, .width = 28, .height = 32, .body = 0xFFF0A0, .shade = 0xD0A030, .eye = 0xFFFFFF, .shape = SHAPE_SPIRIT},
};
// clang-format on

// Each sheet is drawn from one look.
constexpr bool EverySheetOnce() {
    bool seen[256] = {};
    auto mark = [&](const MonsterLook& m) { return !std::exchange(seen[m.sheet], true); };
    bool ok = mark(ROLL_LOOK);
    for (const MonsterLook& m : LOOKS)
        ok = mark(m) && ok;
    for (const MonsterLook& m : ART_LOOKS)
        ok = mark(m) && ok;
    return ok;
}
static_assert(EverySheetOnce(), "two looks drawn on one battle sheet");

// The look drawn on a sheet of LOOKS.
constexpr const MonsterLook& LookOf(u8 sheet) {
    for (const MonsterLook& m : LOOKS)
        if (m.sheet == sheet) return m;
    return LOOKS[0];
}
static_assert(LookOf(SHEET_CELLAR_WARDEN).sheet == SHEET_CELLAR_WARDEN,
              "the warden's field sheet has its look");

// An ability a monster carries: its number, the level it is learnt at and
// the first of its motion bytes (an index into the monster's motions).
struct Art {
    u8 id = 0;
    u8 from = 0;
    u8 motion = 0;
};

// What a fallen monster may leave: an item by category and number, and the
// chance of it in percent.
struct Drop {
    u8 category = ITEM_USABLE;
    u8 id = 0;
    u8 percent = 0;
};

// How a monster picks what to do, by the battle's behaviour types: the
// default behaviour of four moods; going for the wounded with any of its
// abilities or its blow; going for the wounded, its first ability first.
constexpr u8 BEHAVIOUR_MOODS = 0, BEHAVIOUR_WOUNDED_ANY_ART = 2, BEHAVIOUR_WOUNDED_FIRST_ART = 3;

// A monster's file. A stat with a growth is base + level x growth (defence
// grows by DEFENCE_GROWTH a level, AP not at all); experience is paid by
// the level, the money as it stands.
struct MonsterStats {
    const char* name = "";
    u8 sheet = 0; // its battle sheet b_<sheet> (SHEET_...), one of LOOKS or ART_LOOKS
    u32 hp = 0;
    u16 hpGrowth = 0;
    u16 ap = 10;
    u16 strength = 0, strengthGrowth = 0;
    u16 defence = 0;
    u16 speed = 0;
    u16 psychic = 0;
    u16 accuracy = 0, evasion = 0;
    u8 weight = 0;
    u8 exp = 0; // by level
    u8 money = 0;
    u8 behaviour = BEHAVIOUR_MOODS;
    std::vector<Drop> drops;
    std::vector<Art> abilities;
    std::vector<u8> motions; // the motion bytes the abilities index
};

// What every demo monster shares. Its blows are wholly physical: 100 in the
// first of its nine attack attributes, the rest 0.
constexpr u8 PHYSICAL_BLOWS = 100;
// Its basic attack is the plain enemy blow (attack kind 5), which strikes on
// key frame 2 of its motion.
constexpr u8 PLAIN_ENEMY_BLOW = 5, PLAIN_BLOW_KEY_FRAME = 2;
// Its muzzle, where its shots, beams and shells leave it: so far ahead of
// it and so high; a target lower than that line is passed over, and the
// cannons refuse it.
constexpr u8 MUZZLE_AHEAD = 12, MUZZLE_HEIGHT = 20;
// Its defence grows by this much a level.
constexpr u16 DEFENCE_GROWTH = 1;

datakit::MonsterDesc MakeMonster(const MonsterStats& s) {
    datakit::TableDesc t;
    t.bytes.assign(MONSTER_TABLE_BYTES, 0);
    t.bytes[MONSTER_WEIGHT] = s.weight;
    t.bytes[MONSTER_EXP_PER_LEVEL] = s.exp;
    t.bytes[MONSTER_MONEY] = s.money;
    t.bytes[MONSTER_ATTACK_ATTRIBUTES] = PHYSICAL_BLOWS; // the first attack attribute
    t.bytes[MONSTER_EN] = 0;
    t.bytes[MONSTER_ATTACK_KIND] = PLAIN_ENEMY_BLOW;
    t.bytes[MONSTER_HIT_KEY_FRAME] = PLAIN_BLOW_KEY_FRAME;
    t.bytes[MONSTER_REACHES] = MUZZLE_AHEAD; // the first of its four reaches
    t.bytes[MONSTER_REACHES + 1] = MUZZLE_HEIGHT;
    t.bytes[MONSTER_BEHAVIOUR] = s.behaviour;
    t.bytes[MONSTER_SHEET] = s.sheet;
    t.words.assign(MONSTER_TABLE_WORDS, 0);
    t.words[MONSTER_HP_GROWTH] = s.hpGrowth;
    t.words[MONSTER_AP] = s.ap;
    t.words[MONSTER_STRENGTH] = s.strength;
    t.words[MONSTER_STRENGTH + 1] = s.strengthGrowth;
    t.words[MONSTER_DEFENCE] = s.defence;
    t.words[MONSTER_DEFENCE + 1] = DEFENCE_GROWTH;
    t.words[MONSTER_SPEED] = s.speed;
    t.words[MONSTER_PSYCHIC] = s.psychic;
    t.words[MONSTER_ACCURACY] = s.accuracy;
    t.words[MONSTER_EVASION] = s.evasion;
    t.dwords = {s.hp};
    std::vector<u8> abilities, drops;
    for (const Art& a : s.abilities)
        abilities.insert(abilities.end(), {a.id, a.from, a.motion});
    for (const Drop& d : s.drops)
        drops.insert(drops.end(), {d.category, d.id, d.percent});
    t.byteLists = {abilities, s.motions, drops};
    datakit::MonsterDesc m;
    m.names = {s.name};
    m.tables = {t};
    return m;
}

// ---- The arena ----------------------------------------------------------------------

// An arena's colours: its ceiling from the middle to the rim, the walls'
// upper part below that rim, the ground's two shades, and the walls' lower
// part from its ridge down to its foot.
struct ArenaColours {
    u32 zenith, rimSky, upperWall, groundLight, groundDark, lowerWall, wallFoot;
};

// 3 x 2 faces in a 2048 x 1024 sheet cut at thirds: the ceiling above, the
// walls on the four sides, the ground underfoot. The faces meet without
// seams: the walls' ridge runs on round the corners, the walls' top is the
// colour of the ceiling's rim and their foot the colour of the ground's
// rim. Thirds fall inside a texel; each texel belongs to the face that
// holds its centre, and the sheet is large enough that the sliver of a
// neighbour at a face's edge stays below a pixel.
Canvas ArenaSheet(const ArenaColours& colours) {
    constexpr u32 W = 2048, H = 1024;
    Canvas c(W, H);
    const Colour rimSky = Rgb(colours.rimSky), zenith = Rgb(colours.zenith);
    const Colour groundLight = Rgb(colours.groundLight), groundDark = Rgb(colours.groundDark);
    const Colour grassEdge = Mix(groundLight, groundDark, 0.5f);
    // The walls' places on the walk round the arena: the quads of faces 4,
    // 2, 1 and 5 stand end to end in that order, each with its texture's
    // left edge where the one before ends.
    const u32 WALK[6] = {0, 2, 1, 0, 0, 3};
    for (u32 y = 0; y < H; ++y)
        for (u32 x = 0; x < W; ++x) {
            f32 u = (static_cast<f32>(x) + 0.5f) / W * 3.0f, v = (static_cast<f32>(y) + 0.5f) / H * 2.0f;
            u32 column = std::min<u32>(2, static_cast<u32>(u)), row = std::min<u32>(1, static_cast<u32>(v));
            u32 face = row * 3 + column;
            f32 fx = u - static_cast<f32>(column), fy = v - static_cast<f32>(row);
            f32 rim = 2.0f * std::max(std::fabs(fx - 0.5f), std::fabs(fy - 0.5f));
            Colour col;
            if (face == 0) {
                col = Mix(zenith, rimSky, rim * rim);
            } else if (face == 3) {
                f32 g = FractalNoise1D(static_cast<f32>(x) * 0.35f + static_cast<f32>(y) * 13.0f, 5, 3, 4096);
                col = Mix(Mix(groundLight, groundDark, 0.5f + 0.4f * g), grassEdge,
                          std::clamp((rim - 0.9f) / 0.1f, 0.0f, 1.0f));
            } else {
                f32 walk = static_cast<f32>(WALK[face]) + fx;
                f32 ridge = 0.45f + 0.12f * FractalNoise1D(walk * 9.0f, 64, 3, 36);
                if (fy < ridge) {
                    col = Mix(rimSky, Rgb(colours.upperWall), fy / ridge);
                } else {
                    col = Mix(Rgb(colours.lowerWall), Rgb(colours.wallFoot), (fy - ridge) / (1 - ridge));
                    col = Mix(col, grassEdge, std::clamp((fy - 0.85f) / 0.15f, 0.0f, 1.0f));
                }
            }
            c.Set(x, y, col);
        }
    return c;
}

} // namespace

// The meadow's: the sky, the hills round it and the grass.
Canvas MeadowArena() {
    return ArenaSheet({.zenith = 0x6A9AD8,
                       .rimSky = 0xB8D8F0,
                       .upperWall = 0xE0EEF8,
                       .groundLight = 0x4A8A38,
                       .groundDark = 0x2E6A2A,
                       .lowerWall = 0x5A8A48,
                       .wallFoot = 0x3A6A30});
}

namespace {

bool WriteArenaMap(const std::string& gameDir) {
    datakit::MapDesc d;
    d.sizeX = d.sizeZ = 40;
    d.cameraType = 3;
    // The eye's height and distance the opening sweep starts from: its own,
    // so the sweep looks round from inside the arena's backdrop.
    d.cameraValues = {0, 80, 180, 0, 0, 0};
    d.cells.resize(1600);
    for (datakit::CellDesc& c : d.cells)
        c.shapes = {CellShape{.type = 0, .params = {0, 0, 0, 0}}};
    return datakit::WriteMapInto(gameDir, "btl_base", d);
}

// ---- Effects ---------------------------------------------------------------------------

// Glows, sparks and rings in 64 x 64, one hue per image, for the effects
// that have no picture of their own.
Canvas GlowImage(u32 i) {
    Canvas c(64, 64);
    const u32 hues[7] = {0xFFE070, 0xFF8040, 0x80D0FF, 0xB080FF, 0x80FF90, 0xFF60A0, 0xFFFFFF};
    Colour hue = Rgb(hues[i % 7]);
    switch (i % 3) {
    case 0:
        FillShape(c, Circle(32, 32, 30),
                  RadialGradient({32, 32}, 30, {{0, Rgb(0xFFFFFF)}, {0.4f, hue}, {1, Rgb(hues[i % 7], 0)}}));
        break;
    case 1: {
        std::vector<Segment> rays;
        for (u32 k = 0; k < 8; ++k) {
            f32 a = static_cast<f32>(k) * PI / 4 + static_cast<f32>(i) * 0.2f;
            rays.push_back({{32, 32}, {32 + std::cos(a) * 28, 32 + std::sin(a) * 28}});
        }
        FillShape(c, Strokes(rays, 2.5f), Solid(hue));
        FillShape(c, Circle(32, 32, 8), Solid(Rgb(0xFFFFFF)));
        break;
    }
    default:
        FillShape(c, Subtract(Circle(32, 32, 28), Circle(32, 32, 20)),
                  RadialGradient({32, 32}, 28, {{0.6f, Rgb(0xFFFFFF)}, {1, hue}}));
        break;
    }
    return c;
}

// The sword's wave: four 32 x 32 cells side by side of a crescent leading to
// the left (a wave going right shows them mirrored), swelling and fading.
Canvas WaveCells() {
    Canvas c(128, 32);
    for (u32 k = 0; k < 4; ++k) {
        f32 ox = static_cast<f32>(k * 32), grow = static_cast<f32>(k);
        Shape crescent =
            Subtract(Circle(ox + 16, 16, 13 + grow * 0.5f), Circle(ox + 21 + grow * 0.5f, 16, 12));
        FillShape(c, Grow(crescent, 1.5f), Solid(Rgb(0x60A0FF, 0.45f)));
        FillShape(c, crescent,
                  LinearGradient({ox + 3, 0}, {ox + 18, 0}, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0x80C8FF, 0.3f)}}));
    }
    return c;
}

// The widening blast: a band of fire in the image's top quarter, which is
// all it shows, above a faint glow.
Canvas BlastBand() {
    Canvas c(64, 64);
    for (u32 y = 0; y < 16; ++y)
        for (u32 x = 0; x < 64; ++x) {
            f32 fy = std::fabs((static_cast<f32>(y) + 0.5f) / 8.0f - 1.0f);
            f32 flicker =
                0.5f + 0.5f * FractalNoise1D(static_cast<f32>(x) * 1.7f + static_cast<f32>(y) * 9, 3, 3, 256);
            f32 heat = std::fmax(0.0f, 1.0f - fy * (1.2f - 0.4f * flicker));
            Colour col = Mix(Rgb(0xFF4010), Rgb(0xFFF0A0), heat);
            col.a = std::fmin(1.0f, heat * 1.6f);
            c.Set(x, y, col);
        }
    FillShape(c, Circle(32, 40, 20),
              RadialGradient({32, 40}, 20, {{0, Rgb(0xFFA040, 0.5f)}, {1, Rgb(0xFF4010, 0)}}));
    return c;
}

// The kunai of light: four cells of a blade pointing left with its trail,
// its glow pulsing.
Canvas KunaiCells() {
    Canvas c(128, 32);
    for (u32 k = 0; k < 4; ++k) {
        f32 ox = static_cast<f32>(k * 32), pulse = 0.6f + 0.1f * static_cast<f32>(k);
        FillShape(
            c, Box(ox + 14, 14.5f, ox + 31, 17.5f),
            LinearGradient({ox + 14, 0}, {ox + 31, 0}, {{0, Rgb(0xFFF8C0, 0.8f)}, {1, Rgb(0xFFE070, 0)}}));
        FillShape(c, Circle(ox + 11, 16, 7),
                  RadialGradient({ox + 11, 16}, 7, {{0, Rgb(0xFFFFE0, pulse)}, {1, Rgb(0xFFE070, 0)}}));
        FillShape(c, Polygon({{ox + 3, 16}, {ox + 12, 13}, {ox + 16, 16}, {ox + 12, 19}}),
                  Solid(Rgb(0xFFFFF0)));
        FillShape(c, Box(ox + 16, 15, ox + 21, 17), Solid(Rgb(0xD0B060)));
        FillShape(c, Subtract(Circle(ox + 23, 16, 2.2f), Circle(ox + 23, 16, 1.1f)), Solid(Rgb(0xD0B060)));
    }
    return c;
}

// The fist wave: two rows of a fist of force leading to the left, its rings
// spread further in the second.
Canvas FistWaveRows() {
    Canvas c(64, 64);
    for (u32 r = 0; r < 2; ++r) {
        f32 oy = static_cast<f32>(r * 32), spread = static_cast<f32>(r) * 4;
        for (u32 ring = 0; ring < 3; ++ring) {
            f32 x = 30 + static_cast<f32>(ring) * (9 + spread);
            FillShape(c,
                      Subtract(Circle(x, oy + 16, 12 - static_cast<f32>(ring) * 2),
                               Circle(x + 3, oy + 16, 10 - static_cast<f32>(ring) * 2)),
                      Solid(Rgb(0xFFC080, 0.8f - 0.2f * static_cast<f32>(ring))));
        }
        Shape fist = RoundedRect(8, oy + 9, 26, oy + 23, 5);
        FillShape(c, Grow(fist, 2), Solid(Rgb(0xFF8030, 0.5f)));
        FillShape(c, fist, LinearGradient({8, 0}, {26, 0}, {{0, Rgb(0xFFFFFF)}, {1, Rgb(0xFFB060)}}));
        for (f32 y : {13.0f, 16.5f, 20.0f})
            FillShape(c, Strokes({{{10, oy + y}, {15, oy + y}}}, 0.5f), Solid(Rgb(0xC06020)));
    }
    return c;
}

// A beam rod's skin: the rod's texture runs round it across u, so a band
// bright in the middle and dark at the edges reads as a glowing core.
Canvas RodImage(u32 edge, u32 core, u32 stripes) {
    Canvas c(64, 64);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x) {
            f32 u = (static_cast<f32>(x) + 0.5f) / 64.0f;
            f32 t = 0.5f + 0.5f * std::cos(u * 4 * PI);
            if (stripes)
                t *= 0.6f +
                     0.4f * std::sin((u * static_cast<f32>(stripes) + static_cast<f32>(y) / 32.0f) * 2 * PI);
            Colour col = Mix(Rgb(edge), Rgb(core), t);
            col.a = 0.5f + 0.5f * t;
            c.Set(x, y, col);
        }
    return c;
}

// The poison: a sickly green and purple blot.
Canvas PoisonImage() {
    Canvas c(64, 64);
    for (u32 y = 0; y < 64; ++y)
        for (u32 x = 0; x < 64; ++x) {
            f32 n = FractalNoise1D(static_cast<f32>(x) * 0.9f + static_cast<f32>(y) * 23.0f, 11, 4, 4096);
            c.Set(x, y, Mix(Rgb(0x70C030), Rgb(0x602080), 0.5f + 0.5f * n));
        }
    return c;
}

// The scroll's paper: parchment with lines of writing and red seals.
Canvas ScrollImage() {
    Canvas c(64, 64, Rgb(0xE8D8A8));
    for (u32 line = 0; line < 6; ++line) {
        f32 y = 8 + static_cast<f32>(line) * 9;
        FillShape(c, Strokes({{{6, y}, {58 - static_cast<f32>(line % 3) * 8, y}}}, 1.0f),
                  Solid(Rgb(0x302010)));
    }
    FillShape(c, Box(0, 0, 64, 3), Solid(Rgb(0x8A2020)));
    FillShape(c, Box(0, 61, 64, 64), Solid(Rgb(0x8A2020)));
    return c;
}

// The mark a landing leaves: a ring scorched into the grass.
Canvas FloorMarkImage() {
    Canvas c(64, 64);
    FillShape(c, Subtract(Circle(32, 32, 30), Circle(32, 32, 18)),
              RadialGradient({32, 32}, 30, {{0.6f, Rgb(0x402010, 0.9f)}, {1, Rgb(0x201008, 0)}}));
    FillShape(c, Circle(32, 32, 18),
              RadialGradient({32, 32}, 18, {{0, Rgb(0xFFC060, 0.7f)}, {1, Rgb(0x603010, 0.5f)}}));
    return c;
}

// A flame's skin: yellow at the root, red toward the tip (v runs along it).
Canvas FlameImage() {
    Canvas c(64, 64);
    FillShape(c, Box(0, 0, 64, 64),
              LinearGradient({0, 0}, {0, 64},
                             {{0, Rgb(0xFFF0A0)}, {0.5f, Rgb(0xFF8020)}, {1, Rgb(0xC02000, 0.2f)}}));
    return c;
}

Canvas EffectImage(u32 i) {
    switch (i) {
    case 0:
        return WaveCells();
    case 1:
        return BlastBand();
    case 2:
        return KunaiCells();
    case 3:
        return CurseRingImage();
    case 5:
        return BeastSheet();
    case 6:
        return MusketeerSheet();
    case 7:
        return PoisonImage();
    case 8:
        return ScrollImage();
    case 9:
        return FistWaveRows();
    case 10: // the dark rod
        return RodImage(0x200030, 0xC080FF, 0);
    case 11:
        return FloorMarkImage();
    case 12:
        return CalamitySheet();
    case 14:
        return SnowflakeImage();
    case 15: // the flare
        return RodImage(0xFF8020, 0xFFFFE0, 0);
    case 16:
        return FlameImage();
    case 20: // the spinning rod
        return RodImage(0x104080, 0xC0F0FF, 3);
    default:
        return GlowImage(i);
    }
}

// A surface turned about one axis from a profile of {place along the axis,
// radius} running from its top end down, with texture coordinates round it
// (u) and along it (v). The axis is 0 x, 1 y, 2 z.
struct ProfilePoint {
    f32 along, radius;
};
void AddLathe(datakit::ModelDesc* m, const std::vector<ProfilePoint>& profile, u32 axis, u32 segments) {
    u16 first = static_cast<u16>(m->corners.size());
    for (size_t r = 0; r < profile.size(); ++r) {
        f32 v = static_cast<f32>(r) / static_cast<f32>(profile.size() - 1);
        for (u32 s = 0; s <= segments; ++s) {
            f32 u = static_cast<f32>(s) / static_cast<f32>(segments);
            f32 a = u * 2 * PI;
            f32 c = std::cos(a) * profile[r].radius, sn = std::sin(a) * profile[r].radius,
                t = profile[r].along;
            // Turned as a whole so that every axis keeps the same winding.
            if (axis == 0)
                m->corners.push_back({t, sn, c});
            else if (axis == 1)
                m->corners.push_back({c, t, sn});
            else
                m->corners.push_back({sn, c, t});
            m->uvs.push_back({u, v});
        }
    }
    for (size_t r = 0; r + 1 < profile.size(); ++r)
        for (u32 s = 0; s < segments; ++s) {
            u16 a = static_cast<u16>(first + r * (segments + 1) + s), b = static_cast<u16>(a + segments + 1);
            m->faces.push_back({a, static_cast<u16>(a + 1), static_cast<u16>(b + 1), b});
        }
}

// A five-pointed throwing star lying flat, four units to its points, seen
// from above and below.
void AddStar(datakit::ModelDesc* m) {
    u16 top = static_cast<u16>(m->corners.size());
    for (f32 y : {0.4f, -0.4f}) {
        m->corners.push_back({0, y, 0});
        m->uvs.push_back({0.5f, 0.5f});
        for (u32 k = 0; k < 10; ++k) {
            f32 a = static_cast<f32>(k) * PI / 5, r = k % 2 ? 1.6f : 4.0f;
            m->corners.push_back({std::cos(a) * r, y, std::sin(a) * r});
            m->uvs.push_back({0.5f + std::cos(a) * r / 8, 0.5f + std::sin(a) * r / 8});
        }
    }
    for (u16 side = 0; side < 2; ++side) {
        u16 centre = static_cast<u16>(top + side * 11);
        for (u16 k = 0; k < 10; ++k) {
            u16 p = static_cast<u16>(centre + 1 + k), q = static_cast<u16>(centre + 1 + (k + 1) % 10);
            if (side == 0)
                m->faces.push_back({centre, q, p});
            else
                m->faces.push_back({centre, p, q});
        }
    }
}

// The effects' models: a ball of radius 0.5 for the bursts, a rod one unit
// long and one across for the beams (both scaled where they are drawn), and
// the others in the arena's own units: an ice fang, a star, a scroll, a
// flame, a missile.
datakit::ModelDesc EffectModel(u32 i) {
    if (i == 9) return RockModel();
    datakit::ModelDesc m;
    datakit::ModelMaterialDesc mat;
    mat.diffuse = {1, 1, 1, 0.8f};
    mat.emissive = {0.6f, 0.6f, 0.6f};
    switch (i) {
    case 3: // the fang points along z, turned to fly along x
        AddLathe(&m, {{12, 0}, {6, 2.0f}, {-4, 3.0f}, {-8, 2.0f}, {-10, 0}}, 2, 6);
        mat.diffuse = {0.75f, 0.9f, 1, 0.85f};
        break;
    case 4:
        AddStar(&m);
        mat.diffuse = {0.75f, 0.78f, 0.85f, 1};
        mat.emissive = {0.3f, 0.3f, 0.3f};
        break;
    case 5: // rolled paper along x
        AddLathe(&m, {{6, 0}, {6, 1.5f}, {-6, 1.5f}, {-6, 0}}, 0, 10);
        mat.diffuse = {1, 1, 1, 1};
        break;
    case 6:
        AddLathe(&m, {{0.5f, 0.5f}, {0.25f, 0.5f}, {0, 0.5f}, {-0.25f, 0.5f}, {-0.5f, 0.5f}}, 1, 10);
        break;
    case 7: // wide at its root, forty long up y (drawn a fifth as long)
        AddLathe(&m, {{40, 0}, {15, 0.4f}, {0, 0.5f}}, 1, 8);
        mat.diffuse = {1, 1, 1, 0.9f};
        break;
    case 8: // nose toward -z, where it flies once turned
        AddLathe(&m, {{8, 0}, {8, 2.0f}, {-5, 2.0f}, {-7, 1.4f}, {-9, 0}}, 2, 8);
        mat.diffuse = {0.6f, 0.65f, 0.7f, 1};
        mat.emissive = {0.2f, 0.2f, 0.2f};
        break;
    default: {
        std::vector<ProfilePoint> ball;
        for (u32 r = 0; r <= 6; ++r) {
            f32 p = static_cast<f32>(r) / 6 * PI;
            ball.push_back({std::cos(p) * 0.5f, std::sin(p) * 0.5f});
        }
        AddLathe(&m, ball, 1, 10);
        break;
    }
    }
    m.materials = {mat};
    return m;
}

// ---- Music -----------------------------------------------------------------------------

constexpr u32 DIVISION = 768;
constexpr u32 BAR = DIVISION * 4;

// The battle: a driving minor tune over a pulsing bass and drums, looped
// after its pickup.
std::vector<u8> ComposeBattleMidi() {
    datakit::MidiBuilder midi(DIVISION);
    u32 conductor = midi.AddTrack();
    midi.Name(conductor, "Meadow Skirmish");
    midi.Tempo(conductor, 0, 400000);
    u32 lead = midi.AddTrack(), bass = midi.AddTrack(), brass = midi.AddTrack(), drums = midi.AddTrack();
    SetUpChannel(midi, lead, 0, 81, 100, 56, 40); // saw lead
    SetUpChannel(midi, bass, 1, 38, 100, 64, 20); // synth bass
    SetUpChannel(midi, brass, 2, 61, 80, 76, 60); // brass section
    u32 start = DIVISION;
    NoteLine(midi, lead, 0, 0, "A4:2 B4:2", 90);
    const char* melody = "C5:4 B4:2 A4:2 E5:4 r:2 E5:2 D5:2 C5:2 B4:2 C5:2 A4:8 "
                         "C5:4 D5:2 E5:2 G5:4 r:2 F5:2 E5:2 D5:2 C5:2 B4:2 E5:8 "
                         "F5:4 E5:2 D5:2 C5:4 D5:4 E5:4 C5:2 A4:2 B4:8 "
                         "A4:2 C5:2 E5:4 D5:2 C5:2 B4:2 G#4:2 A4:16";
    NoteLine(midi, lead, 0, start, melody, 96);
    const char* roots[16] = {"A2", "A2", "F2", "E2", "A2", "C3", "G2", "E2",
                             "D3", "A2", "F2", "E2", "A2", "F2", "E2", "A2"};
    for (u32 bar = 0; bar < 16; ++bar) {
        std::string r = roots[bar];
        std::string line;
        for (u32 k = 0; k < 8; ++k)
            line += r + ":2 ";
        NoteLine(midi, bass, 1, start + bar * BAR, line.c_str(), 92);
        if (bar % 2 == 0) NoteLine(midi, brass, 2, start + bar * BAR, (r + ":8").c_str(), 70, 24);
        for (u32 beat = 0; beat < 4; ++beat) {
            midi.Note(drums, start + bar * BAR + beat * DIVISION, DIVISION / 4, 9, beat % 2 ? 38 : 36, 100);
            midi.Note(drums, start + bar * BAR + beat * DIVISION + DIVISION / 2, DIVISION / 4, 9, 42, 70);
        }
    }
    for (u32 t = 0; t <= drums; ++t)
        midi.EndAt(t, start + 16 * BAR);
    return midi.Build();
}

// The victory: a bright fanfare, played once through and then resting.
std::vector<u8> ComposeVictoryMidi() {
    datakit::MidiBuilder midi(DIVISION);
    u32 conductor = midi.AddTrack();
    midi.Name(conductor, "Field Won");
    midi.Tempo(conductor, 0, 450000);
    u32 horn = midi.AddTrack(), strings = midi.AddTrack(), timpani = midi.AddTrack();
    SetUpChannel(midi, horn, 0, 56, 110, 56, 60);    // trumpet
    SetUpChannel(midi, strings, 1, 48, 80, 70, 80);  // strings
    SetUpChannel(midi, timpani, 2, 47, 100, 64, 40); // timpani
    NoteLine(midi, horn, 0, 0, "G4:2 G4:2 G4:2 C5:6 r:2 A4:2 B4:2 C5:2 D5:4 E5:12", 104);
    NoteLine(midi, strings, 1, 0, "C4:8 F4:8 G4:8 C4:16", 70);
    NoteLine(midi, strings, 1, 0, "E4:8 A4:8 B4:8 G4:16", 66);
    NoteLine(midi, timpani, 2, 0, "C3:2 C3:2 C3:2 G2:6 r:8 G2:2 G2:2 C3:4", 96);
    for (u32 t = 0; t <= timpani; ++t)
        midi.EndAt(t, 12 * BAR / 4 * 2);
    return midi.Build();
}

} // namespace

bool WriteEffectPreviews(const std::string& dir) {
    bool ok = true;
    for (u32 i = 0; i <= 20; ++i) {
        Canvas small = EffectImage(i);
        Canvas large(small.Width() * 4, small.Height() * 4, Rgb(0x203020));
        large.Draw(small, 0, 0, 4);
        char name[32];
        std::snprintf(name, sizeof name, "ablt_%02u.png", i);
        ok = WritePreviewPng(dir + name, large) && ok;
    }
    return ok;
}

bool WriteMonsterPreviews(const std::string& dir) {
    bool ok = true;
    std::vector<MonsterLook> looks(std::begin(LOOKS), std::end(LOOKS));
    looks.insert(looks.end(), std::begin(ART_LOOKS), std::end(ART_LOOKS));
    for (size_t i = 0; i < looks.size(); ++i) {
        const MonsterLook& m = looks[i];
        // Standing, the wind-up, the lunge and rearing, facing right.
        Canvas strip(m.width * 4 * 4, m.height * 4, Rgb(0x203020));
        for (u32 pose = 0; pose < 4; ++pose)
            strip.Draw(MonsterFrame(m, true, pose), static_cast<i32>(pose * m.width * 4), 0, 4);
        // Room for every digit a size_t can have.
        char name[sizeof "monster_.png" + 20];
        std::snprintf(name, sizeof name, "monster_%02zu.png", i);
        ok = WritePreviewPng(dir + name, strip) && ok;
    }
    return ok;
}

namespace {

// The monsters' files, by who they are.
// The town's and the meadow's:
constexpr const char *MOSS_SLIME = "m_00", *DUSK_BAT = "m_01", *STONE_BEETLE = "m_02", *GREY_WOLF = "m_03",
                     *TWIN_SLIME = "m_04";
// The cellar's far corner:
constexpr const char *FROST_WISP = "m_05", *CELLAR_WARDEN = "m_06";
// The cellar's floor, the open plain and the far plain:
constexpr const char *CELLAR_IMP = "m_07", *RUST_CRAB = "m_08", *CANDLE_GHOST = "m_09", *PLAINS_HAWK = "m_10",
                     *BANDIT_GUNNER = "m_11", *STORM_RAM = "m_12", *HILL_BRAWLER = "m_13",
                     *IRON_SENTINEL = "m_14", *GALE_DRAKE = "m_15", *SHADE_KNIGHT = "m_16",
                     *SUN_SERAPH = "m_17";

struct FiledMonster {
    const char* file;
    MonsterStats stats;
};

// A monster's motion bytes, from an art's first (Art::motion), by what the
// art reads in each place; byte 0 is always the motion it plays, which the
// file holds + 5. The monsters' own ability motion is 5.
constexpr u8 OWN_ABILITY_MOTION = 5;
// An art that reads only the motion it plays.
struct Plays {
    u8 motion = OWN_ABILITY_MOTION;
};
// A fang, a wave, a beam or a shell, which leaves the monster so high.
struct Launch {
    u8 motion = OWN_ABILITY_MOTION;
    u8 height = 0;
};
// A blow struck in a box: from so far ahead of the monster's middle, its
// lower edge so high, so long (half of it while the monster closes in) and
// so high again.
struct Strike {
    u8 motion = OWN_ABILITY_MOTION;
    u8 ahead = 0, low = 0, length = 0, height = 0;
};
// A dash's three boxes: their lower edges, then their heights.
struct DashStrikes {
    u8 motion = OWN_ABILITY_MOTION;
    u8 lows[3] = {}, heights[3] = {};
};

constexpr u8 Stored(u8 motion) {
    return static_cast<u8>(motion + 5);
}
std::vector<u8> Bytes(Plays p) {
    return {Stored(p.motion)};
}
std::vector<u8> Bytes(Launch l) {
    return {Stored(l.motion), l.height};
}
std::vector<u8> Bytes(Strike s) {
    return {Stored(s.motion), s.ahead, s.low, s.length, s.height};
}
std::vector<u8> Bytes(const DashStrikes& d) {
    return {Stored(d.motion), d.lows[0], d.lows[1], d.lows[2], d.heights[0], d.heights[1], d.heights[2]};
}

// The bite of a monster too wide for the short one: reaching from 10 ahead
// of its middle, past the half width a member is kept at, 6 long while it
// closes in and 12 as it bites, 8 to 12 high.
const std::vector<u8> WIDE_BITE = Bytes(Strike{.ahead = 10, .low = 8, .length = 12, .height = 4});

std::vector<u8> Then(std::vector<u8> first, const std::vector<u8>& next) {
    first.insert(first.end(), next.begin(), next.end());
    return first;
}

// The meadow's monsters. A new member (defence 28, evasion 31) takes about
// 13 from a slime's blow, about as much from a bat's and a little more from
// the beetle's, all of them close by from the start (the grass's worst band,
// a beetle and two bats, still leaves him a fifth of his HP, and a player
// new to the game, pressing once a second, wins it), and a sure aim would
// make every other blow a double one: 164 HP last a dozen blows. The
// member's sword fells a slime in one or two strokes, a bat in two and
// the beetle in three or four. Once in a battle the bat may bite, half as
// hard again as its blow: its AP pay for one bite. Their experience, per
// level, brings a member alone to level 4 in about eight battles of the
// town and the meadow.
// Each enemy ability plays motion 5; the monsters' motion bytes give it,
// the height the fang and the shell leave from, and the reach of the
// bat's bite. A slime may spit poison twice a battle, a bat bites once
// and throws one fang, and the beetle bites once, as wide as the bat.
// (The cannon's shell strikes with a fixed power made for the far
// plain's numbers: it would fell a member of the meadow's levels at a
// blow, so it is the Iron Sentinel's.)
const FiledMonster MEADOW_MONSTERS[] = {
    {.file = MOSS_SLIME,
     .stats = {.name = "Moss Slime",
               .sheet = SHEET_MOSS_SLIME,
               .hp = 150,
               .hpGrowth = 30,
               .ap = 16,
               .strength = 5,
               .strengthGrowth = 1,
               .defence = 14,
               .speed = 12000,
               .accuracy = 25,
               .evasion = 20,
               .weight = 40,
               .exp = 14,
               .money = 8,
               .drops = {{.id = SALVE, .percent = 30}},
               .abilities = {{.id = ABILITY_VENOM}},
               .motions = Bytes(Plays{})}},
    // Its fang plays motion bytes 0 and 1, leaving from 12 up; its bite the
    // wide bite's, from byte 2.
    {.file = DUSK_BAT,
     .stats = {.name = "Dusk Bat",
               .sheet = SHEET_DUSK_BAT,
               .hp = 110,
               .hpGrowth = 20,
               .ap = 38,
               .strength = 5,
               .strengthGrowth = 1,
               .defence = 10,
               .speed = 22000,
               .accuracy = 35,
               .evasion = 60,
               .weight = 20,
               .exp = 18,
               .money = 12,
               .drops = {{.id = SALVE, .percent = 20}, {.id = STRONG_SALVE, .percent = 5}},
               .abilities = {{.id = ABILITY_SUPER_FIST, .motion = 2}, {.id = ABILITY_ICE_FANG}},
               .motions = Then(Bytes(Launch{.height = 12}), WIDE_BITE)}},
    // Its bite plays the wide bite's bytes, from byte 1.
    {.file = STONE_BEETLE,
     .stats = {.name = "Stone Beetle",
               .sheet = SHEET_STONE_BEETLE,
               .hp = 240,
               .hpGrowth = 40,
               .ap = 5,
               .strength = 5,
               .strengthGrowth = 2,
               .defence = 24,
               .speed = 9000,
               .accuracy = 30,
               .evasion = 15,
               .weight = 60,
               .exp = 28,
               .money = 20,
               .drops = {{.id = STRONG_SALVE, .percent = 15}},
               .abilities = {{.id = ABILITY_SUPER_FIST, .motion = 1}},
               .motions = Then(Bytes(Plays{}), WIDE_BITE)}},
    // The grey wolf's AP pay for one howl a battle, which may call another
    // wolf. Both go for the most wounded member and try their first ability
    // first, and both are frailer than the bat.
    {.file = GREY_WOLF,
     .stats = {.name = "Grey Wolf",
               .sheet = SHEET_GREY_WOLF,
               .hp = 70,
               .hpGrowth = 12,
               .ap = 37,
               .strength = 3,
               .strengthGrowth = 1,
               .defence = 8,
               .speed = 16000,
               .accuracy = 18,
               .evasion = 30,
               .weight = 45,
               .exp = 16,
               .money = 8,
               .behaviour = BEHAVIOUR_WOUNDED_FIRST_ART,
               .drops = {{.id = SALVE, .percent = 20}},
               .abilities = {{.id = ABILITY_HOWL}}}},
    // It splits on motion 6 and bites on motion 5: the split first, as it
    // tries its first ability first; its AP pay for the split alone, and it
    // fights on with its plain blow. Each copy comes whole and may split in
    // turn, and a member hurt or struck from behind is always hit, so a
    // member alone can be ringed by them: they are slow (a sixth of a
    // slime's speed, or a player new to the game, seldom turning, is worn
    // down by the copies at his back), seldom land a blow of their own and
    // strike softly, and a member alone just starting out wins however many
    // he meets.
    {.file = TWIN_SLIME,
     .stats = {.name = "Twin Slime",
               .sheet = SHEET_TWIN_SLIME,
               .hp = 80,
               .hpGrowth = 12,
               .ap = 27,
               .strength = 1,
               .defence = 8,
               .speed = 2000,
               .accuracy = 3,
               .evasion = 5,
               .weight = 40,
               .exp = 10,
               .money = 5,
               .behaviour = BEHAVIOUR_WOUNDED_FIRST_ART,
               .drops = {{.id = SALVE, .percent = 25}},
               .abilities = {{.id = ABILITY_PLUS, .motion = 5}, {.id = ABILITY_SUPER_FIST}},
               .motions = Then(WIDE_BITE, Bytes(Plays{.motion = 6}))}},
};

// The cellar's warden and its two frost wisps, met once in the cellar's far
// corner at level 60 (their stats do not grow). The warden alone calls down
// the screen-wide attacks, one at a time: it reaches for any of its four
// whenever it is free to act (not the dead tank, whose roll may knock a
// member out before the fight has begun; the far plain's sentinel has it), and each holds it for a while
// after it strikes, so however the draws fall the party fights between two of them; its AP pay for four or
// five, and its HP make it a long fight. It stands close to the party and is on it in a second, so its own
// blows are light and none of its attacks fells a member just starting out from whole HP: a member alone
// falls to them in a few seconds rather than at once. The wisps, frail, harry the party with ice fangs and
// light blows. The four as the README's route brings them (all at level 3, whole as the corner leaves them),
// even new to battle, win most fights, worn down by the end, and nobody falls in its first seconds.
const FiledMonster CELLAR_MONSTERS[] = {
    // The fang leaves from 12 up.
    {.file = FROST_WISP,
     .stats = {.name = "Frost Wisp",
               .sheet = SHEET_FROST_WISP,
               .hp = 400,
               .ap = 100,
               .strength = 12,
               .defence = 14,
               .speed = 16000,
               .psychic = 9,
               .accuracy = 40,
               .evasion = 30,
               .weight = 30,
               .exp = 1,
               .money = 3,
               .drops = {{.id = SALVE, .percent = 50}},
               .abilities = {{.id = ABILITY_ICE_FANG}},
               .motions = Bytes(Launch{.height = 12})}},
    {.file = CELLAR_WARDEN,
     .stats = {.name = "Cellar Warden",
               .sheet = SHEET_CELLAR_WARDEN,
               .hp = 3200,
               .ap = 1400,
               .strength = 10,
               .defence = 30,
               .speed = 8000,
               .psychic = 10,
               .accuracy = 60,
               .evasion = 25,
               .weight = 90,
               .exp = 5,
               .money = 8,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = STRONG_SALVE, .percent = 100}},
               .abilities = {{.id = ABILITY_GLYPHS_STAR},
                             {.id = ABILITY_EARTHQUAKE},
                             {.id = ABILITY_SHADOW_BLIZZARD},
                             {.id = ABILITY_PULSAR}},
               .motions = Bytes(Plays{})}},
};

// The motion bytes of the monsters met once the four have met, which every
// one of their arts reads from byte 0: they play motion 5 unless an art
// plays a motion of its own; a dash strikes from 5, 14 and 12 up, 8 high
// each time; the same bytes make a blow reach 5 ahead and 12 long at height
// 14 for 8, and a charge fire its line at height 14.
constexpr DashStrikes ART_DASH{.lows = {5, 14, 12}, .heights = {8, 8, 8}};
constexpr Strike ART_STRIKE{.ahead = 5, .low = 14, .length = 12, .height = 8};
static_assert(ART_STRIKE.motion == ART_DASH.motion && ART_STRIKE.ahead == ART_DASH.lows[0] &&
                  ART_STRIKE.low == ART_DASH.lows[1] && ART_STRIKE.length == ART_DASH.lows[2] &&
                  ART_STRIKE.height == ART_DASH.heights[0],
              "the arts' blow reads the bytes their dash writes");
const std::vector<u8> ART_MOTION_BYTES = Bytes(ART_DASH);

// The monsters of the cellar (levels 3 to 5), the open plain (3 to 6) and
// the far plain (5 to 8), each with a few arts that suit it, the dearest
// learnt late; the far plain's carry the strongest arts. Most go for the
// wounded with any of their arts or their blow, so the arts are seen; their
// AP pay for the dearest once or twice a battle and the cheap ones more
// often. Against the four at the levels the story brings them there, a
// battle lasts ten to twenty seconds and leaves them most of their HP; a
// monster's psychic power is low, for its arts strike psychic power
// against psychic power, several times over; yet none is without it, for
// the party's arts strike the same way, and against none at all an art met
// at level 12 would take a monster's HP many times over. Each one's sheet
// is one of ART_LOOKS, its motion bytes are ART_MOTION_BYTES.
const FiledMonster ART_MONSTERS[] = {
    // The cellar: an imp small enough to land its upper cut and its short
    // bite, a rusty crab of blades and pincers, a ghost of candle fire.
    {.file = CELLAR_IMP,
     .stats = {.name = "Cellar Imp",
               .sheet = SHEET_CELLAR_IMP,
               .hp = 340,
               .hpGrowth = 70,
               .ap = 10,
               .strength = 6,
               .strengthGrowth = 1,
               .defence = 18,
               .speed = 20000,
               .psychic = 12,
               .accuracy = 45,
               .evasion = 50,
               .weight = 15,
               .exp = 12,
               .money = 10,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = SALVE, .percent = 25}},
               .abilities = {{.id = ABILITY_BUSTER_UPPER},
                             {.id = ABILITY_BITE},
                             {.id = ABILITY_FALLING_KNUCKLE}}}},
    {.file = RUST_CRAB,
     .stats = {.name = "Rust Crab",
               .sheet = SHEET_RUST_CRAB,
               .hp = 640,
               .hpGrowth = 120,
               .ap = 40,
               .strength = 7,
               .strengthGrowth = 1,
               .defence = 40,
               .speed = 9000,
               .psychic = 12,
               .accuracy = 40,
               .evasion = 15,
               .weight = 45,
               .exp = 16,
               .money = 14,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = STRONG_SALVE, .percent = 10}},
               .abilities = {{.id = ABILITY_MASTER_SCISSORS},
                             {.id = ABILITY_CLEAVE},
                             {.id = ABILITY_TRIPLE_THRUST}}}},
    {.file = CANDLE_GHOST,
     .stats = {.name = "Candle Ghost",
               .sheet = SHEET_CANDLE_GHOST,
               .hp = 470,
               .hpGrowth = 85,
               .ap = 80,
               .strength = 6,
               .strengthGrowth = 1,
               .defence = 20,
               .speed = 14000,
               .psychic = 12,
               .accuracy = 45,
               .evasion = 40,
               .weight = 10,
               .exp = 15,
               .money = 12,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = SALVE, .percent = 30}},
               .abilities = {{.id = ABILITY_FIRE_CHAIN},
                             {.id = ABILITY_PLASMA_FIELD},
                             {.id = ABILITY_FLAME_CLUSTER}}}},
    // The open plain: a hawk of the winds, a bandit with a gun and a
    // cannon, a ram that brings the lightning down, a brawler of fists.
    {.file = PLAINS_HAWK,
     .stats = {.name = "Plains Hawk",
               .sheet = SHEET_PLAINS_HAWK,
               .hp = 450,
               .hpGrowth = 80,
               .ap = 100,
               .strength = 10,
               .strengthGrowth = 2,
               .defence = 18,
               .speed = 24000,
               .psychic = 12,
               .accuracy = 50,
               .evasion = 60,
               .weight = 15,
               .exp = 12,
               .money = 10,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = SALVE, .percent = 20}},
               .abilities = {{.id = ABILITY_WIND_SLASH},
                             {.id = ABILITY_PHANTOM_RUSH},
                             {.id = ABILITY_HEADWIND}}}},
    {.file = BANDIT_GUNNER,
     .stats = {.name = "Bandit Gunner",
               .sheet = SHEET_BANDIT_GUNNER,
               .hp = 550,
               .hpGrowth = 100,
               .ap = 24,
               .strength = 9,
               .strengthGrowth = 2,
               .defence = 26,
               .speed = 14000,
               .psychic = 12,
               .accuracy = 50,
               .evasion = 30,
               .weight = 35,
               .exp = 16,
               .money = 25,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = STRONG_SALVE, .percent = 15}},
               .abilities = {{.id = ABILITY_THROUGH_SHOT}, {.id = ABILITY_PHOTON_CANNON}}}},
    {.file = STORM_RAM,
     .stats = {.name = "Storm Ram",
               .sheet = SHEET_STORM_RAM,
               .hp = 750,
               .hpGrowth = 140,
               .ap = 20,
               .strength = 13,
               .strengthGrowth = 2,
               .defence = 32,
               .speed = 16000,
               .psychic = 12,
               .accuracy = 40,
               .evasion = 30,
               .weight = 50,
               .exp = 16,
               .money = 12,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = SALVE, .percent = 25}},
               .abilities = {{.id = ABILITY_LIGHTNING_DROP}, {.id = ABILITY_SUNDERING_CUT}}}},
    {.file = HILL_BRAWLER,
     .stats = {.name = "Hill Brawler",
               .sheet = SHEET_HILL_BRAWLER,
               .hp = 750,
               .hpGrowth = 120,
               .ap = 60,
               .strength = 9,
               .strengthGrowth = 2,
               .defence = 30,
               .speed = 13000,
               .psychic = 12,
               .accuracy = 45,
               .evasion = 25,
               .weight = 45,
               .exp = 20,
               .money = 20,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = STRONG_SALVE, .percent = 20}},
               .abilities = {{.id = ABILITY_BLASTER_KNUCKLE}, {.id = ABILITY_WAVE_CRUSHER_FIST}}}},
    // The far plain: a slow engine of missiles, a machine gun and, from level 8, a cannon, which
    // seldom acts (as the meadow's monsters do), and whose beams, gathering
    // light and holy sun, met from level 8, fell whoever they strike or
    // stays in it, as its dead tank may; a drake of storms, whose wings also beat out a wave of force;
    // a knight of the dark, quick to act, which would call that light down
    // on a party in the first seconds of a battle; a seraph of light.
    {.file = IRON_SENTINEL,
     .stats = {.name = "Iron Sentinel",
               .sheet = SHEET_IRON_SENTINEL,
               .hp = 1700,
               .hpGrowth = 200,
               .ap = 460,
               .strength = 16,
               .strengthGrowth = 3,
               .defence = 54,
               .speed = 8000,
               .psychic = 8,
               .accuracy = 50,
               .evasion = 10,
               .weight = 90,
               .exp = 27,
               .money = 40,
               .behaviour = BEHAVIOUR_MOODS,
               .drops = {{.id = STRONG_SALVE, .percent = 40}},
               .abilities = {{.id = ABILITY_MISSILE},
                             {.id = ABILITY_VULCAN},
                             {.id = ABILITY_CANNON, .from = 8},
                             {.id = ABILITY_LASER_GUN, .from = 8},
                             {.id = ABILITY_BEAM_CANNON, .from = 8},
                             {.id = ABILITY_GLYPHS_FIVE, .from = 8},
                             {.id = ABILITY_HOLY_SUN, .from = 8},
                             {.id = ABILITY_DEAD_TANK, .from = 8}}}},
    {.file = GALE_DRAKE,
     .stats = {.name = "Gale Drake",
               .sheet = SHEET_GALE_DRAKE,
               .hp = 800,
               .hpGrowth = 100,
               .ap = 280,
               .strength = 18,
               .strengthGrowth = 3,
               .defence = 42,
               .speed = 16000,
               .psychic = 12,
               .accuracy = 50,
               .evasion = 40,
               .weight = 70,
               .exp = 27,
               .money = 35,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = STRONG_SALVE, .percent = 30}},
               .abilities = {{.id = ABILITY_SUPER_GRAVITY},
                             {.id = ABILITY_WIND_GOD},
                             {.id = ABILITY_LIGHTNING},
                             {.id = ABILITY_FIST_WAVE}}}},
    {.file = SHADE_KNIGHT,
     .stats = {.name = "Shade Knight",
               .sheet = SHEET_SHADE_KNIGHT,
               .hp = 850,
               .hpGrowth = 110,
               .ap = 150,
               .strength = 20,
               .strengthGrowth = 3,
               .defence = 44,
               .speed = 15000,
               .psychic = 12,
               .accuracy = 55,
               .evasion = 35,
               .weight = 50,
               .exp = 22,
               .money = 40,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = STRONG_SALVE, .percent = 30}},
               .abilities = {{.id = ABILITY_BEAM_BLADE},
                             {.id = ABILITY_GLYPHS_MARS},
                             {.id = ABILITY_DARK_BLASTER}}}},
    {.file = SUN_SERAPH,
     .stats = {.name = "Sun Seraph",
               .sheet = SHEET_SUN_SERAPH,
               .hp = 800,
               .hpGrowth = 110,
               .ap = 160,
               .strength = 12,
               .strengthGrowth = 2,
               .defence = 28,
               .speed = 18000,
               .psychic = 12,
               .accuracy = 50,
               .evasion = 45,
               .weight = 20,
               .exp = 16,
               .money = 30,
               .behaviour = BEHAVIOUR_WOUNDED_ANY_ART,
               .drops = {{.id = SALVE, .percent = 40}},
               .abilities = {{.id = ABILITY_LIGHT_WAVE},
                             {.id = ABILITY_GLYPHS_F},
                             {.id = ABILITY_LIGHT_PILLAR},
                             {.id = ABILITY_FLARE_TORNADO, .from = 6}}}},
};

std::vector<FiledMonster> ArtMonsters() {
    std::vector<FiledMonster> out;
    for (FiledMonster m : ART_MONSTERS) {
        m.stats.motions = ART_MOTION_BYTES;
        out.push_back(m);
    }
    return out;
}

// ---- The groups -------------------------------------------------------------------

// An enemy of a group: which monster it is (one of the group's, by file)
// and where it stands.
struct GroupEnemy {
    const char* monster = nullptr;
    PlacementEntry at{};
};

// A group's placement file: its monsters by file, in the order the file
// lists them, its enemies, and the
// arena's cell the party stands in, the same for every group: (2, 1), the
// enemies up the screen and to its left.
struct Group {
    u8 number = 0;
    std::vector<std::string> monsters;
    std::vector<GroupEnemy> enemies;
    u8 partyCellZ = 1, partyCellX = 2;
};

// Where the meadow's and the town's monsters stand: up the screen and to
// the left of a member alone (who stands at (896, 640)), where the view the
// battle settles on, close on the member, shows them whole below the
// member panel.
constexpr PlacementEntry SPOT_NEAR{.cellZ = 1, .cellX = 1, .offsetX = 244, .offsetZ = 28},
    SPOT_FAR{.cellZ = 0, .cellX = 1, .offsetX = 209, .offsetZ = 214},
    SPOT_BEHIND{.cellZ = 0, .cellX = 1, .offsetX = 249, .offsetZ = 194};
// Where the monsters met once the four have met stand: the first before the
// leader of the four (at (828, 576)), the others further up the screen,
// where the view close on the leader still shows them whole below the
// member panel.
constexpr PlacementEntry FOURS_NEAR{.cellZ = 1, .cellX = 1, .offsetX = 196, .offsetZ = 4},
    FOURS_FAR{.cellZ = 0, .cellX = 1, .offsetX = 166, .offsetZ = 210},
    FOURS_BEHIND{.cellZ = 0, .cellX = 1, .offsetX = 221, .offsetZ = 190};
// The warden before the leader of the four, the wisps further up.
constexpr PlacementEntry WARDEN_SPOT{.cellZ = 0, .cellX = 1, .offsetX = 186, .offsetZ = 240},
    LEFT_WISP_SPOT{.cellZ = 0, .cellX = 1, .offsetX = 131, .offsetZ = 170},
    RIGHT_WISP_SPOT{.cellZ = 0, .cellX = 1, .offsetX = 231, .offsetZ = 150};

const Group GROUPS[] = {
    // The meadow's groups: two slimes; a slime and a bat; a beetle and two
    // bats.
    {.number = GROUP_TWO_SLIMES,
     .monsters = {MOSS_SLIME},
     .enemies = {{.monster = MOSS_SLIME, .at = SPOT_NEAR}, {.monster = MOSS_SLIME, .at = SPOT_FAR}}},
    {.number = GROUP_SLIME_AND_BAT,
     .monsters = {MOSS_SLIME, DUSK_BAT},
     .enemies = {{.monster = MOSS_SLIME, .at = SPOT_NEAR}, {.monster = DUSK_BAT, .at = SPOT_FAR}}},
    {.number = GROUP_BEETLE_AND_BATS,
     .monsters = {STONE_BEETLE, DUSK_BAT},
     .enemies = {{.monster = STONE_BEETLE, .at = SPOT_NEAR},
                 {.monster = DUSK_BAT, .at = SPOT_FAR},
                 {.monster = DUSK_BAT, .at = SPOT_BEHIND}}},
    // A grey wolf that may howl up another, and a twin slime that may
    // split.
    {.number = GROUP_GREY_WOLF, .monsters = {GREY_WOLF}, .enemies = {{.monster = GREY_WOLF, .at = SPOT_FAR}}},
    {.number = GROUP_TWIN_SLIME,
     .monsters = {TWIN_SLIME},
     .enemies = {{.monster = TWIN_SLIME, .at = SPOT_FAR}}},
    // The cellar's far corner.
    {.number = GROUP_CELLAR_WARDEN,
     .monsters = {CELLAR_WARDEN, FROST_WISP},
     .enemies = {{.monster = CELLAR_WARDEN, .at = WARDEN_SPOT},
                 {.monster = FROST_WISP, .at = LEFT_WISP_SPOT},
                 {.monster = FROST_WISP, .at = RIGHT_WISP_SPOT}}},
    // The cellar's floor: two or three of its imps, crabs and ghosts.
    {.number = GROUP_CRAB_AND_IMPS,
     .monsters = {CELLAR_IMP, RUST_CRAB},
     .enemies = {{.monster = RUST_CRAB, .at = FOURS_NEAR},
                 {.monster = CELLAR_IMP, .at = FOURS_FAR},
                 {.monster = CELLAR_IMP, .at = FOURS_BEHIND}}},
    {.number = GROUP_CRAB_AND_GHOST,
     .monsters = {RUST_CRAB, CANDLE_GHOST},
     .enemies = {{.monster = RUST_CRAB, .at = FOURS_NEAR}, {.monster = CANDLE_GHOST, .at = FOURS_FAR}}},
    {.number = GROUP_GHOST_AND_IMPS,
     .monsters = {CANDLE_GHOST, CELLAR_IMP},
     .enemies = {{.monster = CANDLE_GHOST, .at = FOURS_NEAR},
                 {.monster = CELLAR_IMP, .at = FOURS_FAR},
                 {.monster = CELLAR_IMP, .at = FOURS_BEHIND}}},
    // The open plain's.
    {.number = GROUP_GUNNER_AND_HAWKS,
     .monsters = {BANDIT_GUNNER, PLAINS_HAWK},
     .enemies = {{.monster = BANDIT_GUNNER, .at = FOURS_NEAR},
                 {.monster = PLAINS_HAWK, .at = FOURS_FAR},
                 {.monster = PLAINS_HAWK, .at = FOURS_BEHIND}}},
    {.number = GROUP_RAM_AND_HAWK,
     .monsters = {STORM_RAM, PLAINS_HAWK},
     .enemies = {{.monster = STORM_RAM, .at = FOURS_NEAR}, {.monster = PLAINS_HAWK, .at = FOURS_FAR}}},
    {.number = GROUP_BRAWLER_AND_GUNNER,
     .monsters = {HILL_BRAWLER, BANDIT_GUNNER},
     .enemies = {{.monster = HILL_BRAWLER, .at = FOURS_NEAR}, {.monster = BANDIT_GUNNER, .at = FOURS_FAR}}},
    // The far plain's.
    {.number = GROUP_SENTINEL_AND_SERAPH,
     .monsters = {IRON_SENTINEL, SUN_SERAPH},
     .enemies = {{.monster = IRON_SENTINEL, .at = FOURS_NEAR}, {.monster = SUN_SERAPH, .at = FOURS_FAR}}},
    {.number = GROUP_DRAKE_AND_KNIGHT,
     .monsters = {GALE_DRAKE, SHADE_KNIGHT},
     .enemies = {{.monster = GALE_DRAKE, .at = FOURS_NEAR}, {.monster = SHADE_KNIGHT, .at = FOURS_FAR}}},
    {.number = GROUP_KNIGHT_AND_SERAPHS,
     .monsters = {SHADE_KNIGHT, SUN_SERAPH},
     .enemies = {{.monster = SHADE_KNIGHT, .at = FOURS_NEAR},
                 {.monster = SUN_SERAPH, .at = FOURS_FAR},
                 {.monster = SUN_SERAPH, .at = FOURS_BEHIND}}},
    {.number = GROUP_DRAKE_AND_SERAPH,
     .monsters = {GALE_DRAKE, SUN_SERAPH},
     .enemies = {{.monster = GALE_DRAKE, .at = FOURS_NEAR}, {.monster = SUN_SERAPH, .at = FOURS_FAR}}},
};

// The placement file's kind of an enemy: its monster's place in the
// group's list. A monster the list leaves out joins it at its end, so the
// file still stands the enemy the row names; an enemy that names none is the
// list's first.
u8 KindOf(std::vector<std::string>& monsters, const char* monster) {
    if (!monster) return 0;
    for (size_t k = 0; k < monsters.size(); ++k)
        if (monsters[k] == monster) return static_cast<u8>(k);
    monsters.push_back(monster);
    return static_cast<u8>(monsters.size() - 1);
}

datakit::PlacementDesc PlacementOf(const Group& g) {
    datakit::PlacementDesc p;
    p.partyCellZ = g.partyCellZ;
    p.partyCellX = g.partyCellX;
    p.monsterNames = g.monsters;
    for (const GroupEnemy& e : g.enemies) {
        PlacementEntry entry = e.at;
        entry.kind = KindOf(p.monsterNames, e.monster);
        p.entries.push_back(entry);
    }
    return p;
}

} // namespace

std::string GroupFile(u8 group) {
    char name[16];
    std::snprintf(name, sizeof name, "p_%03u", static_cast<unsigned>(group));
    return name;
}

datakit::PlacementDesc CellarWardenPlacement() {
    for (const Group& g : GROUPS)
        if (g.number == GROUP_CELLAR_WARDEN) return PlacementOf(g);
    return {};
}

std::vector<DemoMonster> BuildDemoMonsters() {
    std::vector<DemoMonster> out;
    for (const FiledMonster& m : MEADOW_MONSTERS)
        out.push_back({m.file, MakeMonster(m.stats)});
    for (const FiledMonster& m : CELLAR_MONSTERS)
        out.push_back({m.file, MakeMonster(m.stats)});
    for (const FiledMonster& m : ArtMonsters())
        out.push_back({m.file, MakeMonster(m.stats)});
    return out;
}

std::vector<DemoPlacement> BuildDemoPlacements() {
    std::vector<DemoPlacement> out;
    for (const Group& g : GROUPS)
        out.push_back({GroupFile(g.number), PlacementOf(g)});
    return out;
}

bool WriteWardenFieldSheet(const std::string& path) {
    // As wide as a cell, so it stands in its corner as a person does; drawn
    // at its battle size, taller than anyone on the field.
    const MonsterLook& m = LookOf(SHEET_CELLAR_WARDEN);
    datakit::SpriteSheetBuilder b(32, m.height);
    u8 right = b.AddFrame(Pixels(MonsterFrame(m, true, 0)));
    u8 left = b.AddFrame(Pixels(MonsterFrame(m, false, 0)));
    // Directions as the camera sees them: 0 towards it, 2 to the screen's
    // right, 4 away, 6 to its left.
    for (u8 d = 0; d < 8; ++d) {
        u8 f = d >= 1 && d <= 4 ? right : left;
        b.SetAnimation(d, {{f, 15}});
        b.SetAnimation(static_cast<u8>(8 + d), {{f, 15}});
    }
    datakit::SpriteSheetDesc desc;
    return b.Build(&desc) && datakit::WriteSpriteSheet(path, desc);
}

bool WriteBattleWorld(const std::string& gameDir) {
    bool ok = WriteArenaMap(gameDir);
    ok = WriteImageFile(gameDir + "grp/bg_00.kgf", MeadowArena()) && ok;
    ok = WriteImageFile(gameDir + "grp/bg_15.kgf", CellarArena()) && ok;
    for (u8 m = 0; m < 4; ++m)
        for (u8 kind = 0; kind < 4; ++kind) {
            char name[32];
            std::snprintf(name, sizeof name, "chara/pb_%u%u.krc", m, kind);
            ok = WriteMemberSheet(gameDir + name, m, kind) && ok;
        }
    for (const MonsterLook& m : LOOKS)
        ok = WriteMonsterSheet(gameDir + MonsterSheetFile(m.sheet), m) && ok;
    ok = WriteMonsterSheet(gameDir + MonsterSheetFile(ROLL_LOOK.sheet), ROLL_LOOK) && ok;
    for (const MonsterLook& m : ART_LOOKS)
        ok = WriteMonsterSheet(gameDir + MonsterSheetFile(m.sheet), m, true) && ok;
    for (const DemoMonster& m : BuildDemoMonsters())
        ok = datakit::WriteMonsterInto(gameDir, m.file, m.desc) && ok;
    for (const DemoPlacement& p : BuildDemoPlacements())
        ok = datakit::WritePlacementInto(gameDir, p.file, p.desc) && ok;
    for (u32 i = 0; i <= 20; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "grp/ablt_%02u.kgf", i);
        ok = WriteImageFile(gameDir + name, EffectImage(i)) && ok;
    }
    for (u32 i = 0; i <= 9; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "polygon/ablt_%02u.kpf", i);
        ok = datakit::WriteModel(gameDir + name, EffectModel(i)) && ok;
    }
    std::vector<u8> battle = ComposeBattleMidi();
    ok = !battle.empty() &&
         datakit::WriteKmpFile(gameDir + "music/16.kmp", battle, "Meadow Skirmish", {1, 0}) && ok;
    std::vector<u8> victory = ComposeVictoryMidi();
    ok = !victory.empty() && datakit::WriteKmpFile(gameDir + "music/21.kmp", victory, "Field Won", {0, 0}) &&
         ok;
    return ok;
}

} // namespace mkdemo
