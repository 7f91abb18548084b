// The demo's whole story as the stored whole-path replay plays it, from the
// title through a new game to the staff roll and back to the title.
//
// Logic-only (the device draws nothing, the sound is silent): the played
// time over the wall time, as a multiple of real time (the goal is 500 at
// least). With drawing: the slowest frame met on the way, as the game
// thread's CPU time of one tick (the goal is 5 ms at most), with the tick,
// scene and map where it came and its draw calls and vertices, beside the
// mean of a frame over the whole path.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "bench_timing.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "platform/gpu.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using bench::ThreadSeconds;

bool LoadWholePath(benchmark::State& state, test_support::ReplayScript* script,
                   test_support::ReplayOptions* options) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string message;
    if (!test_support::LoadTestReplay("replay", "whole_path", script, options, &message)) {
        state.SkipWithError(message.c_str());
        return false;
    }
    return true;
}

void WholePathLogicOnly(benchmark::State& state) {
    test_support::ReplayScript script;
    test_support::ReplayOptions options;
    if (!LoadWholePath(state, &script, &options)) return;
    // Timed from the end of the first tick: the start-up is not play.
    bench::TimeReplay(state, script, false, 1, script.EndTick() - 1);
}

// Where a frame was drawn.
std::string Place(u32 tick) {
    u8 slot = partyBlock.partyUnited ? 0 : partyBlock.currentMember & 3;
    return "tick " + std::to_string(tick) + ", " + test_support::CurrentSceneName() + " on " +
           DataNameOrEmpty(partyBlock.mapName[slot]);
}

void WholePathSlowestDrawnFrame(benchmark::State& state) {
    test_support::ReplayScript script;
    test_support::ReplayOptions options;
    if (!LoadWholePath(state, &script, &options)) return;
    options.drawing = true;
    double slowest = 0, total = 0;
    u32 slowestTick = 0;
    std::string where;
    platform::GpuCounts slowestCounts;
    u64 frames = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        double before = 0;
        platform::GpuCounts gpuBefore;
        double run = 0;
        options.afterTick = [&](u32 tick) {
            double now = ThreadSeconds();
            platform::GpuCounts gpuNow = platform::GpuCounters();
            // The first tick is the game's start, not a frame of play.
            if (tick == 1) {
                counts.Begin();
            } else {
                double cost = now - before;
                run += cost;
                ++frames;
                if (cost > slowest) {
                    slowest = cost;
                    slowestTick = tick;
                    where = Place(tick);
                    slowestCounts = {gpuNow.drawCalls - gpuBefore.drawCalls,
                                     gpuNow.vertices - gpuBefore.vertices,
                                     gpuNow.textureUploads - gpuBefore.textureUploads};
                }
            }
            if (tick == script.EndTick()) counts.End();
            before = ThreadSeconds();
            gpuBefore = platform::GpuCounters();
        };
        test_support::ReplayResult result = test_support::PlayReplay(script, options);
        if (!result.ok || result.ticks != script.EndTick()) {
            state.SkipWithError(result.ok ? "the replay ended early" : result.error.c_str());
            return;
        }
        state.SetIterationTime(run);
        total += run;
    }
    state.counters["slowest_ms"] = slowest * 1e3;
    state.counters["slowest_tick"] = slowestTick;
    state.counters["slowest_draw_calls"] = slowestCounts.drawCalls;
    state.counters["slowest_vertices"] = static_cast<double>(slowestCounts.vertices);
    state.counters["cpu_ms_per_frame"] = total * 1e3 / static_cast<double>(frames ? frames : 1);
    counts.Report(state, frames);
    state.SetLabel("slowest at " + where +
                   (bench::RasterisingOnTheCallingThread() ? " (rasteriser on the calling thread)" : ""));
}

BENCHMARK(WholePathLogicOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(WholePathSlowestDrawnFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

const bench::Drawn drawn{"WholePathSlowestDrawnFrame"};

} // namespace
