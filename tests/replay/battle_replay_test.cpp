// Battles of the demo played as a player would, from a new game: one fought
// from the command menu with the keyboard to victory, one lost to the title.
#include <gtest/gtest.h>

#include <string>

#include "base/controller_config.h"
#include "base/file_stream.h"
#include "base/game_globals.h"
#include "gamedata/actor.h"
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

std::string Scene(const ReplayResult& r, u32 tick) {
    return DigestLine(r.DigestAt(tick), "scene");
}

TEST(BattleReplay, AMeadowBattleIsFoughtFromTheMenuWithTheKeyboardToVictory) {
    u8 strategyBefore = 0, strategyAfter = 0;
    ReplayOptions options;
    options.afterTick = [&](u32 tick) {
        if (tick == 641) strategyBefore = partyBlock.members[0].strategy;
        if (tick == 711) strategyAfter = partyBlock.members[0].strategy;
    };
    ReplayResult r = Play("demo_menu_battle", options);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "demo_menu_battle", r, &message)) << message;

    EXPECT_EQ(Scene(r, 636), "BattleMainFrame");
    EXPECT_EQ(Scene(r, 646), "BattleCommandMenuFrame") << "the menu key opens the menu";
    EXPECT_EQ(Scene(r, 696), "BattleMainFrame");
    EXPECT_EQ(strategyBefore, 0x34);
    EXPECT_EQ(strategyAfter, 0x31) << "support down a level, recovery up one";
    EXPECT_EQ(Scene(r, 711), "BattleMainFrame") << "the member selection came and went";
    // The salve, used from the menu on the hurt member.
    EXPECT_EQ(Scene(r, 1021), "BattleCommandMenuFrame");
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "hp 138/164", DigestLine(r.DigestAt(1021), "member0"));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "hp 164/164", DigestLine(r.DigestAt(1051), "member0"));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "3:0x3", DigestLine(r.DigestAt(1051), "purse0"));
    EXPECT_EQ(Scene(r, 1305), "BattleMainFrame");
    EXPECT_EQ(Scene(r, 1400), "BattleVictoryFrame");
    // Back on the meadow with the rewards (the battle's experience makes a
    // new member's second level, its gauges grown; the salve used is gone)
    // and the meadow's music.
    EXPECT_EQ(Scene(r, 1490), "FieldFrame");
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "level 2 hp 164/178 ap 30/60 exp 60",
                        DigestLine(r.DigestAt(1490), "member0"));
    EXPECT_EQ(DigestLine(r.DigestAt(1490), "purse0").substr(0, 8), "money 50");
    EXPECT_EQ(DigestLine(r.DigestAt(1490), "purse0"), "money 50 items 3:8x4 3:0x3");
    EXPECT_EQ(DigestLine(r.DigestAt(1490), "music").substr(0, 9), "current 2");
}

// The system file naming the attached controller, with the default
// assignment: buttons 1, 2, 3 are menu, confirm and cancel.
void WritePadSystemFile(const std::string& path) {
    ControllerConfig config;
    const char name[] = "Test Pad";
    FileStream file;
    ASSERT_TRUE(file.Create(path.c_str()));
    bool ok = file.WriteU8(0) && file.WriteU32(0) && file.WriteVarU32(sizeof name - 1) &&
              file.WriteBytes(name, sizeof name - 1) && file.WriteU8(config.axisForX) &&
              file.WriteU8(config.axisForZ) && file.WriteU8(config.hatIndex);
    for (u16 bits : config.buttonMap)
        ok = file.WriteU16(bits) && ok;
    ASSERT_TRUE(file.FlushWrite() && ok);
}

TEST(BattleReplay, TheSameBattleIsFoughtWithAGamepad) {
    // The system file the replay starts from is stored beside it, so that
    // the replay tool plays it alone; it is what the code above writes.
    test_support::TempDir dir;
    WritePadSystemFile(dir.path() + "pad.vls");
    std::string bytes, message;
    ASSERT_TRUE(test_support::ReadTextFile(dir.path() + "pad.vls", &bytes));
    EXPECT_TRUE(test_support::MatchesStoredFixture("replay", "pad.vls", bytes, nullptr, &message)) << message;

    ReplayResult pad = Play("demo_pad_battle");
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "demo_pad_battle", pad, &message)) << message;
    ReplayResult keys = Play("demo_menu_battle");
    // Every digest but the title's controller entry and the pad line agree.
    for (u32 tick : {636u, 646u, 696u, 711u, 1021u, 1051u, 1305u, 1400u, 1490u}) {
        SCOPED_TRACE(tick);
        // The battle's end shows in the member's HP and experience, the
        // purse and the flags; a record the digest does not hold would
        // compare two empty lines.
        for (const char* record : {"scene", "member0", "purse0", "events", "field", "rand"}) {
            const std::string line = DigestLine(pad.DigestAt(tick), record);
            EXPECT_NE(line, "") << record;
            EXPECT_EQ(line, DigestLine(keys.DigestAt(tick), record)) << record;
        }
    }
    EXPECT_EQ(Scene(pad, 646), "BattleCommandMenuFrame");
    EXPECT_EQ(Scene(pad, 1400), "BattleVictoryFrame");
    EXPECT_EQ(Scene(pad, 1490), "FieldFrame");
}

TEST(BattleReplay, ABattleLostWithoutAnEventGoesToTheTitle) {
    ReplayResult r = Play("demo_defeat");
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "demo_defeat", r, &message)) << message;
    // Its moments, in the order of its digest line: the battle going on,
    // lost, and the title.
    ASSERT_EQ(r.digests.size(), 3u);
    EXPECT_EQ(DigestLine(r.digests[0].digest, "scene"), "BattleMainFrame");
    EXPECT_EQ(DigestLine(r.digests[1].digest, "scene"), "BattleDefeatFrame");
    EXPECT_EQ(DigestLine(r.digests[2].digest, "scene"), "TitleFrame");
    EXPECT_EQ(DigestLine(r.digests[2].digest, "music").substr(0, 11), "current 255")
        << "no field music on the way out";
}

} // namespace
