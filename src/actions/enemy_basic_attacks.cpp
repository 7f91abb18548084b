// The enemies' own blows, attack kinds 5 to 14: one routine per kind on one
// engine, each kind a row of boxes, hit key frames and its sound.
#include "actions/enemy_basic_attacks.h"
#include "actions/action_frame.h"
#include "actions/basic_attacks.h"
#include "battle/action_dispatch.h"

namespace {

constexpr u8 FIRST_ENEMY_KIND = 5;

// The blow strikes on both sides of the enemy and pushes each member away
// from its centre.
constexpr u8 ROW_BOTH_SIDES = 0x01;
// The end test runs on every strike frame, after the hit, not only on the
// frames without one.
constexpr u8 ROW_END_TEST_ALWAYS = 0x02;
// The sound plays on each frame that marks somebody new, not once.
constexpr u8 ROW_SOUND_EACH_MARK = 0x04;
// Whoever the blow finds is freed from bind, hit or not.
constexpr u8 ROW_FREES_BIND = 0x08;

// On each hit key frame k the strike box is computed from k.
AheadShape Fixed(f32 ahead, f32 length, f32 yLow, f32 yHigh) {
    return {ahead, length, yLow, yHigh};
}

AheadShape Kind05(u8) {
    return Fixed(25, 40, 6, 16);
}
AheadShape Kind06(u8) {
    return Fixed(11, 6, 17, 23);
}
AheadShape Kind07(u8 k) {
    return Fixed(9, k < 5 ? 2.0f * k - 2 : 8, 13, 19);
}
AheadShape Kind08(u8 k) {
    // Lengths and heights that shrink to nothing on long motions meet nobody.
    f32 kf = k;
    return k < 5 ? Fixed(9, 3 + kf, 17 - kf, 15 + kf) : Fixed(9, 13 - kf, 7 + kf, 25 - kf);
}
AheadShape Kind09(u8 k) {
    f32 kf = k;
    return k < 4 ? Fixed(9, 4 + kf, 21 - kf, 21 + kf) : Fixed(9, 12 - kf, 13 + kf, 29 - kf);
}
AheadShape Kind10(u8 k) {
    constexpr f32 LOW[] = {15, 14, 16}, HIGH[] = {21, 22, 20};
    u8 i = k < 2 ? k : 2;
    return Fixed(29, 19, LOW[i], HIGH[i]);
}
AheadShape Kind12(u8 k) {
    constexpr f32 LOW[] = {4, 5, 4, 5}, HIGH[] = {22, 26, 28, 16};
    u8 i = k < 3 ? k : 3;
    return Fixed(7, 9, LOW[i], HIGH[i]);
}
AheadShape Kind13(u8) {
    return Fixed(10, 6, 4, 20);
}
// Kind 14 spans x - 13 .. x + 13: ahead -13 and 26 long on the right.
AheadShape Kind14(u8) {
    return Fixed(-13, 26, 5, 27);
}

constexpr EnemyBlowRow ENEMY_BLOW_ROWS[BASIC_ATTACK_KINDS - FIRST_ENEMY_KIND] = {
    {.id = 5, .approach = {25, 30, 6, 16}, .firstHitKey = 1, .strike = Kind05, .sound = 22},
    {.id = 6, .approach = {11, 3, 17, 23}, .firstHitKey = 1, .strike = Kind06, .sound = 9},
    {.id = 7, .approach = {9, 4, 13, 21}, .firstHitKey = 2, .strike = Kind07, .sound = 10},
    {.id = 8, .approach = {9, 4, 13, 21}, .firstHitKey = 3, .strike = Kind08, .sound = 22},
    {.id = 9, .approach = {9, 4, 18, 26}, .firstHitKey = 1, .strike = Kind09, .sound = 9},
    {.id = 10,
     .approach = {29, 14, 14, 22},
     .firstHitKey = 0,
     .strike = Kind10,
     .sound = 22,
     .flags = ROW_END_TEST_ALWAYS},
    {.id = 11, .approach = {9, 4, 13, 21}, .firstHitKey = 3, .strike = Kind08, .sound = 12},
    {.id = 12,
     .approach = {7, 5, 4, 28},
     .firstHitKey = 0,
     .strike = Kind12,
     .sound = 10,
     .flags = ROW_END_TEST_ALWAYS | ROW_FREES_BIND},
    {.id = 13,
     .approach = {10, 6, 4, 20},
     .firstHitKey = 1,
     .strike = Kind13,
     .sound = 10,
     .flags = ROW_END_TEST_ALWAYS | ROW_FREES_BIND},
    {.id = 14,
     .approach = {8, 3, 8, 11},
     .firstHitKey = 0,
     .strike = Kind14,
     .sound = 18,
     .flags = ROW_END_TEST_ALWAYS | ROW_SOUND_EACH_MARK | ROW_BOTH_SIDES},
};

// Scratch word 0 is the once-flag of the sound.
struct BlowWords {
    u32& soundPlayed;
};
BlowWords BlowWordsOf(Actor* actor) {
    return {actor->actionScratch[0]};
}

void FreeFromBind(Actor*, Actor* target, u8) {
    target->ailments &= static_cast<u8>(~AILMENT_BIND);
}

void EnemyBlowStrike(Actor* actor, const EnemyBlowRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    bool hitFrame = f.key >= row.firstHitKey;
    if (hitFrame) {
        StrikeDesc desc{.knockBack = 1.0f, .stagger = 1.0f, .ailments = {.rule = AILMENTS_TRAITS}};
        if (row.flags & ROW_FREES_BIND) desc.afterEach = FreeFromBind;
        if (row.flags & ROW_BOTH_SIDES) desc.direction = PUSH_AWAY_X;
        AheadShape s = row.strike(f.key);
        f32 sign = (row.flags & ROW_BOTH_SIDES) ? 1.0f : SideSign(actor->facingX);
        HitBox box = AheadBox(actor, sign, s, StrikeHalfDepth(actor));
        bool eachMark = row.flags & ROW_SOUND_EACH_MARK;
        StrikeBox(actor, box, SIDE_PARTY, desc, {eachMark ? SOUND_NEW_MARK : SOUND_NONE, row.sound});
        if (!eachMark) PlayOnce(BlowWordsOf(actor).soundPlayed, row.sound);
    }
    if (!hitFrame || (row.flags & ROW_END_TEST_ALWAYS)) RunEndTest(actor, f);
}

u8 BlowStart(Actor* actor, const EnemyBlowRow&, ActionRoutine self) {
    return StartAction(actor, self, SIDE_PARTY, nullptr);
}

void BlowApproach(Actor* actor, const EnemyBlowRow& row) {
    ApproachStep(actor, SIDE_PARTY, APPROACH_WALK, {COMMIT_AMMO, MOTION_ATTACK, 0},
                 [&] { return TargetInAheadBox(actor, row.approach, SIDE_PARTY); });
}

constexpr Routine<EnemyBlowRow> BLOW_ROUTINE{BlowStart, nullptr, {BlowApproach, EnemyBlowStrike}};
constexpr auto BLOW_ROUTINES = RoutineList<ENEMY_BLOW_ROWS, BLOW_ROUTINE>();

} // namespace

std::span<const RoutineEntry> EnemyBlowRoutines() {
    return BLOW_ROUTINES;
}

ActionRoutine EnemyMeleeAttackOfKind(u8 kind) {
    for (const RoutineEntry& e : BLOW_ROUTINES)
        if (e.id == kind) return e.routine;
    return nullptr;
}

const EnemyBlowRow* EnemyBlowRowOfKind(u8 kind) {
    std::size_t i = RowIndexOf(ENEMY_BLOW_ROWS, kind);
    return i < std::size(ENEMY_BLOW_ROWS) ? &ENEMY_BLOW_ROWS[i] : nullptr;
}
