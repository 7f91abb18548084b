// The gun abilities in the sandbox battle: the shot and its blast, the
// sniper's shot from a wall, and the enemies' unseen dash and shot.
#include <gtest/gtest.h>

#include <vector>

#include "actions/ability_table.h"
#include "actions/action_frame.h"
#include "actions/blast_engine.h"
#include "actions/gun_abilities.h"
#include "battle/area_tests.h"
#include "battle/battle_state.h"
#include "platform/crt.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

// A gunner at (300, 500) facing right: its muzzle 10 ahead at height 16,
// grenade-belt ammunition (10 shots), six key frames in every motion.
PartyMember* Gunner(ActionSandbox& s) {
    // The muzzle offset, 10 ahead at height 16, is what the blast test reads back as the height of
    // its line of fire. The ten rounds let a test tell a paid shot (9 left) from one given back
    // (10 left).
    PartyMember* m = s.Member(0, 300, 500);
    m->reach[0] = 10;
    m->reach[1] = 16;
    m->attackKind = 2;
    m->ammoKind = 0x40;
    m->gb = 10;
    m->psychicPower = 100;
    m->basicHitKeyFrame = 3;
    // Six steps number the key frames 0 to 5, so the latest firing key among the cases below, 4,
    // is still reached before the motion ends.
    for (u8 motion : {u8{MOTION_ATTACK}, u8{8}, u8{9}})
        s.SetMotion(0, motion, ActionSandbox::Steps({1, 1, 1, 1, 1, 1}));
    return m;
}

// A target standing facing away, so every shot from behind lands.
EnemyActor* Target(ActionSandbox& s, u8 i, f32 x) {
    EnemyActor* e = s.Enemy(i, x, 500);
    e->facingX = 1;
    e->weight = 255;
    return e;
}

TEST(GunAbilities, TheShotFiresOnItsKeyFrameAndTheBlastGrowsForNineFramesFromThatFrame) {
    struct Case {
        u8 id;
        u8 fireKey;
        u16 hitSound;
    } cases[] = {{7, 4, 20}, {12, 2, 22}, {15, 2, 10}, {21, 3, 4}};
    for (const Case& c : cases) {
        ActionSandbox s;
        PartyMember* m = Gunner(s);
        EnemyActor* e = Target(s, 0, 600);
        m->target = e->slot;
        ASSERT_EQ(s.Perform(m, c.id), 1) << int(c.id);
        // Drops whatever was heard while starting, so that the comparison at the end sees the shot
        // and the blast alone.
        s.TakeSounds();
        std::vector<u32> radii;
        u32 fireFrame = 0, detachFrame = 0, endFrame = 0;
        // No case fires on key 0xFF, so a shot that never comes fails the comparison below instead
        // of matching by chance.
        u8 keyAtFire = 0xFF;
        while (ActionSandbox::Running(m) && s.frames < 200) {
            // Read before the frame runs, because the frame may step the animation on; this is the
            // key frame the gunner was showing when the shot went off.
            u8 key = s.AnimationStepOf(0);
            s.Frame();
            if (!fireFrame && m->actionPhase == GUN_PHASE_BLAST) fireFrame = s.frames, keyAtFire = key;
            // One radius is taken after each frame spent in the blast phase: 10 on the firing
            // frame, then 5 more each time, up to 10 + 8 * 5 = 50 on the ninth.
            if (m->actionPhase == GUN_PHASE_BLAST) radii.push_back(BlastWordsOf(m).radius);
            if (!detachFrame && (m->actionFlags & ACTION_DETACHED)) detachFrame = s.frames;
            if (!ActionSandbox::Running(m)) endFrame = s.frames;
        }
        EXPECT_EQ(keyAtFire, c.fireKey) << int(c.id);
        EXPECT_EQ(radii, (std::vector<u32>{10, 15, 20, 25, 30, 35, 40, 45, 50})) << int(c.id);
        // The later of two events ends the action. Fired on frame 20, the blast shows its ninth
        // radius on frame 28 and is over on 29; a detachment on 25 leaves the end at 29, while one
        // on 31 moves it to 31.
        EXPECT_EQ(endFrame, std::max(detachFrame, fireFrame + 9))
            << int(c.id) << ": detached and the blast over";
        EXPECT_EQ(m->gb, 9) << int(c.id);
        if (ActionSandbox::HearsSounds()) {
            EXPECT_EQ(s.TakeSounds(), (std::vector<u16>{15, c.hitSound})) << int(c.id);
        }
    }
}

TEST(GunAbilities, AnEnemyInFrontTakesTheBulletAndTheBlastAtTheTargetsFaceCatchesBoth) {
    ActionSandbox s;
    PartyMember* m = Gunner(s);
    EnemyActor* target = Target(s, 0, 640);
    // Stands between the gunner at 300 and the target at 640, so it meets the bullet first. It is
    // also only 22 from the blast's centre at 632, well within the final radius of 50.
    EnemyActor* front = Target(s, 1, 610);
    m->target = target->slot;
    ASSERT_EQ(s.Perform(m, 7), 1);
    // Each HP variable holds the last value seen, so a drop counts as one hit per frame however
    // large the damage is.
    u32 targetHits = 0, frontHits = 0, targetHp = target->hp, frontHp = front->hp;
    while (ActionSandbox::Running(m) && s.frames < 200) {
        s.Frame();
        BlastWords w = BlastWordsOf(m);
        // Radius 10 occurs only on the blast's first frame, which is where its centre is checked.
        if (m->actionPhase == GUN_PHASE_BLAST && w.radius == 10) {
            EXPECT_EQ(w.x, 632u) << "the target's face toward the shooter";
            EXPECT_EQ(w.y, 16u) << "the height of the line of fire";
            EXPECT_EQ(w.z, 500u) << "the shooter's depth";
        }
        if (target->hp < targetHp) ++targetHits, targetHp = target->hp;
        if (front->hp < frontHp) ++frontHits, frontHp = front->hp;
    }
    EXPECT_EQ(frontHits, 2u) << "the bullet, then the blast";
    EXPECT_EQ(targetHits, 1u) << "the blast";
}

TEST(GunAbilities, ABulletThatFindsNobodyMakesNoBlastButIsPaidAndHeard) {
    ActionSandbox s;
    PartyMember* m = Gunner(s);
    EnemyActor* e = Target(s, 0, 600);
    m->target = e->slot;
    ASSERT_EQ(s.Perform(m, 12), 1);
    // The target has to stay in line until phase 0 is over; the cost, the round and the sound
    // checked below all belong to a shot already under way.
    while (m->actionPhase == 0)
        s.Frame();
    e->z = 700; // out of the line of fire once the shot is committed
    s.TakeSounds();
    while (ActionSandbox::Running(m) && s.frames < 200) {
        s.Frame();
        // A blast starts at radius 10, so never seeing that value after any frame means that none
        // began.
        EXPECT_NE(BlastWordsOf(m).radius, 10u) << "no blast";
    }
    EXPECT_FALSE(ActionSandbox::Running(m));
    EXPECT_EQ(m->ap, 1000 - AbilityCostOf(12).apCost);
    EXPECT_EQ(m->gb, 9);
    if (ActionSandbox::HearsSounds()) {
        EXPECT_EQ(s.TakeSounds(), std::vector<u16>{15});
    }
}

// A motion that runs through before its firing key frame would leave the
// gunner in its action for the rest of the battle, its cost spent.
TEST(GunAbilities, AMotionEndingBeforeItsFiringKeyFrameEndsTheActionAndGivesTheCostBack) {
    for (u8 id : {u8{7}, u8{12}, u8{15}, u8{21}}) {
        ActionSandbox s;
        PartyMember* m = Gunner(s);
        // Both motions are cut to key frames 0 and 1, short of the earliest firing key of these
        // four abilities, which is 2.
        s.SetMotion(0, 8, ActionSandbox::Steps({1, 1}));
        s.SetMotion(0, MOTION_ATTACK, ActionSandbox::Steps({1, 1}));
        EnemyActor* e = Target(s, 0, 600);
        m->target = e->slot;
        ASSERT_EQ(s.Perform(m, id), 1) << int(id);
        while (ActionSandbox::Running(m) && s.frames < 100)
            s.Frame();
        EXPECT_FALSE(ActionSandbox::Running(m)) << int(id);
        EXPECT_EQ(m->ap, 1000) << int(id);
        EXPECT_EQ(m->gb, 10) << int(id);
        EXPECT_EQ(e->hp, 1000u) << int(id);
        // Starting a second time shows that the gunner was released as well as refunded.
        EXPECT_EQ(s.Perform(m, id), 1) << int(id) << " can fire again";
    }
}

TEST(GunAbilities, TheSnipersShotComesFromTheWallTheDrawChoseAtWhoeverItMeetsFirst) {
    // rand's low bit chooses the wall: odd the west wall, even the east.
    for (u32 seed = 1; seed <= 6; ++seed) {
        ActionSandbox s(seed);
        PartyMember* m = Gunner(s);
        // The gunner at 300 stands between the two enemies, so the one that loses HP tells which
        // wall the shot came from. The target is the west one throughout, yet a shot from the east
        // must strike the east one.
        EnemyActor* west = Target(s, 0, 200);
        EnemyActor* east = Target(s, 1, 1000);
        m->target = west->slot;
        // Draws once to foresee the wall, then seeds again so that the ability gets the same
        // number. This holds only while the wall is the first draw after the seed; an earlier draw
        // in the ability would upset the forecast.
        platform::SeedRandom(seed);
        bool fromWest = platform::Random() & 1;
        platform::SeedRandom(seed);
        ASSERT_EQ(s.Perform(m, 30), 1);
        while (ActionSandbox::Running(m) && s.frames < 100)
            s.Frame();
        EXPECT_FALSE(ActionSandbox::Running(m));
        EXPECT_EQ(SnipeWordsOf(m).wall, fromWest ? 0u : 1280u) << seed;
        EXPECT_EQ(west->hp < 1000, fromWest) << seed;
        EXPECT_EQ(east->hp < 1000, !fromWest) << seed;
    }
}

TEST(GunAbilities, TheSnipersBeamCrossesTheArenaStrikingEachOnceOverTenFrames) {
    ActionSandbox s;
    PartyMember* m = Gunner(s);
    // Replaces the gunner's usual kind 2; with kind 3 the same ability sends a beam that passes
    // through everyone in the row.
    m->attackKind = 3;
    std::vector<EnemyActor*> row{Target(s, 0, 200), Target(s, 1, 700), Target(s, 2, 1100)};
    m->target = row[1]->slot;
    ASSERT_EQ(s.Perform(m, 30), 1);
    std::vector<u32> hp(3, 1000), hits(3, 0);
    u32 beamFrames = 0;
    while (ActionSandbox::Running(m) && s.frames < 100) {
        s.Frame();
        if (SnipeWordsOf(m).beamFrame != 0) ++beamFrames;
        for (size_t i = 0; i < row.size(); ++i)
            if (row[i]->hp < hp[i]) ++hits[i], hp[i] = row[i]->hp;
    }
    EXPECT_FALSE(ActionSandbox::Running(m));
    EXPECT_EQ(hits, (std::vector<u32>{1, 1, 1}));
    EXPECT_EQ(beamFrames, 11u) << "ten beam frames and the one that ends it";
}

// A target already down would hold the sniper for good.
TEST(GunAbilities, TheSniperGivesUpOnATargetThatIsDown) {
    ActionSandbox s;
    PartyMember* m = Gunner(s);
    EnemyActor* e = Target(s, 0, 600);
    e->hp = 0;
    m->target = e->slot;
    // A downed target does not stop the action from starting; it is given up later, within the
    // approach's frame limit and before any cost is taken.
    ASSERT_EQ(s.Perform(m, 30), 1);
    u32 frames = s.RunAction(m, 400);
    EXPECT_LE(frames, APPROACH_FRAME_LIMIT + 1);
    EXPECT_EQ(m->ap, 1000) << "nothing was paid";
}

TEST(GunAbilities, TheDashShotMovesUnseenForThreeKeyFramesThenFiresOnce) {
    ActionSandbox s;
    EnemyActor* e = s.Enemy(0, 300, 500);
    e->reach[0] = 10;
    e->reach[1] = 16;
    PartyMember* target = s.Member(0, 800, 500);
    target->facingX = 1;
    e->target = target->slot;
    ASSERT_EQ(s.Perform(e, 58), 1);
    while (e->actionPhase == 0 && s.frames < 100)
        s.Frame();
    s.TakeSounds();
    std::vector<f32> xs;
    while (ActionSandbox::Running(e) && s.frames < 100) {
        // Key frame and position are both taken before the frame, so each distance is filed under
        // the key frame it was moved in.
        u8 key = s.AnimationStepOf(e->slot);
        f32 x = e->x;
        s.Frame();
        if (key < 3) {
            xs.push_back(e->x - x);
            EXPECT_TRUE(e->ailments & AILMENT_HIDDEN);
            // The party's blows pass over it.
            HitBox everywhere{0, 1280, 0, 1280, 500, -500};
            EXPECT_EQ(HitTestBox(&everywhere, SIDE_ENEMIES, target) & 1, 0) << "hidden";
        }
    }
    // Guards the loop below, which would pass without checking anything if no dash frames had been
    // gathered.
    ASSERT_GE(xs.size(), 6u);
    // Leaves out the last sample, so the steady 4 a frame is required only of those before it.
    for (size_t i = 0; i + 1 < xs.size(); ++i)
        EXPECT_FLOAT_EQ(xs[i], 4.0f) << i;
    // The dash covers little of the 500 between the two, so the damage has to come from the shot.
    EXPECT_LT(target->hp, 1000u);
    if (ActionSandbox::HearsSounds()) {
        EXPECT_EQ(s.TakeSounds(), std::vector<u16>{15});
    }
}

} // namespace
