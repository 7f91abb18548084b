#include "actions/basic_attacks.h"

#include <cmath>

#include "actions/action_frame.h"
#include "actions/beam_engine.h"
#include "battle/action_dispatch.h"
#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"

namespace {

constexpr u8 LAST_MEMBER_SLOT = 3;
// The one party member whose motion holds both blows of a double strike:
// its second blow falls on this key frame, and without the double strike
// its attack ends there.
constexpr u8 LAST_MEMBER_SECOND_KEY = 3;

constexpr CommitDesc BASIC_COMMIT{COMMIT_AMMO, MOTION_ATTACK, 0};
constexpr CommitDesc COMMIT_NO_AMMO{0, MOTION_ATTACK, 0};

constexpr StrikeDesc BlowDesc(f32 knockBack) {
    return {.knockBack = knockBack, .stagger = 1.0f, .ailments = {.rule = AILMENTS_TRAITS}};
}

// The scratch words of the basic attacks (the beam's are BasicBeamWordsOf).
struct MeleeWords {
    u32& strikes; // blows struck of a double strike
};
MeleeWords MeleeWordsOf(Actor* actor) {
    return {actor->actionScratch[0]};
}
struct ShotWords {
    u32& fired;
    u32& secondShell; // the cannon's
};
ShotWords ShotWordsOf(Actor* actor) {
    return {actor->actionScratch[0], actor->actionScratch[1]};
}

// Sounds.
constexpr u16 SOUND_FIST = 18;
constexpr u16 SOUND_BLADE = 2;
constexpr u16 SOUND_GUN_GB = 15;
constexpr u16 SOUND_GUN = 16;
constexpr u16 SOUND_BEAM = 22;
constexpr u16 SOUND_CANNON = 9;

// ---- Bare hands and sword ----

void MeleeStrike(Actor* actor) {
    KeyFrame f = ReadKeyFrame(actor);
    bool twice = actor->traits & TRAIT_DOUBLE_STRIKE;
    bool lastMember = actor->slot == LAST_MEMBER_SLOT;
    u32& strikes = MeleeWordsOf(actor).strikes;
    u8 hitKey = actor->basicHitKeyFrame;
    if (f.key == LAST_MEMBER_SECOND_KEY && lastMember && !twice) {
        EndAction(actor);
        return;
    }
    if (twice && strikes == 0 && f.key > hitKey) {
        strikes = 1;
        actor->hitMask = 0;
        if (!lastMember) {
            battleState.objectLayer->SetAnimationStep(0, actor->slot);
            // The restarted motion must not look as if it had run through,
            // or every hit key frame past 1 would lose its second blow.
            actor->lastKeyFrame = 0;
        }
        return;
    }
    if (f.key == hitKey || (f.key == LAST_MEMBER_SECOND_KEY && lastMember && strikes != 0)) {
        const u8* r = actor->reach;
        u8 side = OpposingSide(actor);
        HitBox box = AheadBox(actor, SideSign(actor->facingX), r[0], r[2], r[1] - 1.0f, r[1] - 1.0f + r[3],
                              StrikeHalfDepth(actor));
        // A weapon that spends ammunition pushes nobody back.
        f32 knockBack = (actor->ammoKind & 0xC0) == 0 ? 1.0f : 0.0f;
        StrikeBox(actor, box, side, BlowDesc(knockBack),
                  {SOUND_FIRST_FIND, actor->attackKind == 0 ? SOUND_FIST : SOUND_BLADE});
        return;
    }
    RunEndTest(actor, f);
}

// ---- Gun ----

void GunStrike(Actor* actor) {
    KeyFrame f = ReadKeyFrame(actor);
    u32& fired = ShotWordsOf(actor).fired;
    if (f.key != actor->basicHitKeyFrame || fired) {
        RunEndTest(actor, f);
        return;
    }
    i8 direction = actor->facingX > 0 ? 1 : -1;
    u8 side = OpposingSide(actor);
    f32 muzzleX = actor->x + direction * static_cast<f32>(actor->reach[0]);
    f32 muzzleY = actor->y + actor->reach[1];
    u8 mask = FindNearestInLane(muzzleX, muzzleY, actor->z, actor->halfWidth, direction, side);
    StrikeTargets(actor, mask, side, BlowDesc(0.5f));
    // The shot is heard whether it hits or not.
    PlayActionSound((actor->ammoKind & 0x40) ? SOUND_GUN_GB : SOUND_GUN);
    fired = 1;
}

// ---- Beam ----

constexpr i32 BEAM_PHASE_FIRING = 2;

} // namespace

// The beam's frame counts in lastKeyFrame, its muzzle in scratch words 0..2.
BeamWords BasicBeamWordsOf(Actor* actor) {
    return {actor->lastKeyFrame, actor->actionScratch[0], actor->actionScratch[1], actor->actionScratch[2]};
}
BeamReadWords BasicBeamWordsOf(const Actor* actor) {
    return {actor->lastKeyFrame, actor->actionScratch[0], actor->actionScratch[1], actor->actionScratch[2]};
}

namespace {

constexpr BeamDesc BASIC_BEAM{1, BlowDesc(0.0f)};

bool BeamInReach(Actor* actor, u8 side) {
    f32 y = actor->y + actor->reach[1];
    HitBox line{actor->z - 4, actor->z + 4, 0, ARENA_FAR_X, y + 4, y - 4};
    return TargetInBox(actor, &line, side);
}

void BeamWaitToFire(Actor* actor) {
    KeyFrame f = ReadKeyFrame(actor);
    if (f.key != actor->basicHitKeyFrame) {
        // A motion that never shows the firing key frame ends when it comes
        // round again; waiting for it would hold the actor for ever.
        RunEndTest(actor, f);
        return;
    }
    ConsumeAmmo(actor);
    f32 reachX = actor->facingX > 0 ? actor->x + actor->reach[0] : actor->x - actor->reach[0];
    BeamWords w = BasicBeamWordsOf(actor);
    SetBeamMuzzle(w, reachX, actor->y + actor->reach[1], actor->z);
    // From here on lastKeyFrame counts the beam's frames.
    w.frame = 0;
    actor->actionPhase = BEAM_PHASE_FIRING;
    PlayActionSound(SOUND_BEAM);
}

void BeamFire(Actor* actor) {
    if (!BeamStep(actor, BasicBeamWordsOf(actor), actor->facingX > 0, OpposingSide(actor), BASIC_BEAM))
        EndAction(actor);
}

constexpr f32 QUARTER_TURN = 1.5707964f;

// A rod along x that swells and shrinks over the beam's ten frames.
void DrawBeam(const Actor* actor) {
    if (actor->actionPhase != BEAM_PHASE_FIRING) return;
    DrawBeamRod(BasicBeamWordsOf(actor), actor->facingX > 0, BASIC_BEAM.thickness,
                {QUARTER_TURN, QUARTER_TURN, 0, DRAW_MODE_3D_LIT, NO_STAGE_TEXTURE});
}

// ---- Cannon ----

void CannonStrike(Actor* actor) {
    KeyFrame f = ReadKeyFrame(actor);
    ShotWords w = ShotWordsOf(actor);
    u32& fired = w.fired;
    u32& secondShell = w.secondShell;
    if (f.key == 0 && !fired) {
        i8 direction = actor->facingX > 0 ? 1 : -1;
        u8 mask = FindNearestInFront(actor, direction, SIDE_PARTY);
        StrikeTargets(actor, mask, SIDE_PARTY, BlowDesc(1.0f));
        PlayActionSound(SOUND_CANNON);
        fired = 1;
    } else if (!secondShell) {
        // The motion plays again for the second shell, which may hit the
        // same member again.
        actor->hitMask = 0;
        fired = 0;
        secondShell = 1;
        battleState.objectLayer->SetAnimationStep(0, actor->slot);
    } else {
        RunEndTest(actor, f);
    }
}

// What makes each basic attack itself on the common frame.
struct BasicAttackRow {
    u8 id; // the first attack kind it serves
    // The blow or line of fire passes over a target lower than reach[1].
    bool refusesLowTargets;
    // Hits the party whoever fires it; otherwise the other side of the actor.
    bool hitsParty;
    LostTarget lost;
    ApproachMove move;
    CommitDesc commit;
    bool (*inReach)(Actor* actor, u8 side);
};

u8 SideOf(const Actor* actor, const BasicAttackRow& row) {
    return row.hitsParty ? SIDE_PARTY : OpposingSide(actor);
}

u8 BasicStart(Actor* actor, const BasicAttackRow& row, ActionRoutine self) {
    u8 side = SideOf(actor, row);
    const Actor* t = TargetOnSide(actor, side);
    if (row.refusesLowTargets && t && t->height < actor->reach[1]) return 0;
    return StartAction(actor, self, side, nullptr);
}

void BasicApproach(Actor* actor, const BasicAttackRow& row) {
    u8 side = SideOf(actor, row);
    ApproachStep(
        actor, side, row.move, row.commit, [&] { return row.inReach(actor, side); }, row.lost);
}

// The strikes and the beam's draw take nothing from the row: each kind has
// its own.
template <void (*STEP)(Actor*)> void Phase(Actor* actor, const BasicAttackRow&) {
    STEP(actor);
}
template <void (*DRAW)(const Actor*)> void Draw(const Actor* actor, const BasicAttackRow&) {
    DRAW(actor);
}

// The beam spends its ammunition when it fires, the cannon none.
constexpr BasicAttackRow MELEE_ROW{.id = 0,
                                   .refusesLowTargets = true,
                                   .hitsParty = false,
                                   .lost = LOST_TARGET_ENDS,
                                   .move = APPROACH_WALK,
                                   .commit = BASIC_COMMIT,
                                   .inReach = InMeleeReach};
constexpr BasicAttackRow GUN_ROW{.id = 2,
                                 .refusesLowTargets = true,
                                 .hitsParty = false,
                                 .lost = LOST_TARGET_ENDS,
                                 .move = APPROACH_ALONG_X,
                                 .commit = BASIC_COMMIT,
                                 .inReach = InGunReach};
// Without a target its reach test and its step both fail: it stands.
constexpr BasicAttackRow BEAM_ROW{.id = 3,
                                  .refusesLowTargets = false,
                                  .hitsParty = false,
                                  .lost = LOST_TARGET_STANDS,
                                  .move = APPROACH_ALONG_X,
                                  .commit = COMMIT_NO_AMMO,
                                  .inReach = BeamInReach};
constexpr BasicAttackRow CANNON_ROW{.id = 4,
                                    .refusesLowTargets = true,
                                    .hitsParty = true,
                                    .lost = LOST_TARGET_ENDS,
                                    .move = APPROACH_ALONG_X,
                                    .commit = COMMIT_NO_AMMO,
                                    .inReach = InCannonReach};

constexpr Routine<BasicAttackRow> MELEE_ROUTINE{BasicStart, nullptr, {BasicApproach, Phase<MeleeStrike>}};
constexpr Routine<BasicAttackRow> GUN_ROUTINE{BasicStart, nullptr, {BasicApproach, Phase<GunStrike>}};
// Phase 1 waits for the firing key frame, phase 2 plays the beam.
constexpr Routine<BasicAttackRow> BEAM_ROUTINE{
    BasicStart, Draw<DrawBeam>, {BasicApproach, Phase<BeamWaitToFire>, Phase<BeamFire>}};
constexpr Routine<BasicAttackRow> CANNON_ROUTINE{BasicStart, nullptr, {BasicApproach, Phase<CannonStrike>}};

} // namespace

u8 BasicAttackMelee(Actor* actor) {
    return RunRoutine(actor, MELEE_ROW, MELEE_ROUTINE, BasicAttackMelee);
}

u8 BasicAttackGun(Actor* actor) {
    return RunRoutine(actor, GUN_ROW, GUN_ROUTINE, BasicAttackGun);
}

u8 BasicAttackBeam(Actor* actor) {
    return RunRoutine(actor, BEAM_ROW, BEAM_ROUTINE, BasicAttackBeam);
}

u8 BasicAttackCannon(Actor* actor) {
    return RunRoutine(actor, CANNON_ROW, CANNON_ROUTINE, BasicAttackCannon);
}

std::span<const RoutineEntry> WeaponAttackRoutines() {
    static constexpr RoutineEntry LIST[] = {
        {0, BasicAttackMelee}, {1, BasicAttackMelee},  {2, BasicAttackGun},
        {3, BasicAttackBeam},  {4, BasicAttackCannon},
    };
    return LIST;
}
