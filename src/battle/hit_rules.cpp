/*
 * Resolves blows in battle and what follows from a change of hit points. ComputeDamage and RollHit
 * supply an amount and a kind of hit; ApplyHit adjusts such values for facing, guard and traits,
 * then hands the amount to ChangeHp. ChangeHp adds the popup, spends a revive charm or begins a
 * boss fall, and ApplyDirectDamage goes through it too, while KnockOut sets HP itself. Reeling
 * lives in motion and hitStun, which TickHitStun winds down once the knock-back is gone.
 */
#include "battle/hit_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "battle/battle_drawing.h"
#include "battle/battle_scenes.h"
#include "battle/battle_state.h"
#include "gamedata/stats.h"
#include "platform/crt.h"

BattleScenes battleScenes;

namespace {

// Accessory effects share one 16-bit word: the first accessory's in the low byte, the second's in
// the high byte.
constexpr u16 SECOND_ACCESSORY_SHIFT = 8;

// The damage formula's numbers. A blow's share in each element is
// (attack + 1) / (defence + 1) x (64 + (attack + 1) / 32), taken by the
// attacker's attribute and the target's resistance in it: about 64 times
// the ratio of attack to defence, and more as the attack grows, each 32 of
// it adding one to the multiplier.
constexpr i32 DAMAGE_BASE_MULTIPLIER = 64;
constexpr i32 ATTACK_PER_MULTIPLIER_STEP = 32;
// The random factor the summed damage is taken by, in percent, each whole
// percent between the two as likely.
constexpr i32 DAMAGE_FACTOR_LOWEST = 80, DAMAGE_FACTOR_HIGHEST = 120;

i32 Saturate(i64 value) {
    return static_cast<i32>(
        std::clamp<i64>(value, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// Accuracy, evasion and weight of 0 only come from broken data; they count
// as 1 rather than dividing by zero.
u32 AtLeastOne(u32 value) {
    return value ? value : 1;
}

void SetHitMaskBit(Actor* attacker, const Actor* target) {
    attacker->hitMask |= SideBitOfSlot(target->slot);
}

// The roll is out of 400, so a blow of a quarter of maximum HP at stagger 1.0 gives chance 25 and
// stuns about once in 16. At 400 or more it is certain.
void StaggerRoll(i32 damage, f32 stagger, Actor* target) {
    // A maximum HP of 0 cannot hold a living actor; the chance is then
    // infinite, which the comparison takes as certain.
    f64 chance = static_cast<f64>(damage) / static_cast<f64>(target->maxHp) * stagger * 100.0;
    if (platform::Random() % 400 < chance) SetStatusFlags(target, AILMENT_STUN, 1);
}

bool ReviveFromAccessory(Actor* actor, u8 accessory) {
    u16 shift = accessory ? SECOND_ACCESSORY_SHIFT : 0;
    if (!(actor->accessoryEffects & (EFFECT_REVIVE << shift))) return false;
    actor->hp = (actor->accessoryEffects & (EFFECT_FULL_REVIVE << shift)) ? actor->maxHp : actor->maxHp >> 1;
    // The charm is used up with the whole accessory: its other effects end too.
    actor->accessoryEffects &= static_cast<u16>(~(0xFFu << shift));
    if (PartyMember* member = AsPartyMember(actor)) member->equipment[2 + accessory] = NONE_U8;
    return true;
}

bool ReviveFromCharm(Actor* actor) {
    // The second accessory is tried only when the first has no charm, so two charms save the actor
    // from two falls.
    return ReviveFromAccessory(actor, 0) || ReviveFromAccessory(actor, 1);
}

bool IsTransformingBoss(u8 behaviourType) {
    switch (behaviourType) {
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

bool IsTrioMember(u8 behaviourType) {
    return behaviourType >= 10 && behaviourType <= 12;
}

void StartBossFall(Actor* actor, u8 mode) {
    actor->hp = 1;
    actor->ailments |= AILMENT_PARALYSIS | AILMENT_SLOW;
    battleState.bossFallMode = mode;
    battleState.bossFallFrame = 0;
    if (battleScenes.bossTransform) gameLoop.currentScene = battleScenes.bossTransform;
}

bool StartsBossFall(Actor* actor) {
    EnemyActor* enemy = AsEnemy(actor);
    if (!enemy) return false;
    // A transforming boss must be the first enemy, and it falls even while others still stand.
    if (enemy == &battleState.enemies[0] && IsTransformingBoss(enemy->behaviourType)) {
        StartBossFall(actor, 0);
        return true;
    }
    bool trio = false;
    for (const EnemyActor& e : battleState.enemies) {
        // For the trio, one enemy with HP left, trio member or not, puts the fall off, so the last
        // one down starts it.
        if (e.hp > 0) return false;
        if (e.presence > 0 && IsTrioMember(e.behaviourType)) trio = true;
    }
    if (!trio) return false;
    StartBossFall(actor, 2);
    return true;
}

// How far a blow pushes an actor of weight w.
f32 KnockbackStrength(i32 damage, f32 knockback, u32 weight) {
    f64 w = AtLeastOne(weight);
    f64 push = std::min(static_cast<f64>(damage) * knockback * 1.5 / w, 255.0);
    // Weight counts twice, as divisor and as amount taken off. Damage 100 at knockback 1.0 against
    // weight 10 gives 15 - 10 = 5; against weight 15 it gives 10 - 15, which clamps to 0.
    f64 k = std::trunc(push) - w;
    return static_cast<f32>(std::clamp(k, 0.0, 20.0));
}

} // namespace

i32 ComputeDamage(u16 attack, u16 defence, const i8* attributes, const i8* resistances) {
    f32 a = static_cast<f32>(attack + 1);
    i64 sum = 0;
    for (u8 e = 0; e < ELEMENT_COUNT; ++e) {
        // With attack 63, defence 31 and one element at attribute 100 and resistance 0, the term
        // is 64 / 32 x (2 + 64) = 132, and the random factor makes it 105 to 158. With a positive
        // attribute, a resistance above 100 turns the term negative, which ChangeHp treats as
        // recovery.
        f64 term = static_cast<f64>(a) / (defence + 1) *
                   (static_cast<f64>(a) / ATTACK_PER_MULTIPLIER_STEP + DAMAGE_BASE_MULTIPLIER) *
                   (100 - resistances[e]) / 100 * attributes[e] / 100;
        sum += static_cast<i64>(term);
    }
    i64 factor =
        platform::Random() % (DAMAGE_FACTOR_HIGHEST - DAMAGE_FACTOR_LOWEST + 1) + DAMAGE_FACTOR_LOWEST;
    return Saturate(sum * factor / 100);
}

i32 ApplyFactor(i32 value, f32 factor) {
    f64 product = static_cast<f64>(value) * static_cast<f64>(factor);
    // Only NaN differs from itself. It would pass through the clamp, and converting it to an
    // integer is undefined.
    if (!(product == product)) return 0;
    return static_cast<i32>(std::clamp(product, static_cast<f64>(std::numeric_limits<i32>::min()),
                                       static_cast<f64>(std::numeric_limits<i32>::max())));
}

u8 RollHit(const Actor* attacker, const Actor* target) {
    // The remainder is taken before the multiplication, so accuracy 100 gives multiples of 4 from
    // 0 to 396. A result of 200 against an evasion draw of 20 is a critical, since 200 > 160;
    // against 30 it is a normal hit.
    i32 a = platform::Random() % static_cast<i32>(AtLeastOne(attacker->accuracy)) * 4;
    i32 e = platform::Random() % static_cast<i32>(AtLeastOne(target->evasion));
    if (a > e * 8) return HIT_CRITICAL;
    if (a > e) return HIT_NORMAL;
    // A lost roll still hits a target that faces the same way as the attacker, is held by an
    // ailment or is already reeling.
    bool fromBehind =
        (attacker->facingX < 0 && target->facingX < 0) || (attacker->facingX > 0 && target->facingX >= 0);
    bool locked = target->ailments & (AILMENT_PARALYSIS | AILMENT_BIND | AILMENT_STUN);
    if (fromBehind || locked || target->motion == MOTION_HURT) return HIT_NORMAL;
    return HIT_MISS;
}

u8 ApplyHit(i32 damage, f32 knockback, f32 stagger, u8 hitKind, const f32* direction, Actor* attacker,
            Actor* target) {
    u8 landed = 0;
    if (damage < 0 && hitKind == HIT_CRITICAL) hitKind = HIT_NORMAL;
    // Here the blow's own direction decides, not the attacker's facing: a miss that travels the
    // way the target looks strikes its back and lands.
    if (hitKind == HIT_MISS &&
        ((direction[0] > 0 && target->facingX > 0) || (direction[0] < 0 && target->facingX < 0)))
        hitKind = HIT_NORMAL;

    if (hitKind >= HIT_NORMAL) {
        // Doubling comes before the two halvings: a critical of 101 becomes 202, then 101 by the
        // trait and 50 by a guard that faces the blow.
        if (hitKind == HIT_CRITICAL) damage = Saturate(static_cast<i64>(damage) * 2);
        if (target->traits & TRAIT_HALF_DAMAGE) damage >>= 1;
        if (target->motion == MOTION_GUARD) {
            // A guard works from the front alone. A blow from behind, or one with no x part,
            // breaks it and is not halved by it.
            bool facesHit =
                (direction[0] > 0 && target->facingX <= 0) || (direction[0] < 0 && target->facingX > 0);
            if (facesHit)
                damage >>= 1;
            else
                target->motion = MOTION_HURT;
        }
        ChangeHp(damage, target);
        if (damage > 0 && target->motion != MOTION_GUARD) {
            target->hitStun = 10;
            target->motion = MOTION_HURT;
            // Rolled after ChangeHp, because a knock-out clears the ailments and a stun set
            // earlier would be lost.
            if (target->hp > 0) StaggerRoll(damage, stagger, target);
        }
        SetHitMaskBit(attacker, target);
        if (attacker->slot < PARTY_SIZE) battleState.spotlightMember = attacker->slot;
        landed = 1;
    } else if (target->motion != MOTION_HURT) {
        // A miss puts the target into a short guard of 6 instead of a hurt of 10, yet still sets
        // the hit mask. A target that is already reeling is left as it is.
        SetHitMaskBit(attacker, target);
        target->motion = MOTION_GUARD;
        target->hitStun = 6;
    }

    if (target->hp == 0) {
        // A knocked-out actor is not pushed.
        target->motion = MOTION_HURT;
        return landed;
    }

    f32 length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (length == 0) length = 1;
    // The push goes back to the attacker, reckoned with the attacker's weight, and the target gets
    // none.
    if (target->motion == MOTION_GUARD && (target->traits & TRAIT_GUARD_REPELS)) {
        f32 k = KnockbackStrength(damage, knockback, attacker->weight);
        for (u8 i = 0; i < 3; ++i)
            attacker->knockback[i] =
                std::clamp(attacker->knockback[i] - k * direction[i] / length, -20.0f, 20.0f);
        attacker->motion = MOTION_GUARD;
        attacker->hitStun = 6;
    } else {
        f32 k = KnockbackStrength(damage, knockback, target->weight);
        for (u8 i = 0; i < 3; ++i)
            target->knockback[i] =
                std::clamp(target->knockback[i] + k * direction[i] / length, -20.0f, 20.0f);
    }
    return landed;
}

void ApplyDirectDamage(i32 damage, Actor* target) {
    if (target->traits & TRAIT_HALF_DAMAGE) damage >>= 1;
    ChangeHp(damage, target);
    if (target->slot < PARTY_SIZE) battleState.spotlightMember = target->slot;
    if (damage > 0) {
        target->hitStun = 10;
        target->motion = MOTION_HURT;
        if (target->hp > 0) StaggerRoll(damage, 1.0f, target);
    }
}

void KnockOut(Actor* target) {
    target->hp = 0;
    target->motion = MOTION_HURT;
    if (target->slot < PARTY_SIZE) battleState.spotlightMember = target->slot;
    // No popup, the ailments stay, and no boss transformation starts.
    ReviveFromCharm(target);
}

bool FallsAsBoss(const Actor* actor) {
    if (actor->slot < FIRST_ENEMY_SLOT || actor->slot >= COMBATANT_SLOTS) return false;
    const EnemyActor& enemy = battleState.enemies[actor->slot - FIRST_ENEMY_SLOT];
    // The slot number alone is not enough: an actor object outside the enemy array could carry the
    // same number.
    if (&enemy != actor) return false;
    return (actor->slot == FIRST_ENEMY_SLOT && IsTransformingBoss(enemy.behaviourType)) ||
           IsTrioMember(enemy.behaviourType);
}

void ChangeHp(i32 amount, Actor* actor) {
    i64 hp = actor->hp;
    // HP 30 and amount 40 ends here, while amount -80 with maximum 100 gives 100, not 110. The
    // signed 64-bit copy lets the unsigned HP and a negative amount be compared and summed
    // correctly.
    if (amount >= hp) {
        // A knock-out clears every ailment.
        actor->ailments = 0;
        actor->hp = 0;
    } else if (amount > 0) {
        actor->hp = static_cast<u32>(hp - amount);
    } else {
        actor->hp = static_cast<u32>(std::min<i64>(hp - amount, actor->maxHp));
    }
    AddDamagePopup(POPUP_HP, amount, actor);
    if (actor->hp != 0) return;
    // A charm goes before a boss fall, so a boss that still has one gets up without transforming.
    if (ReviveFromCharm(actor)) return;
    StartsBossFall(actor);
}

void TickHitStun(Actor* actor) {
    if (actor->hitStun > 1) {
        --actor->hitStun;
        return;
    }
    // hitStun waits at 1 until the knock-back is zero on all three axes; only then may the actor
    // stand.
    if (actor->knockback[0] == 0 && actor->knockback[1] == 0 && actor->knockback[2] == 0) {
        actor->hitStun = 0;
        actor->motion = MOTION_STAND;
    }
}

void AddDamagePopup(u8 kind, i32 value, const Actor* actor) {
    for (u8 i = 0; i < DAMAGE_POPUP_COUNT; ++i) {
        u8 index = static_cast<u8>((battleState.popupCursor + i) % DAMAGE_POPUP_COUNT);
        DamagePopup& p = battleState.popups[index];
        // The search starts at the entry used last. When every entry is taken, the new number is
        // dropped and no older one is replaced.
        if (p.kind != POPUP_FREE) continue;
        battleState.popupCursor = index;
        p.kind = kind;
        p.value = value;
        p.x = actor->x;
        p.y = actor->y + (actor->height >> 1);
        p.z = actor->z;
        p.age = 0;
        p.actor = actor;
        p.row = FreePopupRow(p);
        return;
    }
}
