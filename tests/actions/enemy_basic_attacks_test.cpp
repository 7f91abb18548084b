// The enemies' own blows, attack kinds 5 to 14: the rows of their engine and
// how the rows play in the sandbox battle.
#include <gtest/gtest.h>

#include <vector>

#include "actions/action_frame.h"
#include "actions/basic_attacks.h"
#include "actions/enemy_basic_attacks.h"
#include "battle/action_dispatch.h"
#include "support/action_sandbox.h"

namespace {

using test_support::ActionSandbox;

struct Shape {
    f32 ahead, length, yLow, yHigh;
};

// Exact comparison suits these floats because the expected values are small whole numbers. The key
// frame only labels the message, and approach boxes pass 0 for it.
void ExpectShape(const AheadShape& got, const Shape& want, const char* what, u8 kind, u8 k) {
    EXPECT_EQ(got.ahead, want.ahead) << what << " kind " << int(kind) << " k " << int(k);
    EXPECT_EQ(got.length, want.length) << what << " kind " << int(kind) << " k " << int(k);
    EXPECT_EQ(got.yLow, want.yLow) << what << " kind " << int(kind) << " k " << int(k);
    EXPECT_EQ(got.yHigh, want.yHigh) << what << " kind " << int(kind) << " k " << int(k);
}

TEST(EnemyBlows, EveryKindsBoxesKeyFramesAndSound) {
    struct Row {
        u8 kind;
        Shape approach;
        u8 firstHitKey;
        u16 sound;
    } rows[] = {
        {5, {25, 30, 6, 16}, 1, 22}, {6, {11, 3, 17, 23}, 1, 9}, {7, {9, 4, 13, 21}, 2, 10},
        {8, {9, 4, 13, 21}, 3, 22},  {9, {9, 4, 18, 26}, 1, 9},  {10, {29, 14, 14, 22}, 0, 22},
        {11, {9, 4, 13, 21}, 3, 12}, {12, {7, 5, 4, 28}, 0, 10}, {13, {10, 6, 4, 20}, 1, 10},
        {14, {8, 3, 8, 11}, 0, 18},
    };
    for (const Row& r : rows) {
        const EnemyBlowRow* row = EnemyBlowRowOfKind(r.kind);
        // Fatal because the row is dereferenced next. As this loop covers kinds 5 to 14, the
        // strike loop further down can use its rows without a check of its own.
        ASSERT_NE(row, nullptr);
        ExpectShape(row->approach, r.approach, "approach", r.kind, 0);
        EXPECT_EQ(row->firstHitKey, r.firstHitKey) << int(r.kind);
        EXPECT_EQ(row->sound, r.sound) << int(r.kind);
    }
    // The strike box on key frame k.
    struct Strike {
        u8 kind;
        u8 k;
        // The box depends on the key frame. Kind 8, for example, spans heights 14 to 18 on key 3,
        // 13 to 19 on key 4 and 12 to 20 on key 5, while its length goes from 6 to 8.
        Shape box;
    } strikes[] = {
        {5, 1, {25, 40, 6, 16}},   {5, 6, {25, 40, 6, 16}},   {6, 3, {11, 6, 17, 23}},
        {7, 2, {9, 2, 13, 19}},    {7, 4, {9, 6, 13, 19}},    {7, 5, {9, 8, 13, 19}},
        {7, 9, {9, 8, 13, 19}},    {8, 3, {9, 6, 14, 18}},    {8, 4, {9, 7, 13, 19}},
        {8, 5, {9, 8, 12, 20}},    {8, 12, {9, 1, 19, 13}},   {11, 4, {9, 7, 13, 19}},
        {9, 1, {9, 5, 20, 22}},    {9, 3, {9, 7, 18, 24}},    {9, 4, {9, 8, 17, 25}},
        {9, 6, {9, 6, 19, 23}},    {10, 0, {29, 19, 15, 21}}, {10, 1, {29, 19, 14, 22}},
        {10, 2, {29, 19, 16, 20}}, {10, 7, {29, 19, 16, 20}}, {12, 0, {7, 9, 4, 22}},
        {12, 1, {7, 9, 5, 26}},    {12, 2, {7, 9, 4, 28}},    {12, 3, {7, 9, 5, 16}},
        {12, 5, {7, 9, 5, 16}},    {13, 2, {10, 6, 4, 20}},   {14, 0, {-13, 26, 5, 27}},
    };
    for (const Strike& st : strikes)
        ExpectShape(EnemyBlowRowOfKind(st.kind)->strike(st.k), st.box, "strike", st.kind, st.k);
    // Kinds 4 and 15 lie just outside the range on either side, and a lookup there must give null
    // rather than a neighbouring row.
    EXPECT_EQ(EnemyBlowRowOfKind(4), nullptr);
    EXPECT_EQ(EnemyBlowRowOfKind(15), nullptr);
    EXPECT_EQ(EnemyMeleeAttackOfKind(4), nullptr);
    // Each kind is a routine of its own.
    for (u8 a = 5; a < 15; ++a)
        for (u8 b = static_cast<u8>(a + 1); b < 15; ++b)
            EXPECT_NE(EnemyMeleeAttackOfKind(a), EnemyMeleeAttackOfKind(b));
}

struct Blow {
    ActionSandbox s;
    EnemyActor* e;
    PartyMember* m;
    u32 hits = 0;
    std::vector<u32> soundFrames;
    // Counts only the frames run through Step. Frames run directly on the sandbox leave this
    // count, the hits and the sound frames untouched.
    u32 frames = 0;

    Blow(u8 kind, f32 memberX) {
        e = s.Enemy(0, 500, 500);
        m = s.Member(0, memberX, 500);
        m->facingX = 1; // its back to the enemy: every blow lands
        m->weight = 255;
        e->attackKind = kind;
        e->target = m->slot;
        // Six key frames, 0 to 5, are enough to reach the latest first hit key, which is 3, and to
        // leave further hit keys after it.
        s.SetMotion(e->slot, MOTION_ATTACK, ActionSandbox::Steps({1, 1, 1, 1, 1, 1}));
    }
    bool Start() { return s.Perform(e, ACTION_BASIC_ATTACK) == 1; }
    // Stops on the frame that leaves phase 0, so a test can move the member between the approach
    // and the strike. Giving up at 300 frames leaves the phase at 0 for the caller to notice.
    void Commit() {
        while (e->actionPhase == 0 && ActionSandbox::Running(e) && frames < 300)
            Step();
    }
    void Step() {
        u32 hp = m->hp;
        s.Frame();
        ++frames;
        if (m->hp < hp) ++hits;
        // Taking the sounds on each frame empties the list, so an entry means a sound began on
        // that very frame. Two sounds on one frame make a single entry.
        if (!s.TakeSounds().empty()) soundFrames.push_back(frames);
    }
    // Shares its limit of 300 with Commit, as both advance the same count.
    void Finish() {
        while (ActionSandbox::Running(e) && frames < 300)
            Step();
    }
};

TEST(EnemyBlows, AMemberInTheBoxOnSeveralHitFramesIsHitOnce) {
    for (u8 kind = 5; kind < 15; ++kind) {
        Blow b(kind, 510);
        ASSERT_TRUE(b.Start()) << int(kind);
        b.Commit();
        ASSERT_EQ(b.e->actionPhase, 1) << int(kind);
        b.Finish();
        // A count below the limit shows that the blow ended by itself and was not cut off by the
        // loop.
        EXPECT_LT(b.frames, 300u) << int(kind) << " ends";
        EXPECT_EQ(b.hits, 1u) << int(kind);
        EXPECT_EQ(b.soundFrames.size(), 1u) << int(kind);
    }
}

TEST(EnemyBlows, SoundsOfBlowsThatMeetNobodyOrAreDodged) {
    // Kinds 5 to 13 are heard on their first hit key frame even when the
    // member has stepped away after the commit.
    for (u8 kind = 5; kind < 14; ++kind) {
        Blow b(kind, 510);
        ASSERT_TRUE(b.Start());
        b.Commit();
        // The member has to stay in place until the commit, since the approach needs it in reach;
        // stepping 200 aside afterwards takes it out of the strike box.
        b.m->z += 200;
        b.Finish();
        EXPECT_EQ(b.hits, 0u) << int(kind);
        EXPECT_EQ(b.soundFrames.size(), 1u) << int(kind);
    }
    // Kind 14 only on the frame that marks somebody, a dodge included.
    {
        Blow b(14, 510);
        ASSERT_TRUE(b.Start());
        b.Commit();
        b.m->z += 200;
        b.Finish();
        EXPECT_TRUE(b.soundFrames.empty());
    }
    Blow b(14, 510);
    b.m->facingX = -1; // facing the enemy, and too quick for it
    b.m->evasion = 30000;
    b.e->accuracy = 1;
    ASSERT_TRUE(b.Start());
    b.Finish();
    EXPECT_EQ(b.hits, 0u);
    EXPECT_EQ(b.soundFrames.size(), 1u);
    // The mask's lowest bit belongs to member 0. A dodge sets it just as a hit would, and that
    // mark is what makes the sound play here.
    EXPECT_EQ(b.e->hitMask, 1) << "the dodge marks the member";
}

TEST(EnemyBlows, KindsTwelveAndThirteenFreeABoundMember) {
    // Kinds 5 and 14 are the counterexamples: they hit the bound member as well, yet must leave
    // the bind in place.
    for (u8 kind : {5, 12, 13, 14}) {
        Blow b(kind, 510);
        b.m->ailments = AILMENT_BIND;
        ASSERT_TRUE(b.Start());
        b.Finish();
        EXPECT_EQ(b.hits, 1u);
        EXPECT_EQ((b.m->ailments & AILMENT_BIND) == 0, kind == 12 || kind == 13) << int(kind);
    }
}

TEST(EnemyBlows, KindFourteenStrikesOnBothSidesAndPushesAway) {
    Blow b(14, 490);
    b.m->facingX = -1; // its back to the enemy on its left
    // Replaces the fixture's weight of 255 so that the blow can visibly push the member.
    b.m->weight = 1;
    ASSERT_TRUE(b.Start());
    b.Commit();
    // Its approach faced the member; the strike reaches behind it too.
    ASSERT_LT(b.e->facingX, 0);
    // Kind 14's strike box starts 13 behind the enemy's centre and is 26 long, so it reaches 13 to
    // either side. A member centred 17 away with a half width of 8 begins at 9 and is therefore
    // inside it.
    b.m->x = b.e->x + 17;
    b.m->facingX = 1;
    f32 x = b.m->x;
    b.Finish();
    // Lets the push carry the member on after the action has ended, before its position is
    // compared.
    for (int i = 0; i < 10; ++i)
        b.s.Frame();
    EXPECT_EQ(b.hits, 1u);
    // The enemy faces left, so a push along its facing would lower x. Only a push away from its
    // centre raises it.
    EXPECT_GT(b.m->x, x) << "pushed away from the enemy's centre, not along its facing";
}

} // namespace
