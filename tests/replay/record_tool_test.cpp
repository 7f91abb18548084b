// The replay tool's record, run as a developer runs it on a script that
// exists: the game in its window, ended by the desktop's close, and the
// script written again from that run.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "support/game_process.h"
#include "support/replay_script.h"
#include "support/temp_dir.h"

namespace {

using test_support::GameRun;
using test_support::GameStart;
using test_support::ReplayScript;
using test_support::TempDir;

// Whether the process has put a handler in place for the terminate signal
// (the close the desktop sends), so that the signal ends the run as a
// close and does not kill it.
bool TakesTheTerminateSignal(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
        return caught & (1ull << (SIGTERM - 1));
    }
    return false;
}

TEST(ReplayRecordTool, RecordingAScriptAgainKeepsItsSeedTimeCommentAndDigests) {
    if (!VOSTRELANE_GAME_HAS_DEMO) GTEST_SKIP() << "built without the demo data, which the scripts play";
    struct Case {
        const char* what;
        const char* script;
    };
    const Case cases[] = {
        {"a time of its own",
         "# Kept at the top.\nseed 4242\ntime 1700000000\ndata demo\ndigest 3 7\nend 9\n"},
        {"the time the seed gives", "# Kept at the top.\nseed 99\ndata demo\ndigest 3 7\nend 9\n"},
        // The recorder's own line of the run before gives way to this run's.
        {"recorded before",
         "# Kept at the top.\n# Recorded from a run of 85 ticks.\nseed 99\ndata demo\ndigest 3 7\nend 9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("vostrelane-record-test"), locks;
        ASSERT_TRUE(dir.Write("again.replay", c.script));
        ReplayScript old;
        std::string error;
        ASSERT_TRUE(test_support::ParseReplayScript(c.script, &old, &error)) << error;

        GameStart start;
        start.command = {VOSTRELANE_REPLAY_EXECUTABLE, "record", dir.File("again.replay")};
        start.lockFolder = locks.path();
        // A close once the game runs: a few ticks after its window took
        // the signal's handler.
        auto caught = std::chrono::steady_clock::time_point::max();
        start.endWhen = [&caught](int pid) {
            const auto now = std::chrono::steady_clock::now();
            if (caught == std::chrono::steady_clock::time_point::max() && TakesTheTerminateSignal(pid))
                caught = now;
            return now - caught > std::chrono::milliseconds(500);
        };
        start.timeoutMs = 120000;
        GameRun run = test_support::RunGame(start);
        ASSERT_TRUE(run.ended) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;

        const std::string text = dir.Read("again.replay");
        ReplayScript recorded;
        ASSERT_TRUE(test_support::ParseReplayScript(text, &recorded, &error)) << error << "\n" << text;
        EXPECT_EQ(recorded.seed, old.seed) << text;
        EXPECT_EQ(recorded.StartTime(), old.StartTime()) << text;
        EXPECT_EQ(recorded.data, "demo");
        EXPECT_EQ(recorded.digestTicks, old.digestTicks);
        EXPECT_EQ(text.rfind("# Kept at the top.\n# Recorded from a run of ", 0), 0u) << text;
        EXPECT_EQ(text.find("# Recorded from a run of ", text.find("# Recorded from a run of ") + 1),
                  std::string::npos)
            << "one line for the run that wrote it\n"
            << text;
    }
}

} // namespace
