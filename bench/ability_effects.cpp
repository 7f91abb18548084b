// One battle frame of four members against eight enemies on the battle test
// files, drawn, with an ability of the travelling, beam, gun, cannon and
// missile kinds on every combatant: each starts its ability again as soon
// as the last one ends, so waves, shells, beams, blasts and missiles are on
// screen together; and a frame of a screen-wide attack's scene in that
// battle. Reported as
// the game thread's CPU time (the goal is 2 ms at most) with the draw
// calls, vertices and texture uploads of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "battle/action_dispatch.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "bench_battle.h"
#include "bench_timing.h"
#include "field/field_scenes.h"
#include "platform/crt.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_fixture.h"

namespace {

// By combatant slot: the members' sword blast, kunai and gun shot, then the
// enemies' ice fang, cannon, laser, missile, fist wave, vulcan, beam
// cannon and photon cannon.
constexpr u8 ABILITY_OF_SLOT[COMBATANT_SLOTS] = {11, 14, 21, 11, 39, 46, 47, 66, 44, 45, 48, 64};

// Motion 5 (the test sheets' last full one for the enemies) and the reach
// and heights the enemies' routines read after it.
constexpr u8 MOTION_BYTES[] = {10, 5, 14, 12, 8, 8, 8};

void GiveAbility(Actor* a, u8 id) {
    delete[] a->abilities;
    delete[] a->motionTable;
    a->abilities = new AbilityEntry[1]{{id, 0}};
    a->abilityCount = 1;
    a->abilitySlot = 0;
    a->motionTable = new u8[sizeof MOTION_BYTES];
    for (size_t k = 0; k < sizeof MOTION_BYTES; ++k)
        a->motionTable[k] = MOTION_BYTES[k];
    a->motionTableLength = static_cast<u8>(sizeof MOTION_BYTES);
    a->hp = a->maxHp = 1000000000;
    a->reach[0] = 5;
    a->reach[1] = 14;
}

void BattleFrameWithAbilityEffects(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test_support::GameFixture fx;
    if (!bench::StartFullBattle(state, fx)) return;
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot)
        GiveAbility(CombatantOfSlot(slot), ABILITY_OF_SLOT[slot]);
    u64 measured = 0, running = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        // Nobody runs short of AP or falls, so the frame stays the full one.
        for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
            Actor* a = CombatantOfSlot(slot);
            a->ap = a->maxAp = 60000;
            a->hp = a->maxHp;
            if (!(a->actionFlags & ACTION_STARTED)) PerformAction(a, ABILITY_OF_SLOT[slot]);
            if (a->actionFlags & ACTION_STARTED) ++running;
        }
        if (!bench::TimedSceneTick(state, fx, counts, BattleMainFrame, "the battle frame ended")) return;
        ++measured;
    }
    state.counters["abilities_running"] = measured ? static_cast<double>(running) / measured : 0.0;
    counts.Report(state, measured);
    fx.Stop();
}
BENCHMARK(BattleFrameWithAbilityEffects)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

// A frame of the screen-wide attacks' scene in the same battle: the first
// member's calamity over all eight enemies, its pictures over each of them
// (started again after each linger; only the scene's frames are timed).
constexpr u8 SCREEN_WIDE_ABILITY = 22;

void ScreenWideAttackFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test_support::GameFixture fx;
    if (!bench::StartFullBattle(state, fx)) return;
    PartyMember& m = partyBlock.members[0];
    u64 measured = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        for (u32 t = 0; gameLoop.currentScene != ScreenAttackFrame; ++t) {
            if (t > 2000) {
                state.SkipWithError("the attack did not come round");
                return;
            }
            for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
                Actor* a = CombatantOfSlot(slot);
                a->hp = a->maxHp = 1000000000;
            }
            m.ap = m.maxAp = 60000;
            if (!(m.actionFlags & ACTION_STARTED)) PerformAction(&m, SCREEN_WIDE_ABILITY);
            fx.Tick(1);
        }
        double start = bench::ThreadSeconds();
        counts.Begin();
        fx.Tick(1);
        counts.End();
        state.SetIterationTime(bench::ThreadSeconds() - start);
        ++measured;
    }
    counts.Report(state, measured);
    fx.Stop();
}
BENCHMARK(ScreenWideAttackFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);

const bench::Drawn drawn{"BattleFrameWithAbilityEffects", "ScreenWideAttackFrame"};

} // namespace
