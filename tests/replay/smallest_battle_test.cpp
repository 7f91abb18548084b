// The smallest battle played through the whole game, headless with its
// drawing: one member of a split party meets one enemy through a field
// encounter, swings at it on the confirm button until it falls, wins and
// walks on. Seeded, it plays the same every time: its digests, its trace of
// frames and one battle frame are checked against stored ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_menu.h"
#include "battle/battle_results.h"
#include "battle/battle_state.h"
#include "battle/result_phases.h"
#include "datakit/gamedata_writer.h"
#include "field/field_object_layer.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "platform/crt.h"
#include "platform/encoding.h"
#include "platform/font.h"
#include "platform/input.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/golden.h"
#include "support/replay.h"

namespace {

// The text the font was asked to write in one frame, line breaks left out.
void WriteDown(const char* text, i32 length, const platform::TextRect&, void* context) {
    auto* written = static_cast<std::string*>(context);
    for (i32 i = 0; i < length; ++i)
        if (text[i] != '\n') *written += text[i];
}

using test_support::BattleDigest;
using test_support::GameDigest;

TEST(SmallestBattle, AnEncounterIsWonOnTheConfirmButtonAndTheFieldComesBack) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    datakit::ItemDesc herb;
    herb.name = "herb";
    herb.sortKey = "herb";
    herb.category = ITEM_USABLE;
    herb.bytes = {ITEM_HEAL_HP, 30};
    herb.dwords = {10, 5};
    ASSERT_TRUE(datakit::WriteItemInto(fx.dir.path(), ITEM_USABLE, 0, herb));
    fx.Start();
    test_support::EnterEncounterField(false);
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    // Two short of the second level: the one enemy's experience makes it.
    ASSERT_EQ(partyBlock.members[0].level, 1);
    partyBlock.members[0].experience = 48;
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
    bool victoryGoldenTaken = false, pressedLast = false;
    u16 lastReveal = 0;
    std::vector<std::string> victoryMessages;
    // What each read message's frame wrote, as text (UTF-8).
    std::vector<std::string> writtenMessages;
    std::string written;
    platform::WatchTextDraws(WriteDown, &written);
    for (u32 tick = 1; tick <= 1500; ++tick) {
        bool fighting = gameLoop.currentScene == BattleMainFrame;
        // A press every eight frames of the battle: the basic attack walks
        // in by itself and strikes.
        bool press = fighting && mainFrames % 8 == 0;
        // Each victory message is read once it has been typed out: the
        // player presses when the text stands still.
        bool readable = gameLoop.currentScene == BattleVictoryFrame && battleState.resultShown &&
                        battleState.resultReveal == lastReveal && lastReveal > 0;
        lastReveal = battleState.resultReveal;
        if (readable && !pressedLast) {
            press = true;
            victoryMessages.push_back(battleState.resultText);
            writtenMessages.push_back(platform::Cp932ToUtf8(written));
        }
        written.clear();
        pressedLast = press && !fighting;
        fx.HoldKey(platform::DIK_SPACE, press);
        if (fighting && mainFrames == 12 && !goldenTaken) {
            goldenTaken = true;
            std::vector<u8> frame = fx.CaptureNextFrame();
            std::string message;
            EXPECT_TRUE(test_support::MatchesGolden("battle", "smallest_battle_frame", frame, &message))
                << message;
            result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size())});
        } else if (readable && !victoryGoldenTaken && battleState.resultPhase == VICTORY_LEVEL_UPS) {
            // The rewards, typed out in the battle's message window.
            victoryGoldenTaken = true;
            std::vector<u8> frame = fx.CaptureNextFrame();
            std::string message;
            EXPECT_TRUE(test_support::MatchesGolden("battle", "victory_rewards_message", frame, &message))
                << message;
            result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size())});
        } else {
            std::vector<u8> frame = fx.CaptureNextFrame();
            result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size())});
        }
        if (fighting) ++mainFrames;
        if (gameLoop.currentScene == BattleMainFrame && !sawMain) {
            sawMain = true;
            result.digests.push_back({tick, GameDigest()});
        }
        if (gameLoop.currentScene == BattleVictoryFrame && !sawVictory) {
            sawVictory = true;
            result.digests.push_back({tick, GameDigest()});
        }
        if (sawVictory && gameLoop.currentScene == FieldFrame) break;
    }
    platform::WatchTextDraws(nullptr, nullptr);
    fx.HoldKey(platform::DIK_SPACE, false);
    ASSERT_TRUE(sawMain);
    ASSERT_TRUE(sawVictory) << "the enemy never fell: " << BattleDigest();
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(battleState.objectLayer, nullptr);
    EXPECT_GT(partyBlock.members[0].hp, 0u);
    EXPECT_TRUE(fieldObjectLayer.IsObjectReady(0)) << "the player is back on the field";
    // The headline, the rewards of the one enemy (experience 4 per level at
    // level 1.. and 7 money), the member's second level and its certain
    // drop were each read.
    EXPECT_TRUE(victoryGoldenTaken);
    ASSERT_GE(victoryMessages.size(), 4u);
    EXPECT_EQ(platform::Cp932ToUtf8(victoryMessages[0]).rfind("敵をやっつけた！！", 0), 0u);
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "お金をs\"7\"両ゲット！",
                        platform::Cp932ToUtf8(victoryMessages[1]));
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "個手に入れた",
                        platform::Cp932ToUtf8(victoryMessages.back()));
    EXPECT_EQ(GetItemQuantity(ITEM_USABLE, 0), 1) << "the enemy's drop is in the bag";
    // The window writes the names whole: the member who gained a level and
    // the item found, single-byte names as they are.
    ASSERT_EQ(writtenMessages.size(), victoryMessages.size());
    bool levelWritten = false;
    for (const std::string& w : writtenMessages)
        levelWritten = levelWritten || w.find("Aldoは1レベル上がった！") != std::string::npos;
    EXPECT_TRUE(levelWritten) << "the level-up message was not written whole";
    EXPECT_PRED_FORMAT2(::testing::IsSubstring, "herbを1個手に入れた", writtenMessages.back());
    result.finalDigest = GameDigest();
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredDigests("battle", "smallest_battle", result, &message)) << message;
    EXPECT_TRUE(test_support::MatchesStoredTrace("battle", "smallest_battle", result, result.trace, &message))
        << message;
    fx.Stop();
}

// The command menu over the standing battle: its top row, then the
// ability command with a member's shortcut slots and list.
TEST(SmallestBattle, TheCommandMenuIsDrawnOverTheStandingBattle) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    fx.Start();
    test_support::EnterEncounterField(false);
    PartyMember& m = partyBlock.members[0];
    ResetActor(&m);
    InitPartyStats();
    AdjustGauges(&m, GAUGE_HP | GAUGE_AP, GAUGE_FILL, GAUGE_FILL);
    m.abilities = OwnedArray<AbilityEntry>::Of({{0, 0}, {1, 0}, {2, 0}});
    m.abilityCount = 3;
    m.shortcuts = 0xFF1F; // slot 1 holds the second ability
    platform::SeedRandom(2024);
    gameGlobals.sceneCounter = 0;
    gameGlobals.sceneState = 3;
    gameGlobals.sceneFlag = 1;
    gameLoop.currentScene = EncounterTransitionFrame;
    for (u32 tick = 0; tick < 400 && gameLoop.currentScene != BattleMainFrame; ++tick)
        fx.CaptureNextFrame();
    ASSERT_EQ(gameLoop.currentScene, BattleMainFrame);
    auto tap = [&](u8 key) {
        fx.HoldKey(key, true);
        fx.CaptureNextFrame();
        fx.HoldKey(key, false);
        for (int frame = 0; frame < 3; ++frame)
            fx.CaptureNextFrame();
    };
    tap(platform::DIK_RETURN);
    ASSERT_EQ(gameLoop.currentScene, BattleCommandMenuFrame);
    std::string message;
    EXPECT_TRUE(
        test_support::MatchesGolden("battle", "battle_menu_commands", fx.CaptureNextFrame(), &message))
        << message;
    tap(platform::DIK_RIGHT);
    tap(platform::DIK_RIGHT);
    tap(platform::DIK_SPACE);
    tap(platform::DIK_DOWN);
    tap(platform::DIK_SPACE);
    tap(platform::DIK_DOWN);
    EXPECT_EQ(battleState.menu.topChoice, MENU_ABILITY);
    EXPECT_EQ(battleState.menu.depth, 2);
    EXPECT_EQ(battleState.menu.cursor, 0x0100);
    EXPECT_EQ(battleState.menu.subCursor, 1);
    EXPECT_TRUE(
        test_support::MatchesGolden("battle", "battle_menu_abilities", fx.CaptureNextFrame(), &message))
        << message;
    tap(platform::DIK_SPACE);
    EXPECT_EQ(m.shortcuts, 0xFF0F) << "slot 1 now holds the first ability";
    tap(platform::DIK_BACK);
    tap(platform::DIK_BACK);
    EXPECT_EQ(gameLoop.currentScene, BattleMainFrame);
    fx.Stop();
}

// A flight: the member runs to the arena's edge away from the enemy and
// keeps pushing until the flight succeeds; its message read, the battle
// fades out to the field with nothing won.
TEST(SmallestBattle, RunningToTheEdgeFleesToTheFieldWithNothingWon) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    ASSERT_TRUE(test_support::WriteBattleFiles(fx.dir.path()));
    ASSERT_TRUE(test_support::WriteEncounterField(fx.dir.path()));
    fx.Start();
    test_support::EnterEncounterField(false);
    platform::SeedRandom(99);
    gameGlobals.sceneCounter = 0;
    gameGlobals.sceneState = 3;
    gameGlobals.sceneFlag = 1;
    gameLoop.currentScene = EncounterTransitionFrame;
    bool sawEscape = false, pressedLast = false;
    u16 lastReveal = 0;
    std::string text;
    for (u32 tick = 1; tick <= 1500 && !(sawEscape && gameLoop.currentScene == FieldFrame); ++tick) {
        bool fighting = gameLoop.currentScene == BattleMainFrame;
        fx.HoldKey(platform::DIK_RIGHT, fighting);
        bool readable = gameLoop.currentScene == BattleEscapeFrame && battleState.resultShown &&
                        battleState.resultReveal == lastReveal && lastReveal > 0;
        lastReveal = battleState.resultReveal;
        bool press = readable && !pressedLast;
        if (press) text = battleState.resultText;
        pressedLast = press;
        fx.HoldKey(platform::DIK_SPACE, press);
        fx.CaptureNextFrame();
        if (gameLoop.currentScene == BattleEscapeFrame) sawEscape = true;
    }
    fx.HoldKey(platform::DIK_RIGHT, false);
    fx.HoldKey(platform::DIK_SPACE, false);
    ASSERT_TRUE(sawEscape) << BattleDigest();
    EXPECT_EQ(gameLoop.currentScene, FieldFrame);
    EXPECT_EQ(platform::Cp932ToUtf8(text).rfind("逃げ出した・・・", 0), 0u);
    EXPECT_EQ(partyBlock.members[0].experience, 0u);
    EXPECT_EQ(partyBlock.money[0], 0u);
    EXPECT_EQ(battleState.objectLayer, nullptr);
    fx.Stop();
}

} // namespace
