// Start-up to the first presented frame, headless: the window, the device,
// the sound effects, the input devices, and the title's set-up tick.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "bench_drawing.h"
#include "platform/input.h"
#include "support/game_fixture.h"

namespace {

void StartupToFirstFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    bench::FrameCounts counts;
    u64 frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<test_support::GameFixture>();
        game->WriteTitleImages();
        platform::SetInputInjection(true);
        state.ResumeTiming();
        counts.Begin();
        game->Start();
        benchmark::DoNotOptimize(game->Tick(1));
        counts.End();
        ++frames;
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    counts.Report(state, frames);
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

const bench::Drawn drawn{"StartupToFirstFrame"};

} // namespace
