// Replay scripts and frame traces from arbitrary text: whatever parses
// writes back as text that parses to the same thing, and a trace never
// grows past its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// The replay tool's readers live with the test harness, which the fuzz
// build leaves out; only these text functions are needed here.
#include "support/replay_script.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    test_support::ReplayScript script;
    std::string error;
    if (test_support::ParseReplayScript(text, &script, &error)) {
        std::string written = test_support::FormatReplayScript(script);
        test_support::ReplayScript back;
        if (!test_support::ParseReplayScript(written, &back, &error)) std::abort();
        if (test_support::FormatReplayScript(back) != written) std::abort();
        (void)script.InputAt(script.EndTick());
    } else if (error.empty()) {
        std::abort();
    }
    std::vector<test_support::FrameHash> trace;
    if (test_support::ParseTrace(text, &trace)) {
        if (trace.size() > test_support::TRACE_TICK_LIMIT) std::abort();
        std::vector<test_support::FrameHash> back;
        if (!test_support::ParseTrace(test_support::FormatTrace(trace), &back)) std::abort();
        if (test_support::FirstTraceDifference(trace, back) != 0) std::abort();
        for (size_t i = 0; i < trace.size(); ++i)
            if (!test_support::SameWords(trace[i].words, back[i].words)) std::abort();
    }
    return 0;
}
