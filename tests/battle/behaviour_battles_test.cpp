// A party of four, the controlled member on a pressed attack button and the
// other three on their strategies, fights two enemies of each behaviour type
// through the headless game until one side stands alone. Seeded, every
// battle ends within its bound the same way each time: its digest at the end
// is checked against the stored one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/enemy_behaviour.h"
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

void EnterTheFieldUnited() {
    ResetParty();
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        AddExperience(&m, 0);
        for (u8& e : m.equipment)
            e = NO_ITEM;
        m.strategy = STRATEGIES[i];
        m.formationX = 64 + 64.0f * (i & 1);
        m.formationZ = 64 + 64.0f * (i >> 1);
    }
    InitPartyStats();
    for (PartyMember& m : partyBlock.members)
        AdjustGauges(&m, GAUGE_HP | GAUGE_AP, GAUGE_FILL, GAUGE_FILL);
    partyBlock.partyUnited = 1;
    partyBlock.currentMember = 0;
    ASSERT_TRUE(EnterMap("f_t"));
    SelectMember(0);
    StartMapMode();
}

class BehaviourBattleTest : public ::testing::TestWithParam<u8> {};

TEST_P(BehaviourBattleTest, EndsWithinItsBoundTheSameWayEveryTime) {
    const u8 type = GetParam();
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteBehaviourBattle(fx.dir.path(), "m_bt", "t_bt", type));
    fx.Start();
    EnterTheFieldUnited();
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
        if (ended) result.digests.push_back({tick, GameDigest() + "battle: " + BattleDigest() + "\n"});
    }
    fx.HoldKey(platform::DIK_SPACE, false);
    ASSERT_TRUE(ended) << "still fighting after " << mainFrames << " frames: " << BattleDigest();
    EXPECT_LE(mainFrames, BATTLE_FRAME_LIMIT);
    EXPECT_TRUE(othersActed) << "the members on strategies attacked";
    // At level 1 the default behaviour stands and wanders nine times in ten
    // and may well fall before it strikes.
    if (type != 0) {
        EXPECT_TRUE(enemiesActed) << "the enemies struck back";
    }
    result.finalDigest = "ended in " + std::to_string(mainFrames) + " battle frames, " +
                         (gameLoop.currentScene == BattleVictoryFrame ? "victory" : "defeat") + "\n";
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
