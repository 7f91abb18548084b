#include "actions/leap_abilities.h"

#include <bit>

#include "battle/area_tests.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"

namespace {

// Sounds.
constexpr u16 SOUND_LANDING = 4;
constexpr u16 SOUND_CUT = 3;
constexpr u16 SOUND_THUNDER = 9;
constexpr u16 SOUND_KNUCKLE = 19;

constexpr f32 FALL_STEP = -30;
constexpr f32 FALL_TEST_DEPTH = 30;
constexpr u32 RECOVERY_CALLS = 12;
constexpr f32 BOUNCE_X = 3;
constexpr f32 BOUNCE_Y = 10;
constexpr u8 MOTION_BOUNCED = 6;

constexpr f32 DOWN[3] = {0, -1, 0};

constexpr StrikeDesc FallBlow(f32 factor, f32 knockBack, f32 stagger, AilmentDesc ailments) {
    return {.factor = factor,
            .knockBack = knockBack,
            .stagger = stagger,
            .direction = PUSH_GIVEN,
            .ailments = ailments};
}
constexpr AilmentDesc TRAITS{.rule = AILMENTS_TRAITS};

// The box of the 30 units the actor is about to fall through.
HitBox FallBox(const Actor* actor) {
    f32 hw = actor->halfWidth, hd = actor->halfDepth;
    return {actor->z - hd, actor->z + hd, actor->x - hw, actor->x + hw, actor->y, actor->y - FALL_TEST_DEPTH};
}

// The fall's strike from above: the highest member in box, struck
// downward; true when there was one. sound (0: none) plays when nobody had
// been marked before.
bool StrikeFromAbove(Actor* actor, const HitBox& box, const StrikeDesc& desc, u16 sound) {
    u8 before = actor->hitMask;
    u8 found = FindHighestPartyMemberInBox(&box, actor);
    StrikeTargets(actor, found, SIDE_PARTY, desc, DOWN);
    if (found && before == 0 && sound) PlayActionSound(sound);
    return found != 0;
}

void SetFallStep(Actor* actor) {
    actor->step[0] = 0;
    actor->step[1] = FALL_STEP;
    actor->step[2] = 0;
}

// One call's fall: the routine gives step y, MoveVertical moves; true while
// the actor is still in the air (its vertical knock-back not 0).
bool Fall(Actor* actor) {
    SetFallStep(actor);
    MoveVertical(actor);
    return actor->knockback[1] != 0;
}

// Bounced off whom it struck, away from its facing.
void BounceOff(Actor* actor) {
    actor->knockback[0] = actor->facingX <= 0 ? BOUNCE_X : -BOUNCE_X;
    actor->knockback[1] = BOUNCE_Y;
}

// ---- The drops onto the target ----

struct DropRow {
    u8 id;
    u8 leapKey;
    StrikeDesc blow;
    u16 sound;
    // Bounces off a member it strikes and ends; otherwise it recovers where
    // it stopped.
    bool bounces = false;
};

constexpr u8 DROP_MOTION = 6;
constexpr i32 DROP_WIND_UP = 1;
constexpr i32 DROP_FALL = 2;

constexpr DropRow DROP_ROWS[] = {
    {.id = 54, .leapKey = 2, .blow = FallBlow(1.5f, 2.0f, 2.0f, TRAITS), .sound = SOUND_KNUCKLE},
    // Paralyses whatever the caster's traits.
    {.id = 42,
     .leapKey = 1,
     .blow = FallBlow(1.5f, 1.6f, 1.75f, {.rule = AILMENTS_MASK, .mask = AILMENT_PARALYSIS}),
     .sound = SOUND_THUNDER,
     .bounces = true},
};

u8 DropStart(Actor* actor, const DropRow&, ActionRoutine self) {
    return StartAction(actor, self, SIDE_PARTY, nullptr);
}

// The whole arena is in reach: it pays at once.
void DropCommit(Actor* actor, const DropRow& row) {
    AnnounceAbilityOf(actor, row.id);
    actor->motion = DROP_MOTION;
    actor->actionPhase = DROP_WIND_UP;
}

void DropWindUp(Actor* actor, const DropRow& row) {
    const Actor* t = TargetOnSide(actor, SIDE_PARTY);
    if (!t || t->hp == 0) {
        EndAction(actor);
        return;
    }
    if (ReadKeyFrame(actor).key != row.leapKey) return;
    actor->actionPhase = DROP_FALL;
    actor->x = t->x;
    actor->z = t->z;
    actor->y = LEAP_HEIGHT;
}

void DropFall(Actor* actor, const DropRow& row) {
    u32& recovery = actor->actionFrames;
    if (recovery != 0) {
        RecoverHolding(actor, recovery, RECOVERY_CALLS, 3);
        return;
    }
    bool struck = StrikeFromAbove(actor, FallBox(actor), row.blow, row.sound);
    if (row.bounces) {
        SetFallStep(actor);
        if (struck) {
            // The battle's physics carries the bounce; the motion stays.
            ShowStep(actor, 2);
            BounceOff(actor);
            actor->actionFlags = 0;
            return;
        }
        if (Fall(actor)) {
            ShowStep(actor, 1);
            actor->knockback[1] = 0;
        } else {
            EndAction(actor);
        }
        return;
    }
    bool airborne = Fall(actor);
    if (!struck && airborne) {
        ShowStep(actor, 2);
        actor->knockback[1] = 0;
    } else {
        // It stays standing on whom it struck until the action is over.
        ShowStep(actor, 3);
        recovery = 1;
    }
}

constexpr Routine<DropRow> DROP_ROUTINE{DropStart, nullptr, {DropCommit, DropWindUp, DropFall}};

// ---- The rising cut ----

constexpr u8 RISING_CUT_MOTION = 5;
constexpr u8 RISING_CUT_LEAP_KEY = 5;
constexpr AheadShape RISING_CUT_APPROACH{7, 14, 1, 48};
constexpr AheadShape RISING_CUT_BOX{7, 18, 1, 48};
constexpr StrikeDesc RISING_CUT_BLOW{.factor = 0.8f, .knockBack = 0.75f, .stagger = 1.2f, .ailments = TRAITS};
constexpr StrikeDesc RISING_CUT_FALL = FallBlow(1.6f, 2.0f, 2.0f, TRAITS);
// The floor mark: effect model 7 with effect image 11, 12 units ahead.
constexpr u16 MESH_FLOOR_MARK = 7;
constexpr u16 EFFECT_IMAGE_FLOOR_MARK = EffectImageQuad(11);
constexpr f32 FLOOR_MARK_AHEAD = 12;
constexpr f32 FLOOR_MARK_GROWTH = 4;

constexpr i32 CUT_FALL = 2;

u8 RisingCutStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartAction(actor, self, SIDE_PARTY, nullptr);
}

void RisingCutApproach(Actor* actor, const IdRow& row) {
    ApproachStep(actor, SIDE_PARTY, APPROACH_WALK, AbilityCommit(row.id, RISING_CUT_MOTION),
                 [&] { return TargetInAheadBox(actor, RISING_CUT_APPROACH, SIDE_PARTY); });
}

// Two cuts a loop of the motion until key frame 5 comes: it ends by its
// leap, not by the motion's end. A motion that comes round without key
// frame 5 would cut for good: the action ends there, as a motion's end.
void RisingCutCut(Actor* actor, const IdRow&) {
    KeyFrame f = ReadKeyFrame(actor);
    if (f.key == 1 || f.key == 3) {
        if (f.tick == 0) actor->hitMask = 0;
        HitBox box = AheadBox(actor, SideSign(actor->facingX), RISING_CUT_BOX, StrikeHalfDepth(actor));
        StrikeBox(actor, box, SIDE_PARTY, RISING_CUT_BLOW, {SOUND_FIRST_FIND, SOUND_CUT});
    } else if (f.key == RISING_CUT_LEAP_KEY) {
        actor->hitMask = 0;
        actor->actionPhase = CUT_FALL;
        actor->y = LEAP_HEIGHT;
        // The recovery counts in the same word from 0.
        actor->lastKeyFrame = 0;
    } else if (f.key < RISING_CUT_LEAP_KEY) {
        RunEndTest(actor, f);
    }
}

// A blow does not stop the fall.
void RisingCutFall(Actor* actor, const IdRow&) {
    ShowStep(actor, 5);
    HitBox box =
        AheadBox(actor, SideSign(actor->facingX), 4, 21, -FALL_TEST_DEPTH, 0, StrikeHalfDepth(actor));
    StrikeFromAbove(actor, box, RISING_CUT_FALL, 0);
    if (Fall(actor)) {
        ShowStep(actor, 5);
        actor->knockback[1] = 0;
        return;
    }
    PlayActionSound(SOUND_LANDING);
    ShowStep(actor, 6);
    ++actor->actionPhase;
}

void RisingCutRecover(Actor* actor, const IdRow&) {
    RecoverHolding(actor, actor->lastKeyFrame, RECOVERY_CALLS, 6);
}

void RisingCutDraw(const Actor* actor, const IdRow&) {
    u32 calls = actor->lastKeyFrame;
    if (calls == 0 || actor->actionPhase <= CUT_FALL) return;
    f32 size = FLOOR_MARK_GROWTH * static_cast<f32>(calls);
    f32 x = actor->facingX > 0 ? actor->x + FLOOR_MARK_AHEAD : actor->x - FLOOR_MARK_AHEAD;
    DrawEffectMesh(MESH_FLOOR_MARK, {x, 0, actor->z, 0, 0, 0, size, 1, size}, DRAW_MODE_3D_LIT,
                   EFFECT_IMAGE_FLOOR_MARK);
}

constexpr Routine<IdRow> RISING_CUT_ROUTINE{
    RisingCutStart, RisingCutDraw, {RisingCutApproach, RisingCutCut, RisingCutFall, RisingCutRecover}};

// ---- The party's leap ----

constexpr u8 LEAP_MOTION = 8;
constexpr f32 LEAP_FLIGHT_CALLS = 40;
constexpr u32 LEAP_RISE_CALLS = 16;
constexpr u32 LEAP_FRAME_CAP = 52;
constexpr f32 LEAP_LIFT = 21;
constexpr AheadShape LEAP_BOX{6, 11, 8, 12};
constexpr StrikeDesc LEAP_BLOW = FallBlow(1.75f, 1.2f, 1.5f, TRAITS);

constexpr i32 LEAP_DESCENT = 1;
constexpr i32 LEAP_LANDED = 2;

// The flight's speeds: x in lastKeyFrame, z in scratch word 0, as f32.
f32 LeapSpeedX(const Actor* actor) {
    return std::bit_cast<f32>(actor->lastKeyFrame);
}
f32 LeapSpeedZ(const Actor* actor) {
    return std::bit_cast<f32>(actor->actionScratch[0]);
}
void SetLeapSpeeds(Actor* actor, f32 x, f32 z) {
    actor->lastKeyFrame = std::bit_cast<u32>(x);
    actor->actionScratch[0] = std::bit_cast<u32>(z);
}

// The target needs room beside it on one side or the other.
u8 LeapStart(Actor* actor, const IdRow&, ActionRoutine self) {
    const Actor* t = TargetOnSide(actor, SIDE_ENEMIES);
    if (!t || !(FindFreeSidesOfTarget(actor, t) & 0x0C)) return 0;
    u8 started = StartAction(actor, self, SIDE_ENEMIES, nullptr);
    actor->motion = LEAP_MOTION;
    return started;
}

// One call of the arc: the lift falls by one each call; the step along x
// and z is kept within the arena by MoveHorizontal.
bool FlyArc(Actor* actor) {
    actor->step[1] = LEAP_LIFT - static_cast<f32>(actor->actionFrames);
    bool grounded = MoveVertical(actor);
    actor->knockback[1] = 0;
    return grounded;
}
void StepAlongArc(Actor* actor) {
    actor->step[0] = LeapSpeedX(actor);
    actor->step[2] = LeapSpeedZ(actor);
    MoveHorizontal(actor);
}

void LeapTakeOff(Actor* actor, const IdRow& row) {
    if (actor->actionFrames == 0) {
        if (ReadKeyFrame(actor).key != 1) return;
        const Actor* t = TargetOnSide(actor, SIDE_ENEMIES);
        if (!t) {
            EndAction(actor);
            return;
        }
        actor->actionFrames = 1;
        AnnounceAbilityOf(actor, row.id);
        ConsumeAmmo(actor);
        // Beside the target on the actor's side.
        f32 reach = static_cast<f32>(t->halfWidth + actor->halfWidth + 1);
        f32 spot = t->x - actor->x <= 0 ? t->x + reach : t->x - reach;
        SetLeapSpeeds(actor, (spot - actor->x) / LEAP_FLIGHT_CALLS, (t->z - actor->z) / LEAP_FLIGHT_CALLS);
        return;
    }
    FlyArc(actor);
    StepAlongArc(actor);
    if (actor->actionFrames <= LEAP_RISE_CALLS) {
        ShowStep(actor, 1);
    } else {
        ShowStep(actor, 2);
        actor->actionPhase = LEAP_DESCENT;
    }
    ++actor->actionFrames;
}

void LeapDescent(Actor* actor, const IdRow&) {
    KeyFrame f = ReadKeyFrame(actor);
    actor->step[1] = LEAP_LIFT - static_cast<f32>(actor->actionFrames);
    if (!MoveVertical(actor)) {
        actor->knockback[1] = 0;
        StepAlongArc(actor);
        if (f.key == 3) ShowStep(actor, 3);
        if (actor->actionFrames < LEAP_FRAME_CAP) ++actor->actionFrames;
    } else {
        actor->actionPhase = LEAP_LANDED;
    }
    HitBox box = AheadBox(actor, SideSign(actor->facingX), LEAP_BOX, StrikeHalfDepth(actor));
    if (StrikeBox(actor, box, SIDE_ENEMIES, LEAP_BLOW, {SOUND_FIRST_FIND, SOUND_CUT}, DOWN)) {
        BounceOff(actor);
        actor->motion = MOTION_BOUNCED;
        actor->actionFlags = 0;
    }
}

void LeapLanded(Actor* actor, const IdRow&) {
    EndAction(actor);
}

constexpr Routine<IdRow> LEAP_ROUTINE{LeapStart, nullptr, {LeapTakeOff, LeapDescent, LeapLanded}};

constexpr auto ROUTINES = JoinRoutines(RoutineList<DROP_ROWS, DROP_ROUTINE>(),
                                       SoleRoutine<59, RISING_CUT_ROUTINE>(), SoleRoutine<8, LEAP_ROUTINE>());

} // namespace

std::span<const RoutineEntry> LeapAbilityRoutines() {
    return ROUTINES;
}
