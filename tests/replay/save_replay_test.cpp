// Saves and loads played as a player would: a new game walked through the
// town and saved there, then a fresh start that continues from the title;
// the loaded game stands where the save left it, with the same party,
// purses and story. A save written by datakit continues the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "datakit/save_file_writer.h"
#include "platform/input.h"
#include "screens/save_session.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/temp_dir.h"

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
    ReplayResult walk; // the run it was made in
};

WalkSave SaveAfterTheWalk() {
    WalkSave save;
    ReplayOptions options;
    const u32 end = replay_test::EndTickOf("new_game_walk");
    options.afterTick = [&save, end](u32 tick) {
        if (tick != end) return;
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
    save.walk = Play("new_game_walk", options);
    return save;
}

TEST(SaveReplay, ContinueFromTheTitleLandsWhereTheWalkWasSaved) {
    WalkSave save = SaveAfterTheWalk();
    ASSERT_FALSE(save.bytes.empty());
    // The replay names the save stored beside it, so that the replay tool
    // plays it alone; it is the one the walk makes. Nothing that loads it
    // is written or compared when it is not.
    std::string message;
    ASSERT_TRUE(
        test_support::MatchesStoredFixture("replay", "walk_save.vls", save.bytes, &save.walk, &message))
        << message;

    // What the load list shows after each tick (255 when it is not shown).
    std::vector<u8> list;
    ReplayOptions options;
    options.afterTick = [&list](u32 tick) {
        list.resize(tick + 1, 255);
        if (std::string(test_support::CurrentSceneName()) == "LoadFromTitleFrame")
            list[tick] = saveLoadState.subState;
    };
    ReplayResult r = Play("continue_from_title", options);
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "continue_from_title", r, &message)) << message;

    // Its moments, in the order of its digest line: the list set up and the
    // tick after, the row confirmed, its question answered yes, the load
    // done, the game resumed and its map entered.
    enum { LIST, LISTED, ROW, YES, LOADED, RESUMED, ENTERED };
    ASSERT_EQ(r.digests.size(), 7u);
    auto moment = [&r](size_t n) { return r.digests[n].digest; };
    auto tick = [&r](size_t n) { return r.digests[n].tick; };
    options.afterTick = nullptr;

    EXPECT_EQ(DigestLine(moment(LIST), "scene"), "LoadFromTitleFrame");
    EXPECT_EQ(list[tick(LISTED)], SAVE_LIST);
    EXPECT_EQ(list[tick(ROW)], SAVE_CONFIRM) << "the row asks whether to load it";
    EXPECT_EQ(list[tick(YES)], SAVE_PROCESSING) << "yes starts the load";
    // One block a frame from the yes on, then the success panel.
    ASSERT_LT(tick(YES), tick(LOADED));
    for (u32 t = tick(YES); t < tick(LOADED); ++t)
        EXPECT_EQ(list[t], SAVE_PROCESSING) << "tick " << t;
    EXPECT_EQ(tick(LOADED) - tick(YES), SAVE_STEP_COUNT + 1u);
    EXPECT_EQ(list[tick(LOADED)], SAVE_DONE);
    EXPECT_EQ(DigestLine(moment(RESUMED), "scene"), "ResumeLoadedGame");
    EXPECT_EQ(DigestLine(moment(ENTERED), "scene"), "MapEntryEventFrame");
    EXPECT_EQ(tick(ENTERED), tick(RESUMED) + 1);
    // The load is done and its panel shown: everything the save holds is
    // back, one tick of play time later.
    const std::string loaded = moment(LOADED);
    EXPECT_EQ(DigestLine(loaded, "scene"), "LoadFromTitleFrame");
    for (const char* record :
         {"member1", "member2", "member3", "purse0", "purse1", "purse2", "purse3", "party", "events"})
        EXPECT_EQ(DigestLine(loaded, record), DigestLine(save.digest, record)) << record;
    auto playTime = [](const std::string& digest) {
        return std::stoul(DigestLine(digest, "time").substr(5));
    };
    EXPECT_EQ(playTime(loaded), playTime(save.digest) + 1);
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

// VOSTRELANE_UPDATE_GOLDENS as a test sets it, put back as it was after.
class UpdateMode {
  public:
    UpdateMode() {
        const char* was = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
        had_ = was != nullptr;
        if (had_) was_ = was;
    }
    ~UpdateMode() {
        if (had_)
            setenv("VOSTRELANE_UPDATE_GOLDENS", was_.c_str(), 1);
        else
            unsetenv("VOSTRELANE_UPDATE_GOLDENS");
    }
    UpdateMode(const UpdateMode&) = delete;
    UpdateMode& operator=(const UpdateMode&) = delete;
    void Set(bool updating) { setenv("VOSTRELANE_UPDATE_GOLDENS", updating ? "1" : "0", 1); }

  private:
    bool had_ = false;
    std::string was_;
};

// The walk as a changed line of dialogue leaves it: without the press that
// closes the villager's message, the rest of its input walks nowhere and
// the run ends inside the conversation. Neither an update nor a check
// touches a file made from that run (its digests, its frames, the save the
// continue starts from), and each says which replay has to be played
// again; the whole walk beside it, in the same folder, is written.
TEST(SaveReplay, AnUpdateWritesNothingFromAWalkStuckInAConversation) {
    std::string walk;
    ASSERT_TRUE(test_support::ReadTextFile(
        std::string(VOSTRELANE_TEST_SOURCE_DIR) + "/replay/replays/new_game_walk.replay", &walk));
    // Her message is closed by the walk's last press of Space.
    ReplayScript cut;
    std::string error;
    ASSERT_TRUE(test_support::ParseReplayScript(walk, &cut, &error)) << error;
    size_t closing = cut.changes.size();
    for (size_t i = 0; i < cut.changes.size(); ++i)
        if (cut.changes[i].input.keys.test(platform::DIK_SPACE)) closing = i;
    ASSERT_LT(closing, cut.changes.size()) << "the walk no longer closes her message with Space";
    cut.changes[closing].input.keys.reset(platform::DIK_SPACE);
    const std::string stuck = test_support::FormatReplayScript(cut);
    const std::string endTick = std::to_string(cut.EndTick());

    test_support::TempDir dir;
    ASSERT_TRUE(dir.Write("new_game_walk.replay", walk));
    ASSERT_TRUE(dir.Write("stuck_walk.replay", stuck));
    const std::string earlier = "what an earlier run wrote\n";
    for (const char* file : {"stuck_walk.digest", "stuck_walk.trace", "walk_save.vls"})
        ASSERT_TRUE(dir.Write(file, earlier));
    auto playFromDir = [&dir](const char* name) {
        ReplayScript script;
        ReplayOptions options;
        std::string message;
        EXPECT_TRUE(test_support::LoadReplayFile(dir.File(name), &script, &options, &message)) << message;
        options.drawing = options.trace = true;
        return test_support::PlayReplay(script, options);
    };
    ReplayResult r = playFromDir("stuck_walk.replay");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(DigestLine(r.finalDigest, "scene"), "FieldEventFrame") << "still in the conversation";

    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    UpdateMode update;
    for (bool updating : {true, false}) {
        SCOPED_TRACE(updating ? "updating" : "checking");
        update.Set(updating);
        std::string digests, trace, save;
        EXPECT_FALSE(test_support::MatchesStoredDigests(folder, "stuck_walk", r, &digests));
        EXPECT_FALSE(test_support::MatchesStoredTrace(folder, "stuck_walk", r, r.trace, &trace));
        EXPECT_FALSE(test_support::MatchesStoredFixture(folder, "walk_save.vls", "save", &r, &save));
        for (const std::string* message : {&digests, &trace, &save}) {
            EXPECT_NE(message->find(dir.File("stuck_walk.replay") +
                                    " did not end as it was recorded: it was to "
                                    "end on scene FieldFrame, map dm_10_7, flag 20, the game running at "
                                    "tick " +
                                    endTick +
                                    ", and ended on scene FieldEventFrame, map dm_10_7, the game "
                                    "running at tick " +
                                    endTick + ", flag 20 not set."),
                      std::string::npos)
                << *message;
            EXPECT_NE(message->find("(build/ci/bin/replay record " + dir.File("stuck_walk.replay")),
                      std::string::npos)
                << *message;
            EXPECT_NE(message->find(updating ? " is not written from this run: " : " is not compared with"),
                      std::string::npos)
                << *message;
        }
        EXPECT_EQ(digests.rfind(dir.File("stuck_walk.digest"), 0), 0u) << digests;
        EXPECT_EQ(save.rfind(dir.File("walk_save.vls"), 0), 0u) << save;
        for (const char* file : {"stuck_walk.digest", "stuck_walk.trace", "walk_save.vls"})
            EXPECT_EQ(dir.Read(file), earlier) << file;
    }

    // The walk that ends as recorded is written, as its stored digests are.
    ReplayResult whole = playFromDir("new_game_walk.replay");
    EXPECT_EQ(whole.offRecord, "");
    update.Set(true);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests(folder, "new_game_walk", whole, &message)) << message;
    std::string stored;
    ASSERT_TRUE(test_support::ReadTextFile(
        std::string(VOSTRELANE_TEST_SOURCE_DIR) + "/replay/replays/new_game_walk.digest", &stored));
    EXPECT_EQ(dir.Read("new_game_walk.digest"), stored);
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
