// What every action routine is made of. A routine is called once per frame
// for its actor and runs one step, tested in this order: the draw pass (it
// only draws), the start, and then the phase its actionPhase names: phase 0
// walks into reach (at most 250 frames) and commits the move, the later
// phases strike on the key frames of the motion, fly an effect or linger,
// and the last of them ends the action. Each routine keeps its whole state
// in the actor's action fields; the pieces here are the steps and tests the
// routines share, so that a routine is its constants and its own few steps.
//
// How a family of routines is written:
// - A row type of constants, one row per routine, whose first field is
//   `u8 id` (the ability id, or the attack kind of a basic attack). An
//   ability's name and cost are not in its row: CommitMove takes them from
//   the ability table by id. Members that most rows leave alone have
//   defaults, and every row is written with designated initialisers
//   (`{.id = 25, .motion = 11, ...}`), so that a row names what it sets.
// - An engine: one Routine<Row> (below), a start, an optional draw and up to
//   five phase functions taking (actor, row). Behaviour that differs between
//   rows is a typed field of the row (a StrikeDesc, a function pointer, an
//   `enum class` kind whose names a `using enum` brings into scope), never a
//   switch on the id and never a bare number for a kind.
// - A named view of the scratch words the family keeps (for example
//   `struct ThrownWords { u32& state; u32& x; ... }` made by
//   `ThrownWordsOf(actor)`). Shared steps never touch a scratch word of their
//   own accord: the engine hands them the word from its view (PlayOnce,
//   LingerStep).
// - The install list: `RoutineList<ROWS, ROUTINE>()` makes one {id, routine}
//   entry per row at compile time (each routine finds its row by id, so no
//   id is written twice); the family exports it as a span and
//   InstallActionRoutines puts each entry into the battle's dispatch table.
//   A routine written on its own on the shared steps is a Routine<IdRow>
//   whose entry is `SoleRoutine<ID, ROUTINE>()`; JoinRoutines puts such
//   entries after a family's row list.
// - Strikes are StrikeDesc rows handed to StrikeBox or StrikeTargets; beams
//   run on beam_engine.h; effects are drawn with DrawEffectMesh and
//   DrawEffectQuad. melee_abilities.cpp is the small worked example.
// - A close-range ability striking on key frames is a melee row; one that
//   also drives the actor forward on some key frames (pushes) is a dash row.
//   Both say with a HitMaskRule when whom they struck may be struck again.
#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

#include "battle/area_tests.h"
#include "gamedata/actor.h"
#include "types.h"

// The approach gives up on the call after this many approach frames.
constexpr u32 APPROACH_FRAME_LIMIT = 250;
// The arena's x extent as the firing lines see it.
constexpr f32 ARENA_FAR_X = 1280;

// The side a routine hits, as HitTestBox takes it.
constexpr u8 SIDE_ENEMIES = 0;
constexpr u8 SIDE_PARTY = 1;

// ---- Sides and targets ----

// The side the basic attacks hit: the enemies for a party member, the party
// for an enemy.
u8 OpposingSide(const Actor* actor);
// The actor's target when it is a combatant of side; null for none and for
// a slot of the other side (an ability list from data may give an actor a
// routine written for the other side: it then finds no target).
Actor* TargetOnSide(const Actor* actor, u8 side);
// The combatant behind bit i of a target mask of side.
Actor* CombatantOfSideBit(u8 side, u8 bit);

// ---- The running ability's motion bytes ----

// The entry of Actor::abilities the running ability came from; null when
// abilitySlot is past the list.
const AbilityEntry* RunningAbilityEntry(const Actor* actor);
// Whether motionTable holds count bytes from the running entry's motion
// byte m on; a routine that needs them refuses to start without them.
bool HasMotionBytes(const Actor* actor, u8 count);
// motionTable[m + k], 0 when it is missing.
u8 MotionByte(const Actor* actor, u8 k);
// A routine's motion that an enemy's motion bytes give: byte 0 of the
// running entry holds it + 5.
constexpr u8 MOTION_FROM_TABLE = 0xFF;
// motion, or for MOTION_FROM_TABLE the motion the bytes give.
u8 CastingMotion(const Actor* actor, u8 motion);

// The side an ability hits: the party's abilities hit the enemies, the
// enemies' the party.
u8 SideOfAbility(u8 id);

// ---- Boxes ----

// +1 for a value above 0, else -1 (0 counts as left).
f32 SideSign(f32 value);
// A box `ahead` units beyond the actor's x on the side of sign and `length`
// long, from y + yLow to y + yHigh, over the actor's z +- zHalf.
HitBox AheadBox(const Actor* actor, f32 sign, f32 ahead, f32 length, f32 yLow, f32 yHigh, f32 zHalf);
// The same written as a routine's constants: n ahead, m long, height a..b.
struct AheadShape {
    f32 ahead, length, yLow, yHigh;
};
inline HitBox AheadBox(const Actor* actor, f32 sign, const AheadShape& s, f32 zHalf) {
    return AheadBox(actor, sign, s.ahead, s.length, s.yLow, s.yHigh, zHalf);
}
// The approach box of shape on the side of the target (none: an empty box).
bool TargetInAheadBox(Actor* actor, const AheadShape& shape, u8 side);
// Approach boxes keep one unit inside the actor's depth; strike boxes span it.
inline f32 ApproachHalfDepth(const Actor* actor) {
    return static_cast<f32>(actor->halfDepth) - 1;
}
inline f32 StrikeHalfDepth(const Actor* actor) {
    return actor->halfDepth;
}

// ---- Shared routines ----

// Shows the name in the battle's banner and spends the AP cost.
void AnnounceAbility(Actor* actor, u16 cost, const char* name);
// Spends one shot of the weapon's ammunition.
void ConsumeAmmo(Actor* actor);
// Gives back what the commit of ability id spent: its AP and, for a weapon
// technique, its shot. For an action that ends before it could fire.
void RefundCommit(Actor* actor, u8 id);
// The ailments the attacker's blows pass on.
u8 AttackAilmentMask(u8 traits);
void InflictAilments(i32 damage, u8 hitKind, Actor* target, u8 mask);

// The reach tests of the approach: false without a target on side; on
// success the actor turns toward the target.
bool TargetInBox(Actor* actor, const HitBox* box, u8 side);
bool InMeleeReach(Actor* actor, u8 side);
bool InGunReach(Actor* actor, u8 side);
bool InCannonReach(Actor* actor, u8 side);

// ---- The steps ----

// The start: 0, changing nothing, without a target on side; otherwise the
// action fields are set up for self and the result is 1. profile, when
// given, replaces the copy of the actor's own element profile; the actor's
// own actionAttributes given as the profile are left as they are.
u8 StartAction(Actor* actor, ActionRoutine self, u8 side, const i8* profile);
// The start without the target test, for the abilities that act on a whole
// side: always 1.
u8 BeginAction(Actor* actor, ActionRoutine self, const i8* profile);

// The motion's current animation step (key frame) and tick.
struct KeyFrame {
    u8 key;
    u8 tick;
};
KeyFrame ReadKeyFrame(const Actor* actor);
// The end test on a frame that is not a hit frame: true when the motion has
// come round again since *last was noted; otherwise notes the key frame.
bool MotionRanOnce(u32* last, KeyFrame frame);
// The actor stands and the action is over.
void EndAction(Actor* actor);
// What the end test does once the motion has run once.
enum class MotionEnd : u8 {
    END_STANDS,   // the actor stands and the action is over
    END_DETACHES, // the actor stands and the action goes on detached
};
using enum MotionEnd;
// MotionRanOnce on lastKeyFrame, ending (or detaching) the action when it is
// true.
bool RunEndTest(Actor* actor, KeyFrame frame, MotionEnd end = END_STANDS);
// Whether the motion shows key frame key on this call.
bool KeyFrameReached(const Actor* actor, u8 key);

// When a strike on key frames starts the actor's hit mask afresh, so that
// whom it struck may be struck again; the melee and the dash engines both
// take it.
enum class HitMaskRule : u8 {
    HITS_KEPT,                      // never: each target is struck once per action
    HITS_CLEARED_EACH_KEY,          // at tick 0 of every key frame
    HITS_CLEARED_ON_HIT_KEYS_BELOW, // at tick 0 of the hit key frames below the row's bound
    HITS_CLEARED_EACH_CALL,         // on every call, so that every frame strikes afresh
};
using enum HitMaskRule;
// Whether rule clears the hit mask on this call of frame f; hitKey: f's key
// frame strikes, below: the bound of HITS_CLEARED_ON_HIT_KEYS_BELOW.
constexpr bool ClearsHits(HitMaskRule rule, KeyFrame f, bool hitKey, u8 below = 0) {
    switch (rule) {
    case HITS_CLEARED_EACH_KEY:
        return f.tick == 0;
    case HITS_CLEARED_ON_HIT_KEYS_BELOW:
        return f.tick == 0 && hitKey && f.key < below;
    case HITS_CLEARED_EACH_CALL:
        return true;
    default:
        return false;
    }
}

// Detach's rule.
constexpr u8 DETACH_STANDS = 0x01;      // the actor's motion becomes MOTION_STAND
constexpr u8 DETACH_CLEARS_HITS = 0x02; // hitMask starts afresh
// The action no longer needs its actor: the battle lets it move and stops
// the action no more when it is hit; the routine ends itself later.
void Detach(Actor* actor, u8 rule);
// One call of a linger: the call that finds counter at until ends the action
// (true), every call before counts it up by 1.
bool LingerStep(Actor* actor, u32& counter, u32 until);
// Shows animation step step of the actor's motion (held there while the
// routine calls it on every frame).
void ShowStep(const Actor* actor, u8 step);
// One call of a recovery holding animation step step: the call that finds
// calls at until stands the actor and ends the action, every call before
// holds the step and counts up.
void RecoverHolding(Actor* actor, u32& calls, u32 until, u8 step);

// What committing the move does.
// COMMIT_ABILITY: the banner and the AP of the ability table's row, then
// the ammunition of a weapon technique. COMMIT_AMMO: a basic attack's
// ammunition.
constexpr u8 COMMIT_ABILITY = 0x01;
constexpr u8 COMMIT_AMMO = 0x02;
struct CommitDesc {
    u8 flags;
    u8 motion;
    u8 ability; // COMMIT_ABILITY: the ability id
};
// An ability's commit: its row of the ability table is announced.
constexpr CommitDesc AbilityCommit(u8 id, u8 motion) {
    return {COMMIT_ABILITY, motion, id};
}
// The table's name and cost of ability id (an unknown id takes the ability
// table's error path and announces an empty name for nothing).
void AnnounceAbilityOf(Actor* actor, u8 id);
void CommitMove(Actor* actor, const CommitDesc& commit);

enum class ApproachMove : u8 { APPROACH_WALK, APPROACH_ALONG_X };
using enum ApproachMove;
// Moves the actor one step toward its target; when that is refused the
// action ends and the actor stands.
void StepTowardTarget(Actor* actor, ApproachMove move);

// What the approach does when the target is gone (none, or not on the
// routine's side): the frame ends the action and keeps the motion; the
// routines that fire along x find it as a refused step and stand.
enum class LostTarget : u8 { LOST_TARGET_ENDS, LOST_TARGET_STANDS };
using enum LostTarget;

// One approach call: gives up without a target on side or after the limit,
// else counts the frame and commits when inReach () holds, or steps closer.
template <class ReachTest>
void ApproachStep(Actor* actor, u8 side, ApproachMove move, const CommitDesc& commit, ReachTest inReach,
                  LostTarget lost = LOST_TARGET_ENDS) {
    if (!TargetOnSide(actor, side) && lost == LOST_TARGET_STANDS &&
        actor->actionFrames < APPROACH_FRAME_LIMIT) {
        EndAction(actor);
        return;
    }
    if (!TargetOnSide(actor, side) || actor->actionFrames >= APPROACH_FRAME_LIMIT) {
        actor->actionFlags = 0;
        return;
    }
    ++actor->actionFrames;
    if (inReach())
        CommitMove(actor, commit);
    else
        StepTowardTarget(actor, move);
}

// ---- Striking ----

// StrikeDesc::attack: the attacker's stat given to ComputeDamage.
enum class StrikeAttack : u8 {
    ATTACK_STRENGTH,
    ATTACK_PSYCHIC,
    ATTACK_FIXED,          // StrikeDesc::fixedAttack
    ATTACK_PSYCHIC_SCALED, // psychicPower x PSYCHIC_ATTACK_SCALE, truncated
};
using enum StrikeAttack;
constexpr f32 PSYCHIC_ATTACK_SCALE = 0.8f;
// StrikeDesc::defence: the target's stat.
enum class StrikeDefence : u8 { DEFENCE_DEFENCE, DEFENCE_PSYCHIC };
using enum StrikeDefence;
// StrikeDesc::elements: the attack elements given to ComputeDamage.
enum class StrikeElements : u8 {
    ELEMENTS_ACTION, // actionAttributes, the profile the action started with
    ELEMENTS_WEAPON, // attackAttributes, the weapon's own
};
using enum StrikeElements;

// StrikeDesc::direction: the direction ApplyHit is given.
enum class PushRule : u8 {
    PUSH_FACING,      // {facingX, 0, 0}
    PUSH_AWAY_X,      // {target x - own x, 0, 0}
    PUSH_AWAY_XZ,     // {target x - own x, 0, target z - own z}
    PUSH_LIFT_ABS,    // {facingX, LIFT x |facingX|, 0}: lifts whichever way the attacker faces
    PUSH_LIFT_SIGNED, // {facingX, LIFT x facingX, 0}: lifts facing right, presses down facing left
    PUSH_GIVEN,       // the direction the engine passes (a wave's travel, a beam's side)
};
using enum PushRule;
constexpr f32 PUSH_LIFT = 10;

// StrikeDesc::roll
enum class HitRoll : u8 {
    ROLL_HIT,   // RollHit: a miss, a hit or a critical
    ROLL_PLAIN, // always a plain hit (HIT_NORMAL), never dodged
};
using enum HitRoll;

// AilmentDesc::rule
enum class AilmentRule : u8 {
    AILMENTS_NONE,
    AILMENTS_TRAITS,           // AttackAilmentMask of the attacker's traits
    AILMENTS_MASK,             // AilmentDesc::mask
    AILMENTS_MASK_HALF_CHANCE, // the mask, when bit 2 of one rand () per target is set
};
using enum AilmentRule;
// AilmentDesc::damage: the damage InflictAilments is given.
enum class AilmentDamage : u8 {
    AILMENT_DAMAGE_AFTER_FACTOR,
    AILMENT_DAMAGE_BEFORE_FACTOR,
};
using enum AilmentDamage;
struct AilmentDesc {
    AilmentRule rule = AILMENTS_NONE;
    u8 mask = 0;
    AilmentDamage damage = AILMENT_DAMAGE_AFTER_FACTOR;
};

// One blow: how each target found is struck. Written with designated
// initialisers; what a row leaves out is the plain case.
struct StrikeDesc {
    StrikeAttack attack = ATTACK_STRENGTH;
    StrikeDefence defence = DEFENCE_DEFENCE;
    u16 fixedAttack = 0;
    StrikeElements elements = ELEMENTS_ACTION;
    f32 factor = 0; // 0: none; the damage is truncated toward zero
    // The damage given to ApplyHit is shifted right by this after the factor
    // (toward minus infinity); the ailments keep the unshifted damage.
    u8 damageShift = 0;
    f32 knockBack = 0;
    f32 stagger = 1.0f;
    PushRule direction = PUSH_FACING;
    HitRoll roll = ROLL_HIT;
    AilmentDesc ailments;
    // Called for each target after its roll; returning true takes the hit
    // over (nothing else is applied to that target). May be null.
    bool (*onTarget)(Actor* attacker, Actor* target, u8 hitKind) = nullptr;
    // Called for each target after its hit and ailments, dodged or not; may
    // be null.
    void (*afterEach)(Actor* attacker, Actor* target, u8 hitKind) = nullptr;
};

// What desc deals target: ComputeDamage's result, and that after the factor.
struct StrikeDamages {
    i32 raw;
    i32 damage;
};
StrikeDamages StrikeDamage(const Actor* actor, const Actor* target, const StrikeDesc& desc);
// The ailments of desc for one target it dealt dealt with hitKind.
void PassStrikeAilments(Actor* actor, Actor* target, const StrikeDesc& desc, StrikeDamages dealt, u8 hitKind);

// Damage, roll, hit and ailments for every target of mask, in slot order.
// given is the direction of PUSH_GIVEN (three f32), null for any other rule.
void StrikeTargets(Actor* actor, u8 mask, u8 side, const StrikeDesc& desc, const f32* given = nullptr);

enum class SoundRule : u8 {
    SOUND_NONE,
    SOUND_FIRST_FIND, // the first frame that finds anybody, hit or dodged
    SOUND_NEW_MARK,   // every frame that marks somebody new in hitMask
};
using enum SoundRule;
struct SoundDesc {
    SoundRule rule;
    u16 effect;
};
void PlayActionSound(u16 effect);
// Plays effect the first time it is called for played (the family's once-flag
// word) and sets it.
void PlayOnce(u32& played, u16 effect);

// HitTestBox on side, the strike on whoever it finds, and the sound by its
// rule; the mask found.
u8 StrikeBox(Actor* actor, const HitBox& box, u8 side, const StrikeDesc& desc, SoundDesc sound,
             const f32* given = nullptr);

// ---- Drawing ----

// Where an effect stands: a battle position (x, height, z), a rotation in
// the device's order and a scaling. The device sees z negated, as every
// battle effect is drawn.
struct EffectPlace {
    f32 x, y, z;
    f32 rotX, rotY, rotZ;
    f32 scaleX, scaleY, scaleZ;
};
constexpr u16 NO_STAGE_TEXTURE = 0xFFFF;
// The battle loads effect image n ("ablt_%02u") into screen quad 5 + n and
// effect model n into mesh slot n; world quad 7 is the one quad every effect
// borrows an image for.
constexpr u16 EffectImageQuad(u16 n) {
    return 5 + n;
}
constexpr u16 EFFECT_WORLD_QUAD = 7;
// An effect model in mode, with its own materials or, given a screen quad,
// with that quad's texture on stage 0.
void DrawEffectMesh(u16 mesh, const EffectPlace& place, u8 mode, u16 stageTexture = NO_STAGE_TEXTURE);
// A part of an image (u, v, du, dv) on world quad quad as a unit square, with
// screenQuad's texture, in mode, culling off while it is drawn.
struct UvRect {
    f32 u, v, du, dv;
};
// A quad facing the camera takes the camera's turn about the vertical axis
// in place of the rotation its place gives.
enum class QuadFacing : u8 { QUAD_AS_PLACED, QUAD_FACES_CAMERA };
using enum QuadFacing;
void DrawEffectQuad(u16 quad, u16 screenQuad, const EffectPlace& place, UvRect uv, u8 mode,
                    QuadFacing facing = QUAD_AS_PLACED);

// ---- The routine ----

constexpr u8 ROUTINE_PHASES = 5;

// What a family supplies for one of its rows. A call of actionPhase p runs
// phase[p] (a phase outside 0..4 runs phase[4]); a null entry runs the
// nearest entry below it, so {approach, strike} is "0 approaches, any other
// phase strikes".
template <class Row> struct Routine {
    // The start call: StartAction's result, or 0 to refuse.
    u8 (*start)(Actor* actor, const Row& row, ActionRoutine self);
    // The draw pass; null draws nothing. It changes nothing of the battle.
    void (*draw)(const Actor* actor, const Row& row);
    void (*phase[ROUTINE_PHASES])(Actor* actor, const Row& row);
};

// Whether this call is the draw pass.
bool InDrawPass();
// The entry of phase[] that actionPhase phase runs.
u8 PhaseIndex(i32 phase);

// One call of a routine: every call returns 1 but a refused start.
template <class Row>
u8 RunRoutine(Actor* actor, const Row& row, const Routine<Row>& routine, ActionRoutine self) {
    if (InDrawPass()) {
        if (routine.draw) routine.draw(actor, row);
        return 1;
    }
    if (!(actor->actionFlags & ACTION_STARTED)) return routine.start(actor, row, self);
    for (i32 p = PhaseIndex(actor->actionPhase); p >= 0; --p) {
        if (routine.phase[p]) {
            routine.phase[p](actor, row);
            break;
        }
    }
    return 1;
}

// The position of the row of id in rows; N when there is none.
template <class Row, std::size_t N> constexpr std::size_t RowIndexOf(const Row (&rows)[N], u8 id) {
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].id == id) return i;
    return N;
}

// The routine of the row of ID in ROWS, run by ROUTINE; it finds its row at
// compile time.
template <const auto& ROWS, const auto& ROUTINE, u8 ID> u8 RowRoutine(Actor* actor) {
    constexpr std::size_t i = RowIndexOf(ROWS, ID);
    static_assert(i < std::size(ROWS), "no row has this id");
    return RunRoutine(actor, ROWS[i], ROUTINE, RowRoutine<ROWS, ROUTINE, ID>);
}

// The row of a routine written on its own, on the shared steps: its id.
struct IdRow {
    u8 id;
};
template <u8 ID> inline constexpr IdRow SOLE_ROW{ID};

// One entry of an install list: the routine of an ability id (or of an
// attack kind).
struct RoutineEntry {
    u8 id;
    ActionRoutine routine;
};

// The install list of a family: one entry per row of ROWS, in row order.
template <const auto& ROWS, const auto& ROUTINE> constexpr auto RoutineList() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<RoutineEntry, sizeof...(I)>{
            {{ROWS[I].id, RowRoutine<ROWS, ROUTINE, ROWS[I].id>}...}};
    }
    (std::make_index_sequence<std::size(ROWS)>{});
}

// The routine of ability ID written on its own over ROUTINE (a
// Routine<IdRow>), and its install entry: SoleRoutine<46, CANNON_ROUTINE>()
// is all a family writes for it.
template <u8 ID, const auto& ROUTINE> u8 SoleRoutineOf(Actor* actor) {
    return RunRoutine(actor, SOLE_ROW<ID>, ROUTINE, SoleRoutineOf<ID, ROUTINE>);
}
template <u8 ID, const auto& ROUTINE> constexpr RoutineEntry SoleRoutine() {
    return {ID, SoleRoutineOf<ID, ROUTINE>};
}

// A family's install list of its rows' entries followed by those of its
// routines written on their own.
template <std::size_t N, class... Sole>
constexpr std::array<RoutineEntry, N + sizeof...(Sole)> JoinRoutines(const std::array<RoutineEntry, N>& rows,
                                                                     Sole... sole) {
    std::array<RoutineEntry, N + sizeof...(Sole)> all{};
    for (std::size_t i = 0; i < N; ++i)
        all[i] = rows[i];
    std::size_t i = N;
    ((all[i++] = sole), ...);
    return all;
}
