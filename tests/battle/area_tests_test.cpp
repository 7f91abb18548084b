// The area tests at the edges of their strict comparisons, the candidates
// each side offers, the hit mask, and the nearest-target ties.
#include "battle/area_tests.h"
#include "battle_fixture.h"

namespace battle_test {
namespace {

class AreaTest : public BattleTest {};

TEST_F(AreaTest, BoxOverlapIsStrictOnEverySide) {
    // Enemy 0 at (500, 500), half width 8, height 32, half depth 8: x and z
    // 492..508, y 0..32. Boxes are z min, z max, x min, x max, y max, y min.
    struct Case {
        const char* name;
        HitBox box;
        u8 expected;
    } cases[] = {
        {"inside", {400, 600, 400, 600, 100, -100}, 0x01},
        {"touching +x face", {400, 600, 508, 600, 100, -100}, 0},
        {"just past +x face", {400, 600, 507.9f, 600, 100, -100}, 0x01},
        {"touching -x face", {400, 600, 400, 492, 100, -100}, 0},
        {"touching +z face", {508, 600, 400, 600, 100, -100}, 0},
        {"touching -z face", {400, 492, 400, 600, 100, -100}, 0},
        {"touching the top", {400, 600, 400, 600, 100, 32}, 0},
        {"just below the top", {400, 600, 400, 600, 100, 31.9f}, 0x01},
        {"touching the feet", {400, 600, 400, 600, 0, -100}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enemy(0, 500, 500);
        EXPECT_EQ(HitTestBox(&c.box, 0, nullptr), c.expected);
    }
}

TEST_F(AreaTest, CandidatesOfEachSide) {
    HitBox all{0, 1280, 0, 1280, 500, -500};
    for (u8 i = 0; i < ENEMY_SLOTS; ++i)
        Enemy(i, 300 + 60 * i, 500);
    battleState.enemies[1].presence = 0;
    battleState.enemies[2].hp = 0; // still fading: never found
    battleState.enemies[3].ailments = AILMENT_HIDDEN;
    for (u8 i = 0; i < PARTY_SIZE; ++i)
        Member(i, 300 + 60 * i, 700);
    partyBlock.members[1].hp = 0;
    EXPECT_EQ(HitTestBox(&all, 0, nullptr), 0xF1);
    EXPECT_EQ(HitTestBox(&all, 1, nullptr), 0x0D);
    EXPECT_EQ(HitTestBox(&all, 7, nullptr), 0x0D) << "any non-zero side is the party";
    // With the party split only the controlled member takes part.
    partyBlock.partyUnited = 0;
    battleState.controlledMember = 2;
    EXPECT_EQ(HitTestBox(&all, 1, nullptr), 0x04);
}

TEST_F(AreaTest, HitMaskSkipsBoxBlastAndNearestInBoxButNotLanesOrWedge) {
    Member(0, 500, 500);
    Member(1, 540, 500);
    Actor* attacker = Enemy(0, 450, 500);
    attacker->hitMask = 0x01;
    HitBox box{400, 600, 400, 600, 100, -100};
    const f32 centre[3] = {500, 16, 500};
    EXPECT_EQ(HitTestBox(&box, 1, attacker), 0x02);
    EXPECT_EQ(HitTestBlast(centre, 60, 1, attacker), 0x02);
    EXPECT_EQ(FindNearestInBox(&box, 1, 1, attacker), 0x02);
    EXPECT_EQ(FindHighestPartyMemberInBox(&box, attacker), 0x02);
    EXPECT_EQ(FindNearestInLane(450, 16, 500, 4, 1, 1), 0x01);
    EXPECT_EQ(FindNearestInFront(attacker, 1, 1), 0x01);
}

TEST_F(AreaTest, WedgeWidensWithTheDistanceAhead) {
    struct Case {
        const char* name;
        f32 enemyX, enemyZ, enemyY, facing;
        u8 expected;
    } cases[] = {
        // Actor at (500, 500) facing +x; d = enemy x + 8 - 500 - 7.
        {"straight ahead", 600, 500, 0, 1, 0x01},
        {"d exactly 0", 499, 500, 0, 1, 0},
        {"d just above 0", 499.5f, 500, 0, 1, 0x01},
        // d = 101: the enemy's z range must reach below 601.
        {"edge of the wedge", 600, 609, 0, 1, 0},
        {"just inside the wedge", 600, 608.9f, 0, 1, 0x01},
        {"behind", 400, 500, 0, 1, 0},
        {"facing left", 400, 500, 0, -1, 0x01},
        {"facing 0 counts as left", 400, 500, 0, 0, 0x01},
        // The chest at y 16 must lie strictly inside the enemy's height.
        {"feet at the chest", 600, 500, 16, 1, 0},
        {"top at the chest", 600, 500, -16, 1, 0},
        {"across the whole arena", 1000, 500, 0, 1, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Member(0, 500, 500);
        a->facingX = c.facing;
        Actor* e = Enemy(0, c.enemyX, c.enemyZ);
        e->y = c.enemyY;
        EXPECT_EQ(HitTestWedge(a), c.expected);
    }
}

TEST_F(AreaTest, BlastReachesBySphereLessTheBox) {
    // On the diagonal, 2 d^2 - 2 x 8^2 - 16^2 < 20^2 needs d below 19.799,
    // while the cube of side 40 would take d up to 28.
    struct Case {
        const char* name;
        f32 d;
        u8 expected;
    } cases[] = {
        {"inside", 10, 0x01}, {"just inside the sphere", 19.79f, 0x01}, {"just outside it", 19.8f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Enemy(0, 500 + c.d, 500 + c.d);
        const f32 centre[3] = {500, 0, 500};
        EXPECT_EQ(HitTestBlast(centre, 20, 0, nullptr), c.expected);
    }
    // The cube must overlap too: a box just above it is not hit, although
    // its feet lie within the sphere.
    Enemy(0, 500, 500)->y = 20;
    const f32 centre[3] = {500, 0, 500};
    EXPECT_TRUE(IsWithinRadius(centre, 20, &battleState.enemies[0]));
    EXPECT_EQ(HitTestBlast(centre, 20, 0, nullptr), 0);
}

TEST_F(AreaTest, LaneFindsTheNearestAtItsHeight) {
    Enemy(0, 700, 500);
    Enemy(1, 600, 504);
    Enemy(2, 300, 500);
    EXPECT_EQ(FindNearestInLane(450, 16, 500, 4, 1, 0), 0x02);
    EXPECT_EQ(FindNearestInLane(450, 16, 500, 4, -1, 0), 0x04);
    EXPECT_EQ(FindNearestInLane(450, 0, 500, 4, 1, 0), 0) << "the height is strict";
    EXPECT_EQ(FindNearestInLane(450, 32, 500, 4, 1, 0), 0);
    // Enemy 1 spans z 496..512: a lane over 508..516 overlaps it.
    EXPECT_EQ(FindNearestInLane(450, 16, 512, 4, 1, 0), 0x02);
    EXPECT_EQ(FindNearestInLane(450, 16, 520, 4, 1, 0), 0) << "lane 516..524 touches 512 only from outside";
    // Equal distances: the lower slot wins.
    Enemy(3, 350, 500);
    battleState.enemies[2].x = 550;
    EXPECT_EQ(FindNearestInLane(450, 16, 500, 4, 1, 0), 0x04);
    EXPECT_EQ(FindNearestInLane(450, 16, 500, 4, -1, 0), 0x08);
}

TEST_F(AreaTest, FrontSearchFromTheActorsFace) {
    Actor* a = Member(0, 500, 500);
    Enemy(0, 516, 500); // touches the actor's front face at 508
    Enemy(1, 530, 515);
    EXPECT_EQ(FindNearestInFront(a, 1, 0), 0x01);
    battleState.enemies[0].x = 515.9f;
    EXPECT_EQ(FindNearestInFront(a, 1, 0), 0x01);
    battleState.enemies[0].y = 32; // above the actor's head
    EXPECT_EQ(FindNearestInFront(a, 1, 0), 0x02);
    battleState.enemies[1].z = 516; // its depth only touches the actor's
    EXPECT_EQ(FindNearestInFront(a, 1, 0), 0);
    EXPECT_EQ(FindNearestInFront(a, -1, 0), 0);
}

TEST_F(AreaTest, NearestInBoxCountsFromTheNearEdge) {
    HitBox box{400, 600, 500, 600, 100, -100};
    Enemy(0, 560, 500);
    Enemy(1, 495, 500); // centre left of x min, box still overlapping: distance -5
    EXPECT_EQ(FindNearestInBox(&box, 1, 0, nullptr), 0x02);
    EXPECT_EQ(FindNearestInBox(&box, -1, 0, nullptr), 0x01);
}

TEST_F(AreaTest, HighestMemberInTheBox) {
    HitBox box{400, 600, 400, 600, 100, -100};
    Member(0, 500, 500)->y = 10;
    Member(1, 520, 500)->y = 40;
    Member(2, 540, 500)->y = 40;
    Member(3, 560, 500)->y = 100; // touches the top from above: outside
    EXPECT_EQ(FindHighestPartyMemberInBox(&box, nullptr), 0x02);
}

} // namespace
} // namespace battle_test
