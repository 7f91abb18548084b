#include "actions/gun_abilities.h"

#include "actions/beam_engine.h"
#include "battle/area_tests.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"

namespace {

// Sounds.
constexpr u16 SOUND_GUN_GB = 15;
constexpr u16 SOUND_GUN = 16;
constexpr u16 SOUND_BEAM = 22;

constexpr f32 QUARTER_TURN = 3.14159265358979f / 2;

// The walls the sniper's shot comes from.
constexpr u32 WEST_WALL = 0;
constexpr u32 EAST_WALL = 1280;

// The shot the gun sounds, hit or not.
u16 ShotSound(const Actor* actor) {
    return (actor->ammoKind & 0x40) ? SOUND_GUN_GB : SOUND_GUN;
}

i8 FacingSign(const Actor* actor) {
    return actor->facingX > 0 ? 1 : -1;
}

f32 Whole(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

// The bullet of every gun technique: strength with the weapon's own
// elements, a light push.
constexpr StrikeDesc Bullet(f32 knockBack, f32 stagger, StrikeElements elements = ELEMENTS_WEAPON,
                            PushRule direction = PUSH_FACING) {
    return {.elements = elements,
            .knockBack = knockBack,
            .stagger = stagger,
            .direction = direction,
            .ailments = {.rule = AILMENTS_TRAITS}};
}
constexpr StrikeDesc GUN_BULLET = Bullet(0.5f, 1.2f);

// The blast: psychic power with the profile, never dodged, pushed away from
// its centre.
constexpr StrikeDesc Blast(f32 knockBack, f32 stagger, f32 factor = 0) {
    return {.attack = ATTACK_PSYCHIC,
            .factor = factor,
            .knockBack = knockBack,
            .stagger = stagger,
            .direction = PUSH_GIVEN,
            .roll = ROLL_PLAIN};
}

constexpr ShotBlastRow SHOT_BLAST_ROWS[] = {
    {.id = 7,
     .motion = 8,
     .fireKey = 4,
     .profile = {75, 0, 0, 0, 0, 5, 20, 0, 0},
     .hitSound = 20,
     .blast = Blast(1.5f, 1.0f)},
    {.id = 12,
     .motion = 8,
     .fireKey = 2,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .hitSound = 22,
     .blast = Blast(0, 1.0f),
     .plainBurst = true},
    // Twice the damage and no push.
    {.id = 15,
     .motion = 8,
     .fireKey = 2,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .hitSound = 10,
     .blast = Blast(0, 1.5f, 2.0f),
     .plainBurst = true},
    // Fired with the basic attack's motion on the weapon's own key frame.
    {.id = 21,
     .motion = MOTION_ATTACK,
     .fireKey = FIRE_ON_HIT_KEY_FRAME,
     .profile = {75, 0, 0, 0, 0, 5, 20, 0, 0},
     .hitSound = 4,
     .blast = Blast(1.3f, 0.8f)},
};

// A shot along x from (x, y, z) with the given depth at the nearest of side
// in its way; the one struck, 0 for none.
u8 FireAlongLane(Actor* actor, f32 x, f32 y, f32 z, i8 direction, u8 side, const StrikeDesc& desc) {
    u8 mask = FindNearestInLane(x, y, z, actor->halfWidth, direction, side);
    const f32 along[3] = {static_cast<f32>(direction), 0, 0};
    StrikeTargets(actor, mask, side, desc, along);
    return mask;
}

// A shot from the gun's muzzle, reach[0] ahead at height reach[1].
u8 FireFromMuzzle(Actor* actor, u8 side, const StrikeDesc& desc) {
    i8 s = FacingSign(actor);
    return FireAlongLane(actor, actor->x + s * static_cast<f32>(actor->reach[0]), actor->y + actor->reach[1],
                         actor->z, s, side, desc);
}

// The guns refuse a target lower than their muzzle.
u8 StartAtTargetAboveMuzzle(Actor* actor, ActionRoutine self, u8 side, const i8* profile) {
    const Actor* t = TargetOnSide(actor, side);
    if (t && t->height < actor->reach[1]) return 0;
    return StartAction(actor, self, side, profile);
}

// ---- Shot and blast ----

u8 ShotBlastStart(Actor* actor, const ShotBlastRow& row, ActionRoutine self) {
    return StartAtTargetAboveMuzzle(actor, self, SIDE_ENEMIES, row.profile);
}

void ShotBlastApproach(Actor* actor, const ShotBlastRow& row) {
    ApproachStep(
        actor, SIDE_ENEMIES, APPROACH_ALONG_X, AbilityCommit(row.id, row.motion),
        [&] { return InGunReach(actor, SIDE_ENEMIES); }, LOST_TARGET_STANDS);
}

void FireShot(Actor* actor, const ShotBlastRow& row) {
    u8 mask = FireFromMuzzle(actor, SIDE_ENEMIES, GUN_BULLET);
    PlayActionSound(ShotSound(actor));
    actor->actionPhase = GUN_PHASE_BLAST;
    BlastWords w = BlastWordsOf(actor);
    if (!mask) {
        w.radius = BLAST_END_RADIUS;
        return;
    }
    PlayActionSound(row.hitSound);
    w.radius = BLAST_START_RADIUS;
    // The enemy the bullet struck may be caught by the blast as well.
    actor->hitMask = 0;
    // The blast grows at the locked target's face toward the shooter, which
    // need not be the enemy the bullet struck, at the height of the line of
    // fire and the shooter's own depth.
    const Actor* t = TargetOnSide(actor, SIDE_ENEMIES);
    w.x = t ? FaceTowardShooter(t, actor->facingX > 0) : 0;
    w.y = BlastWord(actor->y + actor->reach[1]);
    w.z = BlastWord(actor->z);
}

void GrowBlast(Actor* actor, const ShotBlastRow& row) {
    BlastWords w = BlastWordsOf(actor);
    if (w.radius >= BLAST_END_RADIUS) {
        actor->actionPhase = GUN_PHASE_OVER;
        if (actor->actionFlags & ACTION_DETACHED) actor->actionFlags = 0;
        return;
    }
    if (w.radius == 0) return;
    w.radius += BLAST_GROWTH;
    StrikeBlast(actor, BlastWordsOf(static_cast<const Actor*>(actor)), SIDE_ENEMIES, row.blast);
}

void ShotBlastStrike(Actor* actor, const ShotBlastRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (!(actor->actionFlags & ACTION_DETACHED)) {
        u8 fireKey = row.fireKey == FIRE_ON_HIT_KEY_FRAME ? actor->basicHitKeyFrame : row.fireKey;
        if (f.key == fireKey && actor->actionPhase == GUN_PHASE_AIMING) {
            FireShot(actor, row);
        } else if (MotionRanOnce(&actor->lastKeyFrame, f)) {
            // A motion that never showed its firing key frame leaves nothing
            // to end the action by: it ends here, its cost given back.
            if (actor->actionPhase == GUN_PHASE_AIMING) {
                RefundCommit(actor, row.id);
                EndAction(actor);
                return;
            }
            Detach(actor, DETACH_STANDS);
        }
    }
    GrowBlast(actor, row);
}

void ShotBlastDraw(const Actor* actor, const ShotBlastRow& row) {
    BlastReadWords w = BlastWordsOf(actor);
    if (w.radius != 0 && actor->actionPhase == GUN_PHASE_BLAST) DrawBlast(w, row.plainBurst);
}

constexpr Routine<ShotBlastRow> SHOT_BLAST_ROUTINE{
    ShotBlastStart, ShotBlastDraw, {ShotBlastApproach, ShotBlastStrike}};

// ---- The sniper's shot ----

} // namespace

// Its words: the wall the shot comes from, the line of fire, and the beam's
// frame for a beam weapon (0 for a gun).
SnipeWords SnipeWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3]};
}

namespace {

constexpr u8 SNIPE_MOTION = 9;
constexpr StrikeDesc SNIPE_BULLET = Bullet(0.5f, 1.2f, ELEMENTS_ACTION, PUSH_GIVEN);
constexpr BeamDesc SNIPE_BEAM{1, Bullet(0, 1.0f, ELEMENTS_ACTION)};

u8 SnipeStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartAction(actor, self, SIDE_ENEMIES, nullptr);
}

// It waits for a living target, and takes its aim from it. A target already
// down would hold the sniper for good: it gives up as an approach does.
void SnipeAim(Actor* actor, const IdRow& row) {
    if (actor->actionFrames >= APPROACH_FRAME_LIMIT) {
        actor->actionFlags = 0;
        return;
    }
    ++actor->actionFrames;
    const Actor* t = TargetOnSide(actor, SIDE_ENEMIES);
    if (!t || t->hp == 0) return;
    CommitMove(actor, AbilityCommit(row.id, SNIPE_MOTION));
    SnipeWords w = SnipeWordsOf(actor);
    w.wall = (platform::Random() & 1) ? WEST_WALL : EAST_WALL;
    w.y = BlastWord(t->y + static_cast<f32>(t->height >> 1));
    w.z = BlastWord(t->z);
}

BeamWords SnipeBeamWords(SnipeWords w, u32& westWall) {
    return {w.beamFrame, westWall, w.y, w.z};
}

void SnipeFire(Actor* actor, const IdRow&) {
    if (!(actor->actionFlags & ACTION_DETACHED)) {
        RunEndTest(actor, ReadKeyFrame(actor), END_DETACHES);
        return;
    }
    SnipeWords w = SnipeWordsOf(actor);
    if (actor->attackKind == 2) {
        // Across the arena away from its wall, at whoever it meets first.
        i8 s = w.wall != EAST_WALL ? 1 : -1;
        FireAlongLane(actor, Whole(w.wall), Whole(w.y), Whole(w.z), s, SIDE_ENEMIES, SNIPE_BULLET);
        PlayActionSound(ShotSound(actor));
        actor->actionFlags = 0;
        return;
    }
    // A beam from wall to wall.
    if (w.beamFrame == 0) PlayActionSound(SOUND_BEAM);
    u32 westWall = WEST_WALL;
    if (!BeamStep(actor, SnipeBeamWords(w, westWall), true, SIDE_ENEMIES, SNIPE_BEAM)) actor->actionFlags = 0;
}

void SnipeDraw(const Actor* actor, const IdRow&) {
    const u32* s = actor->actionScratch;
    const u32 westWall = WEST_WALL;
    DrawBeamRod({s[3], westWall, s[1], s[2]}, true, SNIPE_BEAM.thickness,
                {QUARTER_TURN, QUARTER_TURN, 0, DRAW_MODE_3D_LIT, NO_STAGE_TEXTURE});
}

constexpr Routine<IdRow> SNIPE_ROUTINE{SnipeStart, SnipeDraw, {SnipeAim, SnipeFire}};

// ---- The unseen dash and shot ----

constexpr u8 DASH_SHOT_MOTION = 5;
constexpr u8 DASH_SHOT_FIRE_KEY = 3;
constexpr f32 DASH_STEP = 4.0f;
constexpr StrikeDesc DASH_SHOT_BULLET = Bullet(1.2f, 1.3f, ELEMENTS_ACTION);

u8 DashShotStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartAtTargetAboveMuzzle(actor, self, SIDE_PARTY, nullptr);
}

void DashShotApproach(Actor* actor, const IdRow& row) {
    ApproachStep(actor, SIDE_PARTY, APPROACH_ALONG_X, AbilityCommit(row.id, DASH_SHOT_MOTION),
                 [&] { return InGunReach(actor, SIDE_PARTY); });
}

// Scratch word 0 of the dash and shot: 1 once its shot is fired.
u32& DashShotFiredWord(Actor* actor) {
    return actor->actionScratch[0];
}

void DashShotStrike(Actor* actor, const IdRow&) {
    KeyFrame f = ReadKeyFrame(actor);
    u32& fired = DashShotFiredWord(actor);
    if (f.key < DASH_SHOT_FIRE_KEY) {
        // Unseen by the party's blows while it dashes.
        actor->ailments |= AILMENT_HIDDEN;
        actor->step[0] = DASH_STEP * FacingSign(actor);
        MoveHorizontal(actor);
    }
    if (f.key == DASH_SHOT_FIRE_KEY && !fired) {
        actor->ailments &= static_cast<u8>(~AILMENT_HIDDEN);
        FireFromMuzzle(actor, SIDE_PARTY, DASH_SHOT_BULLET);
        PlayActionSound(SOUND_GUN_GB);
        fired = 1;
        return;
    }
    // The last frame, the wrap to key frame 0, has dashed and hidden the
    // actor once more; the battle clears that once it no longer acts.
    RunEndTest(actor, f);
}

constexpr Routine<IdRow> DASH_SHOT_ROUTINE{DashShotStart, nullptr, {DashShotApproach, DashShotStrike}};

constexpr auto GUN_ROUTINES =
    JoinRoutines(RoutineList<SHOT_BLAST_ROWS, SHOT_BLAST_ROUTINE>(), SoleRoutine<30, SNIPE_ROUTINE>(),
                 SoleRoutine<58, DASH_SHOT_ROUTINE>());

} // namespace

std::span<const RoutineEntry> GunAbilityRoutines() {
    return GUN_ROUTINES;
}

std::span<const ShotBlastRow> ShotBlastRows() {
    return SHOT_BLAST_ROWS;
}
