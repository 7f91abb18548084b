// The battle through the whole game on the battle test files. One battle
// frame of four members against eight enemies with their actions running,
// drawn, as the game thread's CPU time (the goal is 2 ms at most); and a
// whole battle of the four against three, logic-only (the device draws
// nothing, the sound is silent), from its start to the field's return,
// as a multiple of real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "audio/sound_device.h"
#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "bench_battle.h"
#include "bench_timing.h"
#include "field/field_scenes.h"
#include "platform/audio.h"
#include "platform/crt.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_fixture.h"

namespace {

using bench::ThreadSeconds;
using bench::TICKS_PER_SECOND;

void BattleFrameWithDrawing(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    test_support::GameFixture fx;
    if (!bench::StartFullBattle(state, fx)) return;
    // Nobody falls: the frame stays the full one of twelve combatants.
    for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot) {
        Actor* a = CombatantOfSlot(slot);
        a->hp = a->maxHp = 1000000000;
    }
    u32 frame = 0, acting = 0, measured = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        fx.HoldKey(platform::DIK_SPACE, frame % 8 == 0);
        platform::RedrawNextFrame();
        double start = ThreadSeconds();
        counts.Begin();
        fx.Tick(1);
        counts.End();
        double spent = ThreadSeconds() - start;
        state.SetIterationTime(spent);
        ++frame;
        for (u8 slot = 0; slot < COMBATANT_SLOTS; ++slot)
            if (CombatantOfSlot(slot)->actionFlags & ACTION_STARTED) ++acting;
        ++measured;
        if (gameLoop.currentScene != BattleMainFrame) {
            state.SkipWithError("the battle frame ended");
            return;
        }
    }
    state.counters["actions_running"] = measured ? static_cast<double>(acting) / measured : 0.0;
    counts.Report(state, measured);
    fx.HoldKey(platform::DIK_SPACE, false);
    fx.Stop();
}
BENCHMARK(BattleFrameWithDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(500);
const bench::Drawn drawn{"BattleFrameWithDrawing"};

void WholeBattleLogicOnly(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::SetLogicOnly(true);
    platform::audio::SetPulledMode(true);
    platform::audio::SetSilentMode(true);
    test_support::GameFixture fx;
    if (!bench::StartOnBattleFiles(state, fx)) return;
    using Clock = std::chrono::steady_clock;
    u64 ticks = 0;
    double seconds = 0;
    u32 seed = 1;
    for (auto _ : state) {
        test_support::EnterEncounterField(true);
        platform::SeedRandom(seed++);
        Clock::time_point first = Clock::now();
        if (!StartBattle("t_003", "bg_t", 1, 1, BATTLE_MUSIC)) {
            state.SkipWithError("the battle did not start");
            return;
        }
        u32 n = 0;
        bool fought = false;
        for (; n < 20000; ++n) {
            fx.HoldKey(platform::DIK_SPACE, n % 8 == 0);
            fx.Tick(1);
            if (gameLoop.currentScene == BattleMainFrame) fought = true;
            if (fought && gameLoop.currentScene != BattleMainFrame && !battleState.objectLayer) break;
        }
        double run = std::chrono::duration<double>(Clock::now() - first).count();
        if (!fought || n == 20000) {
            state.SkipWithError("the battle did not end");
            return;
        }
        state.SetIterationTime(run);
        seconds += run;
        ticks += n + 1;
    }
    fx.HoldKey(platform::DIK_SPACE, false);
    double perSecond = static_cast<double>(ticks) / seconds;
    state.counters["ticks_per_battle"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
    state.counters["x_real_time"] = perSecond / TICKS_PER_SECOND;
    fx.Stop();
    platform::SetLogicOnly(false);
}
BENCHMARK(WholeBattleLogicOnly)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
