// The abilities that strike at the target in the sandbox battle: the
// release, the effects' lengths and lingers, the re-hit timers, the burst's
// fixed damage and the party's explosion.
#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/blast_engine.h"
#include "actions/target_strike_abilities.h"
#include "battle/battle_state.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// An enemy caster far from its target member, who stands still.
struct Cast {
    ActionSandbox s;
    EnemyActor* caster;
    PartyMember* target;
    explicit Cast(u8 id, u32 seed = 1) : s(seed) {
        caster = s.Enemy(0, 300, 500);
        caster->psychicPower = 100;
        target = s.Member(0, 900, 520);
        target->psychicPower = 50;
        target->weight = 255;
        // Starting at full HP lets the tests read any damage as hp below maxHp.
        target->hp = target->maxHp = 4000000;
        caster->target = target->slot;
        s.GiveAbility(caster, id, {6 + 5});
    }
    // Steps the battle until the caster is detached and returns the sandbox's running frame
    // number, not the frames this call took. It also stops, without failing, when the action ends
    // early or at frame 200, so callers must check the outcome themselves.
    u32 RunToRelease() {
        while (ActionSandbox::Running(caster) && !(caster->actionFlags & ACTION_DETACHED) && s.frames < 200)
            s.Frame();
        return s.frames;
    }
};

TEST(TargetStrikeAbilities, EachIsPaidAtItsReleaseAndRunsItsEffectAndLingerToTheEnd) {
    struct Case {
        u8 id;
        // Effect and linger together: for 63, a release on frame 20 would mean an end on frame
        // 171.
        u32 releaseToEnd;
        std::vector<u16> releaseSounds;
    } cases[] = {{63, 151, {20}}, {72, 137, {}}, {73, 146, {}}, {80, 192, {22}}};
    for (const Case& c : cases) {
        Cast t(c.id);
        t.target->x = 300 + 600; // across the arena: only its place counts
        ASSERT_EQ(t.s.Perform(t.caster, c.id), 1) << int(c.id);
        t.s.Frame();
        EXPECT_EQ(t.caster->ap, 1000) << int(c.id) << ": nothing paid while it casts";
        // Drops what the first frame played, so that the next take holds only the sounds from
        // there up to the release.
        t.s.TakeSounds();
        u32 release = t.RunToRelease();
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(t.s.TakeSounds(), c.releaseSounds) << int(c.id) << ": heard at the release";
        }
        EXPECT_EQ(t.caster->ap, 1000 - AbilityCostOf(c.id).apCost) << int(c.id);
        while (ActionSandbox::Running(t.caster) && t.s.frames < 600)
            t.s.Frame();
        EXPECT_EQ(t.s.frames, release + c.releaseToEnd) << int(c.id);
        EXPECT_LT(t.target->hp, t.target->maxHp) << int(c.id) << " strikes where its target stood";
    }
}

TEST(TargetStrikeAbilities, AMemberStayingInAPulseIsStruckAgainTwentySixCallsLaterAndFreedFromABind) {
    Cast t(63);
    t.target->ailments = AILMENT_BIND;
    ASSERT_EQ(t.s.Perform(t.caster, 63), 1);
    t.RunToRelease();
    std::vector<u32> hitCalls;
    // HP is sampled after the release and call 1 is the frame that follows, so damage dealt in the
    // release frame itself would not be counted.
    u32 call = 0, hp = t.target->hp;
    while (t.caster->actionPhase == 2 && t.s.frames < 300) {
        t.target->x = 900; // kept at the centre
        t.target->z = 520;
        // Left alone, the push of the first hit could carry the member out of the pulse, and a
        // missing second hit would then say nothing about the timer.
        t.target->knockback[0] = t.target->knockback[1] = t.target->knockback[2] = 0;
        t.s.Frame();
        ++call;
        if (t.target->hp < hp) hitCalls.push_back(call);
        hp = t.target->hp;
    }
    EXPECT_EQ(hitCalls, (std::vector<u32>{1, 27}));
    EXPECT_FALSE(t.target->ailments & AILMENT_BIND);
}

TEST(TargetStrikeAbilities, TheBurstsDamageIsFixedAndComputedPastThirtyTwoBits) {
    struct Case {
        // The cases fit 40000000 plus 500000 for each unit of draw % 41: 40 gives the highest,
        // 60000000, 41 wraps back to the lowest, and 32767 = 41 * 799 + 8 adds 8 steps.
        u32 draw;
        i32 damage;
    } cases[] = {
        {0, 40000000}, {40, 60000000}, {41, 40000000}, {20, 50000000}, {32767, 40000000 + 8 * 500000}};
    for (const Case& c : cases)
        EXPECT_EQ(BurstDamage(c.draw), c.damage) << c.draw;
}

// The whirlwind's box reaches from the floor to 1000: a member high above
// its lane is struck all the same.
TEST(TargetStrikeAbilities, TheWhirlwindCrossesTheWholeArenaAndJumpingDoesNotAvoidIt) {
    Cast t(72);
    t.target->y = 400;
    ASSERT_EQ(t.s.Perform(t.caster, 72), 1);
    t.RunToRelease();
    // Read before the loop because the effect moves this word. It starts at 0 or 1280, and the
    // expected stop depends on which.
    u32 from = WindWordsOf(t.caster).x;
    EXPECT_TRUE(from == 0 || from == 1280) << from;
    while (t.caster->actionPhase == 2 && t.s.frames < 300) {
        t.target->y = 400;
        // Height and vertical push are reset before each frame, so the member is still at 400
        // whenever the wind reaches it.
        t.target->knockback[1] = 0;
        t.s.Frame();
    }
    // Either way it travels 1100 units: 0 + 1100 = 1100, or 1280 - 1100 = 180.
    EXPECT_EQ(WindWordsOf(t.caster).x, from == 0 ? 1100u : 180u) << "where it stops";
    EXPECT_LT(t.target->hp, t.target->maxHp);
}

TEST(TargetStrikeAbilities, AGatheringWhoseMotionLacksItsKeyFrameEndsUnpaid) {
    Cast t(80);
    t.s.SetMotion(t.caster->slot, MOTION_ATTACK, ActionSandbox::Steps({2}));
    ASSERT_EQ(t.s.Perform(t.caster, 80), 1);
    u32 frames = t.s.RunAction(t.caster, 200);
    // Fewer frames than the limit means the action ended by itself instead of being cut off.
    EXPECT_LT(frames, 200u);
    EXPECT_EQ(t.caster->ap, 1000);
}

TEST(TargetStrikeAbilities, TheExplosionGoesOffAtTheTargetOrFizzlesWhenItLeftTheLane) {
    for (bool leaves : {false, true}) {
        ActionSandbox s;
        PartyMember* m = s.Member(0, 400, 500);
        m->psychicPower = 100;
        EnemyActor* e = s.Enemy(0, 700, 500);
        e->weight = 255;
        m->target = e->slot;
        ASSERT_EQ(s.Perform(m, 29), 1);
        while (m->actionPhase == 0 && s.frames < 50)
            s.Frame();
        // Moved only once phase 0 is over, so the action has already started on an enemy in its
        // lane; 200 units of depth then take it out of reach.
        if (leaves) e->z = 700;
        std::vector<u32> radii;
        while (ActionSandbox::Running(m) && s.frames < 200) {
            s.Frame();
            // Running is checked again because the frame may have ended the action. Radii up to 5
            // are left out, so a fizzle leaves the list empty while a blast gives nine values, 10
            // to 50 in steps of 5.
            if (ActionSandbox::Running(m) && BlastWordsOf(m).radius > 5)
                radii.push_back(BlastWordsOf(m).radius);
        }
        // The cost is the same in both cases: a fizzle gives nothing back.
        EXPECT_EQ(m->ap, 1000 - AbilityCostOf(29).apCost) << leaves;
        if (leaves) {
            EXPECT_TRUE(radii.empty());
            EXPECT_EQ(e->hp, 1000u);
        } else {
            EXPECT_EQ(radii, (std::vector<u32>{10, 15, 20, 25, 30, 35, 40, 45, 50}));
            EXPECT_LT(e->hp, 1000u);
        }
    }
}

} // namespace
