/*
 * Runs one test of the current executable in a child process through RunGame and judges it by its
 * exit code and by the text gtest printed.
 */
#include "support/own_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/game_process.h"
#include "support/temp_dir.h"
#include "support/test_environment.h"

namespace test_support {

void RunInOwnProcess(const char* childTest, const OwnProcess& process) {
    char self[4096] = {};
    // readlink adds no terminator; the zeroed buffer, one byte longer than it may fill, supplies
    // it.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    TempDir dir;
    GameStart start;
    start.command = {self, std::string("--gtest_filter=") + childTest, "--gtest_also_run_disabled_tests"};
    start.lockFolder = dir.path();
    // The child runs its one test whatever part or order of this program's
    // tests this process was given.
    start.unset = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHUFFLE"};
    start.unset.insert(start.unset.end(), process.unset.begin(), process.unset.end());
    start.set = process.set;
    // Added last, so it holds even when the caller's set names the same variable.
    start.set.emplace_back(TEST_CHILD_VARIABLE, "1");
    start.timeoutMs = process.seconds * 1000;
    start.captureOutput = true;
    const GameRun run = RunGame(start);
    ASSERT_TRUE(run.ended) << childTest << " ran past " << process.seconds << " s and was ended:\n"
                           << run.errors;
    EXPECT_EQ(run.exitCode, 0) << childTest << " failed:\n" << run.errors;
    // An exit code of 0 is not enough: a filter that matches no test can end with it too.
    EXPECT_NE(run.errors.find("[  PASSED  ] 1 test."), std::string::npos)
        << childTest << " did not run as the one test of its process:\n"
        << run.errors;
    EXPECT_EQ(run.errors.find("[  SKIPPED ]"), std::string::npos) << childTest << " skipped itself:\n"
                                                                  << run.errors;
}

} // namespace test_support
