#include "actions/melee_abilities.h"

#include "actions/ability_table.h"
#include "battle/action_dispatch.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"

namespace {

constexpr BoxShape Ahead(f32 ahead, f32 length, f32 yLow, f32 yHigh) {
    return {.kind = BOX_AHEAD, .a = ahead, .b = length, .yLow = yLow, .yHigh = yHigh};
}
constexpr BoxShape Span(f32 x0, f32 x1, f32 z0, f32 z1, f32 yLow, f32 yHigh) {
    return {.kind = BOX_SPAN, .a = x0, .b = x1, .yLow = yLow, .yHigh = yHigh, .zFrom = z0, .zTo = z1};
}
constexpr BoxShape MOTION_APPROACH{.kind = BOX_MOTION_APPROACH};
constexpr BoxShape MOTION_STRIKE{.kind = BOX_MOTION_STRIKE};

// Strength against defence, the damage factored and truncated. Every member
// but 1 and 2 passes on its ailments with the damage before the factor.
constexpr AilmentDesc TRAITS{.rule = AILMENTS_TRAITS, .damage = AILMENT_DAMAGE_BEFORE_FACTOR};
constexpr AilmentDesc TRAITS_AFTER_FACTOR{.rule = AILMENTS_TRAITS};
constexpr AilmentDesc PARALYSIS_HALF_THE_TIME{
    .rule = AILMENTS_MASK_HALF_CHANCE, .mask = AILMENT_PARALYSIS, .damage = AILMENT_DAMAGE_BEFORE_FACTOR};
constexpr StrikeDesc Blow(f32 factor, f32 knockBack, f32 stagger, AilmentDesc ailments = {},
                          PushRule direction = PUSH_FACING) {
    return {.factor = factor,
            .knockBack = knockBack,
            .stagger = stagger,
            .direction = direction,
            .ailments = ailments};
}

constexpr SoundDesc FirstFind(u16 effect) {
    return {SOUND_FIRST_FIND, effect};
}

// A critical on a target that ailments can reach kills it outright; nothing
// else is applied to it, and it is not marked in hitMask. A boss whose fall
// is its transformation takes the critical as a blow instead: killed
// outright it would skip the transformation and end its battle early.
bool KillsOnCritical(Actor*, Actor* target, u8 hitKind) {
    if (hitKind != HIT_CRITICAL || (target->traits & TRAIT_AILMENT_IMMUNE) || FallsAsBoss(target))
        return false;
    KnockOut(target);
    return true;
}

// Ability 0's two boxes, which its twin 17 shares.
constexpr MeleeStrikeFrame PUNCH_1{1, Ahead(5, 12, 14, 22), 0, FirstFind(24)};
constexpr MeleeStrikeFrame PUNCH_2{2, Ahead(9, 8, 15, 21), 0, FirstFind(24)};
// The two halves of the spins 9 and 18, one on each side of the actor in z.
constexpr BoxShape NEAR_HALF = Span(-17, 15, -14, 0, 10, 15);
constexpr BoxShape FAR_HALF = Span(-17, 15, 0, 14, 10, 15);
constexpr StrikeDesc SPIN = Blow(0.75f, 0.75f, 1.0f, TRAITS, PUSH_AWAY_XZ);

// Ability 60 strikes on key frames 1 to 3 with knock-back (k - 1) / 2 and a
// quarter of the damage.
constexpr StrikeDesc RushBlow(f32 knockBack) {
    StrikeDesc d = Blow(0, knockBack, 1.4f, PARALYSIS_HALF_THE_TIME);
    d.damageShift = 2;
    return d;
}
constexpr BoxShape RUSH_BOX = Ahead(8, 17, 1, 40);

constexpr MeleeAbilityRow MELEE_ROWS[] = {
    // A two-hit punch.
    {.id = 0,
     .motion = 8,
     .approach = Ahead(5, 6, 14, 22),
     .strikeCount = 2,
     .strikes = {PUNCH_1, PUNCH_2},
     .blows = {Blow(1.25f, 1.3f, 1.0f)}},
    // A swing through that reaches behind the actor and leans to one side.
    {.id = 1,
     .motion = 2,
     .approach = Span(-11, 11, -5, BOX_HD, 10, 26),
     .strikeCount = 1,
     .strikes = {{1, Span(-11, 15, -10, BOX_HD, 10, 26), 0, FirstFind(3)}},
     .blows = {Blow(1.25f, 1.3f, 1.0f, TRAITS_AFTER_FACTOR)}},
    // A charge.
    {.id = 2,
     .motion = 8,
     .approach = Ahead(6, 6, 9, 38),
     .approachWalkSpeed = 14.0f,
     .strikeCount = 1,
     .strikes = {{1, Ahead(6, 9, 9, 38), 0, FirstFind(3)}},
     .blows = {Blow(1.4f, 1.4f, 1.1f, TRAITS_AFTER_FACTOR)}},
    // A flurry: each key frame may strike each target once; key frame 4 is an
    // uppercut.
    {.id = 3,
     .motion = 9,
     .approach = Ahead(5, 6, 14, 22),
     .strikeCount = 6,
     .strikes = {{1, Ahead(5, 12, 16, 20), 0, FirstFind(19)},
                 {2, Ahead(5, 12, 16, 20), 0, FirstFind(19)},
                 {4, Ahead(5, 8, 15, 31), 1, FirstFind(19)},
                 {5, Ahead(5, 12, 16, 20), 0, FirstFind(19)},
                 {6, Ahead(5, 12, 14, 22), 2, FirstFind(24)},
                 {7, Ahead(9, 8, 15, 21), 3, FirstFind(24)}},
     .blows = {Blow(0.7f, 0.8f, 1.0f), Blow(1.2f, 1.0f, 1.3f, {}, PUSH_LIFT_ABS), Blow(1.4f, 1.3f, 1.1f),
               Blow(1.0f, 0.5f, 1.0f)},
     .hitRule = HITS_CLEARED_EACH_KEY},
    // The killing blade.
    {.id = 5,
     .motion = 8,
     .approach = Ahead(6, 5, 9, 38),
     .strikeCount = 1,
     .strikes = {{1, Ahead(6, 9, 9, 38), 0, FirstFind(3)}},
     .blows = {{.knockBack = 0, .stagger = 0.5f, .ailments = TRAITS, .onTarget = KillsOnCritical}}},
    // A spin, pushing straight away from the actor.
    {.id = 9,
     .motion = 9,
     .approach = Ahead(9, 5, 10, 15),
     .strikeCount = 2,
     .strikes = {{1, NEAR_HALF, 0, FirstFind(2)}, {2, FAR_HALF, 0, FirstFind(2)}},
     .blows = {SPIN}},
    // 0 with a longer reach before it commits.
    {.id = 17,
     .motion = 9,
     .approach = Ahead(5, 12, 14, 22),
     .strikeCount = 2,
     .strikes = {PUNCH_1, PUNCH_2},
     .blows = {Blow(1.25f, 1.3f, 1.0f)}},
    // 9 sweeping the other way round.
    {.id = 18,
     .motion = 9,
     .approach = Ahead(5, 8, 10, 15),
     .strikeCount = 2,
     .strikes = {{1, FAR_HALF, 0, FirstFind(2)}, {2, NEAR_HALF, 0, FirstFind(2)}},
     .blows = {SPIN}},
    // The enemies' motion 5 is an ability motion of theirs, not the fall.
    {.id = 35,
     .motion = 5,
     .approach = Ahead(6, 14, 11, 23),
     .strikeCount = 1,
     .strikes = {{1, Ahead(6, 19, 11, 23), 0, FirstFind(3)}},
     .blows = {Blow(1.3f, 1.3f, 1.3f, TRAITS)}},
    {.id = 36,
     .motion = 5,
     .approach = Ahead(7, 4, 8, 12),
     .strikeCount = 1,
     .strikes = {{1, Ahead(7, 7, 8, 12), 0, FirstFind(23)}},
     .blows = {Blow(1.5f, 0.6f, 1.25f, TRAITS)}},
    // Three thrusts: the motion starts again twice from key frame 2.
    {.id = 38,
     .motion = 6,
     .approach = Ahead(5, 16, 14, 16),
     .strikeCount = 1,
     .strikes = {{1, Ahead(5, 22, 14, 16), 0, FirstFind(2)}},
     .blows = {Blow(1.2f, 0.75f, 1.2f, TRAITS)},
     .restartKey = 2,
     .restarts = 2},
    // Its motion and reach come from the enemy's motion bytes.
    {.id = 43,
     .motion = MOTION_FROM_TABLE,
     .approach = MOTION_APPROACH,
     .strikeCount = 1,
     .strikes = {{0, MOTION_STRIKE, 0, FirstFind(24)}},
     .blows = {Blow(1.5f, 0.6f, 1.25f, TRAITS)}},
    // An upper cut that lifts facing right and presses down facing left.
    {.id = 53,
     .motion = 5,
     .approach = Ahead(5, 3, 12, 28),
     .strikeCount = 1,
     .strikes = {{1, Ahead(5, 5, 12, 28), 0, FirstFind(18)}},
     .blows = {Blow(1.2f, 1.6f, 1.0f, TRAITS, PUSH_LIFT_SIGNED)}},
    // A rush: every frame of key frame 1 strikes afresh and is heard.
    {.id = 60,
     .motion = 5,
     .approach = Ahead(8, 13, 1, 40),
     .strikeCount = 3,
     .strikes = {{.key = 1,
                  .box = RUSH_BOX,
                  .sound = {SOUND_NONE, 22},
                  .flags = FRAME_SOUND_EACH_CALL,
                  .hits = HITS_CLEARED_EACH_CALL},
                 {2, RUSH_BOX, 1, {SOUND_NONE, 0}},
                 {3, RUSH_BOX, 2, {SOUND_NONE, 0}}},
     .blows = {RushBlow(0), RushBlow(0.5f), RushBlow(1.0f)},
     .flags = ROW_MARKS_COMMIT},
    // A beam blade, heard once on its first strike frame.
    {.id = 61,
     .motion = 5,
     .approach = Ahead(8, 13, 1, 46),
     .strikeCount = 1,
     .strikes = {{.key = 1,
                  .box = Ahead(8, 17, 1, 46),
                  .sound = {SOUND_NONE, 22},
                  .flags = FRAME_SOUND_ADVANCES_PHASE}},
     .blows = {Blow(1.3f, 0.0f, 1.75f, PARALYSIS_HALF_THE_TIME)}},
    {.id = 76,
     .motion = 5,
     .approach = Ahead(8, 5, 8, 11),
     .strikeCount = 1,
     .strikes = {{1, Ahead(8, 9, 8, 11), 0, FirstFind(19)}},
     .blows = {Blow(1.6f, 1.2f, 1.0f, TRAITS)}},
};

} // namespace

// The words of scratch the family keeps.
MeleeAbilityWords MeleeAbilityWordsOf(Actor* actor) {
    return {actor->actionScratch[0]};
}

namespace {

// The motion bytes ability 43 reads: its motion and its reach.
constexpr u8 MOTION_BYTES = 5;

bool UsesMotionBytes(const MeleeAbilityRow& row) {
    return row.motion == MOTION_FROM_TABLE;
}

const MeleeStrikeFrame* StrikeOnKey(const MeleeAbilityRow& row, u8 key) {
    for (u8 i = 0; i < row.strikeCount && i < MELEE_STRIKE_FRAMES; ++i)
        if (row.strikes[i].key == key) return &row.strikes[i];
    return nullptr;
}

u8 MeleeStart(Actor* actor, const MeleeAbilityRow& row, ActionRoutine self) {
    // Without its motion bytes the ability has no motion or reach to use.
    if (UsesMotionBytes(row) && !HasMotionBytes(actor, MOTION_BYTES)) return 0;
    return StartAction(actor, self, SideOfAbility(row.id), nullptr);
}

void MeleeApproach(Actor* actor, const MeleeAbilityRow& row) {
    u8 side = SideOfAbility(row.id);
    u8 motion = CastingMotion(actor, row.motion);
    f32 ownSpeed = actor->walkSpeed;
    if (row.approachWalkSpeed != 0) actor->walkSpeed = row.approachWalkSpeed;
    ApproachStep(actor, side, APPROACH_WALK, AbilityCommit(row.id, motion), [&] {
        const Actor* t = TargetOnSide(actor, side);
        if (!t) return false;
        HitBox box = MeleeBox(actor, row.approach, SideSign(t->x - actor->x), ApproachHalfDepth(actor));
        return TargetInBox(actor, &box, side);
    });
    actor->walkSpeed = ownSpeed;
    if (actor->actionPhase != 0 && (row.flags & ROW_MARKS_COMMIT)) MeleeAbilityWordsOf(actor).word0 = 1;
}

// 38's restart, which takes the place of the end test on its frame.
bool Restarts(Actor* actor, const MeleeAbilityRow& row, u8 key) {
    u32& restarted = MeleeAbilityWordsOf(actor).word0;
    if (row.restarts == 0 || key != row.restartKey || restarted >= row.restarts) return false;
    actor->hitMask = 0;
    ++restarted;
    battleState.objectLayer->SetAnimationStep(0, actor->slot);
    return true;
}

void MeleeStrike(Actor* actor, const MeleeAbilityRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    const MeleeStrikeFrame* strike = StrikeOnKey(row, f.key);
    if (ClearsHits(row.hitRule, f, strike != nullptr)) actor->hitMask = 0;
    if (!strike) {
        if (!Restarts(actor, row, f.key)) RunEndTest(actor, f);
        return;
    }
    if (ClearsHits(strike->hits, f, true)) actor->hitMask = 0;
    if (strike->flags & FRAME_SOUND_EACH_CALL) PlayActionSound(strike->sound.effect);
    if ((strike->flags & FRAME_SOUND_ADVANCES_PHASE) && actor->actionPhase == 1) {
        PlayActionSound(strike->sound.effect);
        actor->actionPhase = 2;
    }
    HitBox box = MeleeBox(actor, strike->box, SideSign(actor->facingX), StrikeHalfDepth(actor));
    StrikeBox(actor, box, SideOfAbility(row.id), row.blows[strike->blow < MELEE_BLOWS ? strike->blow : 0],
              strike->sound);
}

constexpr Routine<MeleeAbilityRow> MELEE_ROUTINE{MeleeStart, nullptr, {MeleeApproach, MeleeStrike}};
constexpr auto MELEE_ROUTINES = RoutineList<MELEE_ROWS, MELEE_ROUTINE>();

} // namespace

HitBox MeleeBox(const Actor* actor, const BoxShape& s, f32 sign, f32 zHalf) {
    if (s.kind == BOX_MOTION_APPROACH || s.kind == BOX_MOTION_STRIKE) {
        f32 length = s.kind == BOX_MOTION_APPROACH ? MotionByte(actor, 3) >> 1 : MotionByte(actor, 3);
        f32 yLow = MotionByte(actor, 2);
        return AheadBox(actor, sign, MotionByte(actor, 1), length, yLow, yLow + MotionByte(actor, 4), zHalf);
    }
    if (s.kind == BOX_AHEAD) return AheadBox(actor, sign, s.a, s.b, s.yLow, s.yHigh, zHalf);
    f32 hd = actor->halfDepth;
    f32 z0 = s.zFrom == BOX_HD ? hd : s.zFrom, z1 = s.zTo == BOX_HD ? hd : s.zTo;
    HitBox box{0, 0, 0, 0, actor->y + s.yHigh, actor->y + s.yLow};
    if (sign > 0) {
        box.xMin = actor->x + s.a;
        box.xMax = actor->x + s.b;
        box.zMin = actor->z + z0;
        box.zMax = actor->z + z1;
    } else {
        box.xMin = actor->x - s.b;
        box.xMax = actor->x - s.a;
        box.zMin = actor->z - z1;
        box.zMax = actor->z - z0;
    }
    return box;
}

std::span<const RoutineEntry> MeleeAbilityRoutines() {
    return MELEE_ROUTINES;
}

std::span<const MeleeAbilityRow> MeleeAbilityRows() {
    return MELEE_ROWS;
}
