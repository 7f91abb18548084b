// Two of the party's screen-wide attacks drawn mid-scene in the whole game,
// on the battle test files (their plain effect pictures keep the goldens
// apart from the demo's art): the calamity's whirlwinds over every enemy
// and the great scroll half-way across the arena.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/shell_globals.h"
#include "battle/action_dispatch.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/screen_attack.h"
#include "platform/crt.h"
#include "shell/game_loop.h"
#include "support/battle_files.h"
#include "support/game_fixture.h"

namespace {

// The four members against eight enemies, 50 ticks in.
bool StartFullBattle(test_support::GameFixture& fx) {
    fx.WriteTitleImages();
    if (!test_support::WriteBattleFiles(fx.dir.path()) || !test_support::WriteEncounterField(fx.dir.path()))
        return false;
    fx.Start();
    test_support::EnterEncounterField(true);
    platform::SeedRandom(7);
    if (!StartBattle("t_008", "bg_t", 3, 3, BATTLE_MUSIC)) return false;
    fx.Tick(50);
    return true;
}

// Ticks until done holds, at most limit ticks; whether it came.
bool TickUntil(test_support::GameFixture& fx, const std::function<bool()>& done, u32 limit) {
    for (u32 t = 0; t < limit; ++t) {
        if (done()) return true;
        fx.Tick(1);
    }
    return done();
}

TEST(ScreenWideGoldens, TheCalamityAndTheScrollMidScene) {
    struct Case {
        u8 id;
        u32 counter; // the scene counter at which the frame is taken
        const char* golden;
    } cases[] = {{22, 40, "calamity_whirlwinds"}, {33, 640, "great_scroll_mid_arena"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        test_support::GameFixture fx;
        ASSERT_TRUE(StartFullBattle(fx));
        PartyMember& m = partyBlock.members[0];
        m.ap = m.maxAp = 2000;
        ASSERT_EQ(PerformAction(&m, c.id), 1);
        ASSERT_TRUE(TickUntil(
            fx, [&] { return gameLoop.currentScene == ScreenAttackFrame; }, 40));
        ASSERT_TRUE(TickUntil(
            fx, [&] { return m.lastKeyFrame >= c.counter; }, 400));
        std::string message;
        EXPECT_TRUE(fx.FrameMatchesGolden("actions", c.golden, &message)) << message;
        // The scene plays on to its end, and the battle goes on.
        EXPECT_TRUE(TickUntil(
            fx, [&] { return gameLoop.currentScene == BattleMainFrame; }, 400));
        fx.Stop();
    }
}

} // namespace
