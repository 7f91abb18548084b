// What a drawn benchmark reports besides its time: per frame, the draw
// calls, vertices and texture uploads that reached OpenGL. With Mesa's
// software renderer the rasteriser works on threads of its own, which a
// thread's CPU time does not see; so every benchmark named drawn here runs
// a second time in a process of its own with LP_NUM_THREADS=0, where the
// calling thread rasterises and its time is the whole cost of a frame
// (bench/support/bench_main.cpp).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "types.h"

namespace bench {

// The names of this program's drawn benchmarks (each with its variants).
inline std::vector<std::string>& DrawnNames() {
    static std::vector<std::string> names;
    return names;
}

// Marks benchmarks as drawn, at static initialisation: bench::Drawn drawn{"A", "B"};
struct Drawn {
    Drawn(std::initializer_list<const char*> names) {
        for (const char* name : names)
            DrawnNames().push_back(name);
    }
};

// True in the run whose rasteriser works on the calling thread.
inline bool RasterisingOnTheCallingThread() {
    const char* threads = std::getenv("LP_NUM_THREADS");
    return threads && std::strcmp(threads, "0") == 0;
}

// What reached OpenGL between each Begin and the End after it, summed, and
// reported per frame. A benchmark that draws one frame again and again
// asks for it to be drawn (platform::RedrawNextFrame) before each, or the
// device, finding it repeats, sends nothing.
class FrameCounts {
  public:
    void Begin() { start_ = platform::GpuCounters(); }
    void End() {
        const platform::GpuCounts now = platform::GpuCounters();
        drawCalls_ += now.drawCalls - start_.drawCalls;
        vertices_ += now.vertices - start_.vertices;
        textureUploads_ += now.textureUploads - start_.textureUploads;
        framesShown_ += now.framesShown - start_.framesShown;
    }
    void Report(benchmark::State& state, u64 frames) const {
        const double n = static_cast<double>(frames ? frames : 1);
        state.counters["draw_calls"] = static_cast<double>(drawCalls_) / n;
        state.counters["vertices"] = static_cast<double>(vertices_) / n;
        state.counters["texture_uploads"] = static_cast<double>(textureUploads_) / n;
        state.counters["frames_shown"] = static_cast<double>(framesShown_) / n;
        if (RasterisingOnTheCallingThread()) state.SetLabel("rasteriser on the calling thread");
    }

  private:
    platform::GpuCounts start_;
    u64 drawCalls_ = 0, vertices_ = 0, textureUploads_ = 0, framesShown_ = 0;
};

} // namespace bench
