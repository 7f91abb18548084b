#include "actions/basic_attacks.h"

#include <cmath>

#include "actions/action_frame.h"
#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "graphics/graphics_device.h"

namespace {

constexpr u8 LAST_MEMBER_SLOT = 3;
// The one party member whose motion holds both blows of a double strike:
// its second blow falls on this key frame, and without the double strike
// its attack ends there.
constexpr u8 LAST_MEMBER_SECOND_KEY = 3;

constexpr CommitDesc BASIC_COMMIT{nullptr, 0, COMMIT_AMMO, MOTION_ATTACK};
constexpr CommitDesc COMMIT_NO_AMMO{nullptr, 0, 0, MOTION_ATTACK};

constexpr StrikeDesc BlowDesc(f32 knockBack) {
    return {ATTACK_STRENGTH, DEFENCE_DEFENCE, 0, 0, knockBack, 1.0f, STRIKE_AILMENTS, nullptr};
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
    u32& strikes = actor->actionScratch[0];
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
    u32& fired = actor->actionScratch[0];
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
constexpr u32 BEAM_FRAMES = 10;

// The origin lives in scratch words 0..2 as whole units.
struct BeamOrigin {
    i32 x, y, z;
};
BeamOrigin BeamOriginOf(const Actor* actor) {
    return {static_cast<i32>(actor->actionScratch[0]), static_cast<i32>(actor->actionScratch[1]),
            static_cast<i32>(actor->actionScratch[2])};
}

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
    actor->actionScratch[0] = static_cast<u32>(static_cast<i32>(reachX));
    actor->actionScratch[1] = static_cast<u32>(static_cast<i32>(actor->y + actor->reach[1]));
    actor->actionScratch[2] = static_cast<u32>(static_cast<i32>(actor->z));
    // From here on lastKeyFrame counts the beam's frames.
    actor->lastKeyFrame = 0;
    actor->actionPhase = BEAM_PHASE_FIRING;
    PlayActionSound(SOUND_BEAM);
}

void BeamFire(Actor* actor) {
    u32& n = actor->lastKeyFrame;
    if (n >= BEAM_FRAMES) {
        EndAction(actor);
        return;
    }
    ++n;
    f32 t = static_cast<f32>(BeamHalfThickness(n));
    BeamOrigin o = BeamOriginOf(actor);
    HitBox box{o.z - t, o.z + t, 0, 0, o.y + t, o.y - t};
    if (actor->facingX > 0) {
        box.xMin = static_cast<f32>(o.x);
        box.xMax = ARENA_FAR_X;
    } else {
        box.xMin = 0;
        box.xMax = static_cast<f32>(o.x);
    }
    // hitMask is kept for the whole beam: each target is hit once.
    StrikeBox(actor, box, OpposingSide(actor), BlowDesc(0.0f), {SOUND_NONE, 0});
}

// A rod along x that swells and shrinks over the beam's ten frames.
void DrawBeam(const Actor* actor) {
    u32 n = actor->lastKeyFrame;
    if (actor->actionPhase != BEAM_PHASE_FIRING || n == 0) return;
    BeamOrigin o = BeamOriginOf(actor);
    f32 width = static_cast<f32>(2 * BeamHalfThickness(n));
    f32 length, centre;
    if (actor->facingX > 0) {
        length = ARENA_FAR_X - static_cast<f32>(o.x);
        centre = static_cast<f32>(o.x) + length / 2;
    } else {
        length = static_cast<f32>(o.x);
        centre = length / 2;
    }
    constexpr f32 QUARTER_TURN = 1.5707964f;
    GraphicsDevice& g = graphicsDevice;
    g.SetTranslation(centre, static_cast<f32>(o.y), -static_cast<f32>(o.z));
    g.SetRotation(QUARTER_TURN, QUARTER_TURN, 0);
    g.SetScaling(width, length, width);
    g.UpdateMeshMatrix(MESH_BEAM_ROD);
    g.SetDrawMode(DRAW_MODE_3D_LIT);
    g.DrawMesh(MESH_BEAM_ROD);
}

// ---- Cannon ----

void CannonStrike(Actor* actor) {
    KeyFrame f = ReadKeyFrame(actor);
    u32& fired = actor->actionScratch[0];
    u32& secondShell = actor->actionScratch[1];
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

void BeamStrike(Actor* actor) {
    if (actor->actionPhase == BEAM_PHASE_FIRING)
        BeamFire(actor);
    else
        BeamWaitToFire(actor);
}

// What makes each basic attack itself on the common frame.
struct BasicAttackRow {
    // The blow or line of fire passes over a target lower than reach[1].
    bool refusesLowTargets;
    // Hits the party whoever fires it; otherwise the other side of the actor.
    bool hitsParty;
    LostTarget lost;
    ApproachMove move;
    CommitDesc commit;
    bool (*inReach)(Actor* actor, u8 side);
    void (*strike)(Actor* actor);
    void (*draw)(const Actor* actor); // null: nothing to draw
};

// The beam spends its ammunition when it fires, the cannon none.
constexpr BasicAttackRow MELEE_ROW{.refusesLowTargets = true,
                                   .hitsParty = false,
                                   .lost = LOST_TARGET_ENDS,
                                   .move = APPROACH_WALK,
                                   .commit = BASIC_COMMIT,
                                   .inReach = InMeleeReach,
                                   .strike = MeleeStrike,
                                   .draw = nullptr};
constexpr BasicAttackRow GUN_ROW{.refusesLowTargets = true,
                                 .hitsParty = false,
                                 .lost = LOST_TARGET_ENDS,
                                 .move = APPROACH_ALONG_X,
                                 .commit = BASIC_COMMIT,
                                 .inReach = InGunReach,
                                 .strike = GunStrike,
                                 .draw = nullptr};
// Without a target its reach test and its step both fail: it stands.
constexpr BasicAttackRow BEAM_ROW{.refusesLowTargets = false,
                                  .hitsParty = false,
                                  .lost = LOST_TARGET_STANDS,
                                  .move = APPROACH_ALONG_X,
                                  .commit = COMMIT_NO_AMMO,
                                  .inReach = BeamInReach,
                                  .strike = BeamStrike,
                                  .draw = DrawBeam};
constexpr BasicAttackRow CANNON_ROW{.refusesLowTargets = true,
                                    .hitsParty = true,
                                    .lost = LOST_TARGET_ENDS,
                                    .move = APPROACH_ALONG_X,
                                    .commit = COMMIT_NO_AMMO,
                                    .inReach = InCannonReach,
                                    .strike = CannonStrike,
                                    .draw = nullptr};

u8 RunBasicAttack(Actor* actor, const BasicAttackRow& row, ActionRoutine self) {
    u8 side = row.hitsParty ? SIDE_PARTY : OpposingSide(actor);
    switch (FrameStepOf(actor)) {
    case STEP_DRAW:
        if (row.draw) row.draw(actor);
        return 1;
    case STEP_START: {
        const Actor* t = TargetOnSide(actor, side);
        if (row.refusesLowTargets && t && t->height < actor->reach[1]) return 0;
        return StartAction(actor, self, side, nullptr);
    }
    case STEP_APPROACH:
        ApproachStep(
            actor, side, row.move, row.commit, [&] { return row.inReach(actor, side); }, row.lost);
        return 1;
    case STEP_STRIKE:
        row.strike(actor);
        return 1;
    }
    return 1;
}

} // namespace

u8 BasicAttackMelee(Actor* actor) {
    return RunBasicAttack(actor, MELEE_ROW, BasicAttackMelee);
}

u8 BasicAttackGun(Actor* actor) {
    return RunBasicAttack(actor, GUN_ROW, BasicAttackGun);
}

u8 BasicAttackBeam(Actor* actor) {
    return RunBasicAttack(actor, BEAM_ROW, BasicAttackBeam);
}

u8 BasicAttackCannon(Actor* actor) {
    return RunBasicAttack(actor, CANNON_ROW, BasicAttackCannon);
}
