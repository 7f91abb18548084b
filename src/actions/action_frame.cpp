#include "actions/action_frame.h"

#include <cstring>

#include "audio/sound_effect_pool.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "field/field_object_layer.h"
#include "field/map_view.h"
#include "gamedata/stats.h"
#include "platform/crt.h"
#include "platform/encoding.h"
#include "shell/string_util.h"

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
    HitBox line{actor->z - zHalf, actor->z + zHalf, 0, 0, actor->y + yHigh, actor->y + yLow};
    if (dx > 0) {
        line.xMin = actor->x + ahead;
        line.xMax = ARENA_FAR_X;
    } else {
        line.xMin = 0;
        line.xMax = actor->x - ahead;
    }
    if (!BoxMeetsActor(&line, t)) return false;
    actor->facingX = dx != 0 ? dx : -1.0f;
    actor->facingZ = 0;
    return true;
}

} // namespace

FrameStep FrameStepOf(const Actor* actor) {
    if (battleState.drawPass != 0) return STEP_DRAW;
    if (!(actor->actionFlags & ACTION_STARTED)) return STEP_START;
    return actor->actionPhase == 0 ? STEP_APPROACH : STEP_STRIKE;
}

// ---- Sides and targets ----

u8 OpposingSide(const Actor* actor) {
    return actor->slot < PARTY_SIZE ? SIDE_ENEMIES : SIDE_PARTY;
}

Actor* TargetOnSide(const Actor* actor, u8 side) {
    u8 t = actor->target;
    bool onSide = side == SIDE_PARTY ? t < PARTY_SIZE : t >= FIRST_ENEMY_SLOT && t < COMBATANT_SLOTS;
    return onSide ? CombatantOfSlot(t) : nullptr;
}

Actor* CombatantOfSideBit(u8 side, u8 bit) {
    if (side == SIDE_PARTY) return bit < PARTY_SIZE ? &partyBlock.members[bit] : nullptr;
    return bit < ENEMY_SLOTS ? &battleState.enemies[bit] : nullptr;
}

// ---- Motion bytes ----

const AbilityEntry* RunningAbilityEntry(const Actor* actor) {
    if (!actor->abilities || actor->abilitySlot >= actor->abilityCount) return nullptr;
    return &actor->abilities[actor->abilitySlot];
}

bool HasMotionBytes(const Actor* actor, u8 count) {
    const AbilityEntry* entry = RunningAbilityEntry(actor);
    if (!entry || !actor->motionTable) return false;
    return static_cast<u32>(entry->motionIndex) + count <= actor->motionTableLength;
}

u8 MotionByte(const Actor* actor, u8 k) {
    const AbilityEntry* entry = RunningAbilityEntry(actor);
    if (!entry || !actor->motionTable) return 0;
    u32 index = static_cast<u32>(entry->motionIndex) + k;
    return index < actor->motionTableLength ? actor->motionTable[index] : 0;
}

// ---- Boxes ----

f32 SideSign(f32 value) {
    return value > 0 ? 1.0f : -1.0f;
}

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

void ConsumeAmmo(Actor* actor) {
    switch (actor->ammoKind & 0xC0) {
    case 0x40:
        AdjustGauges(actor, GAUGE_GB, -1);
        break;
    case 0x80:
        AdjustGauges(actor, GAUGE_RB, -1);
        break;
    case 0xC0:
        // An EN weapon of cost 0 spends nothing; passing 0 on would empty
        // the gauge.
        if (actor->ammoKind & 0x3F) AdjustGauges(actor, GAUGE_EN, -static_cast<i32>(actor->ammoKind & 0x3F));
        break;
    default:
        break;
    }
}

u8 AttackAilmentMask(u8 traits) {
    return (traits >> 3) & 3;
}

void InflictAilments(i32 damage, u8 hitKind, Actor* target, u8 mask) {
    if (damage <= 0 || hitKind == HIT_MISS || mask == 0 || target->hp == 0) return;
    // 5 % for each ailment on a hit, 10 % on a critical.
    u8 chance = static_cast<u8>(100u << (hitKind - 1));
    u8 drawn = 0;
    for (u8 bit : PASSED_AILMENTS)
        if ((mask & bit) && platform::Random() % 2000 < chance) drawn |= bit;
    SetStatusFlags(target, drawn, 1, 1, 1, 1, 1);
}

bool TargetInBox(Actor* actor, const HitBox* box, u8 side) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t || !BoxMeetsActor(box, t)) return false;
    actor->facingX = t->x - actor->x;
    actor->facingZ = 0;
    return true;
}

bool TargetInAheadBox(Actor* actor, const AheadShape& shape, u8 side) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t) return false;
    HitBox box = AheadBox(actor, SideSign(t->x - actor->x), shape, ApproachHalfDepth(actor));
    return TargetInBox(actor, &box, side);
}

bool InMeleeReach(Actor* actor, u8 side) {
    const Actor* t = TargetOnSide(actor, side);
    if (!t) return false;
    f32 dx = t->x - actor->x;
    const u8* r = actor->reach;
    HitBox box = AheadBox(actor, SideSign(dx), r[0], static_cast<f32>(r[2] >> 1), r[1] - 1.0f,
                          r[1] - 1.0f + r[3], ApproachHalfDepth(actor));
    if (!BoxMeetsActor(&box, t)) return false;
    actor->facingX = dx != 0 ? dx : -1.0f;
    actor->facingZ = 0;
    return true;
}

bool InGunReach(Actor* actor, u8 side) {
    return InLineReach(actor, side, actor->reach[1] - 1.0f, actor->reach[1]);
}

bool InCannonReach(Actor* actor, u8 side) {
    return InLineReach(actor, side, 0, actor->height);
}

// ---- The steps ----

u8 StartAction(Actor* actor, ActionRoutine self, u8 side, const i8* profile) {
    if (!TargetOnSide(actor, side)) return 0;
    actor->actionFlags |= ACTION_STARTED;
    actor->actionPhase = 0;
    actor->actionFrames = 0;
    actor->lastKeyFrame = 0;
    std::memset(actor->actionScratch, 0, sizeof actor->actionScratch);
    std::memcpy(actor->actionAttributes, profile ? profile : actor->attackAttributes,
                sizeof actor->actionAttributes);
    actor->actionStage = 0;
    actor->hitMask = 0;
    actor->actionRoutine = self;
    return 1;
}

KeyFrame ReadKeyFrame(const Actor* actor) {
    KeyFrame frame{0, 0};
    if (battleState.objectLayer)
        battleState.objectLayer->GetAnimationState(nullptr, &frame.key, &frame.tick, actor->slot);
    return frame;
}

bool MotionRanOnce(u32* last, KeyFrame frame) {
    u32 lastKey = *last >> 8;
    if (frame.key < lastKey || (frame.key == lastKey && frame.tick == 0)) return true;
    *last = static_cast<u32>(frame.key) << 8 | frame.tick;
    return false;
}

void EndAction(Actor* actor) {
    actor->motion = MOTION_STAND;
    actor->actionFlags = 0;
}

bool RunEndTest(Actor* actor, KeyFrame frame) {
    if (!MotionRanOnce(&actor->lastKeyFrame, frame)) return false;
    EndAction(actor);
    return true;
}

void CommitMove(Actor* actor, const CommitDesc& commit) {
    if (commit.flags & COMMIT_ANNOUNCE) AnnounceAbility(actor, commit.apCost, platform::Sjis(commit.name));
    if (commit.flags & COMMIT_AMMO) ConsumeAmmo(actor);
    actor->actionPhase = 1;
    actor->motion = commit.motion;
}

void StepTowardTarget(Actor* actor, ApproachMove move) {
    bool stepped = move == APPROACH_WALK ? ApproachTarget(actor) : ApproachTargetAlongX(actor);
    if (!stepped) EndAction(actor);
}

// ---- Striking ----

void StrikeTargets(Actor* actor, u8 mask, u8 side, const StrikeDesc& desc) {
    for (u8 bit = 0; bit < 8; ++bit) {
        if (!(mask & (1u << bit))) continue;
        Actor* target = CombatantOfSideBit(side, bit);
        if (!target) continue;
        u16 attack = desc.attack == ATTACK_FIXED     ? desc.fixedAttack
                     : desc.attack == ATTACK_PSYCHIC ? actor->psychicPower
                                                     : actor->strength;
        u16 defence = desc.defence == DEFENCE_PSYCHIC ? target->psychicPower : target->defence;
        i32 damage = ComputeDamage(attack, defence, actor->actionAttributes, target->resistances);
        if (desc.factor != 0) damage = TruncateToInt(static_cast<f32>(damage) * desc.factor);
        u8 hitKind = RollHit(actor, target);
        const f32 direction[3] = {(desc.flags & STRIKE_PUSH_AWAY) ? target->x - actor->x : actor->facingX, 0,
                                  0};
        ApplyHit(damage, desc.knockBack, desc.stagger, hitKind, direction, actor, target);
        if (desc.flags & STRIKE_AILMENTS)
            InflictAilments(damage, hitKind, target, AttackAilmentMask(actor->traits));
        if (desc.afterEach) desc.afterEach(actor, target, hitKind);
    }
}

void PlayActionSound(u16 effect) {
    soundEffectPool.Play(0, effect);
}

u8 StrikeBox(Actor* actor, const HitBox& box, u8 side, const StrikeDesc& desc, SoundDesc sound) {
    u8 before = actor->hitMask;
    u8 found = HitTestBox(&box, side, actor);
    StrikeTargets(actor, found, side, desc);
    switch (sound.rule) {
    case SOUND_FIRST_FIND:
        if (before == 0 && found != 0) PlayActionSound(sound.effect);
        break;
    case SOUND_NEW_MARK:
        if (actor->hitMask != before) PlayActionSound(sound.effect);
        break;
    case SOUND_ONCE:
        if (actor->actionScratch[0] == 0) {
            actor->actionScratch[0] = 1;
            PlayActionSound(sound.effect);
        }
        break;
    default:
        break;
    }
    return found;
}
