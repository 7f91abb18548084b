// The replays stored with these tests, played as a test plays them: a
// replay that will not load, will not play or does not end where it was
// recorded to fails the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gamedata/save_files.h"

#include "support/replay.h"

namespace replay_test {

inline test_support::ReplayResult Play(const std::string& name, test_support::ReplayOptions options = {}) {
    test_support::ReplayScript script;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    test_support::ReplayResult result = test_support::PlayReplay(script, options);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.offRecord, "");
    return result;
}

// The bytes of save file n of the game playing now; "" when it has none.
inline std::string ReadSave(u8 number) {
    char path[PATH_BUFFER_SIZE];
    if (!SaveFilePath(number, path, sizeof path)) return "";
    // The game's paths use its own separator.
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string text;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return "";
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

} // namespace replay_test
