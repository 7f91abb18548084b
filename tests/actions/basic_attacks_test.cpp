// The basic attacks of attack kinds 0 to 4, run in the sandbox battle.
#include <gtest/gtest.h>

#include "actions/action_frame.h"
#include "actions/basic_attacks.h"
#include "battle/action_dispatch.h"
#include "battle/arena_movement.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

TEST(Smoke, MeleeRuns) {
    ActionSandbox s;
    PartyMember* m = s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 560, 500);
    m->reach[0] = 4; m->reach[1] = 8; m->reach[2] = 24; m->reach[3] = 16;
    m->basicHitKeyFrame = 1;
    m->target = e->slot;
    ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
    u32 n = s.RunAction(m);
    EXPECT_LT(n, 100u);
    EXPECT_LT(e->hp, 1000u);
    auto sounds = s.TakeSounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0], 18);
}

} // namespace
