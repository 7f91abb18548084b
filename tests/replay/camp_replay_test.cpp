// The camp played on the demo as a player plays it: a new game walks onto
// the town's waystone, opens the camp, saves from the system submenu onto a
// new file and walks on; each step lands on its frame, the file is written
// and the camp counts it. And a game continued on the open plain with the
// four apart travels from the camp to the first character in the town.
#include <gtest/gtest.h>

#include <string>

#include "base/game_globals.h"
#include "screens/camp_menu.h"
#include "screens/save_session.h"
#include "stored_replay.h"
#include "support/game_digest.h"
#include "support/replay.h"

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

TEST(CampReplay, TravelFromThePlainTakesTheFirstCharacterWhereItWasLeft) {
    test_support::ReplayResult r = replay_test::Play("camp_travel");
    ASSERT_TRUE(r.ok);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "camp_travel", r, &message)) << message;

    EXPECT_EQ(DigestLine(r.DigestAt(106), "field").substr(0, 10), "map \"fm_1\"");
    EXPECT_EQ(DigestLine(r.DigestAt(106), "party"), "united 0 current 3 steps 0 poison 0");
    // The travel screen, opened from the main menu's travel entry; its
    // cursor back on the first panel before the confirm.
    EXPECT_EQ(DigestLine(r.DigestAt(160), "camp").substr(0, 32), "state 5 flag 0 fade 0 main 4 sub");
    EXPECT_EQ(DigestLine(r.DigestAt(170), "camp").substr(0, 15), "state 5 flag 0 ");
    const std::string panels = DigestLine(r.DigestAt(170), "camp");
    EXPECT_EQ(panels.substr(panels.find("words")), "words 0 0 0 0 0 0 0 0");
    // The first character stands in the town where the game left it, and
    // the fourth's place on the plain is kept for its return.
    // (The town's start, setting its light, runs as it is entered.)
    const std::string town = r.DigestAt(188);
    EXPECT_EQ(DigestLine(town, "scene"), "MapEntryEventFrame");
    EXPECT_EQ(DigestLine(town, "party"), "united 0 current 0 steps 0 poison 0");
    EXPECT_EQ(DigestLine(town, "field").substr(0, 13), "map \"dm_10_7\"");
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "position 304.000", DigestLine(town, "field"));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "map \"fm_1\" at 96.000", DigestLine(town, "member3"));
    // In the town the camp offers no travel: its confirm changes nothing.
    EXPECT_EQ(DigestLine(r.DigestAt(243), "camp").substr(0, 22), "state 0 flag 0 fade 0 ");
    EXPECT_EQ(DigestLine(r.DigestAt(265), "scene"), "FieldFrame");
}

} // namespace
