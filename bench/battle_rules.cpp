// One battle frame of rules, logic only, for four members and eight
// enemies: status ticks, physics and hit stun by state class, target choice
// and the approach for the idle, and a strike with its box test, damage,
// roll and hit for those in reach. Nothing is drawn.
#include <benchmark/benchmark.h>

#include "battle/actor_state.h"
#include "battle/area_tests.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "battle/hit_rules.h"
#include "platform/crt.h"

namespace {

u64 blows = 0;

void SetUpCombatant(Actor* a, u8 slot, f32 x, f32 z) {
    a->slot = slot;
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
    a->ailments = slot % 3 == 0 ? AILMENT_POISON : 0;
    a->accessoryEffects = slot % 4 == 1 ? EFFECT_HP_REGEN : 0;
}

void SetUpBattle() {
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
    platform::SeedRandom(12345);
}

// The strike of a plain melee blow once the target is within the reach box.
void Strike(Actor* a) {
    const Actor* t = CombatantOfSlot(a->target);
    if (!t) return;
    f32 side = t->x >= a->x ? 1.0f : -1.0f;
    HitBox box{a->z - a->halfDepth,
               a->z + a->halfDepth,
               side > 0 ? a->x + 4 : a->x - 4 - 24,
               side > 0 ? a->x + 4 + 24 : a->x - 4,
               a->y + 28,
               a->y + 4};
    u8 side01 = a->slot < PARTY_SIZE ? 0 : 1;
    u8 mask = HitTestBox(&box, side01, a);
    if (!mask) {
        ApproachTarget(a);
        return;
    }
    a->facingX = side;
    for (u8 i = 0; i < 8; ++i) {
        if (!(mask & (1u << i))) continue;
        Actor* target = side01 ? CombatantOfSlot(i) : CombatantOfSlot(static_cast<u8>(FIRST_ENEMY_SLOT + i));
        i32 damage = ComputeDamage(a->strength, target->defence, a->actionAttributes, target->resistances);
        u8 kind = RollHit(a, target);
        const f32 direction[3] = {side, 0, 0};
        ApplyHit(damage, 1.3f, 1.0f, kind, direction, a, target);
        ++blows;
    }
    // One blow per action: the mask would keep it from landing twice.
    a->hitMask = 0;
}

void StepCombatant(Actor* a) {
    u8 cls = GetActorStateClass(a);
    TickStatus(a);
    if (cls != ACTOR_ACTING) StepActorPhysics(a);
    switch (cls) {
    case ACTOR_REELING:
        TickHitStun(a);
        break;
    case ACTOR_IDLE:
        if (a->target == NONE_U8) ChooseTarget(a);
        for (u8 e = 0; e < ELEMENT_COUNT; ++e)
            a->actionAttributes[e] = a->attackAttributes[e];
        Strike(a);
        break;
    default:
        break;
    }
}

void BattleRulesFrame() {
    ++battleState.frameCounter;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        if (IsActingMember(i)) StepCombatant(&partyBlock.members[i]);
    for (EnemyActor& e : battleState.enemies)
        if (e.presence > 0) StepCombatant(&e);
}

void BM_BattleRulesFrame(benchmark::State& state) {
    SetUpBattle();
    blows = 0;
    u32 frames = 0;
    for (auto _ : state) {
        BattleRulesFrame();
        // Every 500 frames the battle starts again, so the measure covers
        // the approach as well as the melee.
        if (++frames % 500 == 0) {
            state.PauseTiming();
            SetUpBattle();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(battleState.enemies[0].hp);
    state.counters["blows/frame"] = benchmark::Counter(static_cast<f64>(blows) / static_cast<f64>(frames));
}
BENCHMARK(BM_BattleRulesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
