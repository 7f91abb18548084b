// The smallest battle played through the whole game, headless with its
// drawing: one member of a split party meets one enemy through a field
// encounter, swings at it on the confirm button until it falls, wins and
// walks on. Seeded, it plays the same every time: its digests, its trace of
// frames and one battle frame are checked against stored ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_state.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/stats.h"
#include "platform/crt.h"
#include "platform/input.h"
#include "shell/game_globals.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/golden.h"
#include "support/replay.h"

namespace {

using test_support::BattleDigest;
using test_support::GameDigest;

TEST(SmallestBattle, AnEncounterIsWonOnTheConfirmButtonAndTheFieldComesBack) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    fx.Start();
    test_support::EnterEncounterField(false);
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    platform::SeedRandom(2024);
    gameGlobals.frameTick = 0;
    gameGlobals.playTimeFrames = 0;
    // The encounter as the field's walk sets it off.
    gameGlobals.sceneCounter = 0;
    gameGlobals.sceneState = 3;
    gameGlobals.sceneFlag = 1;
    gameLoop.currentScene = EncounterTransitionFrame;

    test_support::ReplayResult result;
    bool sawMain = false, sawVictory = false, goldenTaken = false;
    u32 mainFrames = 0;
    for (u32 tick = 1; tick <= 1500; ++tick) {
        bool fighting = gameLoop.currentScene == BattleMainFrame;
        // A press every eight frames of the battle: the basic attack walks
        // in by itself and strikes.
        bool press = fighting && mainFrames % 8 == 0;
        fx.HoldKey(platform::DIK_SPACE, press);
        if (fighting && mainFrames == 12 && !goldenTaken) {
            goldenTaken = true;
            std::vector<u8> frame = fx.CaptureNextFrame();
            std::string message;
            EXPECT_TRUE(test_support::MatchesGolden("battle", "smallest_battle_frame", frame, &message))
                << message;
            result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size())});
        } else {
            std::vector<u8> frame = fx.CaptureNextFrame();
            result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size())});
        }
        if (fighting) ++mainFrames;
        if (gameLoop.currentScene == BattleMainFrame && !sawMain) {
            sawMain = true;
            result.digests.push_back({tick, GameDigest() + "battle: " + BattleDigest() + "\n"});
        }
        if (gameLoop.currentScene == BattleVictoryFrame && !sawVictory) {
            sawVictory = true;
            result.digests.push_back({tick, GameDigest() + "battle: " + BattleDigest() + "\n"});
        }
        if (sawVictory && gameLoop.currentScene == FieldFrame) break;
    }
    fx.HoldKey(platform::DIK_SPACE, false);
    ASSERT_TRUE(sawMain);
    ASSERT_TRUE(sawVictory) << "the enemy never fell: " << BattleDigest();
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(battleState.objectLayer, nullptr);
    EXPECT_GT(partyBlock.members[0].hp, 0u);
    EXPECT_TRUE(fieldObjectLayer.IsObjectReady(0)) << "the player is back on the field";
    result.finalDigest = GameDigest();
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("battle", "smallest_battle", result, &message)) << message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("battle", "smallest_battle", result.trace, &message))
        << message;
    fx.Stop();
}

} // namespace
