#include "actions/teleport_abilities.h"

#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "platform/crt.h"

namespace {

// Sounds.
constexpr u16 SOUND_SPLIT_BLADE = 2;
constexpr u16 SOUND_HOWL = 24;

// The motion the teleport plays, and the one the split blade vanishes in.
constexpr u8 TELEPORT_MOTION = 8;
constexpr u8 VANISHED_MOTION = 8;
// The howl's pose, held on its first step.
constexpr u8 HOWL_MOTION = 6;

// The key frames the split blade and the split wait for.
constexpr u8 BLADE_STRIKE_KEY = 1;
constexpr u8 BLADE_VANISH_KEY = 2;
constexpr u8 BLADE_END_KEY = 3;
constexpr u8 REAPPEAR_KEY = 2;
constexpr u8 SPLIT_KEY = 2;
// The steps a split holds: the caster without a copy, the copy.
constexpr u8 CASTER_HELD_STEP = 2;
constexpr u8 COPY_HELD_STEP = 3;

// Landing beside a target leaves half a unit between the boxes.
constexpr f32 LANDING_GAP = 0.5f;

constexpr AheadShape BLADE_APPROACH{9, 5, 12, 26};
constexpr AheadShape BLADE_BOX{9, 8, 12, 26};
constexpr StrikeDesc BLADE_BLOW{.knockBack = 1.0f, .stagger = 1.0f, .ailments = {.rule = AILMENTS_TRAITS}};

// The x beside t on its side (SIDE_MINUS_X or SIDE_PLUS_X) where the actor's
// box just clears t's.
f32 SpotBeside(const Actor* actor, const Actor* t, u8 side) {
    f32 reach = static_cast<f32>(t->halfWidth) + static_cast<f32>(actor->halfWidth) + LANDING_GAP;
    return side == SIDE_MINUS_X ? t->x - reach : t->x + reach;
}

// The target's x sides with room for the actor.
u8 FreeXSides(const Actor* actor, const Actor* t) {
    return FindFreeSidesOfTarget(actor, t) & (SIDE_MINUS_X | SIDE_PLUS_X);
}

// ---- The teleport ----

// Every actor may carry it: it goes to the opponent it has locked.
u8 TeleportStart(Actor* actor, const IdRow&, ActionRoutine self) {
    u8 side = OpposingSide(actor);
    const Actor* t = TargetOnSide(actor, side);
    if (!t) return 0;
    StartAction(actor, self, side, nullptr);
    actor->facingX = t->x <= actor->x ? -1.0f : 1.0f;
    actor->facingZ = 0;
    return 1;
}

// No approach: it commits on the next call.
void TeleportCommit(Actor* actor, const IdRow& row) {
    CommitMove(actor, AbilityCommit(row.id, TELEPORT_MOTION));
}

// Where the teleport lands: beside the target on the side facing the
// caster, else on its far side, else on its -z side; anywhere free when
// the target is down.
bool Teleport(Actor* actor) {
    const Actor* t = TargetOnSide(actor, OpposingSide(actor));
    if (!t || t->hp == 0) return PlaceRandomly(0, 0, actor);
    u8 sides = FreeXSides(actor, t);
    const u8 order[2] = {actor->facingX > 0 ? SIDE_MINUS_X : SIDE_PLUS_X,
                         actor->facingX > 0 ? SIDE_PLUS_X : SIDE_MINUS_X};
    for (u8 side : order)
        if (sides & side) return PlaceRandomly(SpotBeside(actor, t, side), t->z, actor);
    f32 z = t->z - static_cast<f32>(t->halfDepth) - static_cast<f32>(actor->halfDepth) - LANDING_GAP;
    return PlaceRandomly(t->x, z, actor);
}

// The move is made as the motion ends. A full arena leaves the caster where
// it stood, and what it paid is given back.
void TeleportMotion(Actor* actor, const IdRow& row) {
    if (!RunEndTest(actor, ReadKeyFrame(actor))) return;
    if (!Teleport(actor)) RefundCommit(actor, row.id);
}

constexpr Routine<IdRow> TELEPORT_ROUTINE{TeleportStart, nullptr, {TeleportCommit, TeleportMotion}};

// ---- The split blade ----

} // namespace

u32& SplitBladeReappearances(Actor* actor) {
    return actor->actionScratch[0];
}

namespace {

u8 SplitBladeSide(const IdRow& row) {
    return SideOfAbility(row.id);
}

u8 SplitBladeStart(Actor* actor, const IdRow& row, ActionRoutine self) {
    return StartAction(actor, self, SplitBladeSide(row), nullptr);
}

void SplitBladeApproach(Actor* actor, const IdRow& row) {
    u8 side = SplitBladeSide(row);
    ApproachStep(actor, side, APPROACH_WALK, AbilityCommit(row.id, MOTION_ATTACK),
                 [&] { return TargetInAheadBox(actor, BLADE_APPROACH, side); });
}

// Back beside the target: behind it when both sides are free, facing it.
// No room (or no spot within the redraws) and the blade strikes no more.
void Reappear(Actor* actor, const Actor* t) {
    u32& count = SplitBladeReappearances(actor);
    u8 sides = t && t->hp != 0 ? FreeXSides(actor, t) : 0;
    if (sides == (SIDE_MINUS_X | SIDE_PLUS_X)) sides = t->facingX <= 0 ? SIDE_PLUS_X : SIDE_MINUS_X;
    u8 side = sides & SIDE_MINUS_X ? SIDE_MINUS_X : sides;
    if (side != 0 && PlaceRandomly(SpotBeside(actor, t, side), t->z, actor)) {
        ++count;
        actor->facingX = side == SIDE_MINUS_X ? 1.0f : -1.0f;
    } else {
        count = SPLIT_BLADE_REAPPEARANCES;
    }
    actor->motion = MOTION_ATTACK;
}

// The strike motion strikes on key frame 1, vanishes on 2 while
// reappearances are left and ends on 3; each pass may hit every enemy once.
void SplitBladeStrike(Actor* actor, const IdRow& row) {
    u8 side = SplitBladeSide(row);
    const Actor* t = TargetOnSide(actor, side);
    KeyFrame f = ReadKeyFrame(actor);
    if (actor->motion == VANISHED_MOTION) {
        if (f.key == REAPPEAR_KEY && f.tick != 0)
            Reappear(actor, t);
        else
            actor->lastKeyFrame = static_cast<u32>(f.key) << 8 | f.tick;
        return;
    }
    u32& count = SplitBladeReappearances(actor);
    if (f.tick == 0) actor->hitMask = 0;
    if (f.key == BLADE_STRIKE_KEY) {
        HitBox box = AheadBox(actor, SideSign(actor->facingX), BLADE_BOX, StrikeHalfDepth(actor));
        StrikeBox(actor, box, side, BLADE_BLOW, {SOUND_FIRST_FIND, SOUND_SPLIT_BLADE});
    } else if (f.key == BLADE_VANISH_KEY && count < SPLIT_BLADE_REAPPEARANCES) {
        if (!t || t->hp == 0)
            count = SPLIT_BLADE_REAPPEARANCES;
        else
            actor->motion = VANISHED_MOTION;
    } else if (f.key == BLADE_END_KEY) {
        EndAction(actor);
    }
}

constexpr Routine<IdRow> SPLIT_BLADE_ROUTINE{
    SplitBladeStart, nullptr, {SplitBladeApproach, SplitBladeStrike}};

// ---- The howl ----

// It needs no target.
u8 HowlStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return BeginAction(actor, self, nullptr);
}

// actionPhase counts the howl's frames, actionFrames the linger after it.
// Paid on the first frame; on the last, one time in two, another of the
// howler's kind joins when an enemy slot and a spot are free.
void Howl(Actor* actor, const IdRow& row) {
    if (actor->actionFrames != 0) {
        LingerStep(actor, actor->actionFrames, HOWL_LINGER);
        return;
    }
    if (actor->actionPhase < HOWL_FRAMES) {
        if (actor->actionPhase == 0) {
            PlayActionSound(SOUND_HOWL);
            AnnounceAbilityOf(actor, row.id);
        }
        ++actor->actionPhase;
        actor->motion = HOWL_MOTION;
        ShowStep(actor, 0);
        return;
    }
    Detach(actor, DETACH_STANDS);
    actor->actionFrames = 1;
    if (platform::Random() & 1) SummonMonster(AsEnemy(actor));
}

constexpr Routine<IdRow> HOWL_ROUTINE{HowlStart, nullptr, {Howl}};

// ---- The split ----

constexpr i32 SPLIT_HOLDING = 2;

// It needs no target, but its casting motion from the motion bytes; the
// element profile is left as it was.
u8 SplitStart(Actor* actor, const IdRow&, ActionRoutine self) {
    if (!HasMotionBytes(actor, 1)) return 0;
    return BeginAction(actor, self, actor->actionAttributes);
}

void SplitCommit(Actor* actor, const IdRow& row) {
    CommitMove(actor, AbilityCommit(row.id, CastingMotion(actor, MOTION_FROM_TABLE)));
}

// The copy stands in the caster's casting pose on its step 3 and runs the
// hold of this same routine from the next frame on.
void StartCopy(Actor* copy, const Actor* caster) {
    copy->motion = CastingMotion(caster, MOTION_FROM_TABLE);
    ShowStep(copy, COPY_HELD_STEP);
    BeginAction(copy, caster->actionRoutine, copy->actionAttributes);
    copy->actionPhase = SPLIT_HOLDING;
    copy->lastKeyFrame = COPY_HELD_STEP;
}

// On key frame 2, three times in four, a copy splits off (when an enemy
// slot and a spot are free): the caster is free at once. Otherwise it holds
// its own pose on step 2. A casting motion that comes round without key
// frame 2 ends the cast, and the cost is given back.
void SplitCast(Actor* actor, const IdRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (f.key != SPLIT_KEY) {
        if (RunEndTest(actor, f)) RefundCommit(actor, row.id);
        return;
    }
    EnemyActor* copy = (platform::Random() & 3) == 0 ? nullptr : SummonMonster(AsEnemy(actor));
    actor->actionPhase = SPLIT_HOLDING;
    actor->lastKeyFrame = 0;
    if (!copy) {
        actor->lastKeyFrame = CASTER_HELD_STEP;
        return;
    }
    Detach(actor, DETACH_STANDS);
    StartCopy(copy, actor);
}

// The held step for 50 frames, then free and detached until frame 125.
void SplitHold(Actor* actor, const IdRow&) {
    u32& frames = actor->actionFrames;
    u8 held = static_cast<u8>(actor->lastKeyFrame);
    if (frames < SPLIT_HOLD_FRAMES) {
        ++frames;
        ShowStep(actor, held);
        return;
    }
    if (frames == SPLIT_HOLD_FRAMES) Detach(actor, DETACH_STANDS);
    if (LingerStep(actor, frames, SPLIT_END_FRAME) && held != 0) actor->motion = MOTION_STAND;
}

constexpr Routine<IdRow> SPLIT_ROUTINE{SplitStart, nullptr, {SplitCommit, SplitCast, SplitHold}};

constexpr RoutineEntry ROUTINES[] = {SoleRoutine<27, TELEPORT_ROUTINE>(),
                                     SoleRoutine<28, SPLIT_BLADE_ROUTINE>(), SoleRoutine<37, HOWL_ROUTINE>(),
                                     SoleRoutine<69, SPLIT_ROUTINE>()};

} // namespace

std::span<const RoutineEntry> TeleportAbilityRoutines() {
    return ROUTINES;
}
