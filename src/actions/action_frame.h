// What every action routine is made of. A routine is called once per frame
// for its actor and runs one step of four, tested in this order: the draw
// pass (it only draws), the start, the approach into reach (at most 250
// frames) and the strike on the key frames of its motion, which ends the
// action once the motion has run through. Each routine keeps its whole state
// in the actor's action fields; the pieces here are the steps and tests the
// routines share, so that a routine is its constants and its own few steps.
#pragma once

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

// Effect model of the beams (mesh slot 6).
constexpr u16 MESH_BEAM_ROD = 6;

// The step a call runs.
enum FrameStep : u8 { STEP_DRAW, STEP_START, STEP_APPROACH, STEP_STRIKE };
FrameStep FrameStepOf(const Actor* actor);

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
// given, replaces the copy of the actor's own element profile.
u8 StartAction(Actor* actor, ActionRoutine self, u8 side, const i8* profile);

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
// MotionRanOnce on lastKeyFrame, ending the action when it is true.
bool RunEndTest(Actor* actor, KeyFrame frame);

// What committing the move does.
constexpr u8 COMMIT_ANNOUNCE = 0x01; // an ability: banner and AP
constexpr u8 COMMIT_AMMO = 0x02;     // a basic attack or weapon technique
struct CommitDesc {
    const char* name; // UTF-8, announced as CP932
    u16 apCost;
    u8 flags;
    u8 motion;
};
void CommitMove(Actor* actor, const CommitDesc& commit);

enum ApproachMove : u8 { APPROACH_WALK, APPROACH_ALONG_X };
// Moves the actor one step toward its target; when that is refused the
// action ends and the actor stands.
void StepTowardTarget(Actor* actor, ApproachMove move);

// What the approach does when the target is gone (none, or not on the
// routine's side): the frame ends the action and keeps the motion; the
// routines that fire along x find it as a refused step and stand.
enum LostTarget : u8 { LOST_TARGET_ENDS, LOST_TARGET_STANDS };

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

// StrikeDesc::attack
constexpr u8 ATTACK_STRENGTH = 0;
constexpr u8 ATTACK_PSYCHIC = 1;
constexpr u8 ATTACK_FIXED = 2;
// StrikeDesc::defence
constexpr u8 DEFENCE_DEFENCE = 0;
constexpr u8 DEFENCE_PSYCHIC = 1;
// StrikeDesc::flags
constexpr u8 STRIKE_AILMENTS = 0x01;  // the attacker's blows pass on ailments
constexpr u8 STRIKE_PUSH_AWAY = 0x02; // pushed away from the attacker's x, not along its facing

struct StrikeDesc {
    u8 attack;
    u8 defence;
    u16 fixedAttack;
    f32 factor; // 0: none
    f32 knockBack;
    f32 stagger;
    u8 flags;
    // Called for each target after its hit, dodged or not; may be null.
    void (*afterEach)(Actor* attacker, Actor* target, u8 hitKind);
};

// Damage, roll, hit and ailments for every target of mask, in slot order.
void StrikeTargets(Actor* actor, u8 mask, u8 side, const StrikeDesc& desc);

enum SoundRule : u8 {
    SOUND_NONE,
    SOUND_FIRST_FIND, // the first frame that finds anybody, hit or dodged
    SOUND_NEW_MARK,   // every frame that marks somebody new in hitMask
    SOUND_ONCE,       // the first call, found or not (once-flag in scratch word 0)
};
struct SoundDesc {
    u8 rule;
    u16 effect;
};
void PlayActionSound(u16 effect);

// HitTestBox on side, the strike on whoever it finds, and the sound by its
// rule; the mask found.
u8 StrikeBox(Actor* actor, const HitBox& box, u8 side, const StrikeDesc& desc, SoundDesc sound);
