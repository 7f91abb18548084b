// Saves and loads played as a player would: a new game walked through the
// town and saved there, then a fresh start that continues from the title;
// the loaded game stands where the save left it, with the same party,
// purses and story. A save written by datakit continues the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_util.h"
#include "datakit/save_file_writer.h"
#include "screens/save_session.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"

namespace {

using replay_test::Play;
using test_support::DigestLine;
using test_support::ReplayOptions;
using test_support::ReplayResult;
using test_support::ReplayScript;

// A save made at the end of the new game's walk, as the camp's save would
// make it: the new-file row of the save list, one step per frame.
struct WalkSave {
    std::string bytes;
    std::string digest;
};

WalkSave SaveAfterTheWalk() {
    WalkSave save;
    ReplayOptions options;
    options.afterTick = [&](u32 tick) {
        if (tick != 140) return;
        BeginSaveLoad(false);
        saveLoadState.selectedRow = static_cast<u8>(saveLoadState.rowCount - 1);
        saveLoadState.saveStep = 0;
        saveLoadState.subState = SAVE_PROCESSING;
        for (u32 i = 0; i < 13; ++i)
            RunSaveFileStep();
        EXPECT_EQ(saveLoadState.subState, SAVE_DONE);
        ReleaseSaveSession();
        save.bytes = replay_test::ReadSave(0);
        save.digest = test_support::GameDigest();
    };
    Play("new_game_walk", options);
    return save;
}

TEST(SaveReplay, ContinueFromTheTitleLandsWhereTheWalkWasSaved) {
    WalkSave save = SaveAfterTheWalk();
    ASSERT_FALSE(save.bytes.empty());
    // The replay names the save stored beside it, so that the replay tool
    // plays it alone; it is the one the walk makes.
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredFixture("replay", "walk_save.vls", save.bytes, &message))
        << message;

    ReplayOptions options;
    ReplayResult r = Play("continue_from_title", options);
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "continue_from_title", r, &message)) << message;

    EXPECT_EQ(DigestLine(r.DigestAt(66), "scene"), "LoadFromTitleFrame");
    EXPECT_EQ(DigestLine(r.DigestAt(105), "scene"), "ResumeLoadedGame");
    // The load is done and its panel shown: everything the save holds is
    // back, one tick of play time later.
    const std::string loaded = r.DigestAt(86);
    EXPECT_EQ(DigestLine(loaded, "scene"), "LoadFromTitleFrame");
    for (const char* record :
         {"member1", "member2", "member3", "purse0", "purse1", "purse2", "purse3", "party", "events"})
        EXPECT_EQ(DigestLine(loaded, record), DigestLine(save.digest, record)) << record;
    EXPECT_EQ(DigestLine(save.digest, "time").substr(0, 8), "play 75 ");
    EXPECT_EQ(DigestLine(loaded, "time").substr(0, 8), "play 76 ");
    // The character in control was saved where it stood, not where it
    // entered the map.
    std::string member0 = DigestLine(save.digest, "member0");
    std::string player = DigestLine(save.digest, "player"); // "shown at x y z facing ..."
    std::string x = player.substr(9, player.find(' ', 9) - 9);
    std::string z = player.substr(player.find(' ', player.find(' ', 9) + 1) + 1);
    z = z.substr(0, z.find(' '));
    EXPECT_EQ(DigestLine(loaded, "member0"),
              member0.substr(0, member0.find(" at ")) + " at " + x + " " + z + " floor 0");
    auto mapAndPosition = [](const std::string& field) {
        size_t at = field.find(" position ");
        return field.substr(0, field.find(" size")) + field.substr(at, field.find(" event") - at);
    };
    EXPECT_EQ(mapAndPosition(DigestLine(loaded, "field")), mapAndPosition(DigestLine(save.digest, "field")));

    // On the field: the same map, the player where the walk ended, facing
    // (0, -1) as a resumed game does, event flag 0 telling a resumed game.
    const std::string field = r.finalDigest;
    EXPECT_EQ(DigestLine(field, "scene"), "FieldFrame");
    EXPECT_EQ(mapAndPosition(DigestLine(field, "field")), mapAndPosition(DigestLine(save.digest, "field")));
    EXPECT_EQ(DigestLine(field, "player"),
              player.substr(0, player.find(" facing")) + " facing 0.000(00000000) -1.000(bf800000)");
    EXPECT_EQ(DigestLine(field, "events").substr(0, 8), "flags 01");

    // Drawn as in the window, the same game.
    options.drawing = true;
    ReplayResult drawn = Play("continue_from_title", options);
    EXPECT_EQ(
        test_support::FirstDifference(test_support::FormatDigests(r), test_support::FormatDigests(drawn)),
        "");
}

TEST(SaveReplay, ContinueLoadsASaveWrittenByDatakit) {
    datakit::SaveFileDesc d;
    d.united = true;
    d.playFrames = 90000;
    d.position = {208.0f, 0.0f, 400.0f};
    d.groups[0] = {1234, "dm_10_7", 208.0f, 400.0f, 0, {}};
    for (auto& m : d.members)
        m.hp = 77;
    d.flagsOn = {20};
    d.variables = {{0, 1}};
    datakit::FillSaveHeader(d);
    ReplayOptions options;
    options.prepare = [&](const std::string& folder) {
        ASSERT_TRUE(datakit::WriteSaveFileInto(folder, 0, d));
    };
    ReplayResult r = Play("continue_from_title", options);
    const std::string field = r.finalDigest;
    EXPECT_EQ(DigestLine(field, "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(field, "party").substr(0, 19), "united 1 current 0 ");
    EXPECT_EQ(DigestLine(field, "purse0"), "money 1234 items");
    EXPECT_EQ(DigestLine(field, "player").substr(0, 40), "shown at 208.000(43500000) 0.000(0000000");
    EXPECT_NE(DigestLine(field, "player").find(" 400.000("), std::string::npos)
        << DigestLine(field, "player");
}

} // namespace
