// One battle frame of the action routines in the sandbox battle
// (tests/support/action_sandbox): four members with the four weapon kinds
// and eight enemies with their own blows, each starting its basic attack
// again whenever it is free: logic, animation choice, the draw pass and
// the animation step. And the placement that gives up in a full arena.
#include <benchmark/benchmark.h>

#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "support/action_sandbox.h"

namespace {

void SetUp(test_support::ActionSandbox& s) {
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember* m = s.Member(i, 600, 400 + 60.0f * i);
        m->attackKind = i;
        m->reach[0] = i < 2 ? 4 : 13;
        m->reach[1] = 12;
        m->reach[2] = 24;
        m->reach[3] = 12;
        m->basicHitKeyFrame = 1;
        m->target = static_cast<u8>(FIRST_ENEMY_SLOT + 2 * i);
    }
    for (u8 i = 0; i < ENEMY_SLOTS; ++i) {
        EnemyActor* e = s.Enemy(i, 400 + 30.0f * (i % 2), 380 + 40.0f * i);
        e->attackKind = static_cast<u8>(5 + i);
        e->facingX = -1;
        e->target = static_cast<u8>(i / 2);
    }
}

void BM_ActionRoutinesFrame(benchmark::State& state) {
    test_support::ActionSandbox s(777);
    SetUp(s);
    u64 starts = 0, frames = 0;
    for (auto _ : state) {
        for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
            Actor* a = CombatantOfSlot(slot);
            a->hp = a->maxHp; // nobody falls: the measure stays on the actions
            if (GetActorStateClass(a) == ACTOR_IDLE) starts += PerformAction(a, ACTION_BASIC_ATTACK);
        }
        s.Frame();
        ++frames;
    }
    state.counters["starts/frame"] = benchmark::Counter(static_cast<f64>(starts) / static_cast<f64>(frames));
}
BENCHMARK(BM_ActionRoutinesFrame)->Unit(benchmark::kMicrosecond);

// The worst a howl or a split meets in one frame: a placement in an arena
// with no free spot, which draws its bounded redraws and gives up.
void BM_PlacementGivesUpInAFullArena(benchmark::State& state) {
    test_support::ActionSandbox s(777);
    u8 i = 0;
    for (f32 x : {384.0f, 896.0f})
        for (f32 z : {384.0f, 896.0f}) {
            EnemyActor* wall = s.Enemy(i++, x, z);
            wall->halfWidth = wall->halfDepth = wall->height = 255;
        }
    for (u8 k = 0; k < PARTY_SIZE; ++k)
        s.Member(k, 300, 300 + 40.0f * k);
    EnemyActor* newcomer = s.Enemy(i, 640, 640);
    u64 placed = 0;
    for (auto _ : state)
        placed += PlaceRandomly(0, 0, newcomer);
    state.counters["placed"] = static_cast<f64>(placed);
}
BENCHMARK(BM_PlacementGivesUpInAFullArena)->Unit(benchmark::kMicrosecond);

} // namespace
