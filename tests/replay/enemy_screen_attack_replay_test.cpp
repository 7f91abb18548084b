// A battle played through the headless game, seeded, against six monsters
// that each know one of the enemies' screen-wide attacks and have the AP
// for one: every attack takes its turn of the screen-attack scene, the
// party takes each one's summed damage when its scene ends, and the battle
// goes on. Its digests (one at the end of each scene) and its trace of
// frames are checked against stored ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actions/ability_table.h"
#include "base/game_globals.h"
#include "battle/battle_flow.h"
#include "battle/battle_results.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "datakit/gamedata_writer.h"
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

constexpr u8 ATTACKS[] = {52, 62, 68, 70, 71, 79};
constexpr u8 LEVEL = 140;

// A sturdy caster of ability id with the AP for one cast: its casting
// motion is motion 5 where its motion byte gives it.
datakit::MonsterDesc Caster(u8 id) {
    datakit::MonsterDesc m =
        test_support::FixtureMonster(("Caster " + std::to_string(id)).c_str(), 0, {}, 0, {id, 0, 0});
    datakit::TableDesc& t = m.tables[0];
    t.words[1] = AbilityCostOf(id).apCost;
    t.words[9] = 2; // psychic power
    t.words[0] = 0; // its HP stays at the level it is met at
    t.dwords = {4000};
    t.byteLists[1] = {5 + 5};
    return m;
}

TEST(EnemyScreenAttackReplay, EachOfTheSixPlaysItsTurnAndThePartyTakesItsSums) {
    test_support::GameFixture fx;
    fx.WriteTitleImages();
    const std::string& root = fx.dir.path();
    ASSERT_TRUE(test_support::WriteBattleFiles(root));
    ASSERT_TRUE(test_support::WriteEncounterField(root));
    datakit::PlacementDesc six;
    six.partyCellZ = 1;
    six.partyCellX = 2;
    for (u8 i = 0; i < 6; ++i) {
        std::string name = "m_s" + std::to_string(i);
        ASSERT_TRUE(datakit::WriteMonsterInto(root, name, Caster(ATTACKS[i])));
        six.monsterNames.push_back(name);
        six.entries.push_back({i, static_cast<u8>(i % 3), static_cast<u8>(i / 3), 64, 0, 64});
    }
    ASSERT_TRUE(datakit::WritePlacementInto(root, "t_scr", six));
    fx.Start();
    test_support::EnterEncounterField(true);
    ASSERT_EQ(gameLoop.currentScene, FieldFrame);
    platform::SeedRandom(5252);
    gameGlobals.frameTick = 0;
    gameGlobals.playTimeFrames = 0;
    ASSERT_TRUE(StartBattle("t_scr", "bg_t", LEVEL, LEVEL, 16));
    // The party stands up to all six.
    for (PartyMember& m : partyBlock.members)
        m.hp = m.maxHp = 2000;

    test_support::ReplayResult result;
    std::vector<u8> played;
    bool inScene = false;
    // What each frame writes goes with its hash, to say what moved.
    test_support::DrawnWords words;
    for (u32 tick = 1; tick <= 6000 && (played.size() < std::size(ATTACKS) || inScene); ++tick) {
        std::vector<u8> frame = fx.CaptureNextFrame();
        result.trace.push_back({tick, test_support::Fnv1a(frame.data(), frame.size()), words.Take()});
        bool scene = gameLoop.currentScene == ScreenAttackFrame;
        if (scene && battleState.screenAttackTurn >= FIRST_ENEMY_SLOT &&
            battleState.screenAttackTurn < COMBATANT_SLOTS) {
            const EnemyActor& e = battleState.enemies[battleState.screenAttackTurn - FIRST_ENEMY_SLOT];
            u8 id = e.abilities.Empty() ? 0 : e.abilities[0].id;
            if (std::find(played.begin(), played.end(), id) == played.end() && e.actionPhase >= 2)
                played.push_back(id);
        }
        if (inScene && !scene) result.digests.push_back({tick, GameDigest()});
        inScene = scene;
        ASSERT_NE(gameLoop.currentScene, BattleDefeatFrame) << "the party fell: " << BattleDigest();
    }
    EXPECT_EQ(result.digests.size(), std::size(ATTACKS)) << "a scene of its own for each";
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, std::vector<u8>(std::begin(ATTACKS), std::end(ATTACKS))) << BattleDigest();
    for (const PartyMember& m : partyBlock.members)
        EXPECT_LT(m.hp, 2000u) << "struck by the sums";
    result.finalDigest = GameDigest();
    std::string message;
    EXPECT_TRUE(test_support::MatchesStoredRun("battle", "enemy_screen_attacks", result, &message))
        << message;
    fx.Stop();
}

} // namespace
