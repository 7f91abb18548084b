// The clocks and the timed replay the benchmarks share.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "bench_drawing.h"
#include "shell/game_loop.h"
#include "support/game_fixture.h"
#include "support/replay.h"
#include "types.h"

namespace bench {

// The game's ticks per second of real time.
constexpr double TICKS_PER_SECOND = 25.0;

// The calling thread's CPU time, in seconds.
inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Plays script once an iteration, timed from the end of tick clockAfterTick
// to the end of the run, which must reach script.end; timedTicks of each
// run are reported as ticks per second, as a multiple of real time and as
// one tick's cost.
inline void TimeReplay(benchmark::State& state, const test_support::ReplayScript& script, bool drawing,
                       u32 clockAfterTick, u64 timedTicks) {
    using Clock = std::chrono::steady_clock;
    double seconds = 0;
    u64 ticks = 0;
    FrameCounts counts;
    for (auto _ : state) {
        Clock::time_point first;
        test_support::ReplayOptions options;
        options.drawing = drawing;
        options.afterTick = [&first, &counts, &script, clockAfterTick](u32 tick) {
            if (tick == clockAfterTick) {
                first = Clock::now();
                counts.Begin();
            }
            if (tick == script.end) counts.End();
        };
        test_support::ReplayResult result = test_support::PlayReplay(script, options);
        Clock::time_point last = Clock::now();
        if (!result.ok || result.ticks != script.end) {
            state.SkipWithError(result.ok ? "the replay ended early" : result.error.c_str());
            return;
        }
        double run = std::chrono::duration<double>(last - first).count();
        state.SetIterationTime(run);
        seconds += run;
        ticks += timedTicks;
    }
    double perSecond = static_cast<double>(ticks) / seconds;
    state.counters["ticks_per_s"] = perSecond;
    state.counters["x_real_time"] = perSecond / TICKS_PER_SECOND;
    state.counters["us_per_tick"] = 1e6 / perSecond;
    if (drawing) counts.Report(state, ticks);
}

// One tick of fx timed on the game thread's CPU clock as the iteration's
// time, its drawing counted; false, with the error reported, when the
// scene is no longer frame after it. The tick's frame is drawn and shown
// even when it repeats the last, as a frame of the scene that changes
// would be.
inline bool TimedSceneTick(benchmark::State& state, test_support::GameFixture& fx, FrameCounts& counts,
                           void (*frame)(), const char* ended) {
    platform::RedrawNextFrame();
    double start = ThreadSeconds();
    counts.Begin();
    fx.Tick(1);
    counts.End();
    state.SetIterationTime(ThreadSeconds() - start);
    if (gameLoop.currentScene == frame) return true;
    state.SkipWithError(ended);
    return false;
}

} // namespace bench
