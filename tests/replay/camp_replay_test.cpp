// The camp played on the demo as a player plays it: a new game walks onto
// the town's waystone, opens the camp, saves from the system submenu onto a
// new file and walks on; each step lands on its frame, the file is written
// and the camp counts it. And a game continued on the open plain with the
// four apart travels from the camp to the first character in the town.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "datakit/save_file_writer.h"
#include "mkdemo/field_world.h"
#include "screens/camp_menu.h"
#include "screens/save_session.h"
#include "screens/screen_helpers.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace {

using test_support::DigestLine;

TEST(CampReplay, AWaystoneSaveFromTheCampWritesTheFileAndTheWalkGoesOn) {
    struct Seen {
        u8 state = 255, saveFiles = 255, subState = 255;
        bool loadMode = true;
    };
    std::vector<Seen> seen(1);
    std::string saved;
    test_support::ReplayOptions options;
    options.afterTick = [&](u32 tick) {
        seen.resize(tick + 1);
        seen[tick] = {gameGlobals.sceneState, gameGlobals.saveFileCount, saveLoadState.subState,
                      saveLoadState.LoadMode()};
        if (saved.empty() && seen[tick].state == CAMP_SAVE && seen[tick].subState == SAVE_DONE)
            saved = replay_test::ReadSave(0);
    };
    test_support::ReplayResult r = replay_test::Play("camp_save", options);
    ASSERT_TRUE(r.ok);
    // Its moments, in the order of its digest line: the camp running, and
    // the field again.
    ASSERT_EQ(r.digests.size(), 5u);
    const u32 camp = r.digests[0].tick;
    auto first = [&](u32 from, auto holds) {
        for (u32 t = from; t < seen.size(); ++t)
            if (holds(seen[t])) return t;
        return 0u;
    };

    EXPECT_EQ(DigestLine(r.digests[0].digest, "scene"), "CampMenuFrame");
    EXPECT_EQ(seen[camp].state, CAMP_MAIN_MENU);
    EXPECT_EQ(seen[camp].saveFiles, 0) << "counted as the camp opened";
    // The system entry's save fades for sixteen frames into the save list.
    const u32 list = first(camp, [](const Seen& s) { return s.state == CAMP_SAVE; });
    ASSERT_GT(list, camp + 16);
    for (u32 t = list - 16; t < list; ++t)
        EXPECT_EQ(seen[t].state, CAMP_SYSTEM_MENU) << "tick " << t << ": the save's fade runs";
    EXPECT_FALSE(seen[list].loadMode);
    const u32 done = first(list, [](const Seen& s) { return s.subState == SAVE_DONE; });
    ASSERT_NE(done, 0u);
    EXPECT_EQ(seen[done - 1].subState, SAVE_PROCESSING);
    EXPECT_FALSE(saved.empty()) << "the save file is written";
    const u32 back = first(done, [](const Seen& s) { return s.state == CAMP_MAIN_MENU; });
    ASSERT_NE(back, 0u);
    EXPECT_EQ(seen[back - 1].state, CAMP_SAVE);
    EXPECT_EQ(seen[back].saveFiles, 1) << "counted again after the save";
    EXPECT_EQ(DigestLine(r.digests[4].digest, "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(r.digests[4].digest, "field"), DigestLine(r.digests[0].digest, "field"))
        << "the walk goes on where it stopped";

    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "camp_save", r, &message)) << message;
}

// The save camp_travel continues: on the open plain the fourth character,
// the four apart, each of the others where the game left them (the first
// in the town), full of HP and AP, the plain's word of the travel heard.
std::string PlainSave() {
    datakit::SaveFileDesc d;
    d.currentMember = 3;
    d.playFrames = 10500;
    d.position = {96.0f, 0.0f, 288.0f};
    d.groups[0] = {30, "dm_10_7", 304.0f, 144.0f, 0, {{3, 0, 4, 0}}};
    d.groups[1] = {30, "dm_01_0", 592.0f, 624.0f, 0, {{3, 0, 4, 0}}};
    d.groups[2] = {30, "dm_15", 432.0f, 240.0f, 0, {{3, 0, 4, 0}}};
    d.groups[3] = {30, "fm_1", 96.0f, 288.0f, 0, {{3, 0, 4, 0}}};
    for (auto& m : d.members) {
        m.hp = 100000;
        m.ap = 60000;
        m.gb = m.rb = m.en = 255;
    }
    d.members[2].equipment = {1, 0, 255, 255};
    d.members[3].equipment = {2, 0, 255, 255};
    d.flagsOn = {mkdemo::FLAG_PLAIN_HINT};
    d.variables = {{0, 1}};
    datakit::FillSaveHeader(d);
    test_support::TempDir dir;
    EXPECT_TRUE(datakit::WriteSaveFileInto(dir.path(), 0, d));
    return dir.Read(datakit::SaveFileName(0));
}

TEST(CampReplay, TravelFromThePlainTakesTheFirstCharacterWhereItWasLeft) {
    // The replay starts from the save stored beside it, which is the one
    // the code above writes.
    std::string message;
    ASSERT_TRUE(
        test_support::MatchesStoredFixture("replay", "plain_save.vls", PlainSave(), nullptr, &message))
        << message;
    // The travel screen's cursor after each tick (65535 off the screen).
    std::vector<u16> cursor;
    test_support::ReplayOptions options;
    options.afterTick = [&cursor](u32 tick) {
        cursor.resize(tick + 1, 0xFFFF);
        if (gameGlobals.sceneState == CAMP_TRAVEL &&
            test_support::CurrentSceneName() == std::string("CampMenuFrame"))
            cursor[tick] = campState.screenWords[0];
    };
    test_support::ReplayResult r = replay_test::Play("camp_travel", options);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "camp_travel", r, &message)) << message;

    // Its moments, in the order of its digest line: the plain entered, the
    // camp open, its travel screen, the cursor back on the first panel, the
    // town entered, the walk there, the town's camp, its travel confirmed,
    // the field again.
    enum { PLAIN, CAMP, TRAVEL, FIRST_PANEL, TOWN, WALKED, TOWN_CAMP, CONFIRMED, FIELD };
    ASSERT_EQ(r.digests.size(), 9u);
    auto at = [&r](size_t n) { return r.digests[n].digest; };

    EXPECT_EQ(DigestLine(at(PLAIN), "field").substr(0, 10), "map \"fm_1\"");
    EXPECT_EQ(DigestLine(at(PLAIN), "party"), "united 0 current 3 steps 0 poison 0");
    EXPECT_EQ(DigestLine(at(CAMP), "camp").substr(0, 28), "state 0 flag 0 fade 0 main 0");
    // The travel screen, opened from the main menu's travel entry; its
    // cursor across to the second panel and back on the first before the
    // confirm.
    EXPECT_EQ(DigestLine(at(TRAVEL), "camp").substr(0, 32), "state 5 flag 0 fade 0 main 4 sub");
    EXPECT_EQ(DigestLine(at(FIRST_PANEL), "camp").substr(0, 15), "state 5 flag 0 ");
    const std::string panels = DigestLine(at(FIRST_PANEL), "camp");
    EXPECT_EQ(panels.substr(panels.find("words")), "words 0 0 0 0 0 0 0 0");
    bool across = false;
    for (u32 t = r.digests[TRAVEL].tick; t < r.digests[FIRST_PANEL].tick; ++t)
        across = across || cursor[t] == 1;
    EXPECT_TRUE(across) << "the cursor went to the second panel";
    // The first character stands in the town where the game left it, and
    // the fourth's place on the plain is kept for its return.
    // (The town's start, setting its light, runs as it is entered.)
    const std::string town = at(TOWN);
    EXPECT_EQ(DigestLine(town, "scene"), "MapEntryEventFrame");
    EXPECT_EQ(DigestLine(town, "party"), "united 0 current 0 steps 0 poison 0");
    EXPECT_EQ(DigestLine(town, "field").substr(0, 13), "map \"dm_10_7\"");
    EXPECT_PRED_FORMAT2(::testing::IsSubstring,
                        "position 304.000(43980000) 0.000(00000000) 144.000(43100000)",
                        DigestLine(town, "field"));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "map \"fm_1\" at 96.000(42c00000) 288.000(43900000)",
                        DigestLine(town, "member3"));
    EXPECT_EQ(DigestLine(at(WALKED), "scene"), "FieldFrame");
    auto place = [](const std::string& digest) {
        const std::string player = DigestLine(digest, "player");
        return player.substr(0, player.find(" facing"));
    };
    EXPECT_NE(place(at(WALKED)), place(town)) << "it walks on";
    // In the town the camp offers no travel: its confirm changes nothing.
    EXPECT_EQ(DigestLine(at(TOWN_CAMP), "camp").substr(0, 28), "state 0 flag 0 fade 0 main 0");
    EXPECT_EQ(DigestLine(at(CONFIRMED), "camp").substr(0, 28), "state 0 flag 0 fade 0 main 4");
    EXPECT_EQ(DigestLine(at(CONFIRMED), "party"), DigestLine(at(TOWN_CAMP), "party"));
    EXPECT_EQ(DigestLine(at(FIELD), "scene"), "FieldFrame");
    EXPECT_EQ(DigestLine(at(FIELD), "field").substr(0, 13), "map \"dm_10_7\"");
}

} // namespace
