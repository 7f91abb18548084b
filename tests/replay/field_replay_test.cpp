// Replays of the field on the demo data: a new game from the title, a walk
// through the first town to a person, talking, and on to the town's gate;
// with the stored digests and a frame trace of the first field frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using test_support::FrameHash;
using test_support::ReplayOptions;
using test_support::ReplayResult;
using test_support::ReplayScript;

std::string Line(const std::string& digest, const std::string& record) {
    size_t at = digest.find(record + ": ");
    if (at == std::string::npos) return "";
    at += record.size() + 2;
    return digest.substr(at, digest.find('\n', at) - at);
}

ReplayResult Play(const std::string& name, ReplayOptions options = {}) {
    ReplayScript script;
    std::string message;
    EXPECT_TRUE(test_support::LoadTestReplay("replay", name, &script, &options, &message)) << message;
    ReplayResult result = test_support::PlayReplay(script, options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

TEST(FieldReplay, NewGameWalksTheTownTalksAndReachesTheGate) {
    ReplayResult r = Play("new_game_walk");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "new_game_walk", r, &message)) << message;
    EXPECT_FALSE(r.ended);

    // The new game enters the town hidden; its start script shows the
    // first character where the game put it, and the town's music starts.
    EXPECT_EQ(Line(r.DigestAt(66), "scene"), "MapEntryEventFrame");
    EXPECT_EQ(Line(r.DigestAt(66), "player").substr(0, 6), "hidden");
    EXPECT_EQ(Line(r.DigestAt(67), "scene"), "FieldFrame");
    EXPECT_EQ(Line(r.DigestAt(67), "player").substr(0, 38), "shown at 304.000(43980000) 0.000(00000");
    EXPECT_EQ(Line(r.DigestAt(67), "music").substr(0, 9), "current 1");
    EXPECT_EQ(Line(r.DigestAt(66), "music").substr(0, 9), "current 0") << "the title's music until then";

    // Talking to the villager runs her script: flag 20.
    EXPECT_EQ(Line(r.DigestAt(92), "field").substr(Line(r.DigestAt(92), "field").size() - 7), "event 1");
    EXPECT_EQ(Line(r.DigestAt(92), "events").substr(0, 12), "flags 000010");
    EXPECT_EQ(Line(r.DigestAt(78), "events").substr(0, 12), "flags 000000");
    // The gate's touch finds its script on entering the gate's cell.
    const std::string gate = Line(r.DigestAt(131), "field");
    EXPECT_EQ(gate.substr(gate.size() - 7), "event 5");
    EXPECT_EQ(Line(r.finalDigest, "field").substr(0, 15), "map \"dm_10_7\" s");
}

TEST(FieldReplay, FirstFieldFramesMatchTheStoredTraceAndDrawingChangesNothing) {
    ReplayOptions drawing;
    drawing.drawing = true;
    drawing.trace = true;
    ReplayResult drawn = Play("new_game_walk", drawing);
    ReplayResult logic = Play("new_game_walk");
    EXPECT_EQ(test_support::FormatDigests(drawn), test_support::FormatDigests(logic));

    // The title's last frames and the first second of the field.
    std::vector<FrameHash> first;
    for (const FrameHash& f : drawn.trace)
        if (f.tick >= 60 && f.tick <= 95) first.push_back(f);
    ASSERT_EQ(first.size(), 36u);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "new_game_walk", first, &message)) << message;
    // The field moves: walking and the wandering child change the picture.
    EXPECT_NE(first[10].hash, first[20].hash);
}

} // namespace
