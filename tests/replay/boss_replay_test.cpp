// A boss fight played through the headless game, seeded: the party brings
// the boss's first form down, the boss bursts and comes back as its next
// form where it stood, the party beats that too, and the victory hands out
// the next form's own drop. Its digests and trace of frames are checked
// against stored ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/result_phases.h"
#include "battle/screen_attack.h"
#include "datakit/gamedata_writer.h"
#include "field/field_scenes.h"
#include "gamedata/inventory.h"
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

// A weak monster: HP 40, the first enemy blow, the given behaviour, sheet
// and drop triples.
datakit::MonsterDesc Weak(const char* name, u8 behaviour, u8 sheet, std::vector<u8> drops) {
    datakit::MonsterDesc m = test_support::FixtureMonster(name, sheet, std::move(drops), behaviour);
    datakit::TableDesc& t = m.tables[0];
    t.words[MONSTER_HP_GROWTH] = 0;
    t.words[MONSTER_STRENGTH] = 10;
    t.words[MONSTER_DEFENCE] = 5;
    t.dwords = {40};
    return m;
}

void WriteItem(const std::string& root, u8 id, const char* name) {
    datakit::ItemDesc item;
    item.name = name;
    item.sortKey = name;
    item.category = ITEM_USABLE;
    item.bytes = {ITEM_HEAL_HP, 30};
    item.dwords = {10, 5};
    ASSERT_TRUE(datakit::WriteItemInto(root, ITEM_USABLE, id, item));
}

TEST(BossReplay, TheFirstFormFallsBurstsAndItsNextFormIsBeatenForItsOwnDrop) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    const std::string& root = fx.dir.path();
    ASSERT_TRUE(test_support::WriteBattleFiles(root));
    ASSERT_TRUE(test_support::WriteEncounterField(root));
    // The first form (a lane sniper, behaviour 7) would drop item 0; its
    // next form "m_17", on the other sheet, drops item 3.
    ASSERT_TRUE(datakit::WriteMonsterInto(root, "m_b7", Weak("Warden", 7, 0, {ITEM_USABLE, 0, 100})));
    ASSERT_TRUE(datakit::WriteMonsterInto(root, "m_17", Weak("Warden Risen", 0, 1, {ITEM_USABLE, 3, 100})));
    datakit::PlacementDesc boss;
    boss.partyCellZ = 1;
    boss.partyCellX = 2;
    boss.monsterNames = {"m_b7"};
    boss.entries = {{0, 1, 0, 128, 0, 128}};
    ASSERT_TRUE(datakit::WritePlacementInto(root, "t_boss", boss));
    WriteItem(root, 0, "herb");
    WriteItem(root, 3, "elixir");
    fx.Start();
    test_support::EnterEncounterField(true);
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    platform::SeedRandom(7331);
    gameGlobals.frameTick = 0;
    gameGlobals.playTimeFrames = 0;
    ASSERT_TRUE(StartBattle("t_boss", "bg_t", 3, 3, 16));

    test_support::ReplayResult result;
    bool sawTransform = false, sawNextForm = false, sawVictory = false, pressedLast = false;
    u32 mainFrames = 0, transformFrames = 0;
    u16 lastReveal = 0;
    // What each frame writes goes with its hash, to say what moved.
    test_support::DrawnWords words;
    for (u32 tick = 1; tick <= 3000; ++tick) {
        bool fighting = gameLoop.currentScene == BattleMainFrame;
        bool press = fighting && mainFrames % 8 == 0;
        bool readable = gameLoop.currentScene == BattleVictoryFrame && battleState.resultShown &&
                        battleState.resultReveal == lastReveal && lastReveal > 0;
        lastReveal = battleState.resultReveal;
        if (readable && !pressedLast) press = true;
        pressedLast = press && !fighting;
        fx.HoldKey(platform::DIK_SPACE, press);
        std::vector<u8> frame = fx.CaptureNextFrame();
        result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size()), words.Take()});
        if (fighting) ++mainFrames;
        if (gameLoop.currentScene == BossTransformFrame) {
            ++transformFrames;
            if (!sawTransform) {
                sawTransform = true;
                result.digests.push_back({tick, GameDigest()});
                EXPECT_EQ(battleState.enemies[0].hp, 1u);
            }
        }
        if (sawTransform && !sawNextForm && gameLoop.currentScene == BattleMainFrame) {
            sawNextForm = true;
            result.digests.push_back({tick, GameDigest()});
            EXPECT_EQ(battleState.enemies[0].level, 75);
            EXPECT_EQ(battleState.enemies[0].presence, 25);
            EXPECT_EQ(battleState.enemies[0].behaviourType, 0);
        }
        if (gameLoop.currentScene == BattleVictoryFrame && !sawVictory) {
            sawVictory = true;
            result.digests.push_back({tick, GameDigest()});
        }
        if (sawVictory && gameLoop.currentScene == FieldFrame) break;
    }
    fx.HoldKey(platform::DIK_SPACE, false);
    ASSERT_TRUE(sawTransform) << "the first form never fell: " << BattleDigest();
    ASSERT_TRUE(sawNextForm);
    EXPECT_GE(transformFrames, 101u) << "the camera's way plus the burst's 101 frames";
    ASSERT_TRUE(sawVictory) << "the next form never fell: " << BattleDigest();
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 3), 1) << "the next form's own drop";
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 0), 0) << "the first form never died, so gave nothing";
    result.finalDigest = GameDigest();
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredRun("battle", "boss_transformation", result, &message)) << message;
    fx.Stop();
}

} // namespace
