#include "actions/screen_wide_abilities.h"

#include <algorithm>

#include "actions/screen_wide_steps.h"
#include "base/numeric.h"
#include "battle/area_tests.h"
#include "battle/battle_camera.h"
#include "battle/battle_state.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"

namespace {

constexpr f32 HALF_TURN = 3.14159265358979f;
constexpr f32 DEGREE = 0.017453292f;
constexpr u8 MOTION_CAST = 8;
constexpr u8 MOTION_REND = 11;
constexpr u8 MOTION_SCROLL = 10;
constexpr u32 NO_ENEMY = ENEMY_SLOTS;
// Effect pictures stand this far in front of their enemy's sprite.
constexpr f32 IN_FRONT = 0.1f;

// The words the family keeps: the linger (word 0), the key-frame wait
// (word 4) and the scene counter c in the key-frame memory.
struct ScreenWords {
    u32& linger;
    u32& waited;
    u32& counter;
};
ScreenWords ScreenWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[4], actor->lastKeyFrame};
}
u32 CounterOf(const Actor* actor) {
    return actor->lastKeyFrame;
}

// The beast's: the enemy it visits and whether it is shown yet.
struct VisitWords {
    u32& enemy;
    u32& shown;
};
VisitWords VisitWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[1], s[2]};
}

} // namespace

// The volleys': where the column stands and whether it is shown yet; the
// volleys fired are counted in actionFrames.
VolleyWords VolleyWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[1], s[2], s[3]};
}

// The scroll's looping sound; its turn in degrees is kept in actionFrames.
u32& ScrollVoiceOf(Actor* actor) {
    return actor->actionScratch[1];
}

namespace {

f32 Whole(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

// The first enemy from index from on that is present and standing;
// NO_ENEMY when there is none.
u32 StandingEnemyFrom(u32 from) {
    u8 standing = StandingVictims(SIDE_ENEMIES);
    for (u32 i = from; i < ENEMY_SLOTS; ++i)
        if (standing & (1u << i)) return i;
    return NO_ENEMY;
}

// The row of a 2 x 4 picture sheet by c: the first row until c reaches
// from, then each further row for 3 counts, the last one staying.
f32 SheetRow(u32 c, u32 from) {
    if (c < from) return 0;
    if (c < from + 3) return 0.25f;
    if (c < from + 6) return 0.5f;
    return 0.75f;
}

// The strike on every enemy still standing, and the turn is over.
void StrikeAllStanding(Actor* actor, const ScreenWideRow& row) {
    AddScreenStrike(actor, StandingVictims(SIDE_ENEMIES), SIDE_ENEMIES, row.strike);
    EndScreenTurn(actor);
}

// Calls before the scene's key frame look at the actor, waiting for the
// motion to get there; true while it waits (or gave up waiting).
bool AwaitSceneKeyFrame(Actor* actor, const ScreenWideRow& row, KeyFrame frame) {
    if (frame.key >= SCENE_KEY_FRAME) return false;
    if (!WaitGivesUp(actor, row.id, ScreenWordsOf(actor).waited, WAIT_PAID)) CameraOnActor(actor);
    return true;
}

// ---- The start and what leads to the registration ----

u8 ScreenStart(Actor* actor, const ScreenWideRow& row, ActionRoutine self) {
    if (row.needsTarget) return StartAction(actor, self, SIDE_ENEMIES, row.profile);
    return BeginAction(actor, self, row.profile);
}

// The first logic call registers at once and casts.
void RegisterAtOnce(Actor* actor, const ScreenWideRow& row) {
    RegisterScreenAttack(actor, row.turnPhase);
    actor->motion = row.motion;
}

void RegisterVisiting(Actor* actor, const ScreenWideRow& row) {
    RegisterAtOnce(actor, row);
    VisitWordsOf(actor).enemy = StandingEnemyFrom(0);
}

void NextVolleyAtRandom(VolleyWords w) {
    w.x = platform::Random() % 704 + 288;
    w.z = platform::Random() % 626 + 327;
}

// The first volley stands on the far side of the target enemy from where
// it fires, in the target's depth; without a standing target it falls at
// random as the others do.
void RegisterVolleys(Actor* actor, const ScreenWideRow& row) {
    RegisterAtOnce(actor, row);
    VolleyWords w = VolleyWordsOf(actor);
    const Actor* t = TargetOnSide(actor, SIDE_ENEMIES);
    const EnemyActor* e = t ? AsEnemy(const_cast<Actor*>(t)) : nullptr;
    if (!e || e->presence == 0 || e->hp == 0) {
        NextVolleyAtRandom(w);
        return;
    }
    w.x = e->x < 512 ? 640 : 384;
    w.z = static_cast<u32>(std::clamp(TruncateToInt(e->z), 327, 953));
}

// The rending waves walk along x until the target stands in their lane at
// chest height, then swing; the swing's key frame 1 registers, spends the
// shot and starts the motion again for the scene.
void ApproachThenRegister(Actor* actor, const ScreenWideRow& row) {
    if (actor->actionPhase == 0) {
        ApproachStep(
            actor, SIDE_ENEMIES, APPROACH_ALONG_X, CommitDesc{0, row.motion, row.id},
            [&] {
                f32 zHalf = ApproachHalfDepth(actor);
                HitBox lane{actor->z - zHalf, actor->z + zHalf, 0, ARENA_FAR_X, actor->y + 32, actor->y + 8};
                return TargetInBox(actor, &lane, SIDE_ENEMIES);
            },
            LOST_TARGET_STANDS);
        return;
    }
    if (!KeyFrameReached(actor, 1)) {
        WaitGivesUp(actor, row.id, ScreenWordsOf(actor).waited, WAIT_UNPAID);
        return;
    }
    RegisterScreenAttack(actor, row.turnPhase);
    ConsumeAmmo(actor);
    ShowStep(actor, 0);
}

// The scroll is unrolled first: its key frame 2 registers it, at the
// arena's left.
void UnrollThenRegister(Actor* actor, const ScreenWideRow& row) {
    if (actor->actionPhase == 0) {
        actor->actionPhase = 1;
        actor->motion = row.motion;
        return;
    }
    if (!KeyFrameReached(actor, 2)) {
        WaitGivesUp(actor, row.id, ScreenWordsOf(actor).waited, WAIT_UNPAID);
        return;
    }
    RegisterScreenAttack(actor, row.turnPhase);
    ScreenWordsOf(actor).counter = 128;
}

// ---- The turns ----

// The curse closes in on its target for 88 calls from key frame 2 on, its
// sound over the last 24, and strikes it if it still stands.
void CurseTurn(Actor* actor, const ScreenWideRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (AwaitSceneKeyFrame(actor, row, f)) return;
    const Actor* e = TargetOnSide(actor, SIDE_ENEMIES);
    if (e) CameraOnMiddle(100, 150, e);
    u32& c = ScreenWordsOf(actor).counter;
    c += 8;
    if (c > 512) PlayActionSound(row.sound);
    if (c < 700) {
        ShowStep(actor, SCENE_KEY_FRAME);
        return;
    }
    if (e && e->hp != 0) AddScreenStrike(actor, VictimBit(e), SIDE_ENEMIES, row.strike);
    EndScreenTurn(actor);
}

// The wave grows from the blade for 40 calls from key frame 2 on, seen
// from high over the arena from key frame 3, and strikes the wedge before
// the actor.
void RendTurn(Actor* actor, const ScreenWideRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    ScreenWords w = ScreenWordsOf(actor);
    if (f.key > 1) w.counter += 32;
    if (f.key < 3) {
        if (WaitGivesUp(actor, row.id, w.waited, WAIT_PAID)) return;
        if (f.key == 2 && actor->actionPhase == row.turnPhase + 1) {
            PlayActionSound(row.sound);
            ++actor->actionPhase;
        }
        CameraOnActor(actor);
        return;
    }
    CameraOverArena(180, 640, 0);
    if (w.counter < 1280) {
        ShowStep(actor, 3);
        return;
    }
    AddScreenStrike(actor, HitTestWedge(actor), SIDE_ENEMIES, row.strike);
    EndScreenTurn(actor);
}

// The calamity looks at the first standing enemy and counts only while the
// camera rests there: five sounds 16 counts apart, and the strike on
// everybody standing at 80.
void CalamityTurn(Actor* actor, const ScreenWideRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (AwaitSceneKeyFrame(actor, row, f)) return;
    u32 first = StandingEnemyFrom(0);
    u8 arrived = first < NO_ENEMY ? CameraOnMiddle(80, 160, &battleState.enemies[first])
                                  : CameraOnActor(actor, 80, 160);
    u32& c = ScreenWordsOf(actor).counter;
    if (arrived) {
        if (c < 80 && c % 16 == 0) PlayActionSound(static_cast<u16>(row.sound + c / 16));
        ++c;
    }
    if (c < 80) {
        ShowStep(actor, SCENE_KEY_FRAME);
        return;
    }
    StrikeAllStanding(actor, row);
}

// One call of a round of 52 counted in c, its sound on count soundAt;
// true on the call that ends it, which starts the next.
bool RoundEnds(u32& c, u16 sound, u32 soundAt) {
    if (c == soundAt) PlayActionSound(sound);
    if (c < 51) {
        ++c;
        return false;
    }
    c = 0;
    return true;
}

// The beast spends 52 calls beside each standing enemy in turn, its cry in
// the 26th, and strikes them all once it has visited the last.
void BeastTurn(Actor* actor, const ScreenWideRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (AwaitSceneKeyFrame(actor, row, f)) return;
    VisitWords v = VisitWordsOf(actor);
    u32& c = ScreenWordsOf(actor).counter;
    v.shown = 1;
    if (RoundEnds(c, row.sound, 25)) v.enemy = StandingEnemyFrom(v.enemy + 1);
    if (v.enemy < NO_ENEMY) {
        CameraOnMiddle(100, 180, &battleState.enemies[v.enemy]);
        ShowStep(actor, SCENE_KEY_FRAME);
        return;
    }
    StrikeAllStanding(actor, row);
}

// The column fires toward the side it faces.
i8 VolleyDirection(u32 x) {
    return x >= 640 ? -1 : 1;
}

// Eight volleys of 52 calls, each with its shot in the 31st count and its
// seven lanes striking the nearest enemy in each.
void VolleyTurn(Actor* actor, const ScreenWideRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (AwaitSceneKeyFrame(actor, row, f)) return;
    VolleyWords w = VolleyWordsOf(actor);
    u32& c = ScreenWordsOf(actor).counter;
    w.shown = 1;
    if (RoundEnds(c, row.sound, 30)) {
        i8 direction = VolleyDirection(w.x);
        f32 from = Whole(w.x) - 22.0f * direction;
        for (i32 j = 0; j < 7; ++j) {
            f32 z = Whole(w.z) - 64 + 24.0f * static_cast<f32>(j);
            AddScreenStrike(actor, FindNearestInLane(from, 10, z, 7, direction, SIDE_ENEMIES), SIDE_ENEMIES,
                            row.strike);
        }
        ++actor->actionFrames;
        NextVolleyAtRandom(w);
    }
    MoveBattleCamera(100, 180, Whole(w.x), 16, Whole(w.z), 0, 1);
    if (actor->actionFrames < 8)
        ShowStep(actor, SCENE_KEY_FRAME);
    else
        EndScreenTurn(actor);
}

// The scroll rolls along the arena's middle from x 128 to 1144, turning 5
// degrees a call, its sound looping until the strike on everybody standing.
void ScrollTurn(Actor* actor, const ScreenWideRow& row) {
    u32& voice = ScrollVoiceOf(actor);
    if (actor->actionPhase == row.turnPhase + 1) {
        voice = StartLoopingSound(actor, row.sound);
        ++actor->actionPhase;
    }
    u32& c = ScreenWordsOf(actor).counter;
    MoveBattleCamera(250, 750, Whole(c), 128, ARENA_MIDDLE, 0, 1);
    actor->actionFrames = actor->actionFrames < 360 ? actor->actionFrames + 5 : 0;
    c += 8;
    if (c < 1152) {
        ShowStep(actor, SCENE_KEY_FRAME);
        return;
    }
    StopLoopingSound(voice);
    StrikeAllStanding(actor, row);
}

// ---- The effects ----

// Model 0, flat, closes in on the target 8 a count until it fits the
// target's width and 32 more.
void DrawCurse(const Actor* actor, const ScreenWideRow& row) {
    u32 c = CounterOf(actor);
    const Actor* e = TargetOnSide(actor, SIDE_ENEMIES);
    if (c == 0 || !e) return;
    u32 shrink = c < 512 ? 512 - c : 0;
    f32 size = static_cast<f32>(shrink + 32 + 2u * e->halfWidth);
    DrawEffectMesh(0, {e->x, e->y + static_cast<f32>(e->height >> 1), e->z, 0, 0, 0, size, 1, size},
                   DRAW_MODE_3D_LIT, row.image);
}

// Model 1, flat, grows from the actor's front by 32 a call.
void DrawRend(const Actor* actor, const ScreenWideRow& row) {
    u32 c = CounterOf(actor);
    if (c == 0) return;
    f32 side = SideSign(actor->facingX);
    f32 size = static_cast<f32>(c);
    DrawEffectMesh(1,
                   {actor->x + 7 * side, actor->y + 16, actor->z, 0, side * HALF_TURN / 2, 0, size, 1, size},
                   DRAW_MODE_3D_LIT, row.image);
}

// A picture over each standing enemy from the calamity's sheet: five
// stages 16 counts long, each of four pictures changing every 4 counts.
void DrawCalamity(const Actor* actor, const ScreenWideRow& row) {
    u32 c = CounterOf(actor);
    if (c == 0) return;
    u32 stage = std::min<u32>(c >> 4, 4);
    f32 picture = static_cast<f32>((c >> 2) & 3) / 8;
    u8 standing = StandingVictims(SIDE_ENEMIES);
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        if (!(standing & (1u << i))) continue;
        const EnemyActor& e = battleState.enemies[i];
        f32 width = stage == 0 ? 16 : e.halfWidth;
        f32 height = static_cast<f32>(e.height) + (stage == 0 || stage == 2 ? 32 : 0);
        static constexpr f32 ROW_V[] = {0, 0, 0.5f, 0.25f, 0.5f};
        static constexpr f32 ROW_DV[] = {0.5f, 0.25f, 0.5f, 0.25f, 0.5f};
        f32 u = picture + (stage == 0 || stage == 2 ? 0 : 0.5f);
        DrawEffectQuad(
            EFFECT_WORLD_QUAD, row.image,
            {e.x, e.y + static_cast<f32>(e.height >> 1), e.z + IN_FRONT, 0, 0, 0, width, height, 1},
            {u, ROW_V[stage], 0.125f, ROW_DV[stage]}, DRAW_MODE_3D);
    }
}

// The beast, 32 x 32, stands 10 beside the enemy it visits on the actor's
// side, 16 above its feet, and strikes out from its 26th count.
void DrawBeast(const Actor* actor, const ScreenWideRow& row) {
    const u32* s = actor->actionScratch;
    u32 visited = s[1];
    if (s[2] == 0 || visited >= NO_ENEMY) return;
    const EnemyActor& v = battleState.enemies[visited];
    bool left = v.x - actor->x <= 0;
    f32 x = left ? v.x + v.halfWidth + 10 : v.x - v.halfWidth - 10;
    DrawEffectQuad(EFFECT_WORLD_QUAD, row.image, {x, v.y + 16, v.z + IN_FRONT, 0, 0, 0, 32, 32, 1},
                   {left ? 0.5f : 0, SheetRow(CounterOf(actor), 25), 0.5f, 0.25f}, DRAW_MODE_3D);
}

// A column of seven musketeers, 64 x 32 and 24 apart in depth, facing the
// way they fire; they fire from their 31st count.
void DrawVolley(const Actor* actor, const ScreenWideRow& row) {
    const u32* s = actor->actionScratch;
    if (s[3] == 0) return;
    f32 x = Whole(s[1]);
    UvRect uv{s[1] < 640 ? 0 : 0.5f, SheetRow(CounterOf(actor), 30), 0.5f, 0.25f};
    for (i32 j = 0; j < 7; ++j) {
        f32 z = Whole(s[2]) - 64 + 24.0f * static_cast<f32>(j);
        DrawEffectQuad(EFFECT_WORLD_QUAD, row.image, {x, 16, z, 0, 0, 0, 64, 32, 1}, uv, DRAW_MODE_3D);
    }
}

// Model 5 at the scroll's place on the arena's middle line, rolling.
void DrawScroll(const Actor* actor, const ScreenWideRow& row) {
    u32 c = CounterOf(actor);
    if (c == 0) return;
    f32 turn = static_cast<f32>(actor->actionFrames) * DEGREE;
    DrawEffectMesh(5, {Whole(c), 128, ARENA_MIDDLE, turn, HALF_TURN / 2, HALF_TURN / 2, 128, 128, 128},
                   DRAW_MODE_3D_LIT, row.image);
}

// ---- The engine ----

void ScreenStep(Actor* actor, const ScreenWideRow& row) {
    if (actor->actionFlags & ACTION_DETACHED) {
        LingerStep(actor, ScreenWordsOf(actor).linger, row.linger);
        return;
    }
    if (actor->actionPhase < row.turnPhase) {
        row.lead(actor, row);
        return;
    }
    OpenScreenTurn(actor, row.id, row.turnPhase);
    row.turn(actor, row);
}

void ScreenDraw(const Actor* actor, const ScreenWideRow& row) {
    if (!(actor->actionFlags & ACTION_DETACHED)) row.draw(actor, row);
}

constexpr StrikeDesc PSYCHIC_VS_PSYCHIC{.attack = ATTACK_PSYCHIC, .defence = DEFENCE_PSYCHIC};
constexpr StrikeDesc PSYCHIC_VS_DEFENCE{.attack = ATTACK_PSYCHIC, .defence = DEFENCE_DEFENCE};
constexpr StrikeDesc PSYCHIC_DOUBLED{.attack = ATTACK_PSYCHIC, .defence = DEFENCE_PSYCHIC, .factor = 2};

constexpr ScreenWideRow SCREEN_WIDE_ROWS[] = {
    {.id = 13,
     .needsTarget = true,
     .profile = {0, 0, 0, 0, 0, 0, 0, 100, 0},
     .motion = MOTION_REND,
     .turnPhase = 2,
     .lead = ApproachThenRegister,
     .turn = RendTurn,
     .draw = DrawRend,
     .strike = PSYCHIC_VS_PSYCHIC,
     .linger = 100,
     .sound = 7,
     .image = EffectImageQuad(10)},
    {.id = 16,
     .needsTarget = true,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .motion = MOTION_REND,
     .turnPhase = 2,
     .lead = ApproachThenRegister,
     .turn = RendTurn,
     .draw = DrawRend,
     .strike = PSYCHIC_DOUBLED,
     .linger = 100,
     .sound = 22,
     .image = EffectImageQuad(11)},
    {.id = 19,
     .needsTarget = true,
     .profile = {0, 0, 0, 0, 0, 0, 0, 100, 0},
     .motion = MOTION_CAST,
     .turnPhase = 1,
     .lead = RegisterAtOnce,
     .turn = CurseTurn,
     .draw = DrawCurse,
     .strike = PSYCHIC_VS_PSYCHIC,
     .linger = 100,
     .sound = 8,
     .image = EffectImageQuad(3)},
    {.id = 22,
     .needsTarget = false,
     .profile = {100, 100, 100, 0, 100, 0, 100, 0, 0},
     .motion = MOTION_CAST,
     .turnPhase = 1,
     .lead = RegisterAtOnce,
     .turn = CalamityTurn,
     .draw = DrawCalamity,
     .strike = PSYCHIC_VS_PSYCHIC,
     .linger = 250,
     .sound = 9,
     .image = EffectImageQuad(12)},
    {.id = 23,
     .needsTarget = false,
     .profile = {0, 0, 0, 0, 0, 0, 0, 0, 100},
     .motion = MOTION_CAST,
     .turnPhase = 1,
     .lead = RegisterVisiting,
     .turn = BeastTurn,
     .draw = DrawBeast,
     .strike = PSYCHIC_VS_DEFENCE,
     .linger = 200,
     .sound = 14,
     .image = EffectImageQuad(5)},
    {.id = 24,
     .needsTarget = true,
     .profile = {0, 0, 0, 0, 0, 0, 0, 0, 100},
     .motion = MOTION_CAST,
     .turnPhase = 1,
     .lead = RegisterVolleys,
     .turn = VolleyTurn,
     .draw = DrawVolley,
     .strike = PSYCHIC_VS_DEFENCE,
     .linger = 225,
     .sound = 16,
     .image = EffectImageQuad(6)},
    {.id = 33,
     .needsTarget = false,
     .profile = {0, 0, 0, 0, 0, 0, 0, 0, 100},
     .motion = MOTION_SCROLL,
     .turnPhase = 2,
     .lead = UnrollThenRegister,
     .turn = ScrollTurn,
     .draw = DrawScroll,
     .strike = PSYCHIC_VS_DEFENCE,
     .linger = 200,
     .sound = 21,
     .image = EffectImageQuad(8)},
};

constexpr Routine<ScreenWideRow> SCREEN_WIDE_ROUTINE{ScreenStart, ScreenDraw, {ScreenStep}};
constexpr auto SCREEN_WIDE_ROUTINES = RoutineList<SCREEN_WIDE_ROWS, SCREEN_WIDE_ROUTINE>();

} // namespace

std::span<const RoutineEntry> ScreenWideAbilityRoutines() {
    return SCREEN_WIDE_ROUTINES;
}

std::span<const ScreenWideRow> ScreenWideAbilityRows() {
    return SCREEN_WIDE_ROWS;
}
