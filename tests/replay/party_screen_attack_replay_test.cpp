// A battle played through the headless game, seeded: the four members start
// four of the party's screen-wide attacks in one frame. The curse, the
// calamity and the beast register at once and share one scene, taking
// their turns in slot order and landing their summed damage on the enemies
// together when it ends; the great scroll registers on its key frame once
// the battle goes on again and plays a scene of its own. Its digests (at
// the end of each scene) and its trace of frames are checked against
// stored ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "base/game_globals.h"
#include "battle/action_dispatch.h"
#include "battle/actor_state.h"
#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "field/field_scenes.h"
#include "platform/crt.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/replay.h"

namespace {

using test_support::BattleDigest;
using test_support::GameDigest;

constexpr u8 TOGETHER[PARTY_SIZE] = {19, 22, 23, 33};

TEST(PartyScreenAttackReplay, FourAttacksShareOneSceneInSlotOrderAndLandTogether) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    fx.Start();
    test_support::EnterEncounterField(true);
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    platform::SeedRandom(1913);
    gameGlobals.frameTick = 0;
    gameGlobals.playTimeFrames = 0;
    ASSERT_TRUE(StartBattle("t_008", "bg_t", 3, 3, BATTLE_MUSIC));
    fx.Tick(50);
    ASSERT_EQ(gameLoop.currentScene, BattleMainFrame);
    // Enemies that outlast both scenes.
    for (EnemyActor& e : battleState.enemies)
        if (e.presence) e.hp = e.maxHp = 100000;
    u32 hpBefore = battleState.enemies[0].hp;
    for (u8 i = 0; i < PARTY_SIZE; ++i) {
        PartyMember& m = partyBlock.members[i];
        m.ap = m.maxAp = 2000;
        m.hp = m.maxHp = 20000; // it stands through both scenes
        m.psychicPower = 40;
        m.target = FIRST_ENEMY_SLOT;
        // Whatever the member was doing is called off.
        CancelAction(&m);
        ASSERT_EQ(PerformAction(&m, TOGETHER[i]), 1) << int(TOGETHER[i]);
    }

    test_support::ReplayResult result;
    // The slots whose turns each scene played.
    std::vector<std::vector<u8>> turns;
    bool inScene = false;
    // What each frame writes goes with its hash, to say what moved.
    test_support::DrawnWords words;
    for (u32 tick = 1; tick <= 1500 && result.digests.size() < 2; ++tick) {
        std::vector<u8> frame = fx.CaptureNextFrame();
        result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size()), words.Take()});
        bool scene = gameLoop.currentScene == ScreenAttackFrame;
        if (scene && !inScene) turns.emplace_back();
        u8 turn = battleState.screenAttackTurn;
        bool plays = turn < COMBATANT_SLOTS && (battleState.screenAttackers & (1u << turn));
        if (scene && plays && (turns.back().empty() || turns.back().back() != turn))
            turns.back().push_back(turn);
        if (inScene && !scene) {
            result.digests.push_back({tick, GameDigest()});
            if (result.digests.size() == 1) {
                EXPECT_LT(battleState.enemies[0].hp, hpBefore) << "the sums landed";
            }
        }
        inScene = scene;
        ASSERT_NE(gameLoop.currentScene, BattleDefeatFrame) << BattleDigest();
    }
    ASSERT_EQ(result.digests.size(), 2u);
    EXPECT_EQ(turns, (std::vector<std::vector<u8>>{{0, 1, 2}, {3}}));
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        EXPECT_EQ(partyBlock.members[i].ap, 2000 - AbilityCostOf(TOGETHER[i]).apCost) << int(i);
    result.finalDigest = GameDigest();
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredRun("battle", "party_screen_attacks", result, &message))
        << message;
    fx.Stop();
}

} // namespace
