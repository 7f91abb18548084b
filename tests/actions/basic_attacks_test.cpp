// The basic attacks of attack kinds 0 to 4, run in the sandbox battle.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actions/action_frame.h"
#include "actions/basic_attacks.h"
#include "actions/beam_engine.h"
#include "battle/action_dispatch.h"
#include "datakit/model_writer.h"
#include "graphics/graphics_device.h"
#include "support/action_sandbox.h"
#include "support/device_slots.h"

namespace {

using test_support::ActionSandbox;

// What a combatant went through during an action.
struct Watch {
    // lastHp is overwritten when RunWatching starts, so the 0 in the watch lists is only a filler.
    // Hits are counted by frame: two losses of HP within one frame count as one hit.
    const Actor* who;
    u32 lastHp;
    u32 hits = 0;
    std::vector<u32> hitFrames;
};

// Runs the attacker's action to its end, noting each frame on which a
// watched combatant lost HP.
u32 RunWatching(ActionSandbox& s, const Actor* attacker, std::vector<Watch>& watches, u32 limit = 600) {
    for (Watch& w : watches)
        w.lastHp = w.who->hp;
    // Frames are numbered from 1, and hitFrames uses the same numbers.
    for (u32 n = 1; n <= limit; ++n) {
        s.Frame();
        for (Watch& w : watches)
            if (w.who->hp < w.lastHp) {
                ++w.hits;
                w.hitFrames.push_back(n);
                w.lastHp = w.who->hp;
            }
        // Tested after the HP comparison, so a blow on the action's last frame is still counted.
        if (!ActionSandbox::Running(attacker)) return n;
    }
    // One more than the limit means the action was still running, so an upper bound on the result
    // also checks that the action ended.
    return limit + 1;
}

void GiveReach(Actor* a, u8 r0, u8 r1, u8 r2, u8 r3, u8 hitKey) {
    a->reach[0] = r0;
    a->reach[1] = r1;
    a->reach[2] = r2;
    a->reach[3] = r3;
    a->basicHitKeyFrame = hitKey;
}

// Member 0 at (500, 500) with a weapon of the kind, aimed at target; each
// gauge holds 10 shots.
PartyMember* Armed(ActionSandbox& s, u8 kind, u8 ammoKind, u8 r0, u8 r1, u8 hitKey, const Actor* target) {
    // Uses member 0 as it stands, so the caller must have placed it with s.Member first. The
    // action has already been started when this returns; the caller only runs frames.
    PartyMember* m = &partyBlock.members[0];
    GiveReach(m, r0, r1, 0, 0, hitKey);
    m->attackKind = kind;
    m->ammoKind = ammoKind;
    m->gb = m->rb = m->en = 10;
    m->target = target->slot;
    // An EXPECT, since a gtest ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
    return m;
}

// A target that stays where it is when hit and never dodges: it faces away
// from the blow and is too heavy to push far.
void StandStill(Actor* t) {
    // Positive x is away from the blow only if the attacker stands at a smaller x than the target,
    // as in the tests that use this.
    t->facingX = 1;
    t->weight = 255;
}

TEST(BasicAttacks, ATargetBelowTheAttacksHeightIsRefusedButNotByTheBeam) {
    struct Case {
        u8 kind;
        bool enemyAttacker;
        bool heightMatters;
    } cases[] = {{0, false, true}, {1, false, true}, {2, false, true}, {3, false, false}, {4, true, true}};
    for (const Case& c : cases)
        for (u8 height : {11, 12}) {
            ActionSandbox s;
            // Kind 4 is run by an enemy against a member, because the cannon hits the party
            // whoever fires it.
            Actor* a = c.enemyAttacker ? static_cast<Actor*>(s.Enemy(0, 500, 500)) : s.Member(0, 500, 500);
            Actor* t = c.enemyAttacker ? static_cast<Actor*>(s.Member(0, 540, 500)) : s.Enemy(0, 540, 500);
            // reach[1] is 12, and the two heights tried lie on either side of it: 11 is refused
            // and 12 accepted, except by the beam, which accepts both.
            GiveReach(a, 4, 12, 24, 8, 1);
            a->attackKind = c.kind;
            a->target = t->slot;
            t->height = height;
            bool expected = height >= 12 || !c.heightMatters;
            EXPECT_EQ(s.Perform(a, ACTION_BASIC_ATTACK), expected ? 1 : 0)
                << "kind " << int(c.kind) << " height " << int(height);
        }
}

// The sound follows the attack kind (18 for kind 0, 2 for kind 1), whatever the ammunition. The
// knock-back follows the ammunition: only the weapons with ammoKind 0 push.
TEST(BasicAttacks, MeleeSoundsKnockBackAndAmmunitionByWeapon) {
    struct Case {
        u8 kind;
        u8 ammoKind;
        u16 sound;
        bool pushes;
    } cases[] = {{0, 0x00, 18, true}, {1, 0x00, 2, true}, {1, 0x40, 2, false}, {0, 0x85, 18, false}};
    for (const Case& c : cases) {
        ActionSandbox s;
        PartyMember* m = s.Member(0, 500, 500);
        EnemyActor* e = s.Enemy(0, 560, 500);
        StandStill(e);
        // Replaces the heavy weight from StandStill, so that a push shows; only the facing away is
        // kept.
        e->weight = 1;
        GiveReach(m, 4, 8, 24, 16, 1);
        m->attackKind = c.kind;
        m->ammoKind = c.ammoKind;
        m->gb = m->rb = 5;
        m->target = e->slot;
        ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
        // Walk in; the ammunition goes at the commit, before the blow.
        u32 n = 0;
        // Phase 0 is the approach. The counter ends the loop if the attacker never gets into
        // reach, and the check after it then fails.
        while (m->actionPhase == 0 && n++ < 100)
            s.Frame();
        ASSERT_EQ(m->actionPhase, 1);
        EXPECT_EQ(m->motion, MOTION_ATTACK);
        // The sum covers both gauges: 0x40 takes a shot from gb and 0x85 one from rb, so either
        // leaves 9 of the 10.
        EXPECT_EQ(m->gb + m->rb, c.ammoKind ? 9 : 10) << int(c.ammoKind);
        EXPECT_EQ(e->hp, 1000u);
        std::vector<Watch> w{{e, 0}};
        // Taken after the approach and before the blow, so any later gain in x is the push.
        f32 x = e->x;
        for (u32 f = 0; f < 40 && ActionSandbox::Running(m); ++f)
            s.Frame();
        // These frames run after the action has ended, so that a push still under way shows in x.
        for (u32 f = 0; f < 10; ++f)
            s.Frame();
        bool pushed = e->x > x;
        EXPECT_LT(e->hp, 1000u) << int(c.kind);
        EXPECT_EQ(pushed, c.pushes) << int(c.ammoKind);
        EXPECT_EQ(s.TakeSounds(), std::vector<u16>{c.sound});
    }
}

TEST(BasicAttacks, TheDoubleStrikeHitsTwiceAtEveryHitKeyFrame) {
    // Attacker, hit key frame, double strike: the hits the target takes.
    struct Case {
        bool enemy;
        u8 hitKey;
        bool twice;
        u32 hits;
    } cases[] = {
        {false, 1, false, 1}, {false, 1, true, 2}, {false, 2, true, 2},
        {false, 4, true, 2},  {true, 3, true, 2},  {true, 2, false, 1},
    };
    for (const Case& c : cases) {
        ActionSandbox s;
        // The member is in slot 0 because the fourth member, slot 3, follows a rule of its own,
        // tested below.
        Actor* a = c.enemy ? static_cast<Actor*>(s.Enemy(1, 500, 500)) : s.Member(0, 500, 500);
        Actor* t = c.enemy ? static_cast<Actor*>(s.Member(2, 520, 500)) : s.Enemy(3, 520, 500);
        StandStill(t);
        GiveReach(a, 0, 8, 24, 16, c.hitKey);
        a->attackKind = 1;
        a->ammoKind = 0x40; // no knock-back
        a->gb = 9;
        a->traits = c.twice ? TRAIT_DOUBLE_STRIKE : 0;
        a->target = t->slot;
        // Six steps of one tick give key frames 0 to 5, so every hit key frame in the cases comes
        // up in the motion.
        s.SetMotion(a->slot, MOTION_ATTACK, ActionSandbox::Steps({1, 1, 1, 1, 1, 1}));
        ASSERT_EQ(s.Perform(a, ACTION_BASIC_ATTACK), 1);
        std::vector<Watch> w{{t, 0}};
        u32 frames = RunWatching(s, a, w);
        // RunWatching returns 601 for an action that never ends, so this also catches a double
        // strike that keeps restarting.
        EXPECT_LT(frames, 100u);
        EXPECT_EQ(w[0].hits, c.hits) << "key " << int(c.hitKey) << (c.twice ? " twice" : "");
        EXPECT_EQ(s.TakeSounds().size(), c.hits) << "each strike is heard";
    }
}

TEST(BasicAttacks, TheFourthMemberStrikesAgainAtKeyFrameThreeWithoutARestart) {
    for (bool twice : {false, true}) {
        ActionSandbox s;
        PartyMember* m = s.Member(3, 500, 500);
        EnemyActor* e = s.Enemy(0, 520, 500);
        StandStill(e);
        GiveReach(m, 0, 8, 24, 16, 1);
        m->attackKind = 0;
        m->ammoKind = 0x40;
        m->gb = 9;
        m->traits = twice ? TRAIT_DOUBLE_STRIKE : 0;
        m->target = e->slot;
        s.SetMotion(3, MOTION_ATTACK, ActionSandbox::Steps({1, 1, 1, 1, 1, 1}));
        ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
        while (m->actionPhase == 0)
            s.Frame();
        std::vector<u8> steps;
        u32 lastHp = e->hp, hits = 0;
        while (ActionSandbox::Running(m)) {
            s.Frame();
            // Noted only while the action runs, because the step after its end may belong to
            // another motion.
            if (ActionSandbox::Running(m)) steps.push_back(s.AnimationStepOf(3));
            if (e->hp < lastHp) ++hits, lastHp = e->hp;
            ASSERT_LT(steps.size(), 100u);
        }
        EXPECT_EQ(hits, twice ? 2u : 1u);
        // Without the double strike it ends on key frame 3; with it the motion
        // runs on to its end and wraps once, the end of the attack.
        u8 highest = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            highest = std::max(highest, steps[i]);
            // The last pair is left out, since it may hold the wrap. With steps 1, 2, 3, 4, 5, 0
            // the pairs up to 4, 5 are compared and 5, 0 is skipped; an earlier fall would be a
            // restart.
            if (i + 2 < steps.size()) {
                EXPECT_LE(steps[i], steps[i + 1]) << "no restart";
            }
        }
        EXPECT_EQ(highest, twice ? 5 : 3);
    }
}

TEST(BasicAttacks, TheGunHitsOnlyTheNearestInItsLaneAndIsHeardWhenItMisses) {
    ActionSandbox s;
    s.Member(0, 500, 500);
    EnemyActor* near = s.Enemy(0, 600, 500);
    EnemyActor* far = s.Enemy(1, 660, 502);
    StandStill(near);
    StandStill(far);
    // The shot is aimed at the far enemy, yet the near one stands in the way, so the target choice
    // and the hit are shown to be separate.
    PartyMember* m = Armed(s, 2, 0x40, 17, 16, 2, far);
    std::vector<Watch> w{{near, 0}, {far, 0}};
    RunWatching(s, m, w);
    EXPECT_EQ(w[0].hits, 1u) << "the nearest in the lane takes the shot";
    EXPECT_EQ(w[1].hits, 0u) << "nothing goes through it";
    EXPECT_EQ(m->gb, 9);
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{15});

    // The target steps out of the lane after the commit: the shot is still
    // heard and the ammunition is gone.
    m->ammoKind = 0x00;
    m->target = near->slot;
    far->presence = 0;
    ASSERT_EQ(s.Perform(m, ACTION_BASIC_ATTACK), 1);
    while (m->actionPhase == 0)
        s.Frame();
    // Moved only once phase 0 is over; before that, the approach would still be dealing with the
    // target's new place.
    near->z += 100;
    std::vector<Watch> w2{{near, 0}};
    RunWatching(s, m, w2);
    EXPECT_EQ(w2[0].hits, 0u);
    // The shot sounds differ by ammunition: 15 with 0x40 above, 16 with 0x00 here.
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{16});
}

class BeamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The mesh slots have to exist before the rod is loaded into one of them.
        slots.MeshSlots(10);
        // A rod one unit long along its own y, one unit across.
        std::string rod = datakit::ModelText(datakit::BlockModel(1, 1, 1));
        // BlockModel stands on y = 0; the beam's model is centred on its
        // origin, so the rod is checked by its axis, not its ends.
        graphicsDevice.LoadMeshFromMemory(reinterpret_cast<const u8*>(rod.data()),
                                          static_cast<u32>(rod.size()), MESH_BEAM_ROD);
    }
    test_support::DeviceSlots slots;
};

// Where the model's point p lands in the world.
std::array<f32, 3> Transform(const platform::Matrix& m, f32 x, f32 y, f32 z) {
    // The point is a row vector multiplied from the left, so the translation sits in the matrix's
    // fourth row. There is no division by w, which holds only for matrices without perspective.
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1],
            x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2]};
}

TEST_F(BeamTest, TheBeamHitsEachTargetOnceOverItsTenFramesAndIsDrawnAsARodAlongX) {
    ActionSandbox s;
    s.Member(0, 500, 500);
    EnemyActor* a = s.Enemy(0, 700, 500);
    EnemyActor* b = s.Enemy(1, 900, 500);
    EnemyActor* behind = s.Enemy(2, 300, 500);
    StandStill(a);
    StandStill(b);
    // 0xC3 is an EN weapon that costs 3 a shot, which takes the gauge from 10 to 7.
    PartyMember* m = Armed(s, 3, 0xC3, 13, 14, 2, b);
    // The beam fires on entering phase 2. The assertion in the loop keeps a beam that never fires
    // from hanging the test.
    while (m->actionPhase != 2) {
        s.Frame();
        ASSERT_LT(s.frames, 100u);
    }
    EXPECT_EQ(m->en, 7) << "spent when it fires";
    // The first two reach values place the muzzle ahead of and above the actor: 500 + 13 gives x
    // 513, and 14 is the height.
    BeamReadWords muzzle = BasicBeamWordsOf(static_cast<const Actor*>(m));
    EXPECT_EQ(static_cast<i32>(muzzle.x), 513);
    EXPECT_EQ(static_cast<i32>(muzzle.y), 14);
    EXPECT_EQ(static_cast<i32>(muzzle.z), 500);
    EXPECT_EQ(s.TakeSounds(), std::vector<u16>{22});

    std::vector<Watch> w{{a, 0}, {b, 0}, {behind, 0}};
    u32 lastFrame = 0;
    // RunWatching is not used here because the rod is examined on every frame, so the starting HP
    // is filled in by hand.
    for (Watch& x : w)
        x.lastHp = x.who->hp;
    for (u32 n = 1; n <= 10; ++n) {
        s.Frame();
        for (Watch& x : w)
            if (x.who->hp < x.lastHp) ++x.hits, x.lastHp = x.who->hp;
        // During phase 2 lastKeyFrame counts the beam's own frames, not key frames of the motion,
        // and BeamHalfThickness is given the same number.
        ASSERT_EQ(m->lastKeyFrame, n);
        const MeshSlot* rod = graphicsDevice.meshes.At(MESH_BEAM_ROD);
        ASSERT_NE(rod, nullptr);
        f32 width = static_cast<f32>(2 * BeamHalfThickness(n));
        // The arena ends at x 1280, so the rod is 767 units long.
        f32 length = 1280 - 513;
        // The rod's axis runs from the origin to the arena's end at the
        // origin's height and depth, its cross-section the beam's width.
        std::array<f32, 3> start = Transform(rod->world, 0, -0.5f, 0);
        std::array<f32, 3> end = Transform(rod->world, 0, 0.5f, 0);
        std::array<f32, 3> side = Transform(rod->world, 0.5f, 0, 0);
        std::array<f32, 3> centre = Transform(rod->world, 0, 0, 0);
        // The smaller and larger x are compared because the rod may be turned either way round
        // along the axis.
        EXPECT_NEAR(std::min(start[0], end[0]), 513, 0.01f) << n;
        EXPECT_NEAR(std::max(start[0], end[0]), 513 + length, 0.01f) << n;
        EXPECT_NEAR(start[1], 14, 0.01f);
        // Depth changes sign between battle and world: z 500 in the battle is drawn at -500.
        EXPECT_NEAR(end[2], -500, 0.01f);
        f32 dx = side[0] - centre[0], dy = side[1] - centre[1], dz = side[2] - centre[2];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), width / 2, 0.01f) << n;
        lastFrame = n;
    }
    EXPECT_EQ(lastFrame, 10u);
    EXPECT_EQ(w[0].hits, 1u);
    EXPECT_EQ(w[1].hits, 1u);
    EXPECT_EQ(w[2].hits, 0u) << "the beam goes one way";
    s.Frame();
    EXPECT_EQ(m->actionFlags, 0) << "the eleventh frame ends it";
    EXPECT_EQ(m->motion, MOTION_STAND);
    EXPECT_TRUE(s.TakeSounds().empty());
}

TEST_F(BeamTest, ItsLastFrameOfNoThicknessStillMeetsATargetAcrossIt) {
    ActionSandbox s;
    s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 700, 500);
    StandStill(e);
    PartyMember* m = Armed(s, 3, 0x00, 13, 14, 1, e);
    while (m->actionPhase != 2)
        s.Frame();
    // Out of the beam until its last frame, then standing across it.
    e->z = 600;
    // Nine frames pass with the target 100 units out of the lane, so the single frame run after
    // the move is the tenth.
    for (u32 n = 1; n < 10; ++n)
        s.Frame();
    u32 hp = e->hp;
    e->z = 500;
    // The beam runs at height 14, which now falls inside the target's body, so even a box of no
    // height crosses it.
    e->y = 10;
    s.Frame();
    EXPECT_EQ(m->lastKeyFrame, 10u);
    EXPECT_LT(e->hp, hp);
}

TEST(BasicAttacks, ABeamWhoseMotionNeverShowsItsKeyFrameEndsInsteadOfHoldingTheActor) {
    ActionSandbox s;
    s.Member(0, 500, 500);
    EnemyActor* e = s.Enemy(0, 700, 500);
    PartyMember* m = Armed(s, 3, 0x40, 13, 14, 7, e); // the motion has four key frames
    u32 frames = s.RunAction(m, 200);
    // Far below the limit of 200 given to RunAction, so the action ended by itself.
    EXPECT_LE(frames, 20u);
    EXPECT_EQ(m->motion, MOTION_STAND);
    EXPECT_EQ(m->gb, 10) << "it never fired";
    EXPECT_EQ(e->hp, 1000u);
}

TEST(BasicAttacks, TheCannonFiresTwoShellsThatMayHitTheSameMemberTwice) {
    ActionSandbox s;
    EnemyActor* e = s.Enemy(0, 500, 500);
    PartyMember* m = s.Member(1, 600, 500);
    // The cannon stands to the left at x 500, so the member faces away from both shells and dodges
    // neither.
    StandStill(m);
    GiveReach(e, 10, 10, 0, 0, 0);
    e->attackKind = 4;
    e->target = m->slot;
    s.SetMotion(e->slot, MOTION_ATTACK, ActionSandbox::Steps({2, 1, 1}));
    ASSERT_EQ(s.Perform(e, ACTION_BASIC_ATTACK), 1);
    std::vector<Watch> w{{m, 0}};
    RunWatching(s, e, w);
    // Since RunWatching counts one hit a frame at most, two hits mean that the shells struck on
    // different frames, both before the enemy's action ended.
    EXPECT_EQ(w[0].hits, 2u);
    EXPECT_EQ(s.TakeSounds(), (std::vector<u16>{9, 9}));
}

} // namespace
