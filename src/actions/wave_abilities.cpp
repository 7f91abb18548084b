#include "actions/wave_abilities.h"

#include "actions/ability_table.h"
#include "base/numeric.h"
#include "graphics/graphics_device.h"

namespace {

// Sounds.
constexpr u16 SOUND_BLADE = 2;
constexpr u16 SOUND_CUT = 3;
constexpr u16 SOUND_BLAST = 4;
constexpr u16 SOUND_FIST_WAVE = 12;

// The effect images and model the waves show.
constexpr u16 EFFECT_IMAGE_WAVE = EffectImageQuad(0);
constexpr u16 EFFECT_IMAGE_BLAST = EffectImageQuad(1);
constexpr u16 EFFECT_IMAGE_KUNAI = EffectImageQuad(2);
constexpr u16 EFFECT_IMAGE_FIST_WAVE = EffectImageQuad(9);
constexpr u16 EFFECT_MODEL_ICE_FANG = 3;

constexpr f32 WAVE_QUAD_SIZE = 32;
constexpr f32 BLAST_HEIGHT = 16;
constexpr f32 QUARTER_TURN = 90 * 3.14159265358979f / 180;

// The close strike of the sword techniques: strength against defence with
// the weapon's own elements, pushed the way the caster faces.
constexpr StrikeDesc CloseCut(StrikeElements elements = ELEMENTS_WEAPON) {
    return {.elements = elements, .knockBack = 1.0f, .stagger = 1.0f, .ailments = {.rule = AILMENTS_TRAITS}};
}

// The wave's blow: psychic power against defence, pushed along its travel,
// no knock-back.
constexpr StrikeDesc WaveBlow(StrikeAttack attack = ATTACK_PSYCHIC) {
    return {.attack = attack, .stagger = 1.0f, .direction = PUSH_GIVEN};
}

constexpr WaveAnimation CYCLE_8_TO_15{.start = 1, .step = 1, .top = 15, .wrapTo = 8};
constexpr WaveAnimation UP_TO_8{.start = 1, .step = 1, .top = 8, .wrapTo = 8};

constexpr i8 PROFILE_ELEMENT_5[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 100, 0, 0, 0};
constexpr i8 PROFILE_ELEMENT_6[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 0, 100, 0, 0};

// What the five sword techniques share.
constexpr WaveCasting SwordCast(u8 motion, const i8 (&profile)[ELEMENT_COUNT], f32 yLow = 0, f32 yHigh = 24) {
    WaveCasting c{
        .motion = motion, .profile = {}, .approachZHalf = 0, .approachYLow = yLow, .approachYHigh = yHigh};
    for (u8 e = 0; e < ELEMENT_COUNT; ++e)
        c.profile[e] = profile[e];
    return c;
}
constexpr WaveCloseStrike SWORD_CUT{.present = true,
                                    .xNear = 6,
                                    .xFar = 15,
                                    .yLow = 9,
                                    .yHigh = 38,
                                    .strike = CloseCut(),
                                    .sound = SOUND_CUT};
constexpr WaveLaunch SwordLaunch(u8 key, WaveAnimation animation, u8 lastKey = 0) {
    return {.firstKey = key,
            .lastKey = lastKey ? lastKey : key,
            .x = LAUNCH_AT_16,
            .y = 16,
            .animation = animation,
            .speed = 16};
}
constexpr WaveBox SWORD_WAVE_BOX{.halfX = 8, .halfXFromState = false, .yLow = -12, .yHigh = 12, .zHalf = 0};
constexpr WaveHit SwordWaveHit(bool spent, SoundDesc sound = {.rule = SOUND_NONE, .effect = 0}) {
    return {.box = SWORD_WAVE_BOX, .strike = WaveBlow(), .spentOnHit = spent, .sound = sound};
}
constexpr SoundDesc BLADE_ON_FIRST_FIND{.rule = SOUND_FIRST_FIND, .effect = SOUND_BLADE};
constexpr WaveEnding ENDS_OUT_OF_RANGE{.endsWhen = WAVE_ENDS_OUT_OF_RANGE};
constexpr WaveEnding ENDS_OUT_OF_RANGE_OR_SPENT{.endsWhen = WAVE_ENDS_OUT_OF_RANGE | WAVE_ENDS_SPENT};

constexpr WaveRow WAVE_ROWS[] = {
    // The close strike's victims may be struck again by the wave, which the
    // end of the motion no longer remembers.
    {.id = 4,
     .casting = SwordCast(9, PROFILE_ELEMENT_6),
     .close = SWORD_CUT,
     .launch = SwordLaunch(2, CYCLE_8_TO_15, 3),
     .hit = SwordWaveHit(true, BLADE_ON_FIRST_FIND),
     .ending = {.detachClearsHits = true, .endsWhen = WAVE_ENDS_OUT_OF_RANGE | WAVE_ENDS_SPENT},
     .drawing = {.look = LOOK_CELLS, .effect = EFFECT_IMAGE_WAVE}},
    // The same wave, flying on through whoever it meets.
    {.id = 6,
     .casting = SwordCast(9, PROFILE_ELEMENT_6),
     .close = SWORD_CUT,
     .launch = SwordLaunch(2, CYCLE_8_TO_15, 3),
     .hit = SwordWaveHit(false, BLADE_ON_FIRST_FIND),
     .ending = {.detachClearsHits = true, .endsWhen = WAVE_ENDS_OUT_OF_RANGE},
     .drawing = {.look = LOOK_CELLS, .effect = EFFECT_IMAGE_WAVE, .drawnOnceLaunched = true}},
    // A blast that widens as it goes, at half the others' speed.
    {.id = 11,
     .casting = SwordCast(MOTION_ATTACK, {50, 0, 25, 0, 0, 5, 20, 0, 0}, 8, 32),
     .close = {.present = true,
               .xNear = 5,
               .xFar = 17,
               .yLow = 8,
               .yHigh = 33,
               .strike = CloseCut(),
               .sound = SOUND_CUT},
     .launch = {.firstKey = 1,
                .lastKey = 1,
                .x = LAUNCH_AT_16,
                .y = 16,
                .sound = SOUND_BLAST,
                .animation = {.start = 16, .step = 16, .top = 64, .wrapTo = 64},
                .speed = 8},
     .hit = {.box = {.halfX = 0, .halfXFromState = true, .yLow = -8, .yHigh = 8, .zHalf = 0},
             .strike = WaveBlow(ATTACK_PSYCHIC_SCALED),
             .spentOnHit = false,
             .sound = {.rule = SOUND_NONE, .effect = 0}},
     .ending = ENDS_OUT_OF_RANGE,
     .drawing = {.look = LOOK_BLAST, .effect = EFFECT_IMAGE_BLAST, .drawnOnceLaunched = true}},
    {.id = 14,
     .casting = SwordCast(MOTION_ATTACK, PROFILE_ELEMENT_5),
     .close = SWORD_CUT,
     .launch = SwordLaunch(1, UP_TO_8),
     .hit = SwordWaveHit(false),
     .ending = ENDS_OUT_OF_RANGE,
     .drawing = {.look = LOOK_CELLS, .effect = EFFECT_IMAGE_KUNAI, .drawnOnceLaunched = true}},
    // A thrown kunai: its close strike takes the kunai's own elements, and
    // its blow pushes the way the caster faces when it lands, which after
    // the detach may be against the kunai's flight.
    {.id = 32,
     .casting = SwordCast(11, PROFILE_ELEMENT_5),
     .close = {.present = true,
               .xNear = 9,
               .xFar = 17,
               .yLow = 12,
               .yHigh = 26,
               .strike = CloseCut(ELEMENTS_ACTION),
               .sound = SOUND_BLADE},
     .launch = SwordLaunch(1, UP_TO_8),
     .hit = {.box = SWORD_WAVE_BOX,
             .strike = {.attack = ATTACK_PSYCHIC, .stagger = 1.0f, .direction = PUSH_FACING},
             .spentOnHit = true,
             .sound = {.rule = SOUND_NONE, .effect = 0}},
     .ending = ENDS_OUT_OF_RANGE_OR_SPENT,
     .drawing = {.look = LOOK_CELLS, .effect = EFFECT_IMAGE_KUNAI}},
    // The enemies' ice fang binds whom it hits; it spends a shot although it
    // is no weapon technique.
    {.id = 39,
     .casting = {.motion = MOTION_FROM_TABLE,
                 .profile = {0, 0, 0, 100, 0, 0, 0, 0, 0},
                 .spendsAmmo = true,
                 .approachZHalf = 2,
                 .approachYLow = -2.4f,
                 .approachYHigh = 4.0f},
     .launch = {.firstKey = 1,
                .lastKey = 1,
                .x = LAUNCH_AT_HALF_WIDTH,
                .y = HEIGHT_FROM_TABLE,
                .animation = {.start = 1, .step = 0, .top = 1, .wrapTo = 1},
                .speed = 12},
     .hit = {.box = {.halfX = 12, .halfXFromState = false, .yLow = -2.4f, .yHigh = 4.0f, .zHalf = 3},
             .strike = {.attack = ATTACK_PSYCHIC,
                        .stagger = 1.0f,
                        .direction = PUSH_GIVEN,
                        .ailments = {.rule = AILMENTS_MASK, .mask = AILMENT_BIND}},
             .spentOnHit = true,
             .sound = {.rule = SOUND_NONE, .effect = 0}},
     .ending = ENDS_OUT_OF_RANGE_OR_SPENT,
     .drawing = {.look = LOOK_SHARD_MESH, .effect = EFFECT_MODEL_ICE_FANG}},
    // The enemies' fist wave: psychic power against psychic power, heard on
    // every frame it meets somebody new, and gone at the arena's edge.
    {.id = 44,
     .casting = {.motion = MOTION_FROM_TABLE,
                 .profile = {0, 0, 0, 0, 0, 0, 100, 0, 0},
                 .approachZHalf = 0,
                 .approachYLow = -8,
                 .approachYHigh = 8},
     .launch = {.firstKey = 3,
                .lastKey = 3,
                .x = LAUNCH_PAST_HALF_WIDTH_BY_16,
                .y = HEIGHT_FROM_TABLE,
                .animation = {.start = 1, .step = 1, .top = 8, .wrapTo = 1},
                .speed = 16},
     .hit = {.box = {.halfX = 16, .halfXFromState = false, .yLow = -5, .yHigh = 5, .zHalf = 0},
             .strike = {.attack = ATTACK_PSYCHIC,
                        .defence = DEFENCE_PSYCHIC,
                        .factor = 1.3f,
                        .knockBack = 0.6f,
                        .stagger = 1.25f,
                        .direction = PUSH_GIVEN},
             .spentOnHit = false,
             .sound = {.rule = SOUND_NEW_MARK, .effect = SOUND_FIST_WAVE}},
     .ending = {.endsWhen = WAVE_ENDS_SPENT, .spentAtEdge = true},
     .drawing = {.look = LOOK_TWO_ROWS, .effect = EFFECT_IMAGE_FIST_WAVE}},
};

bool ReadsMotionTable(const WaveRow& row) {
    return row.casting.motion == MOTION_FROM_TABLE || row.launch.y == HEIGHT_FROM_TABLE;
}

// The launch height above the caster's y.
u8 LaunchHeight(const Actor* actor, const WaveRow& row) {
    return row.launch.y == HEIGHT_FROM_TABLE ? MotionByte(actor, 1) : row.launch.y;
}

bool IsLive(u32 state) {
    return state != 0 && state != WAVE_SPENT;
}

bool OutOfRange(u32 x) {
    return x < WAVE_NEAR_X || x > WAVE_FAR_X;
}

f32 Word(u32 w) {
    return static_cast<f32>(w);
}

// The caster's coordinate as the launch takes it: whole units, 16 bits.
u32 LaunchWord(f32 v) {
    return static_cast<u16>(TruncateToInt(v));
}

u8 WaveStart(Actor* actor, const WaveRow& row, ActionRoutine self) {
    // An enemy's motion and launch height come from its motion table; a
    // table that lacks them gives the ability nothing to cast with.
    if (ReadsMotionTable(row) && !HasMotionBytes(actor, 2)) return 0;
    return StartAction(actor, self, SideOfAbility(row.id), row.casting.profile);
}

void WaveApproach(Actor* actor, const WaveRow& row) {
    u8 side = SideOfAbility(row.id);
    u8 motion = CastingMotion(actor, row.casting.motion);
    u8 flags = COMMIT_ABILITY | (row.casting.spendsAmmo ? COMMIT_AMMO : 0);
    CommitDesc commit{flags, motion, row.id};
    ApproachStep(
        actor, side, APPROACH_ALONG_X, commit,
        [&] {
            // An enemy's lane is taken about its launch height.
            f32 base =
                actor->y + static_cast<f32>(row.launch.y == HEIGHT_FROM_TABLE ? LaunchHeight(actor, row) : 0);
            f32 zHalf = row.casting.approachZHalf != 0 ? row.casting.approachZHalf : ApproachHalfDepth(actor);
            HitBox lane{actor->z - zHalf,
                        actor->z + zHalf,
                        0,
                        ARENA_FAR_X,
                        base + row.casting.approachYHigh,
                        base + row.casting.approachYLow};
            return TargetInBox(actor, &lane, side);
        },
        LOST_TARGET_STANDS);
}

// One frame of the live wave's flight: its animation, its step along x and
// its blow on whoever its box meets.
void FlyWave(Actor* actor, const WaveRow& row, WaveWords w) {
    const WaveAnimation& a = row.launch.animation;
    w.state = w.state < a.top ? w.state + a.step : a.wrapTo;
    w.x = w.leftward ? w.x - row.launch.speed : w.x + row.launch.speed;
    f32 halfX = row.hit.box.halfXFromState ? Word(w.state >> 1) : row.hit.box.halfX;
    f32 zHalf = row.hit.box.zHalf != 0 ? row.hit.box.zHalf : StrikeHalfDepth(actor);
    f32 x = Word(w.x), y = Word(w.y), z = Word(w.z);
    HitBox box{z - zHalf, z + zHalf, x - halfX, x + halfX, y + row.hit.box.yHigh, y + row.hit.box.yLow};
    const f32 along[3] = {w.leftward ? -1.0f : 1.0f, 0, 0};
    u8 found = StrikeBox(actor, box, SideOfAbility(row.id), row.hit.strike, row.hit.sound, along);
    if (found && row.hit.spentOnHit) w.state = WAVE_SPENT;
}

void Launch(Actor* actor, const WaveRow& row, WaveWords w) {
    bool right = actor->facingX > 0;
    u32 dx = 16;
    if (row.launch.x == LAUNCH_AT_HALF_WIDTH) dx = actor->halfWidth;
    if (row.launch.x == LAUNCH_PAST_HALF_WIDTH_BY_16) dx = actor->halfWidth + 16u;
    u32 x = LaunchWord(actor->x);
    w.state = row.launch.animation.start;
    w.x = right ? x + dx : x - dx;
    w.leftward = right ? 0 : 1;
    w.y = LaunchWord(actor->y) + LaunchHeight(actor, row);
    w.z = LaunchWord(actor->z);
}

// The close strike of the motion's strike frames, and the launch on the
// first of them.
void StrikeAndLaunch(Actor* actor, const WaveRow& row, WaveWords w) {
    if (row.close.present) {
        f32 near = row.close.xNear, far = row.close.xFar;
        f32 x = actor->x;
        bool right = actor->facingX > 0;
        f32 zHalf = StrikeHalfDepth(actor);
        HitBox box{actor->z - zHalf,           actor->z + zHalf,           right ? x + near : x - far,
                   right ? x + far : x - near, actor->y + row.close.yHigh, actor->y + row.close.yLow};
        StrikeBox(actor, box, SideOfAbility(row.id), row.close.strike, {SOUND_FIRST_FIND, row.close.sound});
    }
    if (w.state != 0) return;
    Launch(actor, row, w);
    if (row.launch.sound) PlayActionSound(row.launch.sound);
}

// The end of the casting motion frees the caster. A motion that never
// showed its launch frame leaves no wave to end the action by: it ends here,
// or the caster could never act again.
void DetachOrEnd(Actor* actor, const WaveRow& row, WaveWords w) {
    if (w.state == 0) {
        EndAction(actor);
        return;
    }
    Detach(actor, DETACH_STANDS | (row.ending.detachClearsHits ? DETACH_CLEARS_HITS : 0));
}

bool IsStrikeKey(const WaveRow& row, u8 key) {
    return key >= row.launch.firstKey && key <= row.launch.lastKey;
}

void WaveCast(Actor* actor, const WaveRow& row) {
    WaveWords w = WaveWordsOf(actor);
    bool detached = actor->actionFlags & ACTION_DETACHED;
    if (row.ending.spentAtEdge) {
        if (IsLive(w.state)) {
            FlyWave(actor, row, w);
            if (OutOfRange(w.x)) {
                w.state = WAVE_SPENT;
                return;
            }
        }
        if (!detached) {
            KeyFrame f = ReadKeyFrame(actor);
            if (IsStrikeKey(row, f.key) && w.state == 0) StrikeAndLaunch(actor, row, w);
            if (MotionRanOnce(&actor->lastKeyFrame, f)) DetachOrEnd(actor, row, w);
        }
        if ((actor->actionFlags & ACTION_DETACHED) && w.state == WAVE_SPENT) actor->actionFlags = 0;
        return;
    }
    if (IsLive(w.state)) FlyWave(actor, row, w);
    if (w.state != 0 && detached) {
        bool ends = ((row.ending.endsWhen & WAVE_ENDS_OUT_OF_RANGE) && OutOfRange(w.x)) ||
                    ((row.ending.endsWhen & WAVE_ENDS_SPENT) && w.state == WAVE_SPENT);
        if (ends) {
            actor->actionFlags = 0;
            return;
        }
    }
    if (detached) return;
    KeyFrame f = ReadKeyFrame(actor);
    if (IsStrikeKey(row, f.key)) {
        StrikeAndLaunch(actor, row, w);
        return;
    }
    if (MotionRanOnce(&actor->lastKeyFrame, f)) DetachOrEnd(actor, row, w);
}

// ---- Drawing ----

// Cell c of four side by side; a wave going right shows it mirrored.
UvRect CellOfFour(u32 cell, bool leftward) {
    f32 u = static_cast<f32>(leftward ? cell : cell + 1) / 4;
    return {u, 0, leftward ? 0.25f : -0.25f, 1};
}

void WaveDraw(const Actor* actor, const WaveRow& row) {
    WaveReadWords w = WaveWordsOf(actor);
    bool shown = row.drawing.drawnOnceLaunched ? w.state != 0 : IsLive(w.state);
    if (!shown) return;
    bool leftward = w.leftward == 1;
    f32 x = Word(w.x), y = Word(w.y), z = Word(w.z);
    switch (row.drawing.look) {
    case LOOK_CELLS:
        DrawEffectQuad(EFFECT_WORLD_QUAD, row.drawing.effect,
                       {x, y, z, 0, 0, 0, WAVE_QUAD_SIZE, WAVE_QUAD_SIZE, 1},
                       CellOfFour(w.state >> 2 & 3, leftward), DRAW_MODE_3D);
        break;
    case LOOK_BLAST:
        DrawEffectQuad(EFFECT_WORLD_QUAD, row.drawing.effect,
                       {x, y, z, 0, 0, 0, Word(w.state), BLAST_HEIGHT, 1}, {0, 0, 1, 0.25f}, DRAW_MODE_3D);
        break;
    case LOOK_TWO_ROWS: {
        f32 r = static_cast<f32>(((w.state - 1) >> 2) & 1);
        UvRect uv = leftward ? UvRect{0, r / 2, 1, 0.5f} : UvRect{1, r / 2, -1, 0.5f};
        DrawEffectQuad(EFFECT_WORLD_QUAD, row.drawing.effect,
                       {x, y, z, 0, 0, 0, WAVE_QUAD_SIZE, WAVE_QUAD_SIZE, 1}, uv, DRAW_MODE_3D,
                       QUAD_FACES_CAMERA);
        break;
    }
    case LOOK_SHARD_MESH:
        DrawEffectMesh(row.drawing.effect, {x, y, z, 0, leftward ? -QUARTER_TURN : QUARTER_TURN, 0, 1, 1, 1},
                       DRAW_MODE_3D_LIT);
        break;
    }
}

constexpr Routine<WaveRow> WAVE_ROUTINE{WaveStart, WaveDraw, {WaveApproach, WaveCast}};
constexpr auto WAVE_ROUTINES = RoutineList<WAVE_ROWS, WAVE_ROUTINE>();

} // namespace

WaveWords WaveWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3], s[4]};
}

WaveReadWords WaveWordsOf(const Actor* actor) {
    const u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3], s[4]};
}

std::span<const RoutineEntry> WaveAbilityRoutines() {
    return WAVE_ROUTINES;
}

std::span<const WaveRow> WaveAbilityRows() {
    return WAVE_ROWS;
}
