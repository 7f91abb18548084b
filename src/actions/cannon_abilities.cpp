#include "actions/cannon_abilities.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "actions/blast_engine.h"
#include "battle/area_tests.h"
#include "battle/battle_drawing.h"
#include "battle/battle_state.h"
#include "graphics/graphics_device.h"

namespace {

// Sounds.
constexpr u16 SOUND_EXPLOSION = 4;
constexpr u16 SOUND_LAUNCH = 10;
constexpr u16 SOUND_VULCAN = 15;
constexpr u16 SOUND_CANNON = 20;
constexpr u16 SOUND_PHOTON = 22;

// The missile's body, its tail flame and the flame's image.
constexpr u16 MESH_MISSILE = 8;
constexpr u16 MESH_FLAME = 7;
constexpr u16 EFFECT_IMAGE_FLAME = EffectImageQuad(16);

constexpr f32 DEGREE = 0.017453292f;

// The explosions of the cannon and the missile free their victims from a
// bind.
constexpr StrikeDesc MachineBlast(u16 attack, f32 knockBack, f32 stagger) {
    return {.attack = ATTACK_FIXED,
            .fixedAttack = attack,
            .knockBack = knockBack,
            .stagger = stagger,
            .direction = PUSH_GIVEN,
            .roll = ROLL_PLAIN,
            .afterEach = FreeFromBind};
}

i8 FacingSign(const Actor* actor) {
    return actor->facingX > 0 ? 1 : -1;
}

// Scratch word 4 of the cannons: the frames spent after the work is done.
u32& LingerWord(Actor* actor) {
    return actor->actionScratch[4];
}

// The cannons refuse a target lower than their muzzle.
u8 StartAboveMuzzle(Actor* actor, ActionRoutine self, const i8* profile) {
    const Actor* t = TargetOnSide(actor, SIDE_PARTY);
    if (t && t->height < actor->reach[1]) return 0;
    return StartAction(actor, self, SIDE_PARTY, profile);
}

// The approach of the guns that fire straight ahead: into the cannon's line
// of fire, committing with or without the announce.
void CannonApproach(Actor* actor, u8 id, u8 motion, bool announces) {
    CommitDesc commit{static_cast<u8>(announces ? COMMIT_ABILITY : 0), motion, id};
    ApproachStep(
        actor, SIDE_PARTY, APPROACH_ALONG_X, commit, [&] { return InCannonReach(actor, SIDE_PARTY); },
        LOST_TARGET_STANDS);
}

// ---- The cannon ----

constexpr i8 CANNON_PROFILE[ELEMENT_COUNT] = {70, 0, 0, 0, 0, 5, 25, 0, 0};
constexpr StrikeDesc CANNON_SHELL{.attack = ATTACK_FIXED,
                                  .fixedAttack = 22000,
                                  .elements = ELEMENTS_WEAPON,
                                  .knockBack = 1.5f,
                                  .stagger = 2.0f};
constexpr StrikeDesc CANNON_BLAST = MachineBlast(10000, 1.7f, 1.2f);
constexpr u32 CANNON_LINGER = 125;

constexpr i32 CANNON_AIMING = 1;
constexpr i32 CANNON_BLAST_RUNNING = 2;
constexpr i32 CANNON_BLAST_OVER = 3;

u8 CannonStart(Actor* actor, const IdRow&, ActionRoutine self) {
    if (!HasMotionBytes(actor, 1)) return 0;
    return StartAboveMuzzle(actor, self, CANNON_PROFILE);
}

void CannonAim(Actor* actor, const IdRow& row) {
    CannonApproach(actor, row.id, CastingMotion(actor, MOTION_FROM_TABLE), true);
}

void FireShell(Actor* actor) {
    u8 mask = FindNearestInFront(actor, FacingSign(actor), SIDE_PARTY);
    StrikeTargets(actor, mask, SIDE_PARTY, CANNON_SHELL);
    PlayActionSound(SOUND_CANNON);
    actor->actionPhase = CANNON_BLAST_RUNNING;
    BlastWords w = BlastWordsOf(actor);
    const Actor* struck = nullptr;
    for (u8 bit = 0; bit < PARTY_SIZE && !struck; ++bit)
        if (mask & (1u << bit)) struck = CombatantOfSideBit(SIDE_PARTY, bit);
    if (!struck) {
        w.radius = BLAST_END_RADIUS;
        return;
    }
    PlayActionSound(SOUND_EXPLOSION);
    w.radius = BLAST_START_RADIUS;
    actor->hitMask = 0;
    // About the member the shell struck: its face toward the cannon, its
    // mid-height, its depth.
    w.x = FaceTowardShooter(struck, actor->facingX > 0);
    w.y = BlastWord(struck->y + static_cast<f32>(struck->height >> 1));
    w.z = BlastWord(struck->z);
}

void CannonStrike(Actor* actor, const IdRow&) {
    u32& linger = LingerWord(actor);
    if (linger != 0) {
        LingerStep(actor, linger, CANNON_LINGER);
        return;
    }
    KeyFrame f = ReadKeyFrame(actor);
    if (!(actor->actionFlags & ACTION_DETACHED)) {
        if (f.key == 0 && actor->actionPhase == CANNON_AIMING)
            FireShell(actor);
        else
            RunEndTest(actor, f, END_DETACHES);
    }
    BlastWords w = BlastWordsOf(actor);
    if (w.radius >= BLAST_END_RADIUS) {
        actor->actionPhase = CANNON_BLAST_OVER;
        if (actor->actionFlags & ACTION_DETACHED) linger = 1;
    } else if (w.radius != 0) {
        w.radius += BLAST_GROWTH;
        StrikeBlast(actor, BlastWordsOf(static_cast<const Actor*>(actor)), SIDE_PARTY, CANNON_BLAST);
    }
}

void CannonDraw(const Actor* actor, const IdRow&) {
    BlastReadWords w = BlastWordsOf(actor);
    if (w.radius != 0 && actor->actionPhase == CANNON_BLAST_RUNNING) DrawBlast(w, false);
}

constexpr Routine<IdRow> CANNON_ROUTINE{CannonStart, CannonDraw, {CannonAim, CannonStrike}};

// ---- The vulcan ----

constexpr i8 VULCAN_PROFILE[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 100};
constexpr StrikeDesc VULCAN_SHOT{
    .attack = ATTACK_FIXED, .fixedAttack = 10000, .knockBack = 0.5f, .stagger = 1.0f};
constexpr u32 VULCAN_SHOTS = 5;
// The shot count counts on after the last shot: the action ends at this.
constexpr u32 VULCAN_END_COUNT = 75;

u8 VulcanStart(Actor* actor, const IdRow&, ActionRoutine self) {
    if (!HasMotionBytes(actor, 1)) return 0;
    return StartAction(actor, self, SIDE_PARTY, VULCAN_PROFILE);
}

void VulcanAim(Actor* actor, const IdRow& row) {
    CannonApproach(actor, row.id, CastingMotion(actor, MOTION_FROM_TABLE), true);
}

// Scratch word 0 of the vulcan: the shots fired, and once it has detached
// the frames of its linger.
u32& VulcanShotsWord(Actor* actor) {
    return actor->actionScratch[0];
}

void VulcanFire(Actor* actor, const IdRow&) {
    u32& shots = VulcanShotsWord(actor);
    if (actor->actionFlags & ACTION_DETACHED) {
        LingerStep(actor, shots, VULCAN_END_COUNT);
        return;
    }
    KeyFrame f = ReadKeyFrame(actor);
    // A shot at the start of each loop of the motion; each may strike the
    // same member again.
    if (f.key == 0 && f.tick == 0) {
        u8 mask = FindNearestInFront(actor, FacingSign(actor), SIDE_PARTY);
        StrikeTargets(actor, mask, SIDE_PARTY, VULCAN_SHOT);
        PlayActionSound(SOUND_VULCAN);
        actor->hitMask = 0;
        ++shots;
    }
    // The motion loops on until the fifth shot has been fired.
    if (MotionRanOnce(&actor->lastKeyFrame, f) && shots >= VULCAN_SHOTS) Detach(actor, DETACH_STANDS);
}

constexpr Routine<IdRow> VULCAN_ROUTINE{VulcanStart, nullptr, {VulcanAim, VulcanFire}};

// ---- The photon cannon ----

constexpr i8 PHOTON_PROFILE[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 100, 0, 0, 0};
constexpr u8 PHOTON_MOTION = 5;
constexpr StrikeDesc PHOTON_BLAST{.attack = ATTACK_PSYCHIC,
                                  .defence = DEFENCE_PSYCHIC,
                                  .knockBack = 1.0f,
                                  .stagger = 1.0f,
                                  .direction = PUSH_GIVEN,
                                  .roll = ROLL_PLAIN};
constexpr u32 PHOTON_LINGER = 100;
// The blast grows while its radius is below this.
constexpr u32 PHOTON_GROWS_BELOW = 49;

// Phase 1, the charge, is entered by the aim's commit (CommitMove).
constexpr i32 PHOTON_BLAST_RUNNING = 2;
constexpr i32 PHOTON_LINGERING = 3;

u8 PhotonStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartAboveMuzzle(actor, self, PHOTON_PROFILE);
}

void PhotonAim(Actor* actor, const IdRow& row) {
    CannonApproach(actor, row.id, PHOTON_MOTION, false);
}

// The charge, and its release once the motion has run once: the cost is
// paid then; the shot itself does no damage, its blast does.
void PhotonCharge(Actor* actor, const IdRow& row) {
    if (!MotionRanOnce(&actor->lastKeyFrame, ReadKeyFrame(actor))) return;
    AnnounceAbilityOf(actor, row.id);
    u8 mask = FindNearestInFront(actor, FacingSign(actor), SIDE_PARTY);
    const Actor* member = nullptr;
    for (u8 bit = 0; bit < PARTY_SIZE && !member; ++bit)
        if (mask & (1u << bit)) member = CombatantOfSideBit(SIDE_PARTY, bit);
    if (!member) {
        actor->actionPhase = PHOTON_LINGERING;
    } else {
        PlayActionSound(SOUND_PHOTON);
        BlastWords w = BlastWordsOf(actor);
        w.radius = BLAST_START_RADIUS;
        actor->hitMask = 0;
        // At the member's face, but the caster's own mid-height and depth.
        w.x = FaceTowardShooter(member, actor->facingX > 0);
        w.y = BlastWord(actor->y + static_cast<f32>(actor->height >> 1));
        w.z = BlastWord(actor->z);
        actor->actionPhase = PHOTON_BLAST_RUNNING;
    }
    Detach(actor, DETACH_STANDS);
}

void PhotonBlast(Actor* actor, const IdRow&) {
    BlastWords w = BlastWordsOf(actor);
    if (w.radius >= PHOTON_GROWS_BELOW) {
        actor->actionPhase = PHOTON_LINGERING;
        return;
    }
    w.radius += BLAST_GROWTH;
    StrikeBlast(actor, BlastWordsOf(static_cast<const Actor*>(actor)), SIDE_PARTY, PHOTON_BLAST);
}

void PhotonLinger(Actor* actor, const IdRow&) {
    LingerStep(actor, LingerWord(actor), PHOTON_LINGER);
}

void PhotonDraw(const Actor* actor, const IdRow&) {
    BlastReadWords w = BlastWordsOf(actor);
    if (w.radius != 0 && actor->actionPhase == PHOTON_BLAST_RUNNING) DrawBlast(w, true);
}

constexpr Routine<IdRow> PHOTON_ROUTINE{
    PhotonStart, PhotonDraw, {PhotonAim, PhotonCharge, PhotonBlast, PhotonLinger}};

// ---- The missile ----

constexpr i8 MISSILE_PROFILE[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 100};
constexpr i8 MISSILE_BLAST_PROFILE[ELEMENT_COUNT] = {70, 0, 0, 0, 0, 10, 20, 0, 0};
constexpr u8 MISSILE_MOTION = 7;
constexpr f32 MISSILE_BEHIND = 9;
constexpr f32 MISSILE_HEIGHT = 30;
constexpr f32 MISSILE_SPEED = 10;
constexpr f32 MISSILE_MAX_DRIFT = 3;
constexpr f32 MISSILE_NEAR_X = 64;
constexpr f32 MISSILE_FAR_X = 1216;
constexpr u32 FLAME_STEPS = 6;
constexpr u32 MISSILE_LINGER_FRAMES = 83;
constexpr StrikeDesc MISSILE_HIT{.attack = ATTACK_FIXED,
                                 .fixedAttack = 23000,
                                 .knockBack = 2.0f,
                                 .stagger = 1.5f,
                                 .direction = PUSH_GIVEN,
                                 .roll = ROLL_PLAIN};
constexpr StrikeDesc MISSILE_EXPLOSION = MachineBlast(15000, 1.0f, 1.0f);

// The words the missile gives its frame fields: lastKeyFrame holds the
// side it flies to from the launch on, and then the linger count;
// actionFrames the motion's last key frame while it launches, the flame's
// step in flight, and then the blast's radius.
u32& MissileLeftward(Actor* actor) {
    return actor->lastKeyFrame;
}
u32& FlameStep(Actor* actor) {
    return actor->actionFrames;
}

u8 MissileStart(Actor* actor, const IdRow&, ActionRoutine self) {
    // Its launch height is the second motion byte.
    if (!HasMotionBytes(actor, 2)) return 0;
    return StartAction(actor, self, SIDE_PARTY, MISSILE_PROFILE);
}

void MissileAim(Actor* actor, const IdRow& row) {
    ApproachStep(
        actor, SIDE_PARTY, APPROACH_ALONG_X, CommitDesc{0, MISSILE_MOTION, row.id},
        [&] {
            // The target must cross the line of launch at the launcher's
            // height.
            f32 y = actor->y + MotionByte(actor, 1) - 2.4f;
            HitBox line{actor->z - 2.0f, actor->z + 2.0f, 0, ARENA_FAR_X, y + 6.4f, y};
            return TargetInBox(actor, &line, SIDE_PARTY);
        },
        LOST_TARGET_STANDS);
    if (actor->actionPhase == MISSILE_LAUNCHING) actor->actionFrames = 0;
}

void Launch(Actor* actor, const IdRow& row) {
    const Actor* t = TargetOnSide(actor, SIDE_PARTY);
    bool right = actor->facingX > 0;
    MissileFlight m{right ? actor->x - MISSILE_BEHIND : actor->x + MISSILE_BEHIND, actor->y + MISSILE_HEIGHT,
                    actor->z, 0, 0};
    if (t) {
        f32 d = std::max(right ? t->x - m.x : m.x - t->x, 1.0f);
        m.dy = std::clamp((static_cast<f32>(t->height >> 1) + t->y - m.y) / d, -MISSILE_MAX_DRIFT,
                          MISSILE_MAX_DRIFT);
        m.dz = std::clamp((t->z - actor->z) / d, -MISSILE_MAX_DRIFT, MISSILE_MAX_DRIFT);
    }
    StoreMissile(actor, m);
    MissileLeftward(actor) = right ? 0 : 1;
    AnnounceAbilityOf(actor, row.id);
    PlayActionSound(SOUND_LAUNCH);
    actor->actionPhase = MISSILE_IN_FLIGHT;
    FlameStep(actor) = 0;
    Detach(actor, DETACH_STANDS);
}

void MissileLaunching(Actor* actor, const IdRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    // The launcher keeps turning to its target.
    if (const Actor* t = TargetOnSide(actor, SIDE_PARTY)) actor->facingX = t->x - actor->x;
    if (MotionRanOnce(&actor->actionFrames, f)) Launch(actor, row);
}

void MissileFly(Actor* actor, const IdRow&) {
    u32& flame = FlameStep(actor);
    flame = flame < FLAME_STEPS ? flame + 1 : 0;
    MissileFlight m = LoadMissile(actor);
    f32 along = MissileLeftward(actor) ? -1.0f : 1.0f;
    f32 nx = m.x + along * MISSILE_SPEED;
    // It leaves the arena without exploding.
    if (nx > MISSILE_FAR_X || nx < MISSILE_NEAR_X) {
        actor->actionFlags = 0;
        return;
    }
    m.x = nx;
    m.y += m.dy;
    m.z += m.dz;
    StoreMissile(actor, m);
    HitBox box{m.z - 3, m.z + 3, nx - 10, nx + 10, m.y + 3, m.y - 3};
    u8 mask = HitTestBox(&box, SIDE_PARTY, actor);
    if (!mask) return;
    const f32 push[3] = {along, 0, 0};
    StrikeTargets(actor, mask, SIDE_PARTY, MISSILE_HIT, push);
    PlayActionSound(SOUND_EXPLOSION);
    actor->hitMask = 0;
    actor->actionPhase = MISSILE_BLAST;
    actor->actionFrames = 0;
    std::memcpy(actor->actionAttributes, MISSILE_BLAST_PROFILE, sizeof actor->actionAttributes);
}

void MissileBlast(Actor* actor, const IdRow&) {
    u32& radius = actor->actionFrames;
    if (radius >= BLAST_END_RADIUS) {
        actor->actionPhase = MISSILE_LINGER;
        actor->lastKeyFrame = 0;
        return;
    }
    radius += BLAST_GROWTH;
    MissileFlight m = LoadMissile(actor);
    const f32 centre[3] = {m.x, m.y, m.z};
    StrikeBlast(actor, centre, static_cast<f32>(radius), SIDE_PARTY, MISSILE_EXPLOSION);
}

void MissileLinger(Actor* actor, const IdRow&) {
    LingerStep(actor, actor->lastKeyFrame, MISSILE_LINGER_FRAMES);
}

void MissileDraw(const Actor* actor, const IdRow&) {
    MissileFlight m = LoadMissile(actor);
    if (actor->actionPhase == MISSILE_BLAST) {
        graphicsDevice.SetDrawMode(DRAW_MODE_3D_LIT);
        DrawBurstEffect(m.x, m.y, m.z, static_cast<f32>(actor->actionFrames));
        return;
    }
    if (actor->actionPhase != MISSILE_IN_FLIGHT) return;
    bool right = actor->lastKeyFrame == 0;
    DrawEffectMesh(MESH_MISSILE, {m.x, m.y, m.z, 0, (right ? -90 : 90) * DEGREE, 0, 1, 1, 1},
                   DRAW_MODE_3D_LIT);
    // The tail flame just behind it, pulsing in width.
    u32 step = actor->actionFrames;
    f32 f = static_cast<f32>(step < 3 ? step + 2 : 8 - step);
    DrawEffectMesh(MESH_FLAME,
                   {right ? m.x - 10 : m.x + 10, m.y, m.z, 0, 0, (right ? 90 : -90) * DEGREE, f, 0.2f, f},
                   DRAW_MODE_3D_LIT, EFFECT_IMAGE_FLAME);
}

constexpr Routine<IdRow> MISSILE_ROUTINE{
    MissileStart, MissileDraw, {MissileAim, MissileLaunching, MissileFly, MissileBlast, MissileLinger}};

constexpr RoutineEntry ROUTINES[] = {SoleRoutine<46, CANNON_ROUTINE>(), SoleRoutine<45, VULCAN_ROUTINE>(),
                                     SoleRoutine<64, PHOTON_ROUTINE>(), SoleRoutine<66, MISSILE_ROUTINE>()};

} // namespace

MissileFlight LoadMissile(const Actor* actor) {
    const u32* s = actor->actionScratch;
    return {std::bit_cast<f32>(s[0]), std::bit_cast<f32>(s[1]), std::bit_cast<f32>(s[2]),
            std::bit_cast<f32>(s[3]), std::bit_cast<f32>(s[4])};
}

void StoreMissile(Actor* actor, const MissileFlight& m) {
    u32* s = actor->actionScratch;
    s[0] = std::bit_cast<u32>(m.x);
    s[1] = std::bit_cast<u32>(m.y);
    s[2] = std::bit_cast<u32>(m.z);
    s[3] = std::bit_cast<u32>(m.dy);
    s[4] = std::bit_cast<u32>(m.dz);
}

std::span<const RoutineEntry> CannonAbilityRoutines() {
    return ROUTINES;
}
