// Battles of the demo played as a player would, from a new game: one fought
// from the command menu with the keyboard to victory, one lost to the title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

std::string Scene(const ReplayResult& r, size_t moment) {
    return moment < r.digests.size() ? DigestLine(r.digests[moment].digest, "scene") : "";
}
std::string Record(const ReplayResult& r, size_t moment, const char* record) {
    return moment < r.digests.size() ? DigestLine(r.digests[moment].digest, record) : "";
}

// The number after word in a digest's line ("hp 138/164": hp's 138), or -1.
long NumberAfter(const std::string& line, const std::string& word) {
    const size_t at = line.find(word);
    return at == std::string::npos ? -1 : std::stol(line.substr(at + word.size()));
}

// The menu battle's moments, in the order of its digest line: the battle
// standing, the menu open, the fight again with the strategy written, the
// member selection gone, the menu on the hurt member, the salve taken, the
// blows, the victory, the meadow again.
enum { STANDS, MENU, WRITTEN, SELECTED, HURT, HEALED, BLOWS, VICTORY, MEADOW, MOMENTS };

TEST(BattleReplay, AMeadowBattleIsFoughtFromTheMenuWithTheKeyboardToVictory) {
    std::vector<u8> strategy(1);
    ReplayOptions options;
    options.afterTick = [&](u32 tick) {
        strategy.resize(tick + 1);
        strategy[tick] = partyBlock.members[0].strategy;
    };
    ReplayResult r = Play("demo_menu_battle", options);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("replay", "demo_menu_battle", r, &message)) << message;
    ASSERT_EQ(r.digests.size(), static_cast<size_t>(MOMENTS));

    EXPECT_EQ(Scene(r, STANDS), "BattleMainFrame");
    EXPECT_EQ(Scene(r, MENU), "BattleCommandMenuFrame") << "the menu key opens the menu";
    EXPECT_EQ(Scene(r, WRITTEN), "BattleMainFrame");
    EXPECT_EQ(strategy[r.digests[STANDS].tick], 0x34);
    EXPECT_EQ(strategy[r.digests[SELECTED].tick], 0x31) << "support down a level, recovery up one";
    EXPECT_EQ(Scene(r, SELECTED), "BattleMainFrame") << "the member selection came and went";
    // The salve, used from the menu on the hurt member.
    EXPECT_EQ(Scene(r, HURT), "BattleCommandMenuFrame");
    const std::string hurt = Record(r, HURT, "member0"), healed = Record(r, HEALED, "member0");
    const long hurtHp = NumberAfter(hurt, " hp ");
    EXPECT_LT(hurtHp, NumberAfter(hurt, " hp " + std::to_string(hurtHp) + "/")) << hurt;
    EXPECT_GT(NumberAfter(healed, " hp "), hurtHp) << healed;
    EXPECT_EQ(NumberAfter(Record(r, HEALED, "purse0"), " 3:0x"),
              NumberAfter(Record(r, STANDS, "purse0"), " 3:0x") - 1)
        << "the salve used is gone";
    EXPECT_EQ(Scene(r, BLOWS), "BattleMainFrame");
    EXPECT_EQ(Scene(r, VICTORY), "BattleVictoryFrame");
    // Back on the meadow with the battle's experience, the salve still
    // gone, and the meadow's music.
    EXPECT_EQ(Scene(r, MEADOW), "FieldFrame");
    EXPECT_GT(NumberAfter(Record(r, MEADOW, "member0"), " exp "),
              NumberAfter(Record(r, STANDS, "member0"), " exp "));
    EXPECT_EQ(NumberAfter(Record(r, MEADOW, "purse0"), " 3:0x"),
              NumberAfter(Record(r, HEALED, "purse0"), " 3:0x"));
    EXPECT_EQ(Record(r, MEADOW, "music").substr(0, 9), "current 2");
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
    ASSERT_EQ(pad.digests.size(), static_cast<size_t>(MOMENTS));
    ASSERT_EQ(keys.digests.size(), static_cast<size_t>(MOMENTS));
    for (size_t moment = 0; moment < MOMENTS; ++moment) {
        SCOPED_TRACE(moment);
        EXPECT_EQ(pad.digests[moment].tick, keys.digests[moment].tick);
        // The battle's end shows in the member's HP and experience, the
        // purse and the flags; a record the digest does not hold would
        // compare two empty lines.
        for (const char* record : {"scene", "member0", "purse0", "events", "field", "rand"}) {
            const std::string line = Record(pad, moment, record);
            EXPECT_NE(line, "") << record;
            EXPECT_EQ(line, Record(keys, moment, record)) << record;
        }
    }
    EXPECT_EQ(Scene(pad, MENU), "BattleCommandMenuFrame");
    EXPECT_EQ(Scene(pad, VICTORY), "BattleVictoryFrame");
    EXPECT_EQ(Scene(pad, MEADOW), "FieldFrame");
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
