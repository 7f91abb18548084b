// The event command that starts a scripted battle: the mosaic for its 35
// frames, then the placement "p_%03u" at one level as an event battle that
// may or may not be lost; a placement that cannot be read lets the script
// go on.
#include <optional>

#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/event_battle.h"
#include "battle_files_fixture.h"
#include "datakit/gamedata_writer.h"
#include "field/event_interpreter.h"
#include "gamedata/game_data_loader.h"
#include "support/script_map.h"

namespace battle_test {
namespace {

class EventBattleTest : public BattleFilesTest {
  protected:
    // A map whose one script is the battle command with the given bytes,
    // then a flag command, run in the global interpreter.
    void MakeScript(std::vector<u8> bytes) {
        datakit::ScriptDesc script;
        script.commands = {
            {static_cast<u16>(EVCMD_BATTLE << 8 | SUB_CODE_NONE), datakit::EventBlock({}, bytes)},
            {static_cast<u16>(EVCMD_FLAGS << 8 | FLAGS_SET), datakit::EventBlock({}, {30, 30})}};
        map.reset();
        map.emplace(std::vector<std::vector<datakit::PageDesc>>{}, std::vector<datakit::ScriptDesc>{script});
        RegisterEventBattleCommand(&eventInterpreter);
        eventInterpreter.ResetCommandState();
    }
    void TearDown() override {
        map.reset();
        eventInterpreter = EventInterpreter();
        BattleFilesTest::TearDown();
    }
    std::optional<test_support::ScriptMap> map;
};

TEST_F(EventBattleTest, TheMosaicPlaysThenTheBattleStartsAsAnEventBattle) {
    datakit::PlacementDesc p;
    p.partyCellZ = p.partyCellX = 1;
    p.monsterNames = {"m_t1"};
    p.entries = {{0, 1, 0, 128, 0, 128}};
    ASSERT_TRUE(datakit::WritePlacementInto(dir.path(), "p_004", p));
    // May be lost, at command 7; placement 4, level 6, music 18.
    MakeScript({1, 7, 4, 6, 0, 18});
    for (u32 frame = 1; frame <= 35; ++frame) {
        ASSERT_FALSE(eventInterpreter.RunScript(0)) << frame;
        ASSERT_EQ(battleState.objectLayer, nullptr) << frame;
    }
    EXPECT_FALSE(eventInterpreter.RunScript(0)) << "the command stays current through the battle";
    ASSERT_NE(battleState.objectLayer, nullptr);
    EXPECT_EQ(gameLoop.currentScene, BattleIntroFrame);
    EXPECT_EQ(battleState.battleFlags, BATTLE_EVENT | BATTLE_MAY_LOSE);
    EXPECT_EQ(battleState.defeatLabel, 7);
    EXPECT_EQ(battleState.enemies[0].level, 6);
    EXPECT_EQ(battleState.escapeThreshold, -1) << "no flight from an event battle";
    EXPECT_EQ(eventInterpreter.GetCommandIndex(), 0);
    EXPECT_FALSE(eventInterpreter.TestFlag(30));
}

TEST_F(EventBattleTest, ABattleThatCannotBeReadLetsTheScriptGoOn) {
    MakeScript({0, 0, 9, 1, 0, 16}); // there is no "p_009"
    gameGlobals.currentMusicTrack = 255;
    for (u32 frame = 1; frame <= 35; ++frame)
        ASSERT_FALSE(eventInterpreter.RunScript(0)) << frame;
    EXPECT_TRUE(eventInterpreter.RunScript(0));
    EXPECT_EQ(battleState.objectLayer, nullptr);
    EXPECT_TRUE(eventInterpreter.TestFlag(30)) << "the command after the battle ran";
}

} // namespace
} // namespace battle_test
