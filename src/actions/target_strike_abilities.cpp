/*
 * Five abilities run as step machines: most steps store the next actionPhase themselves, and a
 * draw routine reads the state that the steps leave behind. A cast fixes the effect's place in
 * actionScratch, and from then on striking and drawing work from those words, so the effect stays
 * put, or keeps its own course, when the target or caster moves. hitMask keeps a member from being
 * struck again; for the pulsing blasts and the whirlwind StepRehitTimers gives the bits back after
 * a delay, while the pillar keeps them. The words mean different things in different abilities, so
 * a step must use the layout its own cast wrote.
 */
#include "actions/target_strike_abilities.h"

#include "actions/blast_engine.h"
#include "base/numeric.h"
#include "battle/area_tests.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"

namespace {

// Sounds.
constexpr u16 SOUND_BURST = 4;
constexpr u16 SOUND_WIND = 10;
constexpr u16 SOUND_FIRE = 20;
constexpr u16 SOUND_LIGHT = 22;

constexpr f32 DEGREE = 3.14159265358979f / 180;
constexpr f32 QUARTER_TURN = 3.14159265358979f / 2;
constexpr u16 MESH_SPHERE = 2;
constexpr u16 MESH_COLUMN = 6;

// The signed step matters: a stored -3 is 0xFFFFFFFD, which converted straight from u32 would read
// as more than four thousand million.
constexpr f32 Whole(u32 w) {
    return static_cast<f32>(static_cast<i32>(w));
}

// Counterpart of Whole: a negative coordinate keeps its bits in the word, and Whole gives back the
// same whole number.
u32 WholeWord(f32 v) {
    return static_cast<u32>(TruncateToInt(v));
}

// The effect's centre: the target's middle, in whole units.
void SetCentre(u32& x, u32& y, u32& z, const Actor* t) {
    x = WholeWord(t->x);
    // y is the target's foot, so half the height is added; the shift rounds down, and a height of
    // 25 adds 12.
    y = WholeWord(t->y) + (t->height >> 1);
    z = WholeWord(t->z);
}

// The casting motion has run once, its last key frame kept in actionFrames
// (these routines have no approach to count).
bool CastDone(Actor* actor) {
    return MotionRanOnce(&actor->actionFrames, ReadKeyFrame(actor));
}

// The release: the cost is paid now, and the effect plays on whatever
// happens to the caster. sound 0 is none (effect 0 is the menus').
void Release(Actor* actor, u8 id, u16 sound, i32 phase) {
    AnnounceAbilityOf(actor, id);
    actor->actionPhase = phase;
    if (sound) PlayActionSound(sound);
    Detach(actor, DETACH_STANDS);
}

// psychicPower serves twice, as the caster's attack and as the member's defence; the caster's
// elements are weighed against the member's resistances.
i32 PsychicDamage(const Actor* caster, const Actor* member) {
    return ComputeDamage(caster->psychicPower, member->psychicPower, caster->actionAttributes,
                         member->resistances);
}

// The casting of the enemies' routines: motion from the table or fixed.
void Raise(Actor* actor, u8 motion) {
    // Storing phase 1 here makes the raise a single call: the next one goes to the cast step,
    // which waits for this motion.
    actor->actionPhase = 1;
    actor->motion = CastingMotion(actor, motion);
}

u8 StartOnParty(Actor* actor, ActionRoutine self, const i8* profile, bool readsMotion) {
    // The fireball alone passes true, since its raise takes the motion from the table. Without the
    // motion bytes the start is refused with 0; the other casters use a fixed motion and need
    // none.
    if (readsMotion && !HasMotionBytes(actor, 1)) return 0;
    return StartAction(actor, self, SIDE_PARTY, profile);
}

// The flat square of a pulsing blast, lying level at its centre's height.
void DrawPulseFloor(f32 x, f32 y, f32 z, u32 c) {
    // The floor grows through the whole pulse while the sphere shrinks again after call 25: 200
    // across at call 25, 392 at call 49.
    f32 size = 8 * static_cast<f32>(c);
    DrawEffectQuad(EFFECT_WORLD_QUAD, EffectImageQuad(15), {x, y, z, QUARTER_TURN, 0, 0, size, size, 1},
                   {0, 0, 1, 1}, DRAW_MODE_3D);
}

// ---- The explosion at the target enemy ----

constexpr i8 EXPLOSION_PROFILE[ELEMENT_COUNT] = {80, 0, 0, 0, 0, 0, 20, 0, 0};
constexpr StrikeDesc EXPLOSION{.attack = ATTACK_PSYCHIC,
                               .knockBack = 2.0f,
                               .stagger = 1.5f,
                               .direction = PUSH_GIVEN,
                               .roll = ROLL_PLAIN};

u8 ExplosionStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartAction(actor, self, SIDE_ENEMIES, EXPLOSION_PROFILE);
}

void ExplosionApproach(Actor* actor, const IdRow& row) {
    ApproachStep(
        actor, SIDE_ENEMIES, APPROACH_ALONG_X, AbilityCommit(row.id, 9),
        [&] {
            // The box covers the full width of the arena in x, so distance does not matter: the
            // approach is over once the target lines up in depth and stands within 24 units of
            // height.
            f32 h = ApproachHalfDepth(actor);
            HitBox lane{actor->z - h, actor->z + h, 0, ARENA_FAR_X, actor->y + 24, actor->y};
            return TargetInBox(actor, &lane, SIDE_ENEMIES);
        },
        LOST_TARGET_STANDS);
}

// A radius of 0 means the blast has not gone off, so the first branch waits for the motion to end.
// After that the radius alone drives the routine, one growth step and one strike a call.
void Explode(Actor* actor, const IdRow&) {
    BlastWords w = BlastWordsOf(actor);
    if (w.radius == 0 && !(actor->actionFlags & ACTION_DETACHED)) {
        if (!RunEndTest(actor, ReadKeyFrame(actor), END_DETACHES)) return;
        // The end of the motion: it goes off only if the target is still in
        // the lane; otherwise it fizzles, the cost spent.
        ++actor->actionFrames;
        f32 h = StrikeHalfDepth(actor);
        // This lane is 32 high against 24 in the approach, so a target that has risen a little
        // since the commit is still caught.
        HitBox lane{actor->z - h, actor->z + h, 0, ARENA_FAR_X, actor->y + 32, actor->y};
        if (!TargetInBox(actor, &lane, SIDE_ENEMIES)) {
            EndAction(actor);
            return;
        }
        PlayActionSound(SOUND_FIRE);
        w.radius = BLAST_START_RADIUS;
        // The centre is taken once, here. The blast does not follow the target afterwards.
        SetCentre(w.x, w.y, w.z, TargetOnSide(actor, SIDE_ENEMIES));
        return;
    }
    // Tested before the growth, so the call that reaches the end radius still strikes with it and
    // the action ends on the call after.
    if (w.radius >= BLAST_END_RADIUS) {
        actor->actionFlags = 0;
        return;
    }
    w.radius += BLAST_GROWTH;
    // The cast picks the read-only overload of BlastWordsOf. It is called after the growth, so the
    // strike uses the new radius.
    StrikeBlast(actor, BlastWordsOf(static_cast<const Actor*>(actor)), SIDE_ENEMIES, EXPLOSION);
}

void ExplosionDraw(const Actor* actor, const IdRow&) {
    BlastReadWords w = BlastWordsOf(actor);
    if (w.radius != 0) DrawBlast(w, false);
}

constexpr Routine<IdRow> EXPLOSION_ROUTINE{ExplosionStart, ExplosionDraw, {ExplosionApproach, Explode}};

// ---- The pulsing blasts: the fireball, and the burst of the gathering light ----

// One call of a pulse: false, doing nothing, once its 49 calls are over.
bool Pulse(Actor* actor, void (*strike)(Actor* actor, Actor* member)) {
    // The counter is raised before the radius is worked out, so the calls see 1 to 49: radius 2 on
    // the first, 50 on the 25th and 2 again on the 49th. The timers are stepped even when nobody
    // is found, because they must count down on those calls too.
    CentredWords w = CentredWordsOf(actor);
    if (w.counter >= 49) return false;
    ++w.counter;
    const f32 centre[3] = {Whole(w.x), Whole(w.y), Whole(w.z)};
    u8 found = HitTestBlast(centre, static_cast<f32>(PulseRadius(w.counter)), SIDE_PARTY, actor);
    StepRehitTimers(actor, w.timers, found, strike);
    return true;
}

// Gives the push direction, not scaled to length 1. The centre lies at the target's middle but the
// member is measured at its foot, so a member 40 high standing where the target stood gets a y of
// about -20.
void AwayFromCentre(const Actor* caster, const Actor* member, f32* out) {
    const u32* s = caster->actionScratch;
    out[0] = member->x - Whole(s[0]);
    out[1] = member->y - Whole(s[1]);
    out[2] = member->z - Whole(s[2]);
}

void FireballStrike(Actor* actor, Actor* member) {
    f32 away[3];
    AwayFromCentre(actor, member, away);
    ApplyHit(PsychicDamage(actor, member), 1.0f, 1.0f, HIT_NORMAL, away, actor, member);
    // Fire frees a bound member, whatever damage the hit did.
    member->ailments &= static_cast<u8>(~AILMENT_BIND);
}

void BurstStrike(Actor* actor, Actor* member) {
    f32 away[3];
    AwayFromCentre(actor, member, away);
    // Neither side's power counts here. The draw is made anew for each member struck, so two
    // members caught by one burst can take different damage.
    ApplyHit(BurstDamage(platform::Random()), 1.0f, 1.0f, HIT_NORMAL, away, actor, member);
}

// Shared by the fireball and the burst. With a counter of 0, before the first pulse call, both the
// sphere and the floor have size 0.
void DrawPulse(const Actor* actor, u16 image, bool tumbles) {
    const u32* s = actor->actionScratch;
    u32 c = s[3];
    f32 size = 2 * static_cast<f32>(PulseRadius(c));
    f32 x = Whole(s[0]), y = Whole(s[1]), z = Whole(s[2]);
    // Advances 32 degrees a call and wraps: call 12 gives 384, so 24. It shows only when tumbles
    // is set.
    f32 a = static_cast<f32>((32 * c) % 360);
    EffectPlace sphere{x, y, z, 0, 0, 0, size, size, size};
    if (tumbles) {
        sphere.rotX = (a + 32) * DEGREE;
        sphere.rotY = (a + 74) * DEGREE;
    }
    DrawEffectMesh(MESH_SPHERE, sphere, DRAW_MODE_3D_LIT, image);
    DrawPulseFloor(x, y, z, c);
}

constexpr i8 FIRE_PROFILE[ELEMENT_COUNT] = {100, 0, 0, 0, 0, 0, 0, 0, 0};

u8 FireballStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartOnParty(actor, self, FIRE_PROFILE, true);
}
void FireballRaise(Actor* actor, const IdRow&) {
    Raise(actor, MOTION_FROM_TABLE);
}
void FireballCast(Actor* actor, const IdRow& row) {
    if (!CastDone(actor)) return;
    CentredWords w = CentredWordsOf(actor);
    // With no target left the centre words stay as they were, and the release still goes ahead and
    // is paid.
    if (const Actor* t = TargetOnSide(actor, SIDE_PARTY)) SetCentre(w.x, w.y, w.z, t);
    Release(actor, row.id, SOUND_FIRE, 2);
}
void FireballBlast(Actor* actor, const IdRow&) {
    // Pulse refuses the 50th call, so the move to the linger happens on a call that strikes
    // nobody.
    if (!Pulse(actor, FireballStrike)) actor->actionPhase = 3;
}
void LingerHundred(Actor* actor, const IdRow&) {
    LingerStep(actor, actor->lastKeyFrame, 100);
}
void FireballDraw(const Actor* actor, const IdRow&) {
    if (actor->actionPhase == 2) DrawPulse(actor, EffectImageQuad(16), false);
}

constexpr Routine<IdRow> FIREBALL_ROUTINE{
    FireballStart, FireballDraw, {FireballRaise, FireballCast, FireballBlast, LingerHundred}};

// ---- The whirlwind ----

constexpr u8 CAST_MOTION = 5;
// Half the width of the struck box, which matches the 160 that the column is drawn wide.
constexpr f32 WIND_REACH = 80;
// The struck box is far taller than the 256 drawn, so a member above the visible column is still
// hit.
constexpr f32 COLUMN_HEIGHT = 1000;

} // namespace

// The references point into actionScratch, so writing through them changes the actor. The depth is
// word 1 here but word 2 in CentredWords; the two layouts must not be mixed within one routine.
WindWords WindWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3], s[4]};
}

namespace {

// Struck without knock-back; it marks the member itself, since direct
// damage marks nobody.
void WhirlwindStrike(Actor* actor, Actor* member) {
    actor->hitMask |= static_cast<u8>(1u << member->slot);
    ApplyDirectDamage(PsychicDamage(actor, member), member);
    member->ailments &= static_cast<u8>(~AILMENT_BIND);
}

u8 WhirlwindStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartOnParty(actor, self, FIRE_PROFILE, false);
}
void RaiseFixed(Actor* actor, const IdRow&) {
    Raise(actor, CAST_MOTION);
}
void WhirlwindCast(Actor* actor, const IdRow& row) {
    if (!CastDone(actor)) return;
    WindWords w = WindWordsOf(actor);
    // It comes from one end of the arena or the other.
    if (platform::Random() & 4) {
        w.x = 1280;
        w.leftward = 1;
    }
    // Only the depth comes from the target: the whirlwind crosses the lane where the target stood
    // at the release. The start from the near end writes neither x nor leftward, relying on both
    // words being 0 already.
    if (const Actor* t = TargetOnSide(actor, SIDE_PARTY)) w.z = WholeWord(t->z);
    Release(actor, row.id, 0, 2);
}
void WhirlwindCross(Actor* actor, const IdRow&) {
    WindWords w = WindWordsOf(actor);
    // Climbs by 30 through 360 and then drops to 0, so one round takes 13 calls.
    w.angle = w.angle < 360 ? w.angle + 30 : 0;
    // Both ways take 55 moves. Rightward x runs from 0 to 1100, the first value not below 1088;
    // leftward it runs from 1280 to 180, the first below 193. The next call moves nothing and sets
    // phase 3.
    if (!w.leftward) {
        if (w.x < 1088)
            w.x += 20;
        else
            actor->actionPhase = 3;
    } else if (w.x < 193) {
        actor->actionPhase = 3;
    } else {
        w.x -= 20;
    }
    // The call that has just set phase 3 also comes through here, so the whirlwind strikes once
    // more at its last place.
    f32 x = Whole(w.x), z = Whole(w.z);
    HitBox box{z - WIND_REACH, z + WIND_REACH, x - WIND_REACH, x + WIND_REACH, COLUMN_HEIGHT, 0};
    u8 found = HitTestBox(&box, SIDE_PARTY, actor);
    if (found) PlayActionSound(SOUND_WIND);
    StepRehitTimers(actor, w.timers, found, WhirlwindStrike);
}
void WhirlwindLinger(Actor* actor, const IdRow&) {
    LingerStep(actor, actor->lastKeyFrame, 80);
}
void WhirlwindDraw(const Actor* actor, const IdRow&) {
    if (actor->actionPhase != 2) return;
    const u32* s = actor->actionScratch;
    DrawEffectMesh(MESH_COLUMN,
                   {Whole(s[0]), 128, Whole(s[1]), 0, static_cast<f32>(s[3]) * DEGREE, 0, 160, 256, 160},
                   DRAW_MODE_3D_LIT, EffectImageQuad(19));
}

constexpr Routine<IdRow> WHIRLWIND_ROUTINE{
    WhirlwindStart, WhirlwindDraw, {RaiseFixed, WhirlwindCast, WhirlwindCross, WhirlwindLinger}};

// ---- The pillar of light ----

constexpr u32 PILLAR_CALLS = 10;
// Half the width gained per call: 4 on the first, 40 on the tenth. PillarDraw uses 8 per call, the
// full width of the same box.
constexpr f32 PILLAR_GROWTH = 4;

// Does the work of Release by hand, without a sound, since the light's sound waits for the first
// growth step. Words 0 and 1 hold x and z, and word 2 counts the growth calls.
void PillarCast(Actor* actor, const IdRow& row) {
    if (!CastDone(actor)) return;
    u32* s = actor->actionScratch;
    if (const Actor* t = TargetOnSide(actor, SIDE_PARTY)) {
        s[0] = WholeWord(t->x);
        s[1] = WholeWord(t->z);
    }
    AnnounceAbilityOf(actor, row.id);
    actor->actionPhase = 2;
    Detach(actor, DETACH_STANDS);
}
// Each member struck once: the pillar never lets go of the hit mask.
void PillarGrow(Actor* actor, const IdRow&) {
    u32* s = actor->actionScratch;
    u32& c = s[2];
    // Ten calls grow and strike; the eleventh only moves on to the linger.
    if (c >= PILLAR_CALLS) {
        actor->actionPhase = 3;
        return;
    }
    if (c == 0) PlayActionSound(SOUND_LIGHT);
    ++c;
    f32 r = PILLAR_GROWTH * static_cast<f32>(c), x = Whole(s[0]), z = Whole(s[1]);
    HitBox box{z - r, z + r, x - r, x + r, COLUMN_HEIGHT, 0};
    u8 found = HitTestBox(&box, SIDE_PARTY, actor);
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (found & (1u << i)) {
            Actor* m = CombatantOfSideBit(SIDE_PARTY, i);
            actor->hitMask |= static_cast<u8>(1u << i);
            ApplyDirectDamage(PsychicDamage(actor, m), m);
        }
}
void PillarLinger(Actor* actor, const IdRow&) {
    LingerStep(actor, actor->lastKeyFrame, 134);
}
void PillarDraw(const Actor* actor, const IdRow&) {
    if (actor->actionPhase != 2) return;
    const u32* s = actor->actionScratch;
    f32 w = 8 * static_cast<f32>(s[2]);
    DrawEffectMesh(MESH_COLUMN, {Whole(s[0]), 128, Whole(s[1]), 0, 0, 0, w, 256, w}, DRAW_MODE_3D_LIT);
}

constexpr Routine<IdRow> PILLAR_ROUTINE{
    WhirlwindStart, PillarDraw, {RaiseFixed, PillarCast, PillarGrow, PillarLinger}};

// ---- The gathering light ----

constexpr i8 LIGHT_PROFILE[ELEMENT_COUNT] = {0, 0, 0, 0, 0, 0, 0, 0, 100};
constexpr u32 GATHERING_CALLS = 40;

u8 GatheringStart(Actor* actor, const IdRow&, ActionRoutine self) {
    return StartOnParty(actor, self, LIGHT_PROFILE, false);
}
void GatheringRaise(Actor* actor, const IdRow&) {
    Raise(actor, MOTION_ATTACK);
}
// Released on key frame 1; a motion that comes round without it would hold
// the caster for good, so the cast ends there, nothing paid.
void GatheringCast(Actor* actor, const IdRow& row) {
    KeyFrame f = ReadKeyFrame(actor);
    // While another key frame shows, the cast only checks whether the motion has come round. The
    // centre is read at the release, so it is where the target stands then and not where it stood
    // at the start.
    if (f.key != 1) {
        if (MotionRanOnce(&actor->actionFrames, f)) EndAction(actor);
        return;
    }
    CentredWords w = CentredWordsOf(actor);
    if (const Actor* t = TargetOnSide(actor, SIDE_PARTY)) SetCentre(w.x, w.y, w.z, t);
    Release(actor, row.id, SOUND_LIGHT, 2);
}
void Gather(Actor* actor, const IdRow&) {
    CentredWords w = CentredWordsOf(actor);
    // Forty calls are counted while the squares shrink; the next one starts the burst.
    if (w.counter < GATHERING_CALLS) {
        ++w.counter;
        return;
    }
    actor->actionPhase = 3;
    // The burst uses the same counter word and must start from 0. Left at 40, Pulse would begin at
    // radius 18 and be over after nine calls.
    w.counter = 0;
    PlayActionSound(SOUND_BURST);
}
void Burst(Actor* actor, const IdRow&) {
    if (!Pulse(actor, BurstStrike)) actor->actionPhase = 4;
}
// Phase 3 draws the burst, phase 2 the gathering. The squares' side is 8 times the calls left: 320
// at count 0, 160 at 20, nothing at 40. The min keeps the unsigned subtraction from wrapping.
void GatheringDraw(const Actor* actor, const IdRow&) {
    const u32* s = actor->actionScratch;
    if (actor->actionPhase == 3) {
        DrawPulse(actor, EffectImageQuad(13), true);
        return;
    }
    if (actor->actionPhase != 2) return;
    // Three crossed squares shrinking onto the centre.
    f32 size = 8 * static_cast<f32>(GATHERING_CALLS - std::min(s[3], GATHERING_CALLS));
    f32 x = Whole(s[0]), y = Whole(s[1]), z = Whole(s[2]);
    // One quarter turn about each axis, so the three squares stand at right angles to one another.
    const f32 turns[3][3] = {{QUARTER_TURN, 0, 0}, {0, QUARTER_TURN, 0}, {0, 0, QUARTER_TURN}};
    for (const auto& r : turns)
        DrawEffectQuad(EFFECT_WORLD_QUAD, EffectImageQuad(17), {x, y, z, r[0], r[1], r[2], size, size, 1},
                       {0, 0, 1, 1}, DRAW_MODE_3D);
}

constexpr Routine<IdRow> GATHERING_ROUTINE{
    GatheringStart, GatheringDraw, {GatheringRaise, GatheringCast, Gather, Burst, LingerHundred}};

constexpr RoutineEntry ROUTINES[] = {SoleRoutine<29, EXPLOSION_ROUTINE>(),
                                     SoleRoutine<63, FIREBALL_ROUTINE>(),
                                     SoleRoutine<72, WHIRLWIND_ROUTINE>(), SoleRoutine<73, PILLAR_ROUTINE>(),
                                     SoleRoutine<80, GATHERING_ROUTINE>()};

} // namespace

// References into actionScratch, so a CentredWords held by value still writes the actor's own
// words. AwayFromCentre and the draw routines read the same words by index, so the order here must
// match theirs.
CentredWords CentredWordsOf(Actor* actor) {
    u32* s = actor->actionScratch;
    return {s[0], s[1], s[2], s[3], s[4]};
}

// A member in found is struck whatever its timer says, so found must leave out those still in the
// hit mask. Struck on call 1, a member gets 25; calls 2 to 26 count that down to 0, and the 26th
// clears its bit.
void StepRehitTimers(Actor* actor, u32& timers, u8 found, void (*strike)(Actor* actor, Actor* member)) {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        // Member i owns byte i of the word: member 1 uses bits 8 to 15. A 32-bit word has room for
        // four members.
        u32 shift = 8u * i;
        u32 timer = (timers >> shift) & 0xFF;
        if (found & (1u << i)) {
            if (Actor* m = CombatantOfSideBit(SIDE_PARTY, i)) strike(actor, m);
            timer = REHIT_CALLS;
        } else if (timer != 0 && --timer == 0) {
            actor->hitMask &= static_cast<u8>(~(1u << i));
        }
        // Clears this member's byte and puts the new value in, leaving the other members' bytes
        // alone.
        timers = (timers & ~(0xFFu << shift)) | timer << shift;
    }
}

// The remainder gives a percentage from 80 to 120 of 50,000,000: a draw of 45 leaves 4, so 84
// percent, which is 42,000,000.
i32 BurstDamage(u32 draw) {
    // 120 x 50,000,000 is past 32 bits; the quotient is not.
    i64 damage = static_cast<i64>(draw % 41 + 80) * 50000000 / 100;
    return static_cast<i32>(damage);
}

std::span<const RoutineEntry> TargetStrikeAbilityRoutines() {
    return ROUTINES;
}
