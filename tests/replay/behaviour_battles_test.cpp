// A party of four, the controlled member on a pressed attack button and the
// other three on their strategies, fights two enemies of each behaviour type
// through the headless game until one side stands alone. Seeded, every
// battle ends within its bound the same way each time: its digest at the end
// is checked against the stored one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/enemy_behaviour.h"
#include "gamedata/actor.h"
#include "platform/crt.h"
#include "platform/input.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/replay.h"

namespace {

using test_support::BattleDigest;
using test_support::GameDigest;

// Frames a battle of the two enemies may take at the most.
constexpr u32 BATTLE_FRAME_LIMIT = 4000;

// Each of the three others by its own strategy: all-out attack with the
// revive-and-heal of recovery 1; the middle attack with support 1;
// support 3 with recovery 1.
constexpr u8 STRATEGIES[PARTY_SIZE] = {0x34, 0x31, 0x24, 0x0D};

class BehaviourBattleTest : public ::testing::TestWithParam<u8> {};

TEST_P(BehaviourBattleTest, EndsWithinItsBoundTheSameWayEveryTime) {
    const u8 type = GetParam();
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteBehaviourBattle(fx.dir.path(), "m_bt", "t_bt", type));
    fx.Start();
    test_support::EnterEncounterField(true);
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        partyBlock.members[i].strategy = STRATEGIES[i];
    platform::SeedRandom(7000 + type);
    gameGlobals.frameTick = 0;
    gameGlobals.playTimeFrames = 0;
    ASSERT_TRUE(StartBattle("t_bt", "bg_t", 1, 1, BATTLE_MUSIC));
    for (u8 i = 0; i < 2; ++i)
        ASSERT_EQ(battleState.enemies[i].behaviourType, type);

    test_support::ReplayResult result;
    u32 mainFrames = 0;
    bool ended = false, othersActed = false, enemiesActed = false;
    for (u32 tick = 1; tick <= BATTLE_FRAME_LIMIT + 100 && !ended; ++tick) {
        bool fighting = gameLoop.currentScene == BattleMainFrame;
        fx.HoldKey(platform::DIK_SPACE, fighting && mainFrames % 8 == 0);
        fx.Tick(1);
        if (fighting) ++mainFrames;
        for (u8 i = 1; i < PARTY_SIZE; ++i)
            othersActed = othersActed || (partyBlock.members[i].actionFlags & ACTION_STARTED);
        for (const EnemyActor& e : battleState.enemies)
            enemiesActed = enemiesActed || (e.actionFlags & ACTION_STARTED);
        ended = gameLoop.currentScene == BattleVictoryFrame || gameLoop.currentScene == BattleDefeatFrame;
        if (ended) result.digests.push_back({tick, GameDigest()});
    }
    fx.HoldKey(platform::DIK_SPACE, false);
    ASSERT_TRUE(ended) << "still fighting after " << mainFrames << " frames: " << BattleDigest();
    EXPECT_LE(mainFrames, BATTLE_FRAME_LIMIT);
    EXPECT_TRUE(othersActed) << "the members on strategies attacked";
    result.finalDigest = "ended in " + std::to_string(mainFrames) + " battle frames, " +
                         (gameLoop.currentScene == BattleVictoryFrame ? "victory" : "defeat") +
                         // Some types keep away more than they strike, and the
                         // default behaviour at level 1 mostly stands and wanders.
                         (enemiesActed ? ", the enemies struck" : ", the enemies never struck") + "\n";
    char name[32];
    std::snprintf(name, sizeof name, "behaviour_type_%02u", type);
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("battle", name, result, &message)) << message;
    fx.Stop();
}

// 0 stands for every type outside 1..20: the default behaviour.
INSTANTIATE_TEST_SUITE_P(AllTypes, BehaviourBattleTest, ::testing::Range<u8>(0, BEHAVIOUR_TYPE_COUNT + 1),
                         [](const ::testing::TestParamInfo<u8>& p) {
                             return "Type" + std::to_string(p.param);
                         });

} // namespace
