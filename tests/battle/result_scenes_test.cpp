// Where a battle goes when it ends: a lost battle that may be lost goes on
// in its script at the defeat label with the field's music, one that may
// not goes to the title with no field music; each after its message and
// the 17-frame fade.
#include <optional>

#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/result_phases.h"
#include "battle_files_fixture.h"
#include "datakit/gamedata_writer.h"
#include "field/event_interpreter.h"
#include "field/field_scenes.h"
#include "gamedata/game_data_loader.h"
#include "support/script_map.h"
#include "support/stub_scenes.h"

namespace battle_test {
namespace {

class ResultSceneTest : public BattleFilesTest {
  protected:
    void SetUp() override {
        BattleFilesTest::SetUp();
        datakit::ScriptDesc script;
        for (int k = 0; k < 8; ++k)
            script.commands.push_back(
                {static_cast<u16>(EVCMD_FLAGS << 8 | FLAGS_SET), datakit::EventBlock({}, {30, 30})});
        map.emplace(std::vector<std::vector<datakit::PageDesc>>{}, std::vector<datakit::ScriptDesc>{script});
        eventInterpreter.ResetCommandState();
    }
    void TearDown() override {
        map.reset();
        eventInterpreter = EventInterpreter();
        BattleFilesTest::TearDown();
    }
    // Everyone down; the defeat scene runs until it hands over, its
    // message read as soon as it shows. Returns the frames it took.
    u32 LoseTheBattle() {
        for (PartyMember& m : partyBlock.members)
            m.hp = 0;
        gameLoop.currentScene = BattleDefeatFrame;
        u32 frames = 0;
        while (gameLoop.currentScene == BattleDefeatFrame && frames < 200) {
            BattleDefeatFrame();
            ++frames;
            if (battleState.resultShown) {
                message = battleState.resultText;
                battleState.resultShown = 0;
            }
        }
        return frames;
    }
    std::optional<test_support::ScriptMap> map;
    std::string message;
};

TEST_F(ResultSceneTest, ALossThatMayHappenGoesOnAtTheDefeatLabel) {
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 2, 2, 16));
    battleState.battleFlags = BATTLE_EVENT | BATTLE_MAY_LOSE;
    battleState.defeatLabel = 5;
    gameGlobals.savedMusic = 7;
    u32 frames = LoseTheBattle();
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(gameLoop.currentScene, FieldEventFrame);
    EXPECT_EQ(eventInterpreter.GetCommandIndex(), 5);
    EXPECT_EQ(battleState.objectLayer, nullptr) << "the battle was given back";
    // Settled at once (the enemy stands) with the message, read at once;
    // then 17 fade frames and the frame after.
    EXPECT_EQ(frames, 1u + 17u + 1u);
}

TEST_F(ResultSceneTest, ALossThatMayNotHappenEndsTheGameAtTheTitle) {
    ASSERT_TRUE(StartBattle("t_001", "bg_t", 2, 2, 16));
    gameGlobals.savedMusic = 7;
    LoseTheBattle();
    EXPECT_EQ(gameLoop.currentScene, test_support::GameOverScene)
        << "the game-over scene, the title in the game";
    EXPECT_EQ(gameGlobals.savedMusic, 255) << "no field music comes back";
    EXPECT_EQ(battleState.objectLayer, nullptr);
}

} // namespace
} // namespace battle_test
