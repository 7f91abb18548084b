// The enemies' expanding spheres in the sandbox battle.
#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/sphere_abilities.h"
#include "actions/target_strike_abilities.h"
#include "battle/battle_state.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// The caster with its target in reach and a second member at 100, which a
// radius of 120 reaches.
struct Sphere {
    ActionSandbox s;
    EnemyActor* caster;
    PartyMember* near;
    PartyMember* far;
    explicit Sphere(u8 id) {
        caster = s.Enemy(0, 400, 500);
        caster->psychicPower = 100;
        near = s.Member(0, 420, 500);
        far = s.Member(1, 500, 500);
        for (PartyMember* m : {near, far}) {
            m->weight = 255;
            m->facingX = 1;
        }
        caster->target = near->slot;
        // The byte is a motion number plus 5, so 11 asks for motion 6.
        s.GiveAbility(caster, id, {6 + 5});
    }
};

TEST(SphereAbilities, EachWaveGrowsToOneHundredAndTwentyStrikingEachMemberOnceThenLingers) {
    struct Case {
        u8 id;
        // Frames from the first one seen outside phase 0 to the one that detaches the caster; 0
        // means both show after the same frame.
        u32 releaseAfterCommit;
    } cases[] = {{67, 0}, {74, 8}, {77, 2}};
    for (const Case& c : cases) {
        Sphere t(c.id);
        const SphereRow* row = nullptr;
        for (const SphereRow& r : SphereAbilityRows())
            if (r.id == c.id) row = &r;
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1) << int(c.id);
        // 0 stands for not seen yet, which no real frame can be mistaken for, as both are set only
        // after a frame has run.
        u32 commit = 0, release = 0;
        std::vector<u32> radii;
        u32 nearHits = 0, farHits = 0, nearHp = t.near->hp, farHp = t.far->hp;
        while (ActionSandbox::Running(t.caster) && t.s.frames < 600) {
            t.s.Frame();
            if (!commit && t.caster->actionPhase != 0) commit = t.s.frames;
            if (!release && (t.caster->actionFlags & ACTION_DETACHED)) release = t.s.frames;
            u32 radius = CentredWordsOf(t.caster).counter;
            // Only nonzero values after the release frame count. Steps of 5 starting at 5 reach
            // 120 on the 24th value, and the cap keeps out whatever the word holds later.
            if (release && radius && radii.size() < 24 && t.s.frames > release) radii.push_back(radius);
            // A hit is a drop in HP across one frame, so two strikes within a frame would count as
            // one.
            if (t.near->hp < nearHp) ++nearHits, nearHp = t.near->hp;
            if (t.far->hp < farHp) ++farHits, farHp = t.far->hp;
            // Undoes any push along x after each frame, so that a second strike would show if the
            // wave dealt one.
            t.near->x = 420, t.far->x = 500; // they stand in the wave
        }
        EXPECT_EQ(release, commit + c.releaseAfterCommit) << int(c.id);
        EXPECT_EQ(t.caster->ap, 1000 - AbilityCostOf(c.id).apCost) << int(c.id);
        ASSERT_EQ(radii.size(), 24u) << int(c.id);
        EXPECT_EQ(radii.front(), 5u);
        EXPECT_EQ(radii.back(), 120u);
        EXPECT_EQ(nearHits, 1u) << int(c.id);
        EXPECT_EQ(farHits, 1u) << int(c.id);
        // The 24 frames of growth, one more, the row's linger and a last one: a linger of 30 would
        // end it 56 frames after the release.
        EXPECT_EQ(t.s.frames, release + 24 + 1 + row->linger + 1) << int(c.id);
    }
}

TEST(SphereAbilities, ACastInterruptedOrLackingItsKeyFramePaysNothing) {
    {
        Sphere t(74);
        ASSERT_EQ(t.s.Perform(t.caster, 74), 1);
        t.s.Frame();
        t.s.Frame();
        // Hit stun set by hand stands in for a blow, which must end the cast before it pays.
        t.caster->hitStun = 10;
        t.s.Frame();
        EXPECT_FALSE(ActionSandbox::Running(t.caster));
        EXPECT_EQ(t.caster->ap, 1000);
    }
    Sphere t(77);
    // A single key frame lasting two frames, so the one the cast waits for never comes.
    t.s.SetMotion(t.caster->slot, MOTION_ATTACK, ActionSandbox::Steps({2}));
    ASSERT_EQ(t.s.Perform(t.caster, 77), 1);
    EXPECT_LT(t.s.RunAction(t.caster, 200), 200u);
    EXPECT_EQ(t.caster->ap, 1000);
    EXPECT_EQ(t.near->hp, 1000u);
}

} // namespace
