/*
 * Supplies the steps that action routines are built from: finding a target, approaching it,
 * committing the move, striking, ending and drawing effects. BeginAction resets the actor's action
 * fields, and the later steps read and change those fields, so it has to run before them. The
 * reach tests turn the actor as they succeed, and CommitMove then pays the costs and moves on to
 * phase 1. A strike passes from StrikeBox through StrikeTargets to damage, roll, hit and ailments
 * for each target found. RunRoutine takes cleared actionFlags as a request to start, so ending an
 * action means setting them to 0.
 */
#include "actions/action_frame.h"

#include <cmath>
#include <cstring>

#include "actions/ability_table.h"

#include "audio/sound_effect_pool.h"
#include "base/string_util.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "platform/crt.h"
#include "platform/encoding.h"

namespace {

// The ailments a blow may pass on, in the order they are drawn for.
constexpr u8 PASSED_AILMENTS[] = {AILMENT_POISON, AILMENT_PARALYSIS, AILMENT_BIND, AILMENT_SLOW,
                                  AILMENT_STUN};

// A firing line from `ahead` units beyond the actor to the arena's end on
// the side of the target, over the heights given.
bool InLineReach(Actor* actor, u8 side, f32 yLow, f32 yHigh) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t) return false;
    f32 dx = t->x - actor->x;
    f32 ahead = actor->reach[0];
    f32 zHalf = ApproachHalfDepth(actor);
    // The initialiser lists the z pair first, then the x pair filled in below, then the upper
    // height before the lower one.
    HitBox line{actor->z - zHalf, actor->z + zHalf, 0, 0, actor->y + yHigh, actor->y + yLow};
    if (dx > 0) {
        line.xMin = actor->x + ahead;
        line.xMax = ARENA_FAR_X;
    } else {
        line.xMin = 0;
        line.xMax = actor->x - ahead;
    }
    if (!BoxMeetsActor(&line, t)) return false;
    // A target at exactly the same x counts as left, matching the box chosen above. The -1 keeps
    // facingX from being 0, which would give PUSH_FACING a direction of no length.
    actor->facingX = dx != 0 ? dx : -1.0f;
    actor->facingZ = 0;
    return true;
}

} // namespace

// ---- Sides and targets ----

u8 OpposingSide(const Actor* actor) {
    return actor->slot < PARTY_SIZE ? SIDE_ENEMIES : SIDE_PARTY;
}

Actor* TargetOnSide(const Actor* actor, u8 side) {
    u8 t = actor->target;
    // The range test also covers a target value that names no combatant, so callers need only the
    // null check.
    bool onSide = side == SIDE_PARTY ? t < PARTY_SIZE : t >= FIRST_ENEMY_SLOT && t < COMBATANT_SLOTS;
    return onSide ? CombatantOfSlot(t) : nullptr;
}

// Bits count from 0 within their side, so bit 0 is the first party member or the first enemy, not
// a combatant slot number.
Actor* CombatantOfSideBit(u8 side, u8 bit) {
    if (side == SIDE_PARTY) return bit < PARTY_SIZE ? &partyBlock.members[bit] : nullptr;
    return bit < ENEMY_SLOTS ? &battleState.enemies[bit] : nullptr;
}

// ---- Motion bytes ----

const AbilityEntry* RunningAbilityEntry(const Actor* actor) {
    if (actor->abilities.Empty() || actor->abilitySlot >= actor->abilityCount) return nullptr;
    return &actor->abilities[actor->abilitySlot];
}

// With a motionIndex of 10 and a count of 3 the table must hold at least 13 bytes, and MotionByte
// may then be asked for k from 0 to 2.
bool HasMotionBytes(const Actor* actor, u8 count) {
    const AbilityEntry* entry = RunningAbilityEntry(actor);
    if (!entry || actor->motionTable.Empty()) return false;
    return static_cast<u32>(entry->motionIndex) + count <= actor->motionTableLength;
}

u8 MotionByte(const Actor* actor, u8 k) {
    const AbilityEntry* entry = RunningAbilityEntry(actor);
    if (!entry || actor->motionTable.Empty()) return 0;
    u32 index = static_cast<u32>(entry->motionIndex) + k;
    return index < actor->motionTableLength ? actor->motionTable[index] : 0;
}

// A table byte of 16 gives motion 11. A missing byte reads as 0 and wraps to 251, so a routine
// using MOTION_FROM_TABLE should first check HasMotionBytes(actor, 1).
u8 CastingMotion(const Actor* actor, u8 motion) {
    return motion == MOTION_FROM_TABLE ? static_cast<u8>(MotionByte(actor, 0) - 5) : motion;
}

u8 SideOfAbility(u8 id) {
    return id < FIRST_ENEMY_ABILITY ? SIDE_ENEMIES : SIDE_PARTY;
}

// ---- Boxes ----

f32 SideSign(f32 value) {
    return value > 0 ? 1.0f : -1.0f;
}

// For an actor at x 100 with ahead 10 and length 30, the box spans 110 to 140 on the right and 60
// to 90 on the left. xMin stays below xMax on both sides as long as length is positive.
HitBox AheadBox(const Actor* actor, f32 sign, f32 ahead, f32 length, f32 yLow, f32 yHigh, f32 zHalf) {
    HitBox box{actor->z - zHalf, actor->z + zHalf, 0, 0, actor->y + yHigh, actor->y + yLow};
    if (sign > 0) {
        box.xMin = actor->x + ahead;
        box.xMax = actor->x + ahead + length;
    } else {
        box.xMax = actor->x - ahead;
        box.xMin = actor->x - ahead - length;
    }
    return box;
}

// ---- Shared routines ----

void AnnounceAbility(Actor* actor, u16 cost, const char* name) {
    StringUtil::CopyBounded(battleState.abilityBanner, name ? name : "", sizeof battleState.abilityBanner);
    battleState.bannerTimer = 255;
    // A value of 0 would empty the gauge instead of spending nothing.
    if (cost != 0) AdjustGauges(actor, GAUGE_AP, -static_cast<i32>(cost));
}

namespace {

// Adds sign shots of the weapon's ammunition to its gauge.
void ChangeAmmo(Actor* actor, i32 sign) {
    // The top two bits choose the gauge and the low six bits are the EN cost per shot: 0xC5 spends
    // 5 EN. The GB and RB kinds change by one and ignore the low bits.
    switch (actor->ammoKind & 0xC0) {
    case 0x40:
        AdjustGauges(actor, GAUGE_GB, sign);
        break;
    case 0x80:
        AdjustGauges(actor, GAUGE_RB, sign);
        break;
    case 0xC0:
        // An EN weapon of cost 0 spends nothing; passing 0 on would empty
        // the gauge.
        if (actor->ammoKind & 0x3F)
            AdjustGauges(actor, GAUGE_EN, sign * static_cast<i32>(actor->ammoKind & 0x3F));
        break;
    default:
        break;
    }
}

} // namespace

void ConsumeAmmo(Actor* actor) {
    ChangeAmmo(actor, -1);
}

// Mirrors what CommitMove spends under COMMIT_ABILITY. Ammunition spent under COMMIT_AMMO is not
// returned, and nothing records that a refund was made, so call it once per commit.
void RefundCommit(Actor* actor, u8 id) {
    u16 cost = AbilityCostOf(id).apCost;
    if (cost != 0) AdjustGauges(actor, GAUGE_AP, static_cast<i32>(cost));
    if (IsWeaponTechniqueId(id)) ChangeAmmo(actor, 1);
}

// Moves bits 3 and 4 of traits down to bits 0 and 1, so 0x10 gives mask 2. Only the ailments on
// those two bits can come from traits; others need a mask in the strike's row.
u8 AttackAilmentMask(u8 traits) {
    return (traits >> 3) & 3;
}

void InflictAilments(i32 damage, u8 hitKind, Actor* target, u8 mask) {
    // Leaving on a miss also keeps a miss away from the shift below, which counts on hitKind being
    // at least 1.
    if (damage <= 0 || hitKind == HIT_MISS || mask == 0 || target->hp == 0) return;
    // 5 % for each ailment on a hit, 10 % on a critical.
    u8 chance = static_cast<u8>(100u << (hitKind - 1));
    // Each ailment in the mask gets its own draw, so one blow may pass on several. Ailments
    // outside the mask use up no random number.
    u8 drawn = 0;
    for (u8 bit : PASSED_AILMENTS)
        if ((mask & bit) && platform::Random() % 2000 < chance) drawn |= bit;
    SetStatusFlags(target, drawn, 1, 1, 1, 1, 1);
}

bool TargetInBox(Actor* actor, const HitBox* box, u8 side) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t || !BoxMeetsActor(box, t)) return false;
    // facingX takes the signed distance to the target, not a unit sign, and the lifting push rules
    // scale with it.
    actor->facingX = t->x - actor->x;
    actor->facingZ = 0;
    return true;
}

bool TargetInAheadBox(Actor* actor, const AheadShape& shape, u8 side) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t) return false;
    // The target is looked up here to choose the side of the box; TargetInBox looks it up again
    // for the hit test and the turn.
    HitBox box = AheadBox(actor, SideSign(t->x - actor->x), shape, ApproachHalfDepth(actor));
    return TargetInBox(actor, &box, side);
}

bool InMeleeReach(Actor* actor, u8 side) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t) return false;
    f32 dx = t->x - actor->x;
    const u8* r = actor->reach;
    // The reach bytes are start distance, height, doubled length and thickness. With {10, 20, 61,
    // 15} the box starts 10 ahead, is 30 long because the shift drops the odd unit, and covers
    // heights 19 to 34 above the actor's y.
    HitBox box = AheadBox(actor, SideSign(dx), r[0], static_cast<f32>(r[2] >> 1), r[1] - 1.0f,
                          r[1] - 1.0f + r[3], ApproachHalfDepth(actor));
    if (!BoxMeetsActor(&box, t)) return false;
    actor->facingX = dx != 0 ? dx : -1.0f;
    actor->facingZ = 0;
    return true;
}

bool InGunReach(Actor* actor, u8 side) {
    // The firing line is a band one unit thick: a reach[1] of 20 tests heights 19 to 20 above the
    // actor's y.
    return InLineReach(actor, side, actor->reach[1] - 1.0f, actor->reach[1]);
}

bool InCannonReach(Actor* actor, u8 side) {
    // The band covers the actor's own full height, so reach[1] plays no part here.
    return InLineReach(actor, side, 0, actor->height);
}

// ---- The steps ----

u8 StartAction(Actor* actor, ActionRoutine self, u8 side, const i8* profile) {
    if (!TargetOnSide(actor, side)) return 0;
    return BeginAction(actor, self, profile);
}

// Only ACTION_STARTED is added to the flags, while the phase, counters, scratch words and hit mask
// are cleared. Views of the scratch words therefore start at 0, which PlayOnce and LingerStep rely
// on.
u8 BeginAction(Actor* actor, ActionRoutine self, const i8* profile) {
    actor->actionFlags |= ACTION_STARTED;
    actor->actionPhase = 0;
    actor->actionFrames = 0;
    actor->lastKeyFrame = 0;
    std::memset(actor->actionScratch, 0, sizeof actor->actionScratch);
    const i8* from = profile ? profile : actor->attackAttributes;
    // A caller may pass the actor's own actionAttributes to keep them; copying them onto
    // themselves would give memcpy overlapping ranges.
    if (from != actor->actionAttributes)
        std::memcpy(actor->actionAttributes, from, sizeof actor->actionAttributes);
    actor->actionStage = 0;
    actor->hitMask = 0;
    actor->actionRoutine = self;
    return 1;
}

// Without an object layer the result is key 0, tick 0, which MotionRanOnce takes as finished, so
// an action waiting on its motion still ends.
KeyFrame ReadKeyFrame(const Actor* actor) {
    KeyFrame frame{0, 0};
    if (battleState.objectLayer)
        battleState.objectLayer->GetAnimationState(nullptr, &frame.key, &frame.tick, actor->slot);
    return frame;
}

// Only the key in the high byte of last is compared. After key 3, tick 2 was noted as 0x0302, key
// 3, tick 3 continues, while key 0 or key 3, tick 0 means the motion came round. Call it at most
// once per frame: a second call on the same tick 0 would report the end. Right after BeginAction,
// key 0, tick 0 also reports it.
bool MotionRanOnce(u32* last, KeyFrame frame) {
    u32 lastKey = *last >> 8;
    if (frame.key < lastKey || (frame.key == lastKey && frame.tick == 0)) return true;
    *last = static_cast<u32>(frame.key) << 8 | frame.tick;
    return false;
}

// The hit mask and scratch words keep their values until the next BeginAction clears them.
void EndAction(Actor* actor) {
    actor->motion = MOTION_STAND;
    actor->actionFlags = 0;
}

bool RunEndTest(Actor* actor, KeyFrame frame, MotionEnd end) {
    if (!MotionRanOnce(&actor->lastKeyFrame, frame)) return false;
    if (end == END_DETACHES)
        Detach(actor, DETACH_STANDS);
    else
        EndAction(actor);
    return true;
}

// True on every tick of the key frame, not just its first, so an effect meant to happen once needs
// its own flag or a tick test.
bool KeyFrameReached(const Actor* actor, u8 key) {
    return ReadKeyFrame(actor).key == key;
}

void Detach(Actor* actor, u8 rule) {
    if (rule & DETACH_STANDS) actor->motion = MOTION_STAND;
    if (rule & DETACH_CLEARS_HITS) actor->hitMask = 0;
    // ACTION_STARTED is kept, so RunRoutine goes on running the phases until the routine clears
    // the flags itself.
    actor->actionFlags |= ACTION_DETACHED;
}

// With counter at 0 and until at 30, thirty calls count and the thirty-first ends the action. The
// motion is left as it is, unlike in RecoverHolding.
bool LingerStep(Actor* actor, u32& counter, u32 until) {
    if (counter >= until) {
        actor->actionFlags = 0;
        return true;
    }
    ++counter;
    return false;
}

void ShowStep(const Actor* actor, u8 step) {
    if (battleState.objectLayer) battleState.objectLayer->SetAnimationStep(step, actor->slot);
}

void RecoverHolding(Actor* actor, u32& calls, u32 until, u8 step) {
    if (calls >= until) {
        EndAction(actor);
        return;
    }
    ShowStep(actor, step);
    ++calls;
}

void AnnounceAbilityOf(Actor* actor, u8 id) {
    AnnounceAbility(actor, AbilityCostOf(id).apCost, AbilityNameOf(id));
}

// The commit does not check that the AP or ammunition suffices. Setting both flags for a weapon
// technique would spend two shots.
void CommitMove(Actor* actor, const CommitDesc& commit) {
    if (commit.flags & COMMIT_ABILITY) {
        AnnounceAbilityOf(actor, commit.ability);
        if (IsWeaponTechniqueId(commit.ability)) ConsumeAmmo(actor);
    }
    if (commit.flags & COMMIT_AMMO) ConsumeAmmo(actor);
    // The strike phase begins on the next call, since RunRoutine has already chosen the phase for
    // this one.
    actor->actionPhase = 1;
    actor->motion = commit.motion;
}

void StepTowardTarget(Actor* actor, ApproachMove move) {
    bool stepped = move == APPROACH_WALK ? ApproachTarget(actor) : ApproachTargetAlongX(actor);
    if (!stepped) EndAction(actor);
}

// ---- Striking ----

namespace {

u16 AttackStat(const Actor* actor, const StrikeDesc& desc) {
    switch (desc.attack) {
    case ATTACK_FIXED:
        return desc.fixedAttack;
    case ATTACK_PSYCHIC:
        return actor->psychicPower;
    case ATTACK_PSYCHIC_SCALED:
        return static_cast<u16>(ApplyFactor(actor->psychicPower, PSYCHIC_ATTACK_SCALE));
    default:
        return actor->strength;
    }
}

// The facing direction is filled in first, so PUSH_GIVEN without a given direction falls back to
// it. The vector is not normalised: a facingX of 40 gives a lift of 400 under PUSH_LIFT_ABS.
void PushDirection(const Actor* actor, const Actor* target, const StrikeDesc& desc, const f32* given,
                   f32* out) {
    out[0] = actor->facingX;
    out[1] = 0;
    out[2] = 0;
    switch (desc.direction) {
    case PUSH_AWAY_X:
        out[0] = target->x - actor->x;
        break;
    case PUSH_AWAY_XZ:
        out[0] = target->x - actor->x;
        out[2] = target->z - actor->z;
        break;
    case PUSH_LIFT_ABS:
        out[1] = PUSH_LIFT * std::fabs(actor->facingX);
        break;
    case PUSH_LIFT_SIGNED:
        out[1] = PUSH_LIFT * actor->facingX;
        break;
    case PUSH_GIVEN:
        if (given) std::memcpy(out, given, 3 * sizeof(f32));
        break;
    default:
        break;
    }
}

void PassAilments(Actor* actor, Actor* target, const AilmentDesc& rule, i32 damage, u8 hitKind) {
    u8 mask = 0;
    switch (rule.rule) {
    case AILMENTS_TRAITS:
        mask = AttackAilmentMask(actor->traits);
        break;
    case AILMENTS_MASK:
        mask = rule.mask;
        break;
    case AILMENTS_MASK_HALF_CHANCE:
        // One draw per target, whether or not the ailment could take.
        if (platform::Random() & 0x04)
            mask = rule.mask;
        else
            return;
        break;
    default:
        return;
    }
    InflictAilments(damage, hitKind, target, mask);
}

} // namespace

// The choice matters for weak blows. A raw damage of 1 with a factor of 0.5 truncates to 0, which
// InflictAilments refuses, whereas the damage before the factor still lets the ailment be drawn.
void PassStrikeAilments(Actor* actor, Actor* target, const StrikeDesc& desc, StrikeDamages dealt,
                        u8 hitKind) {
    PassAilments(actor, target, desc.ailments,
                 desc.ailments.damage == AILMENT_DAMAGE_BEFORE_FACTOR ? dealt.raw : dealt.damage, hitKind);
}

StrikeDamages StrikeDamage(const Actor* actor, const Actor* target, const StrikeDesc& desc) {
    u16 defence = desc.defence == DEFENCE_PSYCHIC ? target->psychicPower : target->defence;
    const i8* elements = desc.elements == ELEMENTS_WEAPON ? actor->attackAttributes : actor->actionAttributes;
    i32 raw = ComputeDamage(AttackStat(actor, desc), defence, elements, target->resistances);
    // A factor of 0 leaves the damage whole instead of cancelling it. With a factor of 0.5, a raw
    // 25 becomes 12.
    i32 damage = desc.factor != 0 ? ApplyFactor(raw, desc.factor) : raw;
    return {raw, damage};
}

// Does no hit test and leaves hitMask alone, so a caller that brings its own mask decides who may
// be struck again.
void StrikeTargets(Actor* actor, u8 mask, u8 side, const StrikeDesc& desc, const f32* given) {
    for (u8 bit = 0; bit < 8; ++bit) {
        if (!(mask & (1u << bit))) continue;
        Actor* target = CombatantOfSideBit(side, bit);
        if (!target) continue;
        StrikeDamages dealt = StrikeDamage(actor, target, desc);
        u8 hitKind = desc.roll == ROLL_PLAIN ? HIT_NORMAL : RollHit(actor, target);
        // A true result also skips the ailments and afterEach for this target. The damage and roll
        // are already worked out, so the random draw of the roll has been used.
        if (desc.onTarget && desc.onTarget(actor, target, hitKind)) continue;
        f32 direction[3];
        PushDirection(actor, target, desc, given, direction);
        ApplyHit(dealt.damage >> desc.damageShift, desc.knockBack, desc.stagger, hitKind, direction, actor,
                 target);
        // Runs after ApplyHit, so the hp test in InflictAilments sees the target as the hit left
        // it.
        PassStrikeAilments(actor, target, desc, dealt, hitKind);
        if (desc.afterEach) desc.afterEach(actor, target, hitKind);
    }
}

void PlayActionSound(u16 effect) {
    soundEffectPool.Play(0, effect);
}

void PlayOnce(u32& played, u16 effect) {
    if (played != 0) return;
    played = 1;
    PlayActionSound(effect);
}

u8 StrikeBox(Actor* actor, const HitBox& box, u8 side, const StrikeDesc& desc, SoundDesc sound,
             const f32* given) {
    // Must be read before HitTestBox, which marks whom it finds in hitMask; read later, it could
    // not show who is new.
    u8 before = actor->hitMask;
    u8 found = HitTestBox(&box, side, actor);
    StrikeTargets(actor, found, side, desc, given);
    // If hitMask goes from 0x01 to 0x03, SOUND_NEW_MARK plays and SOUND_FIRST_FIND stays silent.
    // An engine that clears hitMask before the call lets SOUND_FIRST_FIND play again.
    switch (sound.rule) {
    case SOUND_FIRST_FIND:
        if (before == 0 && found != 0) PlayActionSound(sound.effect);
        break;
    case SOUND_NEW_MARK:
        if (actor->hitMask != before) PlayActionSound(sound.effect);
        break;
    default:
        break;
    }
    return found;
}

// ---- Drawing ----

namespace {

void PlaceEffect(GraphicsDevice& g, const EffectPlace& p) {
    g.SetTranslation(p.x, p.y, -p.z);
    g.SetRotation(p.rotX, p.rotY, p.rotZ);
    g.SetScaling(p.scaleX, p.scaleY, p.scaleZ);
}

} // namespace

void DrawEffectMesh(u16 mesh, const EffectPlace& place, u8 mode, u16 stageTexture) {
    GraphicsDevice& g = graphicsDevice;
    PlaceEffect(g, place);
    // The mesh matrix is updated after PlaceEffect because it is built from the translation,
    // rotation and scaling set on the device.
    g.UpdateMeshMatrix(mesh);
    g.SetDrawMode(mode);
    if (stageTexture == NO_STAGE_TEXTURE) {
        g.DrawMesh(mesh);
        return;
    }
    g.SetMeshStageTexture(0, stageTexture, mesh);
    g.DrawMeshWithStageTexture(mesh);
}

void DrawEffectQuad(u16 quad, u16 screenQuad, const EffectPlace& place, UvRect uv, u8 mode,
                    QuadFacing facing) {
    GraphicsDevice& g = graphicsDevice;
    g.SetDrawMode(mode);
    g.SetCulling(false);
    PlaceEffect(g, place);
    // Has to follow PlaceEffect, which sets the placed rotation that the camera's turn replaces.
    if (facing == QUAD_FACES_CAMERA) g.SetBillboardRotation();
    g.UpdateWorldQuadMatrix(quad);
    g.SetWorldQuadRect(0, 0, 1, 1, quad);
    g.SetWorldQuadUV(uv.u, uv.v, uv.du, uv.dv, quad);
    g.UploadWorldQuad(quad);
    g.SetWorldQuadTexture(screenQuad, quad);
    g.DrawWorldQuad(quad);
    // Culling is switched on whatever it was before, and the draw mode stays as set here, so later
    // drawing must choose its own.
    g.SetCulling(true);
}

// ---- The routine ----

bool InDrawPass() {
    // RunRoutine asks this before anything else, so drawing neither starts an action nor advances
    // its phase.
    return battleState.drawPass != 0;
}

u8 PhaseIndex(i32 phase) {
    // Phases -1 and 5 both give 4. RunRoutine then walks down from that index to the nearest phase
    // function that is set.
    return phase >= 0 && phase < ROUTINE_PHASES ? static_cast<u8>(phase) : ROUTINE_PHASES - 1;
}
