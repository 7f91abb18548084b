#include "actions/sphere_abilities.h"

#include "actions/target_strike_abilities.h"
#include "base/numeric.h"
#include "battle/area_tests.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "graphics/graphics_device.h"

namespace {

constexpr u16 MESH_SPHERE = 2;
constexpr f32 DEGREE = 3.14159265358979f / 180;
constexpr f32 REACH = 40;

f32 Whole(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

// Its words are a centred effect's, the counter its radius.

// Psychic power against psychic power, never missed nor doubled, thrown
// away from the centre.
void Throw(Actor* caster, Actor* member, f32 knockBack, f32 stagger, bool paralyses) {
    const u32* s = caster->actionScratch;
    const f32 away[3] = {member->x - Whole(s[0]), member->y - Whole(s[1]), member->z - Whole(s[2])};
    i32 damage = ComputeDamage(caster->psychicPower, member->psychicPower, caster->actionAttributes,
                               member->resistances);
    ApplyHit(damage, knockBack, stagger, HIT_NORMAL, away, caster, member);
    if (paralyses) InflictAilments(damage, HIT_NORMAL, member, AILMENT_PARALYSIS);
}
void PlasmaStrike(Actor* caster, Actor* member) {
    Throw(caster, member, 0.2f, 1.5f, true);
}
void LightStrike(Actor* caster, Actor* member) {
    Throw(caster, member, 2.5f, 1.25f, false);
}
void ForceStrike(Actor* caster, Actor* member) {
    Throw(caster, member, 5.0f, 1.5f, false);
}

constexpr SphereRow SPHERE_ROWS[] = {
    {.id = 67,
     .profile = {0, 0, 100, 0, 0, 0, 0, 0, 0},
     .release = RELEASE_IN_REACH,
     .motion = MOTION_STAND,
     .sound = 9,
     .strike = PlasmaStrike,
     .linger = 100,
     .look = SPHERE_TURNING_IMAGE,
     .image = EffectImageQuad(13)},
    {.id = 74,
     .profile = {0, 0, 0, 0, 0, 100, 0, 0, 0},
     .release = RELEASE_AFTER_MOTION,
     .motion = MOTION_FROM_TABLE,
     .sound = 22,
     .strike = LightStrike,
     .linger = 145,
     .look = SPHERE_PLAIN,
     .image = NO_STAGE_TEXTURE},
    {.id = 77,
     .profile = {0, 0, 0, 0, 0, 0, 0, 0, 100},
     .release = RELEASE_ON_KEY_1,
     .motion = MOTION_ATTACK,
     .sound = 13,
     .strike = ForceStrike,
     .linger = 100,
     .look = SPHERE_IMAGE,
     .image = EffectImageQuad(18)},
};

// The phase of the wave: the first after the approach for a wave released
// in reach, else the one after the casting.
i32 WavePhase(const SphereRow& row) {
    return row.release == RELEASE_IN_REACH ? 1 : 2;
}

u8 SphereStart(Actor* actor, const SphereRow& row, ActionRoutine self) {
    if (row.motion == MOTION_FROM_TABLE && !HasMotionBytes(actor, 1)) return 0;
    return StartAction(actor, self, SIDE_PARTY, row.profile);
}

// The wave leaves from the caster's own middle; the cost is paid now.
void Release(Actor* actor, const SphereRow& row) {
    CentredWords w = CentredWordsOf(actor);
    w.x = static_cast<u32>(TruncateToInt(actor->x));
    w.y = static_cast<u32>(TruncateToInt(actor->y)) + (actor->height >> 1);
    w.z = static_cast<u32>(TruncateToInt(actor->z));
    AnnounceAbilityOf(actor, row.id);
    actor->actionPhase = WavePhase(row);
    PlayActionSound(row.sound);
    Detach(actor, DETACH_STANDS);
}

void SphereApproach(Actor* actor, const SphereRow& row) {
    ApproachStep(actor, SIDE_PARTY, APPROACH_WALK, CommitDesc{0, CastingMotion(actor, row.motion), row.id},
                 [&] {
                     // The box is centred on the caster's feet.
                     f32 half = static_cast<f32>(actor->height >> 1) + REACH;
                     HitBox box{actor->z - REACH, actor->z + REACH, actor->x - REACH,
                                actor->x + REACH, actor->y + half,  actor->y - half};
                     return TargetInBox(actor, &box, SIDE_PARTY);
                 });
    if (actor->actionPhase == 1 && row.release == RELEASE_IN_REACH) Release(actor, row);
}

// The casting of the waves that wait: the end of the motion, kept in the
// approach's frame count, or its key frame 1. A motion that comes round
// without key frame 1 would hold the caster for good: the cast ends there,
// nothing paid.
void Cast(Actor* actor, const SphereRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    if (row.release == RELEASE_ON_KEY_1 && f.key == 1) {
        Release(actor, row);
        return;
    }
    if (!MotionRanOnce(&actor->actionFrames, f)) return;
    if (row.release == RELEASE_AFTER_MOTION)
        Release(actor, row);
    else
        EndAction(actor);
}

void Wave(Actor* actor, const SphereRow& row) {
    CentredWords w = CentredWordsOf(actor);
    if (w.counter >= SPHERE_RADIUS) {
        ++actor->actionPhase;
        return;
    }
    w.counter += SPHERE_GROWTH;
    const f32 centre[3] = {Whole(w.x), Whole(w.y), Whole(w.z)};
    u8 found = HitTestBlast(centre, static_cast<f32>(w.counter), SIDE_PARTY, actor);
    StepRehitTimers(actor, w.timers, found, row.strike);
}

void SphereStep(Actor* actor, const SphereRow& row) {
    i32 wave = WavePhase(row);
    if (actor->actionPhase < wave)
        Cast(actor, row);
    else if (actor->actionPhase == wave)
        Wave(actor, row);
    else
        LingerStep(actor, actor->lastKeyFrame, row.linger);
}

void SphereDraw(const Actor* actor, const SphereRow& row) {
    const u32* s = actor->actionScratch;
    u32 r = s[3];
    if (actor->actionPhase != WavePhase(row) || r == 0) return;
    f32 size = 2 * static_cast<f32>(r);
    f32 turn = row.look == SPHERE_TURNING_IMAGE ? static_cast<f32>(r) * DEGREE : 0;
    DrawEffectMesh(MESH_SPHERE, {Whole(s[0]), Whole(s[1]), Whole(s[2]), 0, turn, 0, size, size, size},
                   DRAW_MODE_3D_LIT, row.image);
}

constexpr Routine<SphereRow> SPHERE_ROUTINE{SphereStart, SphereDraw, {SphereApproach, SphereStep}};
constexpr auto SPHERE_ROUTINES = RoutineList<SPHERE_ROWS, SPHERE_ROUTINE>();

} // namespace

std::span<const RoutineEntry> SphereAbilityRoutines() {
    return SPHERE_ROUTINES;
}

std::span<const SphereRow> SphereAbilityRows() {
    return SPHERE_ROWS;
}
