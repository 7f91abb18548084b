// The replays stored with these tests, played as a test plays them: a
// replay that will not load, will not play or does not end where it was
// recorded to fails the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamedata/save_files.h"

#include "support/replay.h"
#include "support/story_route.h"

namespace replay_test {

// A stored replay the route player writes: under VOSTRELANE_UPDATE_GOLDENS=1
// the first test of a program's run to play it plays its route from the
// stored script's start and writes it anew, keeping its opening comment and
// its expectation, so whichever of its tests runs first plays the new one; a
// run that notes its writes notes it.
inline void RewriteRouteReplay(const std::string& name, const test_support::ReplayScript& stored) {
    const test_support::RouteReplay* route = test_support::RouteReplayAt(stored.file);
    if (!route || route->route.empty()) return;
    if (test_support::RouteWritesNote()) {
        test_support::NoteRouteWrite(name);
        return;
    }
    const char* update = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
    static std::vector<std::string> written;
    if (!update || std::string(update) != "1" ||
        std::find(written.begin(), written.end(), name) != written.end())
        return;
    written.push_back(name);
    std::string text, message;
    ASSERT_TRUE(test_support::ReadTextFile(stored.file, &text)) << stored.file;
    EXPECT_TRUE(test_support::RecordRoute("replay", name, stored, route->route, stored.expect,
                                          test_support::OpeningComment(text), &message))
        << message;
}

inline test_support::ReplayResult Play(const std::string& name, test_support::ReplayOptions options = {}) {
    test_support::ReplayScript script;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    RewriteRouteReplay(name, script);
    if (test_support::RouteReplayAt(script.file)) {
        EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    }
    test_support::ReplayResult result = test_support::PlayReplay(script, options);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.offRecord, "");
    return result;
}

// The tick the stored replay name plays to, as it stands after an update
// has written it anew.
inline u32 EndTickOf(const std::string& name) {
    test_support::ReplayScript script;
    test_support::ReplayOptions options;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    RewriteRouteReplay(name, script);
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    return script.EndTick();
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
