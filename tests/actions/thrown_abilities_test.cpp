// The thrown abilities in the sandbox battle: where the object leaves the
// hand, how it flies and spins, whom it strikes, and how each throw ends.
#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/thrown_abilities.h"
#include "battle/battle_state.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// The thrower at (400, 500) facing its target at targetX in its lane.
struct Throw {
    ActionSandbox s;
    Actor* thrower;
    Actor* target;
    explicit Throw(u8 id, f32 targetX = 800) {
        bool enemy = id >= 35;
        thrower = enemy ? static_cast<Actor*>(s.Enemy(0, 400, 500)) : s.Member(0, 400, 500);
        target = enemy ? static_cast<Actor*>(s.Member(0, targetX, 500)) : s.Enemy(0, targetX, 500);
        target->facingX = 1;
        target->weight = 255;
        thrower->baseStrength = 200;
        thrower->target = target->slot;
        s.GiveAbility(thrower, id, {6 + 5});
    }
    ThrownWords Words() { return ThrownWordsOf(thrower); }
};

TEST(ThrownAbilities, EachObjectLeavesTheHandAndFliesAsItsRowSays) {
    struct Case {
        u8 id;
        u32 dx, dy, speed;
        std::vector<u32> states; // from the release on
    } cases[] = {
        {25, 7, 14, 10, {1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 1}},
        {26, 7, 14, 14, {1, 1, 1}},
        {31, 7, 14, 20, {1, 11, 21}},
        {34, 7, 14, 64, {1, 16, 31, 46, 61, 76, 91, 1}},
        {40, 15, 6, 12, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        Throw t(c.id, 1000);
        ASSERT_EQ(t.s.Perform(t.thrower, c.id), 1) << int(c.id);
        while (t.Words().state == 0 && ActionSandbox::Running(t.thrower) && t.s.frames < 100)
            t.s.Frame();
        ASSERT_NE(t.Words().state, 0u) << int(c.id);
        EXPECT_EQ(t.Words().x, 400 + c.dx) << int(c.id);
        EXPECT_EQ(t.Words().y, c.dy) << int(c.id);
        std::vector<u32> states{t.Words().state};
        for (size_t n = 1; n < c.states.size(); ++n) {
            u32 x = t.Words().x;
            t.s.Frame();
            states.push_back(t.Words().state);
            EXPECT_EQ(t.Words().x, x + c.speed) << int(c.id);
        }
        EXPECT_EQ(states, c.states) << int(c.id);
    }
}

TEST(ThrownAbilities, AStarStrikesTheFirstInItsWayWithAShareOfBaseStrengthAndIsSpent) {
    for (u8 id : {u8{25}, u8{26}}) {
        Throw t(id);
        t.thrower->strength = 1; // the throw takes the base strength
        ASSERT_EQ(t.s.Perform(t.thrower, id), 1);
        t.s.TakeSounds();
        u32 hits = 0, hp = t.target->hp;
        while (ActionSandbox::Running(t.thrower) && t.s.frames < 300) {
            t.s.Frame();
            if (t.target->hp < hp) ++hits, hp = t.target->hp;
        }
        EXPECT_FALSE(ActionSandbox::Running(t.thrower)) << int(id);
        EXPECT_EQ(hits, 1u) << int(id);
        EXPECT_EQ(t.Words().state, THROWN_SPENT) << int(id);
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(t.s.TakeSounds(), std::vector<u16>{static_cast<u16>(id == 25 ? 17 : 18)}) << int(id);
        }
    }
}

TEST(ThrownAbilities, SixStarsArePaidOnceAndTheGiantStarCrossesSevenTimes) {
    {
        Throw t(31);
        ASSERT_EQ(t.s.Perform(t.thrower, 31), 1);
        u32 hits = 0, hp = t.target->hp;
        while (ActionSandbox::Running(t.thrower) && t.s.frames < 1000) {
            t.s.Frame();
            if (t.target->hp < hp) ++hits, hp = t.target->hp;
        }
        EXPECT_FALSE(ActionSandbox::Running(t.thrower));
        EXPECT_EQ(hits, 6u);
        EXPECT_EQ(t.thrower->ap, 1000 - AbilityCostOf(31).apCost);
    }
    {
        Throw t(34, 640);
        ASSERT_EQ(t.s.Perform(t.thrower, 34), 1);
        u32 hits = 0;
        while (ActionSandbox::Running(t.thrower) && t.s.frames < 1000) {
            u32 before = t.target->hp;
            t.target->x = 640; // stays in the middle of the crossings
            t.s.Frame();
            if (t.target->hp < before) ++hits;
        }
        EXPECT_FALSE(ActionSandbox::Running(t.thrower));
        EXPECT_EQ(hits, 7u) << "once a crossing";
        EXPECT_EQ(t.thrower->actionPhase, 7);
    }
}

TEST(ThrownAbilities, ThePoisonDealsNoDamageAndPoisonsOnlyOnACritical) {
    for (bool critical : {false, true}) {
        Throw t(40);
        t.thrower->accuracy = critical ? 60000 : 1;
        t.target->evasion = 1;
        ASSERT_EQ(t.s.Perform(t.thrower, 40), 1);
        t.s.RunAction(t.thrower, 300);
        EXPECT_EQ(t.target->hp, 1000u);
        EXPECT_EQ((t.target->ailments & AILMENT_POISON) != 0, critical);
    }
}

// A target standing on another combatant is above the lane, however the
// thrower walks along z: the throw is refused at its start, and one whose
// target climbs up while it walks into line ends unpaid at once, so the
// thrower is free to act otherwise instead of walking its lane to and fro.
TEST(ThrownAbilities, ATargetAboveTheLaneIsRefusedAndOneThatClimbsUpEndsTheApproach) {
    for (u8 id : {u8{40}, u8{25}}) {
        SCOPED_TRACE(static_cast<int>(id));
        bool enemy = id >= 35;
        {
            Throw t(id);
            // The one below it, of the target's side, 24 high.
            Actor* below = enemy ? static_cast<Actor*>(t.s.Member(1, 800, 500)) : t.s.Enemy(1, 800, 500);
            below->height = 24;
            t.target->y = 24;
            t.s.Frame();
            ASSERT_FLOAT_EQ(t.target->y, 24) << "it stands on the one below";
            EXPECT_EQ(t.s.Perform(t.thrower, id), 0);
            EXPECT_EQ(t.thrower->motion, MOTION_STAND);
            EXPECT_FALSE(ActionSandbox::Running(t.thrower));
        }
        {
            Throw t(id);
            t.target->z = 600; // out of the lane: the thrower walks along z
            ASSERT_EQ(t.s.Perform(t.thrower, id), 1);
            for (u32 n = 0; n < 3; ++n)
                t.s.Frame();
            ASSERT_TRUE(ActionSandbox::Running(t.thrower));
            ASSERT_EQ(t.thrower->actionPhase, 0);
            Actor* below = enemy ? static_cast<Actor*>(t.s.Member(1, 800, 600)) : t.s.Enemy(1, 800, 600);
            below->height = 24;
            t.target->y = 24;
            u32 frames = t.s.RunAction(t.thrower, 300);
            EXPECT_EQ(frames, 1u);
            EXPECT_EQ(t.thrower->ap, 1000) << "nothing paid";
            EXPECT_EQ(t.thrower->motion, MOTION_STAND);
        }
    }
}

// A throw whose motion never shows its release frame has nothing in flight
// to end by: the giant star would hold its thrower for good, and the six
// stars must not pick up the last star's place.
TEST(ThrownAbilities, AThrowThatNeverLeavesTheHandEndsWithTheMotion) {
    for (u8 id : {u8{34}, u8{31}, u8{25}}) {
        Throw t(id);
        t.s.SetMotion(0, 11, ActionSandbox::Steps({1}));
        ASSERT_EQ(t.s.Perform(t.thrower, id), 1);
        u32 frames = t.s.RunAction(t.thrower, 600);
        EXPECT_LT(frames, 600u) << int(id);
        EXPECT_EQ(t.target->hp, 1000u) << int(id);
        EXPECT_EQ(t.thrower->ap, 1000 - AbilityCostOf(id).apCost) << int(id);
    }
}

} // namespace
