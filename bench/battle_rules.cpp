// One battle frame of rules, logic only, for four members and eight
// enemies in a running melee (tests/support/battle_skirmish): status ticks,
// physics, target choice, approach, box tests, damage, rolls and hits.
#include <benchmark/benchmark.h>

#include "support/battle_skirmish.h"

namespace {

void BM_BattleRulesFrame(benchmark::State& state) {
    test_support::SetUpSkirmish(12345);
    u64 blows = 0, frames = 0;
    for (auto _ : state) {
        blows += test_support::SkirmishFrame();
        // Every 500 frames the battle starts again, so the measure covers
        // the approach as well as the melee.
        if (++frames % 500 == 0) {
            state.PauseTiming();
            test_support::SetUpSkirmish(12345);
            state.ResumeTiming();
        }
    }
    state.counters["blows/frame"] = benchmark::Counter(static_cast<f64>(blows) / static_cast<f64>(frames));
}
BENCHMARK(BM_BattleRulesFrame)->Unit(benchmark::kMicrosecond);

} // namespace
