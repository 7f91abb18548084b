// The enemies' cannon, vulcan, photon cannon and missile in the sandbox
// battle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/blast_engine.h"
#include "actions/cannon_abilities.h"
#include "battle/battle_state.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// An enemy gunner at (300, 500) facing a member at 700: its muzzle 10
// ahead at height 16, its casting motion 6 (+ 5) and a launch height of 20.
struct Gun {
    ActionSandbox s;
    EnemyActor* caster;
    PartyMember* target;

    explicit Gun(u8 id, std::initializer_list<u8> bytes = {6 + 5, 20}) {
        caster = s.Enemy(0, 300, 500);
        caster->reach[0] = 10;
        caster->reach[1] = 16;
        caster->psychicPower = 100;
        target = s.Member(0, 700, 500);
        // Facing 1 turns the member's back to the gunner on its left, so a shot is not lost to a
        // dodge.
        target->facingX = 1;
        target->weight = 255;
        target->psychicPower = 100;
        caster->target = target->slot;
        s.GiveAbility(caster, id, bytes);
    }
    bool Running() const { return ActionSandbox::Running(caster); }
    // Frames until the action is over; the frames on which the target lost
    // HP are noted.
    u32 Run(std::vector<u32>* hitFrames = nullptr, u32 limit = 600) {
        // Reading HP here means that losses before the call are not noted. The value returned is
        // the sandbox's running frame count, not the number of frames this call ran, so callers
        // compare it with earlier counts.
        u32 hp = target->hp;
        while (Running() && s.frames < limit) {
            s.Frame();
            if (target->hp < hp && hitFrames) hitFrames->push_back(s.frames);
            hp = target->hp;
        }
        return s.frames;
    }
};

// Runs no frame if the flag is already set. It also returns when the action ends or frame 400 is
// reached without the flag, so the result is a detach frame only if the caller's later checks
// hold.
u32 DetachFrame(Gun& g) {
    while (!(g.caster->actionFlags & ACTION_DETACHED) && g.Running() && g.s.frames < 400)
        g.s.Frame();
    return g.s.frames;
}

TEST(CannonAbilities, TheCannonsShellExplodesAtTheMemberItStruckAndFreesItFromABind) {
    Gun g(46);
    g.target->ailments = AILMENT_BIND;
    ASSERT_EQ(g.s.Perform(g.caster, 46), 1);
    g.s.TakeSounds();
    std::vector<u32> radii;
    u32 lastBlast = 0, detach = 0;
    while (g.Running() && g.s.frames < 600) {
        g.s.Frame();
        // Phase 2 is the growing blast, and the blast words are checked on its frames alone. The
        // expected x of 692 is the member's 700 less its half width of 8.
        if (g.caster->actionPhase == 2) {
            radii.push_back(BlastWordsOf(g.caster).radius);
            EXPECT_EQ(BlastWordsOf(g.caster).x, 692u) << "the member's face toward the cannon";
            EXPECT_EQ(BlastWordsOf(g.caster).y, 16u) << "its mid-height";
            EXPECT_EQ(BlastWordsOf(g.caster).z, 500u);
            lastBlast = g.s.frames;
        }
        if (!detach && (g.caster->actionFlags & ACTION_DETACHED)) detach = g.s.frames;
    }
    EXPECT_EQ(radii, (std::vector<u32>{10, 15, 20, 25, 30, 35, 40, 45, 50}));
    // The shell's blast and the gunner's own motion finish independently, and the later one starts
    // the wait. With a last blast frame of 60 and a detach on 52, the action would end on 60 + 1 +
    // 125 = 186.
    EXPECT_EQ(g.s.frames, std::max(lastBlast, detach) + 1 + 125) << "125 frames once both are over";
    EXPECT_FALSE(g.target->ailments & AILMENT_BIND);
    EXPECT_EQ(g.caster->ap, 1000 - AbilityCostOf(46).apCost);
    if (ActionSandbox::HearsSounds()) {
        EXPECT_EQ(g.s.TakeSounds(), (std::vector<u16>{20, 4}));
    }
}

TEST(CannonAbilities, TheVulcanFiresFiveShotsOneALoopAndEndsSeventyOneFramesAfter) {
    Gun g(45);
    g.target->evasion = 1;
    ASSERT_EQ(g.s.Perform(g.caster, 45), 1);
    g.s.TakeSounds();
    u32 detach = DetachFrame(g);
    EXPECT_EQ(BlastWordsOf(g.caster).radius, 5u);
    EXPECT_EQ(g.caster->motion, MOTION_STAND);
    u32 end = g.Run();
    // The wait is counted from the detach, so a detach on frame 40 would put the end on 111.
    EXPECT_EQ(end, detach + 71);
    if (ActionSandbox::HearsSounds()) {
        EXPECT_EQ(g.s.TakeSounds(), (std::vector<u16>{15, 15, 15, 15, 15}));
    }
}

TEST(CannonAbilities, ThePhotonCannonPaysWhenItReleasesAndNothingWhenInterrupted) {
    {
        // The inner scope destroys the interrupted gun's sandbox before the second gun builds its
        // own.
        Gun g(64);
        ASSERT_EQ(g.s.Perform(g.caster, 64), 1);
        while (g.caster->actionPhase == 0 && g.s.frames < 100)
            g.s.Frame();
        // Reaching the commit has not announced anything yet, so the stun set next falls between
        // commit and release.
        EXPECT_EQ(battleState.bannerTimer, 0);
        g.caster->hitStun = 10;
        g.s.Frame();
        EXPECT_FALSE(g.Running());
        EXPECT_EQ(g.caster->ap, 1000);
    }
    Gun g(64);
    // A height of 40 puts the caster's middle at 20, apart from the member's 16, so the check on y
    // below can tell whose height was used.
    g.caster->height = 40;
    ASSERT_EQ(g.s.Perform(g.caster, 64), 1);
    u32 release = DetachFrame(g);
    EXPECT_EQ(g.caster->ap, 1000 - AbilityCostOf(64).apCost);
    EXPECT_EQ(BlastWordsOf(g.caster).x, 692u) << "the member's face";
    EXPECT_EQ(BlastWordsOf(g.caster).y, 20u) << "the caster's own mid-height";
    std::vector<u32> hits;
    u32 end = g.Run(&hits);
    EXPECT_EQ(hits.size(), 1u) << "the blast strikes once";
    // Nine growing frames, the one that turns to the linger, then 101.
    EXPECT_EQ(end, release + 9 + 1 + 101);
}

TEST(CannonAbilities, TheMissileFliesAtItsTargetAndExplodesOnContact) {
    Gun g(66);
    g.target->y = 60; // above the launcher: it climbs, by at most 3 a frame
    g.target->ailments = AILMENT_BIND;
    // Gives the ability a second time to raise the launch height byte from the fixture's 20 to 70.
    // This has to come before Perform.
    g.s.GiveAbility(g.caster, 66, {6 + 5, 70});
    ASSERT_EQ(g.s.Perform(g.caster, 66), 1);
    DetachFrame(g);
    // Fatal, because the flight loop below would otherwise be skipped without checking anything.
    ASSERT_EQ(g.caster->actionPhase, MISSILE_IN_FLIGHT);
    EXPECT_EQ(g.caster->ap, 1000 - AbilityCostOf(66).apCost) << "paid at the launch";
    MissileFlight m = LoadMissile(g.caster);
    EXPECT_FLOAT_EQ(m.x, 291) << "behind the launcher";
    EXPECT_FLOAT_EQ(m.y, 30);
    EXPECT_LE(std::fabs(m.dy), 3.0f);
    while (g.caster->actionPhase == MISSILE_IN_FLIGHT && g.s.frames < 200) {
        f32 x = LoadMissile(g.caster).x;
        g.s.Frame();
        // The step of 10 is expected only while the missile is still flying; on the frame of
        // contact the phase has already changed. From 291 to the member's face at 692 takes about
        // forty such steps, well within the limit.
        if (g.caster->actionPhase == MISSILE_IN_FLIGHT) {
            EXPECT_FLOAT_EQ(LoadMissile(g.caster).x, x + 10);
        }
    }
    ASSERT_EQ(g.caster->actionPhase, MISSILE_BLAST);
    EXPECT_LT(g.target->hp, 1000u);
    std::vector<u32> radii;
    while (g.caster->actionPhase == MISSILE_BLAST && g.s.frames < 300) {
        g.s.Frame();
        // The phase is tested again after the frame so that the one that turns to the linger adds
        // no entry. In this phase actionFrames holds the blast's radius, growing by 5 from 5 to
        // 50.
        if (g.caster->actionPhase == MISSILE_BLAST) radii.push_back(g.caster->actionFrames);
    }
    EXPECT_EQ(radii, (std::vector<u32>{5, 10, 15, 20, 25, 30, 35, 40, 45, 50}));
    EXPECT_FALSE(g.target->ailments & AILMENT_BIND);
    u32 lingerStart = g.s.frames;
    // The linger is a phase of its own, held until the action ends.
    while (g.Running() && g.s.frames < 400) {
        // Checked before stepping, so the first linger frame is covered too. A linger that began
        // on frame 90 would end the action on 174.
        EXPECT_EQ(g.caster->actionPhase, MISSILE_LINGER) << "frame " << g.s.frames;
        g.s.Frame();
    }
    EXPECT_EQ(g.s.frames, lingerStart + 84);
}

TEST(CannonAbilities, AMissileThatMissesLeavesTheArenaWithoutExploding) {
    Gun g(66);
    ASSERT_EQ(g.s.Perform(g.caster, 66), 1);
    DetachFrame(g);
    // Moved only after the launch, so the shot is still aimed and released at a member in its
    // lane.
    g.target->z = 900; // out of its way once it flies
    u32 end = g.Run();
    EXPECT_FALSE(g.Running());
    // Far below the 600 frames at which Run gives up, so the action ended by itself.
    EXPECT_LT(end, 200u);
    EXPECT_EQ(g.target->hp, 1000u);
}

TEST(CannonAbilities, ACasterWithoutTheMotionBytesItsGunReadsCannotFire) {
    struct Case {
        u8 id;
        std::initializer_list<u8> bytes;
    } cases[] = {{45, {}}, {46, {}}, {66, {6 + 5}}};
    // Id 66 is refused with its motion byte alone, because it also reads the launch height from
    // the second.
    for (const Case& c : cases) {
        Gun g(c.id, c.bytes);
        EXPECT_EQ(g.s.Perform(g.caster, c.id), 0) << int(c.id);
    }
}

} // namespace
