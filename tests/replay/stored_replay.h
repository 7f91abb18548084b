// The replays stored with these tests, played as a test plays them: a
// replay that will not load or will not play fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/replay.h"

namespace replay_test {

inline test_support::ReplayResult Play(const std::string& name, test_support::ReplayOptions options = {}) {
    test_support::ReplayScript script;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    test_support::ReplayResult result = test_support::PlayReplay(script, options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

} // namespace replay_test
