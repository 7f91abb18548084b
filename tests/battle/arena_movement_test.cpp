// Walking, jumping and falling in the arena, collision, the facing and the
// animations, target choice, the approach, the free-room queries and random
// placement.
#include <cmath>
#include <numbers>
#include <vector>

#include "battle/actor_state.h"
#include "battle/arena_movement.h"
#include "battle_fixture.h"
#include "field/field_object_layer.h"
#include "field/sprite_sheet.h"

namespace battle_test {
namespace {

class MovementTest : public BattleTest {};

// The arena runs from 256 to 1024, and the actor's box must stay inside: with half width 8 its
// centre stops at 264 and 1016, with half depth 6 at 262 and 1018. The limit works only in the
// direction of the step, so the actor that starts at 200 and walks back in reaches 210 and is not
// pulled to 264.
TEST_F(MovementTest, ArenaLimitsStopExactlyAtTheEdge) {
    struct Case {
        const char* name;
        f32 x, z, stepX, stepZ;
        f32 endX, endZ;
    } cases[] = {
        {"past -x", 270, 500, -30, 0, 264, 500},
        {"past +x", 1010, 500, 30, 0, 1016, 500},
        {"onto the limit", 274, 500, -10, 0, 264, 500},
        {"past -z, with its own half depth", 500, 270, 0, -30, 500, 262},
        {"past +z", 500, 1010, 0, 30, 500, 1018},
        {"a step away from a wall already passed", 200, 500, 10, 0, 210, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Member(0, c.x, c.z);
        // Differs from the half width of 8, so that a mix-up of the two axes would show in the end
        // positions.
        a->halfDepth = 6;
        a->step[0] = c.stepX;
        a->step[2] = c.stepZ;
        MoveHorizontal(a);
        EXPECT_FLOAT_EQ(a->x, c.endX);
        EXPECT_FLOAT_EQ(a->z, c.endZ);
        EXPECT_EQ(a->step[0], 0);
        EXPECT_EQ(a->step[2], 0);
    }
}

// Both axes are scaled and the sign is kept: 10 becomes 1 and -5 becomes -0.5.
TEST_F(MovementTest, SlowMovesATenth) {
    Actor* a = Member(0, 500, 500);
    a->ailments = AILMENT_SLOW;
    a->step[0] = 10;
    a->step[2] = -5;
    MoveHorizontal(a);
    EXPECT_FLOAT_EQ(a->x, 501);
    EXPECT_FLOAT_EQ(a->z, 499.5f);
}

TEST_F(MovementTest, WalkingIntoAnotherStopsWhereItTouched) {
    // The enemy's box: x 592..608, z 492..508.
    Enemy(0, 600, 500);
    // Two half sizes of 8 keep the centres 16 apart, hence 584, 484 and 516. A blocked actor goes
    // back along its own path: from (580, 460) the step (10, 40) passes x 584 at 0.4 of the way
    // and z 484 at 0.6. Contact begins at the later one, where x is 580 + 6 = 586.
    struct Case {
        const char* name;
        f32 x, z, stepX, stepZ;
        f32 endX, endZ;
    } cases[] = {
        {"head on along x", 570, 500, 20, 0, 584, 500},
        // Equal penetrations go out along x.
        {"crossing both faces at once, backed up in z", 570, 470, 20, 20, 584, 484},
        {"crossing the -z face last, backed up in x", 580, 460, 10, 40, 586, 484},
        {"from +z", 600, 530, 0, -20, 600, 516},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Member(0, c.x, c.z);
        a->step[0] = c.stepX;
        a->step[2] = c.stepZ;
        MoveHorizontal(a);
        EXPECT_FLOAT_EQ(a->x, c.endX);
        EXPECT_FLOAT_EQ(a->z, c.endZ);
        // Resting face to face must not count as an overlap, or the next move would push the actor
        // out again.
        EXPECT_FALSE(ActorsOverlap(a, &battleState.enemies[0]));
    }
}

TEST_F(MovementTest, AStillActorInsideAnotherLeavesTheShallowWay) {
    Enemy(0, 600, 500);
    Actor* a = Member(0, 590, 497); // 6 deep from -x, 13 from -z
    // Without a step there is no path to go back along, and a division by the step would give no
    // finite number. The actor leaves through the nearest face instead: x goes 6 back to 584 and z
    // is not touched.
    MoveHorizontal(a);
    EXPECT_TRUE(std::isfinite(a->z));
    EXPECT_FLOAT_EQ(a->x, 584);
    EXPECT_FLOAT_EQ(a->z, 497);
}

TEST_F(MovementTest, ASqueezedActorKeepsItsPlace) {
    // Two enemies 2 units apart with the member's box of 16 between them:
    // every push-out lands in the other one.
    Enemy(0, 583, 500);
    Enemy(1, 617, 500);
    Actor* a = Member(0, 600, 470);
    a->step[2] = 30;
    MoveHorizontal(a);
    EXPECT_TRUE(std::isfinite(a->x));
    EXPECT_FALSE(ActorsOverlap(a, &battleState.enemies[0]));
    EXPECT_FALSE(ActorsOverlap(a, &battleState.enemies[1]));
}

// The walk ends at 610, inside the body's box, so it was neither stopped nor pushed out.
TEST_F(MovementTest, ACombatantWithoutHpDoesNotBlock) {
    Enemy(0, 600, 500)->hp = 0;
    Actor* a = Member(0, 570, 500);
    a->step[0] = 40;
    MoveHorizontal(a);
    EXPECT_FLOAT_EQ(a->x, 610);
}

TEST_F(MovementTest, LandingOnAnotherCountsAsGround) {
    Actor* below = Enemy(0, 500, 500);
    Actor* a = Member(0, 502, 500);
    a->y = 33;
    a->step[1] = -3;
    a->step[0] = 5;
    a->knockback[1] = -4;
    // A fall from 33 would end below 32, the top of the enemy, so the actor is set on it. The
    // result is the same as on the floor: true is returned, and the step and the vertical
    // knock-back are cleared, the sideways step included.
    EXPECT_TRUE(MoveVertical(a));
    EXPECT_FLOAT_EQ(a->y, below->y + below->height);
    EXPECT_EQ(a->step[0], 0);
    EXPECT_EQ(a->step[1], 0);
    EXPECT_EQ(a->knockback[1], 0);

    // Rising into it from below bumps the head.
    a->y = -10;
    a->step[1] = 5;
    MoveVertical(a);
    // The head is put against the other's feet at y 0, which is 0 less the actor's height of 32.
    EXPECT_FLOAT_EQ(a->y, -32);
}

TEST_F(MovementTest, JumpWithAStepOfItsOwn) {
    // A routine that jumps keeps setting its own step; gravity takes 1 a call.
    Actor* a = Member(0, 500, 500);
    a->step[1] = 4;
    EXPECT_FALSE(MoveVertical(a));
    EXPECT_FLOAT_EQ(a->y, 3);
    // In the air the step is kept, not cleared as MoveHorizontal does, so the next call goes on
    // from 3 and rises by 2. The knock-back runs down by 1 beside it.
    EXPECT_FLOAT_EQ(a->step[1], 3);
    EXPECT_FLOAT_EQ(a->knockback[1], -1);
    MoveVertical(a);
    EXPECT_FLOAT_EQ(a->y, 5);
}

TEST_F(MovementTest, WalkingSteps) {
    Actor* a = Member(0, 500, 500);
    a->walkSpeed = 5;
    a->motion = MOTION_GUARD;
    PadVector up{0, 0, 10};
    EXPECT_TRUE(MoveStep(a, up));
    // The facing keeps the sign of the stick while the position moves the other way: z falls by
    // the walk speed of 5, but facingZ below is +5.
    EXPECT_FLOAT_EQ(a->z, 495) << "stick z +1 walks toward -z";
    EXPECT_EQ(a->motion, MOTION_WALK);
    EXPECT_EQ(a->facingX, 0);
    EXPECT_FLOAT_EQ(a->facingZ, 5);

    PadVector none{};
    // A step left over from before must not carry a standing actor along; x stays at 500.
    a->step[0] = 7;
    EXPECT_FALSE(MoveStep(a, none));
    EXPECT_EQ(a->motion, MOTION_STAND);
    EXPECT_FLOAT_EQ(a->x, 500);

    // In the air the stick does nothing; the actor moves by its own step.
    a->y = 20;
    a->step[0] = 3;
    PadVector left{-10, 0, 0};
    // True here means that the actor is in the air and moved, not that it walked, and its motion
    // stays as it was.
    EXPECT_TRUE(MoveStep(a, left));
    EXPECT_FLOAT_EQ(a->x, 503);
    EXPECT_EQ(a->motion, MOTION_STAND);
}

// With four sectors, 1 is +x and 3 is -x, and both own their diagonals; 2 is +z and 0 is -z, each
// strictly between them. With two, 1 is the left half, and straight up or down still counts as
// right.
TEST_F(MovementTest, FacingSectorsAtTheirBoundaries) {
    constexpr f32 pi = std::numbers::pi_v<f32>;
    struct Case {
        f32 angle;
        u8 four, two;
    } cases[] = {
        {0, 1, 0},          {pi / 4, 1, 0},      {-pi / 4, 1, 0}, {pi / 2, 2, 0},         {-pi / 2, 0, 0},
        {3 * pi / 4, 3, 1}, {-3 * pi / 4, 3, 1}, {pi, 3, 1},      {pi / 2 + 0.01f, 2, 1},
    };
    Actor* a = Member(0, 500, 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // Directions whose atan2 gives back exactly the boundary.
        a->facingX = std::cos(c.angle);
        a->facingZ = std::sin(c.angle);
        // The cosine and sine of a rounded angle can fall on either side of the boundary, so the
        // exact directions replace them here and in the two lines for the other boundaries.
        if (c.angle == pi / 4 || c.angle == -pi / 4) a->facingX = 1, a->facingZ = c.angle > 0 ? 1 : -1;
        if (c.angle == 3 * pi / 4 || c.angle == -3 * pi / 4)
            a->facingX = -1, a->facingZ = c.angle > 0 ? 1 : -1;
        if (c.angle == pi / 2 || c.angle == -pi / 2) a->facingX = 0, a->facingZ = c.angle > 0 ? 1 : -1;
        EXPECT_EQ(GetFacingSector(a, 4), c.four);
        EXPECT_EQ(GetFacingSector(a, 2), c.two);
    }
    // A count of 3 is not supported and gives sector 0.
    EXPECT_EQ(GetFacingSector(a, 3), 0);
}

// Members have four directions for the first two motions and two for the others, so walking left
// is 4 + 3 = 7, and motion 7 facing left is 8 + 5 x 2 + 1 = 19. Enemies have two throughout: 7 x 2
// + 1 = 15. The way back from number to motion must undo both layouts.
TEST_F(MovementTest, AnimationNumbers) {
    Actor* a = Member(0, 500, 500);
    struct Case {
        u8 motion;
        f32 facingX;
        u8 member, enemy;
    } cases[] = {{MOTION_STAND, 1, 1, 0},
                 {MOTION_WALK, -1, 7, 3},
                 {MOTION_ATTACK, 1, 8, 4},
                 {MOTION_HURT, -1, 13, 9},
                 {7, -1, 19, 15}};
    for (const Case& c : cases) {
        a->motion = c.motion;
        a->facingX = c.facingX;
        a->facingZ = 0;
        EXPECT_EQ(MemberAnimationOf(a), c.member) << int(c.motion);
        EXPECT_EQ(EnemyAnimationOf(a), c.enemy) << int(c.motion);
        EXPECT_EQ(MemberMotionOfAnimation(c.member), c.motion);
        EXPECT_EQ(EnemyMotionOfAnimation(c.enemy), c.motion);
    }
}

// Each animation gets its own array of 4 steps, so that step 2, which the test below sets, exists
// in whichever one is chosen.
SpriteSheetData SheetOfAnimations(u8 count) {
    SpriteSheetData d{};
    d.cellWidth = 16;
    d.cellHeight = 32;
    d.animationCount = count;
    d.animations = OwnedArray<SpriteAnimation>(count);
    for (u8 i = 0; i < count; ++i) {
        d.animations[i].stepCount = 4;
        d.animations[i].steps = OwnedArray<AnimationStep>(4);
    }
    return d;
}

TEST_F(MovementTest, TurningKeepsTheWalkingCycleAndANewMotionRestartsIt) {
    FieldObjectLayer layer;
    layer.AllocSheets(1);
    layer.AllocObjects(COMBATANT_SLOTS);
    layer.sheets[0].flags = SHEET_LOADED;
    layer.sheets[0].data = SheetOfAnimations(20);
    layer.PlaceObject(0, 0);
    battleState.objectLayer = &layer;

    Actor* a = Member(0, 500, 500);
    a->motion = MOTION_WALK;
    a->facingX = -1;
    UpdateMemberAnimation(a);
    // Stands for a walk cycle under way. Turning changes animation 7, walking left, into 5,
    // walking right, and must keep this step; standing is another motion and starts at step 0.
    layer.SetAnimationStep(2, 0);
    a->facingX = 1;
    UpdateMemberAnimation(a);
    u8 animation = 0, step = 0;
    layer.GetAnimationState(&animation, &step, nullptr, 0);
    EXPECT_EQ(animation, 5);
    EXPECT_EQ(step, 2);
    a->motion = MOTION_STAND;
    UpdateMemberAnimation(a);
    layer.GetAnimationState(&animation, &step, nullptr, 0);
    EXPECT_EQ(animation, 1);
    EXPECT_EQ(step, 0);
    // The layer is local to this test, so the battle must let go of it before it is freed and goes
    // out of scope.
    battleState.objectLayer = nullptr;
    layer.FreeAllObjects();
    layer.FreeAllSheets();
}

// A side is free when the asking actor fits in with room to spare. At x 631.9 the other's face is
// 15.9 from the target's, less than 24; at 640 it is exactly 24, which is enough. The walls count
// like a neighbour: a target at 270 has only 6 units to the one at 256.
TEST_F(MovementTest, FreeSidesOfATarget) {
    struct Case {
        const char* name;
        f32 targetX, otherX, otherZ;
        u8 expected;
    } cases[] = {
        // room = 8 + 2 x 8 = 24 between the faces.
        {"open", 600, 900, 500, 0xFF},
        {"+x gap below room", 600, 631.9f, 500, 0xF7},
        {"+x gap at room", 600, 640, 500, 0xFF},
        {"-x gap below room", 600, 568.1f, 500, 0xFB},
        {"other outside the target's depth", 600, 620, 516, 0xFF},
        {"at the target's x blocks neither", 600, 600, 500, 0xFF},
        {"near the -x wall only the wall counts", 270, 900, 500, 0xFB},
        {"near the +x wall", 1010, 300, 500, 0xF7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBattle();
        Actor* a = Member(0, 400, 500);
        Actor* t = Enemy(0, c.targetX, 500);
        Enemy(1, c.otherX, c.otherZ);
        EXPECT_EQ(FindFreeSidesOfTarget(a, t), c.expected);
    }
}

TEST_F(MovementTest, ChooseTargetPrefersAFreeSideOverTheNearest) {
    Actor* a = Member(0, 400, 500);
    // Each of the two members leaves a gap of only 14 beside this enemy, below the 24 needed, so
    // neither side is free.
    Enemy(0, 500, 500); // nearest ahead, boxed in by members 1 and 2
    Member(1, 470, 500);
    Member(2, 530, 500);
    Enemy(3, 700, 500); // farther, free
    Enemy(4, 300, 500); // behind
    ChooseTarget(a);
    // Slot 7 is enemy 3, since the enemies follow the four members.
    EXPECT_EQ(a->target, 7);
    battleState.enemies[3].hp = 0;
    ChooseTarget(a);
    EXPECT_EQ(a->target, 4) << "no free enemy ahead: the nearest ahead";
    a->facingX = -1;
    battleState.enemies[4].hp = 0;
    ChooseTarget(a);
    // Facing left, only enemy 4 was ahead, and it has no HP now. No target is better than one
    // behind the actor.
    EXPECT_EQ(a->target, NONE_U8);
    // An enemy chooses among the acting members.
    Actor* e = &battleState.enemies[0];
    e->facingX = -1;
    ChooseTarget(e);
    EXPECT_EQ(e->target, 1);
}

TEST_F(MovementTest, OpenDirections) {
    Actor* a = Member(0, 500, 500);
    EXPECT_EQ(FindOpenDirections(a), 0x0F);
    Enemy(0, 520, 500); // 4 units from the member's +x face, room 16
    EXPECT_EQ(FindOpenDirections(a), 0x07);
    // The enemy's face at 262 leaves 6 units to the wall at 256, too few for a member 16 deep. So
    // this one enemy shuts two directions: +x itself and -z, the way round it.
    battleState.enemies[0].z = 270; // the way round it is shut by the -z wall
    battleState.enemies[0].x = 520;
    a->z = 280;
    EXPECT_EQ(FindOpenDirections(a), 0x0F & ~SIDE_PLUS_X & ~SIDE_MINUS_Z);
    Actor* b = Member(1, 270, 700);
    EXPECT_EQ(FindOpenDirections(b), 0x0B) << "its own -x wall";
}

TEST_F(MovementTest, OpenDirectionsTestTheWallBehindEveryBlocker) {
    Actor* a = Member(0, 500, 290);
    Enemy(0, 520, 300); // blocks +x, far from the walls
    Enemy(1, 520, 275); // blocks +x too, and the -z wall shuts the way round it
    // Enemy 0 alone would already close +x. If the search ended at that first blocker, the -z side
    // that only enemy 1 shuts would wrongly stay open.
    EXPECT_EQ(FindOpenDirections(a), 0x0F & ~SIDE_PLUS_X & ~SIDE_MINUS_Z);
}

// A stand-in for the approach phase every attack routine runs: in reach, it
// strikes; otherwise one step, and after 250 approach frames it gives up.
constexpr u32 APPROACH_FRAMES = 250;
// Going is the one result that lets RunApproach carry on; the others end it.
enum class Approach { Going, Reached, GaveUp, Refused };

// In reach means 0 to 3 units between the faces along x, the actor's centre within the target's
// depth, and the target's feet below the actor's head. Overlapping boxes give a negative gap and
// do not count. The target is looked up without a check, so it must be set before.
bool InReach(const Actor* a) {
    const Actor* t = CombatantOfSlot(a->target);
    f32 gap = std::fabs(t->x - a->x) - t->halfWidth - a->halfWidth;
    return gap >= 0 && gap <= 3 && std::fabs(t->z - a->z) < t->halfDepth && t->y < a->y + a->height;
}

Approach ApproachFrame(Actor* a) {
    // The limit is tested before anything else, so once 250 frames are used up the approach ends
    // even if the target has just come into reach.
    if (a->actionFrames >= APPROACH_FRAMES) return Approach::GaveUp;
    ++a->actionFrames;
    if (InReach(a)) return Approach::Reached;
    return ApproachTarget(a) ? Approach::Going : Approach::Refused;
}

// frames counts the calls made, the last one included. The bound of 1000 only keeps a broken
// approach from hanging the test, as the limit in ApproachFrame ends it far sooner.
Approach RunApproach(Actor* a, u32* frames) {
    a->actionFrames = 0;
    for (*frames = 1; *frames <= 1000; ++*frames) {
        Approach r = ApproachFrame(a);
        if (r != Approach::Going) return r;
    }
    return Approach::Going;
}

TEST_F(MovementTest, ApproachReachesAFreeSide) {
    Actor* a = Member(0, 300, 700);
    a->walkSpeed = 4;
    Enemy(0, 600, 500);
    // The gap between the two enemies is 19, less than the 24 needed, so only the far side of the
    // target is left.
    Enemy(1, 565, 500); // blocks the target's -x side: the member walks round
    a->target = 4;
    u32 frames = 0;
    EXPECT_EQ(RunApproach(a, &frames), Approach::Reached);
    EXPECT_LT(frames, APPROACH_FRAMES);
    EXPECT_GT(a->x, 600) << "beside the free +x side";
    EXPECT_FALSE(ActorsOverlap(a, &battleState.enemies[1]));
}

TEST_F(MovementTest, ApproachGivesUpAfter250Frames) {
    Actor* a = Member(0, 300, 700);
    a->walkSpeed = 4;
    // Out of reach above the ground: the member lines up beneath it and waits.
    Actor* t = Enemy(0, 600, 500);
    // At y 100 the target's feet are above the member's head at 32, so InReach stays false however
    // well it lines up, while ApproachTarget goes on returning true.
    t->y = 100;
    a->target = 4;
    u32 frames = 0;
    EXPECT_EQ(RunApproach(a, &frames), Approach::GaveUp);
    EXPECT_EQ(frames, APPROACH_FRAMES + 1) << "the 251st call gives up";
}

TEST_F(MovementTest, ApproachRefusals) {
    Actor* a = Member(0, 300, 500);
    EXPECT_FALSE(ApproachTarget(a)) << "no target";
    Actor* t = Enemy(0, 600, 500);
    a->target = 4;
    t->hp = 0;
    EXPECT_FALSE(ApproachTarget(a)) << "a target with 0 HP";
    t->hp = 10;
    // With the next line this leaves 14 units on either side of the target, too narrow for the
    // member.
    Enemy(1, 570, 500);
    Enemy(2, 630, 500);
    EXPECT_FALSE(ApproachTarget(a)) << "no free side";
    // A refusal leaves the actor where it was; none of the three calls moved it.
    EXPECT_FLOAT_EQ(a->x, 300);
}

TEST_F(MovementTest, ApproachAlongXFromFarAwayMovesOnlyInZ) {
    Actor* a = Member(0, 300, 700);
    Enemy(0, 800, 500);
    a->target = 4;
    EXPECT_TRUE(ApproachTargetAlongX(a));
    EXPECT_FLOAT_EQ(a->x, 300);
    EXPECT_FLOAT_EQ(a->z, 690);
    // Closer than the touching gap it backs off along x.
    a->x = 783.5f;
    a->z = 500;
    EXPECT_TRUE(ApproachTargetAlongX(a));
    EXPECT_FLOAT_EQ(a->x, 773.5f);
    EXPECT_FLOAT_EQ(a->z, 500);
}

TEST_F(MovementTest, PlaceRandomly) {
    Actor* a = Member(0, 0, 0);
    // Sets the limits for the draws below: with the wall at 256 the lowest x is 266, and the
    // highest draw, 747, gives 1013, just inside 1024 - 10.
    a->halfWidth = 10;
    a->y = 5;
    // A free spot given is kept, without a draw.
    u32 before = platform::RandomState();
    EXPECT_TRUE(PlaceRandomly(400, 600, a));
    EXPECT_EQ(platform::RandomState(), before);
    EXPECT_FLOAT_EQ(a->x, 400);
    EXPECT_FLOAT_EQ(a->z, 600);
    // Whatever height the actor had, it is placed on the ground.
    EXPECT_EQ(a->y, 0);

    // Zero coordinates are drawn, x first: rand () % 748 + 266.
    ScriptDraws({{748, 0}, {748, 747}});
    PlaceRandomly(0, 0, a);
    EXPECT_FLOAT_EQ(a->x, 266);
    EXPECT_FLOAT_EQ(a->z, 1013);

    // An occupied spot given is replaced in both axes.
    Enemy(0, 400, 600);
    ScriptDraws({{748, 100}, {748, 200}});
    // The given spot is tried first and then dropped as a whole: the draws 100 and 200 give 366
    // and 466, and neither 400 nor 600 survives.
    EXPECT_TRUE(PlaceRandomly(400, 600, a));
    EXPECT_FLOAT_EQ(a->x, 366);
    EXPECT_FLOAT_EQ(a->z, 466);

    // A spot given beyond the walls is held inside them, each axis by its
    // own half size.
    a->halfDepth = 6;
    EXPECT_TRUE(PlaceRandomly(ARENA_MAX + 30, ARENA_MIN - 1, a));
    EXPECT_FLOAT_EQ(a->x, ARENA_MAX - 10);
    EXPECT_FLOAT_EQ(a->z, ARENA_MIN + 6);
}

TEST_F(MovementTest, PlacementWithoutRoomEnds) {
    Actor* a = Member(0, 0, 0);
    // With half sizes of 255 the centre can only lie between 511 and 769, at most 129 from the
    // enemy at 640, while 510 would be needed to clear it. So every draw must fail, and only the
    // redraw limit ends the search.
    a->halfWidth = a->halfDepth = 255;
    Enemy(0, 640, 640)->halfWidth = 255;
    battleState.enemies[0].halfDepth = 255;
    a->x = 300;
    a->y = 40;
    a->z = 700;
    u32 before = platform::RandomState();
    // Both coordinates are 0, so two draws come first, and each redraw takes two more.
    EXPECT_FALSE(PlaceRandomly(0, 0, a));
    EXPECT_EQ(DrawsBetween(before, platform::RandomState()),
              2 + 2 * static_cast<i32>(PLACEMENT_REDRAW_LIMIT));
    // It gives up where it stood, never inside the other.
    EXPECT_FLOAT_EQ(a->x, 300);
    EXPECT_FLOAT_EQ(a->y, 40);
    EXPECT_FLOAT_EQ(a->z, 700);
}

} // namespace
} // namespace battle_test
