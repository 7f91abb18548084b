// Ten minutes of play (15,000 ticks) replayed from a fresh start of the
// demo: the opening skipped, then the title's ring turned one way and the
// other for the rest of the run, so every tick draws the menu's 2D and 3D
// parts. Logic-only (the device draws nothing, the sound is silent) and
// with drawing, each as a multiple of real time: ticks per second / 25.
//
// The clock starts after the first tick, so the game's start-up (window,
// device, sounds, fonts) is left out; "us_per_tick" is one tick's cost.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_timing.h"
#include "platform/input.h"
#include "support/replay.h"

namespace {

constexpr u32 TICKS = 15000;

test_support::ReplayScript TenMinutesOfTheTitle() {
    test_support::ReplayScript script;
    script.seed = 20261218;
    script.data = "demo";
    test_support::ReplayInput skip;
    skip.keys.set(platform::DIK_SPACE);
    script.changes.push_back({10, skip});
    script.changes.push_back({11, {}});
    bool right = true;
    for (u32 tick = 40; tick < TICKS; tick += 200, right = !right) {
        test_support::ReplayInput turn;
        turn.keys.set(right ? platform::DIK_RIGHT : platform::DIK_LEFT);
        script.changes.push_back({tick, turn});
        script.changes.push_back({tick + 150, {}});
    }
    script.end = TICKS;
    return script;
}

void Replay(benchmark::State& state, bool drawing) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    bench::TimeReplay(state, TenMinutesOfTheTitle(), drawing, 1, TICKS - 1);
}

void ReplayLogicOnly(benchmark::State& state) {
    Replay(state, false);
}
void ReplayWithDrawing(benchmark::State& state) {
    Replay(state, true);
}

BENCHMARK(ReplayLogicOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(ReplayWithDrawing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

const bench::Drawn drawn{"ReplayWithDrawing"};

} // namespace
