// The demo's whole story as the stored whole-path replay plays it, from the
// title through a new game to the staff roll and back to the title.
//
// Logic-only (the device draws nothing, the sound is silent): the played
// time over the wall time, as a multiple of real time (the goal is 500 at
// least). With drawing: the slowest frame of play met on the way in three
// runs, as the game thread's CPU time of one tick (the goal is 5 ms at
// most), with the tick, scene and map where it came and its draw calls and
// vertices, and how many frames of play passed the goal; the slowest tick
// that loads pictures, apart; and the mean of a frame over the whole path.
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
std::string SceneAndMap() {
    u8 slot = partyBlock.partyUnited ? 0 : partyBlock.currentMember & 3;
    return std::string(test_support::CurrentSceneName()) + " on " +
           DataNameOrEmpty(partyBlock.mapName[slot].Get());
}
std::string Place(u32 tick) {
    return "tick " + std::to_string(tick) + ", " + SceneAndMap();
}

// The slowest tick seen of one kind, and where it came.
struct Slowest {
    double seconds = 0;
    u32 tick = 0;
    std::string where;
    platform::GpuCounts counts;

    void See(double cost, u32 at, const platform::GpuCounts& drawn) {
        if (cost <= seconds) return;
        seconds = cost;
        tick = at;
        where = Place(at);
        counts = drawn;
    }
    void Report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "_ms"] = seconds * 1e3;
        state.counters[prefix + "_tick"] = tick;
        state.counters[prefix + "_draw_calls"] = counts.drawCalls;
        state.counters[prefix + "_vertices"] = static_cast<double>(counts.vertices);
    }
};

platform::GpuCounts Since(const platform::GpuCounts& before) {
    platform::GpuCounts now = platform::GpuCounters();
    return {now.drawCalls - before.drawCalls, now.vertices - before.vertices,
            now.textureUploads - before.textureUploads};
}

// Every tick but the first (the game's start) is timed on its own. A tick
// that changes the scene or the map, or uploads pictures, is loading (a map
// entered, a battle set up, a screen opened) and is reported apart from
// the frames of play.
void WholePathSlowestDrawnFrame(benchmark::State& state) {
    test_support::ReplayScript script;
    test_support::ReplayOptions options;
    if (!LoadWholePath(state, &script, &options)) return;
    options.drawing = true;
    Slowest play, load;
    double total = 0;
    u64 frames = 0, playOverGoal = 0;
    bench::FrameCounts counts;
    for (auto _ : state) {
        double before = 0, run = 0;
        platform::GpuCounts gpuBefore;
        std::string scene;
        options.afterTick = [&](u32 tick) {
            double cost = ThreadSeconds() - before;
            platform::GpuCounts drawn = Since(gpuBefore);
            if (tick == 1) {
                counts.Begin();
            } else {
                run += cost;
                ++frames;
                std::string now = SceneAndMap();
                bool loading = drawn.textureUploads || now != scene;
                (loading ? load : play).See(cost, tick, drawn);
                if (!loading && cost > 5e-3) ++playOverGoal;
                scene = now;
            }
            if (tick == script.EndTick()) counts.End();
            gpuBefore = platform::GpuCounters();
            before = ThreadSeconds();
        };
        test_support::ReplayResult result = test_support::PlayReplay(script, options);
        if (!result.ok || result.ticks != script.EndTick()) {
            state.SkipWithError(result.ok ? "the replay ended early" : result.error.c_str());
            return;
        }
        state.SetIterationTime(run);
        total += run;
    }
    play.Report(state, "slowest");
    load.Report(state, "slowest_load");
    state.counters["cpu_ms_per_frame"] = total * 1e3 / static_cast<double>(frames ? frames : 1);
    state.counters["play_frames_over_5_ms"] = static_cast<double>(playOverGoal);
    counts.Report(state, frames);
    state.SetLabel("slowest at " + play.where + "; slowest load at " + load.where +
                   (bench::RasterisingOnTheCallingThread() ? " (rasteriser on the calling thread)" : ""));
}

BENCHMARK(WholePathLogicOnly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(WholePathSlowestDrawnFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

const bench::Drawn drawn{"WholePathSlowestDrawnFrame"};

} // namespace
