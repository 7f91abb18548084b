// The field on the demo data: a new game started from the title, then the
// first character walking the town in a loop among its people for 15,000
// ticks (ten minutes). Logic-only (the device draws nothing, the sound is
// silent) as a multiple of real time; and the field frame with drawing,
// as the game thread's CPU time per frame (the goal is 5 ms at most).
//
// Only field ticks are timed: the title and the new game's start are left
// out.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "bench_timing.h"
#include "platform/input.h"
#include "support/replay.h"

namespace {

using bench::ThreadSeconds;

constexpr u32 FIELD_START = 68; // the first field frame of the script below

// Skip the opening, choose new game, then walk a loop around the town's
// square: right, up, left, down, with the villager and the child in the way
// now and then.
test_support::ReplayScript WalkTheTown(u32 fieldTicks) {
    test_support::ReplayScript script;
    script.seed = 20261218;
    script.data = "demo";
    test_support::ReplayInput space;
    space.keys.set(platform::DIK_SPACE);
    script.changes.push_back({10, space});
    script.changes.push_back({11, {}});
    script.changes.push_back({40, space});
    script.changes.push_back({41, {}});
    const u8 keys[4] = {platform::DIK_RIGHT, platform::DIK_UP, platform::DIK_LEFT, platform::DIK_DOWN};
    u32 end = FIELD_START + fieldTicks;
    for (u32 tick = FIELD_START, k = 0; tick < end; tick += 24, ++k) {
        test_support::ReplayInput walk;
        walk.keys.set(keys[k % 4]);
        script.changes.push_back({tick, walk});
        script.changes.push_back({tick + 20, {}});
    }
    script.end = end;
    return script;
}

void FieldLogicOnly(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    constexpr u32 FIELD_TICKS = 15000;
    bench::TimeReplay(state, WalkTheTown(FIELD_TICKS), false, FIELD_START - 1, FIELD_TICKS);
}

void FieldFrameWithDrawing(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    constexpr u32 FIELD_TICKS = 500;
    const test_support::ReplayScript script = WalkTheTown(FIELD_TICKS);
    double cpu = 0, wall = 0;
    u64 frames = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        double cpuStart = 0;
        std::chrono::steady_clock::time_point wallStart;
        test_support::ReplayOptions options;
        options.drawing = true;
        options.afterTick = [&](u32 tick) {
            if (tick == FIELD_START - 1) {
                cpuStart = ThreadSeconds();
                wallStart = std::chrono::steady_clock::now();
                counts.Begin();
            }
            if (tick == script.end) counts.End();
        };
        test_support::ReplayResult result = test_support::PlayReplay(script, options);
        double cpuRun = ThreadSeconds() - cpuStart;
        double wallRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (!result.ok || result.ticks != script.end) {
            state.SkipWithError(result.ok ? "the replay ended early" : result.error.c_str());
            return;
        }
        state.SetIterationTime(cpuRun);
        cpu += cpuRun;
        wall += wallRun;
        frames += FIELD_TICKS;
    }
    state.counters["cpu_ms_per_frame"] = cpu * 1e3 / static_cast<double>(frames);
    state.counters["wall_ms_per_frame"] = wall * 1e3 / static_cast<double>(frames);
    counts.Report(state, frames);
}

BENCHMARK(FieldLogicOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(FieldFrameWithDrawing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

const bench::Drawn drawn{"FieldFrameWithDrawing"};

} // namespace
