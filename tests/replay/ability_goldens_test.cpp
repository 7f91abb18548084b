// One ability of each standing family, drawn in the headless battle in the
// middle of its effect and compared with its golden frame: the first member
// alone against one enemy, the caster's move committed a set number of
// frames before the picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_globals.h"
#include "battle/action_dispatch.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "platform/crt.h"
#include "shell/game_loop.h"
#include "support/ability_battles.h"
#include "support/battle_files.h"
#include "support/game_fixture.h"
#include "support/golden.h"

namespace {

// Each case gets a fresh game and battle, so no state carries from one effect to the next. The
// ability is started directly through PerformAction, the frames run until the caster's actionPhase
// leaves 0, and the picture is counted from there.
struct Case {
    // Must equal the family's listed name, and also names the golden: "beam" is compared with
    // ability_beam.
    const char* family;
    u8 id;
    // Frames from the commit to the picture.
    u32 afterCommit;
};

const Case CASES[] = {
    {"melee", 0, 4},   {"wave", 4, 10},          {"beam", 47, 10},      {"gun", 7, 14},
    {"cannon", 46, 6}, {"thrown", 25, 10},       {"party_wide", 65, 4}, {"dash", 10, 6},
    {"leap", 59, 30},  {"target_strike", 29, 8}, {"sphere", 67, 10},
};

TEST(AbilityGoldens, OneEffectOfEachFamilyIsDrawnMidwayAsItsGolden) {
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(c.id));
        bool listed = false;
        for (const test_support::AbilityFamily& f : test_support::StandingAbilityFamilies())
            for (u8 id : f.ids)
                listed = listed || (id == c.id && c.family == std::string(f.name));
        // A failed ASSERT leaves the whole test, so later cases do not run; a picture that differs
        // at the end only marks a failure and the loop goes on.
        ASSERT_TRUE(listed) << "the case names its family";

        test_support::GameFixture fx;
        fx.WriteTitleImages();
        const std::string& root = fx.dir.path();
        ASSERT_TRUE(test_support::WriteAbilityBattleFiles(root, {test_support::EnemyGroup(1)}));
        ASSERT_TRUE(test_support::WriteEncounterField(root));
        fx.Start();
        // The first member alone, so nobody else acts.
        test_support::EnterEncounterField(false);
        // Seeded by id, so adding or reordering cases leaves the others' pictures alone: beam, id
        // 47, has 4147.
        platform::SeedRandom(4100 + c.id);
        gameGlobals.frameTick = 0;
        ASSERT_TRUE(StartBattle("t_a1x", "bg_t", 1, 1, BATTLE_MUSIC));
        const u8 kinds[PARTY_SIZE] = {0, 0, 0, 0};
        const std::vector<u8> none[PARTY_SIZE] = {{}, {}, {}, {}};
        test_support::ArmParty(kinds, none);
        for (u32 n = 0; n < 300 && gameLoop.currentScene != BattleMainFrame; ++n)
            fx.Tick(1);
        ASSERT_EQ(gameLoop.currentScene, BattleMainFrame);
        fx.Tick(10);

        // Ids below 35 are cast by the member, the rest by the enemy: gun (7) by the member,
        // cannon (46) by the enemy.
        bool party = c.id < 35;
        PartyMember& m = partyBlock.members[0];
        EnemyActor& e = battleState.enemies[0];
        Actor* caster = party ? static_cast<Actor*>(&m) : &e;
        caster->target = party ? e.slot : m.slot;
        if (!party) {
            // The enemy's list becomes this one ability, so slot 0 is the one being cast.
            e.abilities = OwnedArray<AbilityEntry>::Of({{c.id, 0}});
            e.abilityCount = 1;
            e.abilitySlot = 0;
            e.reach[0] = 5;
            e.reach[1] = 14;
        }
        ASSERT_EQ(PerformAction(caster, c.id), 1);
        u32 frames = 0;
        // Also stops if the action is dropped before it commits; actionPhase is then still 0 and
        // the check below fails.
        while (caster->actionPhase == 0 && (caster->actionFlags & ACTION_STARTED) && frames++ < 300)
            fx.Tick(1);
        ASSERT_NE(caster->actionPhase, 0) << "it commits";
        // afterCommit must be at least 1: it is unsigned, so 0 would wrap to a huge count.
        fx.Tick(c.afterCommit - 1);
        ASSERT_EQ(test_support::RunningAbility(caster), c.id) << "still running";
        std::string message;
        EXPECT_TRUE(fx.FrameMatchesGolden("battle", std::string("ability_") + c.family, &message)) << message;
        fx.Stop();
    }
}

} // namespace
