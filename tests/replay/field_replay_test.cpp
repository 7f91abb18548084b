// Replays of the field on the demo data: a new game from the title, a walk
// through the first town to a person, talking, and on toward the town's gate;
// with the stored digests and a frame trace of the first field frames.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/game_globals.h"
#include "base/shell_globals.h"
#include "field/event_interpreter.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "screens/title.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using replay_test::Play;
using test_support::DigestLine;
using test_support::FrameHash;
using test_support::ReplayOptions;
using test_support::ReplayResult;
using test_support::ReplayScript;

// The replay played with drawing, which must leave the digests of the
// replay played without, and the hashes of the frames of its ticks from..to
// (both included).
struct Drawn {
    ReplayResult run;
    std::vector<FrameHash> frames;
};

// The ticks from..to may be given by the run itself: range has the drawn
// run's result and gives them.
Drawn DrawnFrames(const std::string& name, std::function<std::pair<u32, u32>(const ReplayResult&)> range) {
    ReplayOptions drawing;
    drawing.drawing = true;
    drawing.trace = true;
    Drawn d{Play(name, drawing), {}};
    ReplayResult logic = Play(name);
    EXPECT_EQ(test_support::FormatDigests(d.run), test_support::FormatDigests(logic));
    const auto [from, to] = range(d.run);
    for (const FrameHash& f : d.run.trace)
        if (f.tick >= from && f.tick <= to) d.frames.push_back(f);
    return d;
}

// The state digested at the route's nth moment (its digest line's order).
std::string At(const ReplayResult& r, size_t n) {
    return n < r.digests.size() ? r.digests[n].digest : "";
}
u32 TickOf(const ReplayResult& r, size_t n) {
    return n < r.digests.size() ? r.digests[n].tick : 0;
}

TEST(FieldReplay, NewGameWalksTheTownTalksAndReachesTheGate) {
    ReplayResult r = Play("new_game_walk");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "new_game_walk", r, &message)) << message;
    EXPECT_FALSE(r.ended);

    // Its moments, in the order of its digest line: the town entered, its
    // first field frames, the talk begun, and read, and the walk on.
    enum { ENTERED, FIRST_FIELD, TALK = 4, READ = 6 };
    ASSERT_EQ(r.digests.size(), 8u);
    EXPECT_EQ(TickOf(r, FIRST_FIELD), TickOf(r, ENTERED) + 1);

    // The new game enters the town hidden; its start script shows the
    // first character where the game put it, and the town's music starts.
    EXPECT_EQ(DigestLine(At(r, ENTERED), "scene"), "MapEntryEventFrame");
    EXPECT_EQ(DigestLine(At(r, ENTERED), "player").substr(0, 6), "hidden");
    EXPECT_EQ(DigestLine(At(r, FIRST_FIELD), "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(At(r, FIRST_FIELD), "player").substr(0, 38),
              "shown at 304.000(43980000) 0.000(00000");
    EXPECT_EQ(DigestLine(At(r, FIRST_FIELD), "music").substr(0, 9), "current 1");
    EXPECT_EQ(DigestLine(At(r, ENTERED), "music").substr(0, 9), "current 0")
        << "the title's music until then";

    // Talking to the villager runs her script: her message, then flag 20
    // once it is read.
    EXPECT_EQ(DigestLine(At(r, TALK), "field").substr(DigestLine(At(r, TALK), "field").size() - 7),
              "event 1");
    EXPECT_EQ(DigestLine(At(r, TALK), "scene"), "FieldEventFrame");
    EXPECT_EQ(DigestLine(At(r, TALK), "events").substr(0, 12), "flags 000000");
    EXPECT_EQ(DigestLine(At(r, READ), "events").substr(0, 12), "flags 000010");
    EXPECT_EQ(DigestLine(At(r, READ), "scene"), "FieldFrame");
    // Short of the gate, still in the town.
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(r.finalDigest, "field").substr(0, 15), "map \"dm_10_7\" s");
    // The party's names as UTF-8, as every text of a digest.
    EXPECT_EQ(DigestLine(r.finalDigest, "member0").substr(0, 13), "\"Alden\" level");
    EXPECT_EQ(DigestLine(r.finalDigest, "member3").substr(0, 6), "\"Mira\"");
}

TEST(FieldReplay, FirstFieldFramesMatchTheStoredTraceAndDrawingChangesNothing) {
    // The title's last frames and the first second of the field: from six
    // ticks before the town is entered to two after the talk begins.
    Drawn drawn = DrawnFrames("new_game_walk", [](const ReplayResult& r) {
        return std::pair<u32, u32>(TickOf(r, 0) - 6, TickOf(r, 4) + 2);
    });
    const std::vector<FrameHash>& first = drawn.frames;
    ASSERT_GE(first.size(), 21u);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "new_game_walk", drawn.run, first, &message))
        << message;
    // The field moves: walking and the wandering child change the picture.
    EXPECT_NE(first[10].hash, first[20].hash);
}

// The lamplighter by the square: his message, his question answered yes, the
// town dimmed to dusk with its lamps lit, both staying, then the gate's
// transfer to the meadows.
TEST(FieldReplay, TheLamplighterAsksDimsTheTownToDuskAndTheGateLeadsToTheMeadows) {
    std::vector<u32> fade(1, 0);
    std::vector<u16> lamp(1, 0);
    ReplayOptions options;
    options.afterTick = [&](u32 tick) {
        fade.resize(tick + 1);
        lamp.resize(tick + 1);
        fade[tick] = gameGlobals.fadeColour;
        // The first of the town's lamps: person 4.
        if (fieldObjectLayer.objectCount > FIELD_MAP_OBJECTS + 4)
            lamp[tick] = fieldObjectLayer.objects[FIELD_MAP_OBJECTS + 4].sheet;
    };
    ReplayResult r = Play("town_lamplighter", options);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "town_lamplighter", r, &message)) << message;
    // Its moments, in the order of its digest line: the talk begun, the
    // choice, the dusk falling, his last word, the town at dusk, the gate's
    // transfer, the meadows.
    enum { TALK, CHOICE, DUSK, LAST_WORD, AT_DUSK, GATE, MEADOWS };
    ASSERT_EQ(r.digests.size(), 7u);
    const u32 talk = TickOf(r, TALK), atDusk = TickOf(r, AT_DUSK), gateTick = TickOf(r, GATE);

    // Talking to him runs his script (event 6), message and choice first.
    const std::string said = DigestLine(At(r, TALK), "field");
    EXPECT_EQ(said.substr(said.size() - 7), "event 6");
    EXPECT_EQ(DigestLine(At(r, CHOICE), "scene"), "FieldEventFrame");
    // Yes: the tint darkens the town in the steps its mix of bits gives and
    // stays when the script has ended; the lamps light when it ends.
    u32 dims = talk;
    while (dims < atDusk && fade[dims] == 0)
        ++dims;
    ASSERT_LT(dims + 8, atDusk) << "the choice is confirmed and the town dims";
    EXPECT_EQ(fade[dims + 4], 0x00100C30u);
    EXPECT_EQ(fade[dims + 8], 0x80100C30u);
    for (u32 t = dims; t < dims + 8; ++t)
        EXPECT_LE(fade[t], fade[t + 1]) << "tick " << t << ": the dusk only deepens";
    for (u32 t = dims + 8; t < gateTick - 3; ++t)
        EXPECT_EQ(fade[t], 0x80100C30u) << "tick " << t << ": the dusk stays";
    const u16 dark = FIELD_MAP_SHEETS + 3, lit = FIELD_MAP_SHEETS + 4;
    EXPECT_EQ(lamp[talk], dark);
    EXPECT_EQ(lamp[atDusk], lit);
    EXPECT_EQ(lamp[gateTick - 3], lit);
    EXPECT_EQ(DigestLine(At(r, AT_DUSK), "scene"), "FieldFrame");
    // The gate's transfer fades, then the meadows.
    const std::string gate = DigestLine(At(r, GATE), "field");
    EXPECT_EQ(gate.substr(gate.size() - 7), "event 5");
    EXPECT_EQ(DigestLine(At(r, GATE), "scene"), "FieldEventFrame");
    EXPECT_EQ(DigestLine(At(r, MEADOWS), "field").substr(0, 15), "map \"dm_01_0\" s");
    // Entered, the meadow's start sets its light before the field goes on.
    EXPECT_EQ(DigestLine(At(r, MEADOWS), "scene"), "MapEntryEventFrame");
    EXPECT_EQ(DigestLine(r.finalDigest, "music").substr(0, 9), "current 2");
}

TEST(FieldReplay, TheLamplightersFramesMatchTheStoredTrace) {
    // From before the talk to the meadows' first frames.
    Drawn drawn = DrawnFrames("town_lamplighter", [](const ReplayResult& r) {
        return std::pair<u32, u32>(TickOf(r, 0) - 15, TickOf(r, 6) + 4);
    });
    const std::vector<FrameHash>& shown = drawn.frames;
    ASSERT_GE(shown.size(), 20u);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("replay", "town_lamplighter", drawn.run, shown, &message))
        << message;
    // The message, the choice, the dusk and the meadows all look different.
    auto at = [&](u32 tick) {
        for (const FrameHash& f : shown)
            if (f.tick == tick) return f.hash;
        return u64{0};
    };
    const ReplayResult& r = drawn.run;
    EXPECT_NE(at(TickOf(r, 0) + 4), at(TickOf(r, 1)));
    EXPECT_NE(at(TickOf(r, 1)), at(TickOf(r, 3)));
    EXPECT_NE(at(TickOf(r, 3)), at(TickOf(r, 6)));
}

// The town's waystone fires on every entry into its cell, as any touch page
// does: standing on it fires nothing more, and stepping off and back on
// fires it again. Only its first page speaks (once a waystone is known the
// later page sets the flag and ends at once), so its word is shown on the
// first visit only.
TEST(FieldReplay, TheWaystoneFiresOnEveryEntryAndSpeaksOnTheFirstOnly) {
    ReplayScript script;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript("seed 4242\ndata demo\n", &script, &error)) << error;
    // Onto the waystone, its word read; off to the east and back on, twice,
    // standing on it in between. Played live, so the walk's pace moves no
    // tick this test reads.
    using test_support::RouteAct;
    const char* town = "dm_10_7";
    test_support::RoutePlayer player({{.act = RouteAct::Title, .value = TITLE_NEW_GAME},
                                      {.act = RouteAct::Touch, .map = town, .x = 12, .z = 11},
                                      {.act = RouteAct::Walk, .map = town, .x = 13, .z = 11},
                                      {.act = RouteAct::Touch, .map = town, .x = 12, .z = 11},
                                      {.act = RouteAct::Walk, .map = town, .x = 13, .z = 11},
                                      {.act = RouteAct::Touch, .map = town, .x = 12, .z = 11},
                                      {.act = RouteAct::Wait, .value = 20}});
    struct Fire {
        u32 tick;
        u8 script;
        u32 cellX, cellZ;
    };
    std::vector<Fire> fires;
    std::vector<u32> speaking;
    u8 last = 255;
    ReplayOptions options;
    options.liveInput = [&player](u32 tick) { return player.Next(tick); };
    options.stop = player.StopFlag();
    bool field = false;
    options.afterTick = [&](u32 tick) {
        u8 now = gameGlobals.currentEvent;
        // From the first field frame on: before it the town's start script
        // is the one running.
        if (gameLoop.currentScene == FieldFrame) field = true;
        if (now != 255 && last == 255 && field)
            fires.push_back({tick, now, static_cast<u32>(gameGlobals.playerPosition.x) / 32,
                             static_cast<u32>(gameGlobals.playerPosition.z) / 32});
        if (gameLoop.currentScene == FieldEventFrame) speaking.push_back(tick);
        last = now;
    };
    ReplayResult r = test_support::PlayReplay(script, options);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_TRUE(player.Finished()) << player.Failure();
    // Three entries, three fires, all in the waystone's cell (12, 11); none
    // while it is stood on between them.
    ASSERT_EQ(fires.size(), 3u);
    for (const Fire& f : fires) {
        EXPECT_EQ(f.cellX, 12u) << "tick " << f.tick;
        EXPECT_EQ(f.cellZ, 11u) << "tick " << f.tick;
    }
    // The first entry runs the page that speaks, the later ones the silent page.
    EXPECT_EQ(fires[1].script, fires[0].script + 1);
    EXPECT_EQ(fires[2].script, fires[1].script);
    // The word is read from its first frame until Space closes it, and never again.
    ASSERT_FALSE(speaking.empty());
    EXPECT_EQ(speaking.front(), fires[0].tick);
    EXPECT_LT(speaking.back(), fires[1].tick);
    EXPECT_EQ(speaking.size(), speaking.back() - speaking.front() + 1) << "one word, read once";
}

} // namespace
