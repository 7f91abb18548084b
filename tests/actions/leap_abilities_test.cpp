// The leaps in the sandbox battle: the drops onto the target's spot, the
// rising cut with its floor mark, and the party's arc beside its target.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/leap_abilities.h"
#include "battle/arena_movement.h"
#include "battle/battle_state.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// An enemy at (300, 500) and its target member far across the arena at
// (900, 520); every motion has seven key frames.
struct Drop {
    ActionSandbox s;
    EnemyActor* caster;
    PartyMember* target;

    Drop() {
        caster = s.Enemy(0, 300, 500);
        target = s.Member(0, 900, 520);
        target->facingX = 1;
        target->weight = 255;
        caster->target = target->slot;
        for (u8 slot : {u8{0}, caster->slot})
            for (u8 motion = 0; motion < test_support::SANDBOX_MOTIONS; ++motion)
                s.SetMotion(slot, motion, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1}));
    }
};

TEST(LeapAbilities, TheDropsFallOntoTheTargetsSpotWhereverItStands) {
    struct Case {
        u8 id;
        bool bounces;
    } cases[] = {{54, false}, {42, true}};
    for (const Case& c : cases) {
        Drop d;
        ASSERT_EQ(d.s.Perform(d.caster, c.id), 1) << int(c.id);
        d.s.Frame();
        EXPECT_EQ(d.caster->ap, 1000 - AbilityCostOf(c.id).apCost) << int(c.id) << ": paid at once";
        while (d.caster->y < LEAP_HEIGHT - 1 && ActionSandbox::Running(d.caster) && d.s.frames < 100)
            d.s.Frame();
        EXPECT_FLOAT_EQ(d.caster->x, 900) << int(c.id);
        EXPECT_FLOAT_EQ(d.caster->z, 520) << int(c.id);
        u32 hitAt = 0, end = 0;
        while (ActionSandbox::Running(d.caster) && d.s.frames < 300) {
            u32 hp = d.target->hp;
            d.s.Frame();
            if (!hitAt && d.target->hp < hp) hitAt = d.s.frames;
            if (!ActionSandbox::Running(d.caster)) end = d.s.frames;
        }
        ASSERT_NE(hitAt, 0u) << int(c.id) << ": the member under it is struck";
        if (c.bounces) {
            EXPECT_EQ(end, hitAt) << "42 bounces off and ends at once";
        } else {
            EXPECT_EQ(end, hitAt + 12) << "54 recovers on the member, then ends";
        }
    }
}

TEST(LeapAbilities, ADropWhoseTargetMovesAwayLandsEmptyAndADownTargetEndsTheWindUp) {
    for (u8 id : {u8{54}, u8{42}}) {
        Drop d;
        ASSERT_EQ(d.s.Perform(d.caster, id), 1);
        while (d.caster->y < LEAP_HEIGHT - 1 && d.s.frames < 100)
            d.s.Frame();
        d.target->x = 600;
        while (ActionSandbox::Running(d.caster) && d.s.frames < 300)
            d.s.Frame();
        EXPECT_FALSE(ActionSandbox::Running(d.caster)) << int(id);
        EXPECT_EQ(d.target->hp, 1000u) << int(id);
        EXPECT_FLOAT_EQ(d.caster->y, 0) << int(id) << " landed";
    }
    Drop d;
    ASSERT_EQ(d.s.Perform(d.caster, 54), 1);
    d.s.Frame();
    d.target->hp = 0;
    d.s.Frame();
    EXPECT_FALSE(ActionSandbox::Running(d.caster));
    EXPECT_FLOAT_EQ(d.caster->x, 300) << "it never leapt";
}

TEST(LeapAbilities, TheRisingCutCutsEachLoopUntilItLeapsAndLeavesAGrowingMark) {
    Drop d;
    d.target->x = 318;
    d.target->z = 500;
    // The first loop of its motion lacks key frame 5: it cuts again.
    d.s.SetMotion(d.caster->slot, 5, ActionSandbox::Steps({1, 1, 1, 1, 1, 1, 1}));
    ASSERT_EQ(d.s.Perform(d.caster, 59), 1);
    u32 cuts = 0, hp = d.target->hp;
    while (d.caster->actionPhase < 2 && d.s.frames < 100) {
        d.s.Frame();
        if (d.target->hp < hp) ++cuts, hp = d.target->hp;
    }
    EXPECT_EQ(cuts, 2u) << "key frames 1 and 3";
    EXPECT_FLOAT_EQ(d.caster->y, LEAP_HEIGHT);
    EXPECT_FLOAT_EQ(d.caster->x, 300) << "straight up";
    d.s.TakeSounds();
    std::vector<u32> marks;
    while (ActionSandbox::Running(d.caster) && d.s.frames < 300) {
        d.s.Frame();
        if (d.caster->lastKeyFrame) marks.push_back(d.caster->lastKeyFrame);
    }
    EXPECT_EQ(marks, (std::vector<u32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12}));
    std::vector<u16> sounds = d.s.TakeSounds();
    if (ActionSandbox::HearsSounds()) {
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 4), 1) << "the landing";
    }
}

// A motion without key frame 5 never leaps: the cut ends once the motion
// comes round, paid, where it would otherwise cut for good.
TEST(LeapAbilities, ARisingCutWhoseMotionLacksItsLeapEndsWhenTheMotionComesRound) {
    Drop d;
    d.target->x = 318;
    d.target->z = 500;
    d.s.SetMotion(d.caster->slot, 5, ActionSandbox::Steps({1, 1, 1, 1}));
    ASSERT_EQ(d.s.Perform(d.caster, 59), 1);
    u32 frames = d.s.RunAction(d.caster, 300);
    EXPECT_LT(frames, 40u);
    EXPECT_EQ(d.caster->motion, MOTION_STAND);
    EXPECT_FLOAT_EQ(d.caster->y, 0) << "it never rose";
    EXPECT_LT(d.target->hp, 1000u) << "it cut on the way";
    EXPECT_EQ(d.caster->ap, 1000 - AbilityCostOf(59).apCost);
}

// The party's leap: member 0 at (400, 500), the enemy target at (600, 500).
struct Leap {
    ActionSandbox s;
    PartyMember* m;
    EnemyActor* target;
    Leap(f32 x = 400, f32 targetX = 600) {
        m = s.Member(0, x, 500);
        target = s.Enemy(0, targetX, 500);
        target->weight = 255;
        m->target = target->slot;
        s.SetMotion(0, 8, ActionSandbox::Steps({1, 1, 1, 1}));
    }
};

TEST(LeapAbilities, ThePartysLeapLandsBesideItsTargetAndIsRefusedWithoutRoom) {
    {
        Leap l;
        ASSERT_EQ(l.s.Perform(l.m, 8), 1);
        u32 end = l.s.RunAction(l.m, 200);
        ASSERT_LT(end, 200u);
        // 38 of the 40 steps toward the spot 17 short of the target.
        f32 spot = 600 - 8 - 8 - 1;
        EXPECT_NEAR(l.m->x, 400 + (spot - 400) * 38 / 40, 0.5f);
        EXPECT_EQ(l.m->ap, 1000 - AbilityCostOf(8).apCost);
        EXPECT_EQ(l.target->hp, 1000u) << "lands short of it";
    }
    {
        // Enemies packed on both sides: no room, nothing spent.
        Leap l;
        l.s.Enemy(1, 600 - 16, 500);
        l.s.Enemy(2, 600 + 16, 500);
        EXPECT_EQ(l.s.Perform(l.m, 8), 0);
        EXPECT_EQ(l.m->ap, 1000);
    }
    {
        // A tall enemy in the way: struck on the way down, and a bounce.
        Leap l;
        EnemyActor* under = l.s.Enemy(1, 520, 500);
        under->weight = 255;
        under->height = 255;
        ASSERT_EQ(l.s.Perform(l.m, 8), 1);
        l.s.RunAction(l.m, 200);
        EXPECT_LT(under->hp, 1000u);
        EXPECT_EQ(l.m->motion, 6);
    }
}

TEST(LeapAbilities, ALeapTowardTheArenasEdgeStaysInside) {
    Leap l(ARENA_MAX - 40, ARENA_MAX - 9);
    ASSERT_EQ(l.s.Perform(l.m, 8), 1);
    while (ActionSandbox::Running(l.m) && l.s.frames < 200) {
        l.s.Frame();
        EXPECT_LE(l.m->x, ARENA_MAX - l.m->halfWidth + 0.01f);
    }
}

} // namespace
