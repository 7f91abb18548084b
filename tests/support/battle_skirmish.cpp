/*
 * Runs a fight without scenes, sprites or files, straight on the battle's rules for targets,
 * movement, hits and status. SetUpSkirmish fills every slot and seeds rand, SkirmishFrame lets
 * each combatant that can act take one step and returns the blows landed, and SkirmishDigest
 * reduces the outcome to one number. All three work on the global battle state and party block, so
 * the set-up has to come first.
 */
#include "support/battle_skirmish.h"

#include <cstring>

#include "battle/actor_state.h"
#include "battle/area_tests.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "platform/crt.h"

namespace test_support {
namespace {

void SetUpCombatant(Actor* a, u8 slot, f32 x, f32 z) {
    a->slot = slot;
    // Close to the top of a signed 32-bit integer (2147483647), so that combatants outlast a long
    // run of blows.
    a->maxHp = a->hp = 2000000000;
    a->maxAp = a->ap = 100;
    a->x = x;
    a->z = z;
    a->halfWidth = a->halfDepth = 8;
    a->height = 32;
    a->facingX = slot < PARTY_SIZE ? -1 : 1;
    a->accuracy = a->evasion = 100;
    a->weight = 20;
    a->walkSpeed = 6;
    a->strength = a->defence = 80;
    a->attackAttributes[0] = 100;
    a->target = NONE_U8;
    // Spreads the status effects by slot: 0, 3 and 6 are poisoned, 1 and 5 regain HP, and 2 and 4
    // have neither.
    a->ailments = slot % 3 == 0 ? AILMENT_POISON : 0;
    a->accessoryEffects = slot % 4 == 1 ? EFFECT_HP_REGEN : 0;
}

// The strike of a plain melee blow once the target is within the reach box,
// else a step toward it.
u32 Strike(Actor* a) {
    const Actor* t = CombatantOfSlot(a->target);
    if (!t) return 0;
    f32 side = t->x >= a->x ? 1.0f : -1.0f;
    // The box starts 4 in front of the attacker and is 24 deep. From x = 350 facing right it
    // covers 354 to 378; from x = 800 facing left, 772 to 796.
    HitBox box{a->z - a->halfDepth,
               a->z + a->halfDepth,
               side > 0 ? a->x + 4 : a->x - 4 - 24,
               side > 0 ? a->x + 4 + 24 : a->x - 4,
               a->y + 28,
               a->y + 4};
    // Names the side being struck, not the attacker's: 0 for enemies, 1 for members. The mask's
    // bits count from that side's first slot.
    u8 partySide = a->slot < PARTY_SIZE ? 0 : 1;
    u8 mask = HitTestBox(&box, partySide, a);
    if (!mask) {
        ApproachTarget(a);
        return 0;
    }
    a->facingX = side;
    std::memcpy(a->actionAttributes, a->attackAttributes, sizeof a->actionAttributes);
    u32 blows = 0;
    // Everyone in the box is struck, not just the chosen target, so one swing can count several
    // blows.
    for (u8 i = 0; i < 8; ++i) {
        if (!(mask & (1u << i))) continue;
        Actor* target = CombatantOfSlot(partySide ? i : static_cast<u8>(FIRST_ENEMY_SLOT + i));
        i32 damage = ComputeDamage(a->strength, target->defence, a->actionAttributes, target->resistances);
        u8 kind = RollHit(a, target);
        const f32 direction[3] = {side, 0, 0};
        ApplyHit(damage, 1.3f, 1.0f, kind, direction, a, target);
        ++blows;
    }
    // One blow per swing; the next swing may hit the same target again.
    a->hitMask = 0;
    return blows;
}

u32 StepCombatant(Actor* a) {
    // Read before the ticks below, so the whole step follows the state the combatant began it
    // with.
    u8 cls = GetActorStateClass(a);
    TickStatus(a);
    if (cls != ACTOR_ACTING) StepActorPhysics(a);
    if (cls == ACTOR_REELING) TickHitStun(a);
    if (cls != ACTOR_IDLE) return 0;
    if (a->target == NONE_U8) ChooseTarget(a);
    return Strike(a);
}

// Multiplying after each XOR makes the result depend on the order of the values.
void Mix(u64* h, u64 v) {
    *h ^= v;
    *h *= 1099511628211ull;
}

u32 Bits(f32 f) {
    u32 u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

} // namespace

void SetUpSkirmish(u32 seed) {
    // Cleared first because SetUpCombatant leaves many fields, such as y, as they are.
    ClearBattleState();
    partyBlock = PartyBlock{};
    partyBlock.partyUnited = 1;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        SetUpCombatant(&partyBlock.members[i], i, 800, 400 + 80.0f * i);
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        EnemyActor& e = battleState.enemies[i];
        SetUpCombatant(&e, static_cast<u8>(FIRST_ENEMY_SLOT + i), 350 + 40.0f * (i % 2), 330 + 50.0f * i);
        e.presence = 25;
    }
    platform::SeedRandom(seed);
}

u32 SkirmishFrame() {
    ++battleState.frameCounter;
    u32 blows = 0;
    // Members go before enemies and blows apply at once, so a combatant later in the order already
    // meets their effects in the same frame.
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (IsActingMember(i)) blows += StepCombatant(&partyBlock.members[i]);
    for (EnemyActor& e : battleState.enemies)
        if (e.presence > 0) blows += StepCombatant(&e);
    return blows;
}

u64 SkirmishDigest() {
    u64 h = 1469598103934665603ull;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        const Actor* a = CombatantOfSlot(slot);
        // The bit pattern is used instead of a converted number, which would drop the fraction.
        Mix(&h, Bits(a->x));
        Mix(&h, Bits(a->y));
        Mix(&h, Bits(a->z));
        Mix(&h, a->hp);
        Mix(&h, a->motion);
        Mix(&h, a->ailments);
    }
    return h;
}

} // namespace test_support
