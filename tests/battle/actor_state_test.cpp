// State classes, the knock-back physics over a fall and a landing, the
// status tick with its draws, and the box and facing questions.
#include <vector>

#include "battle/actor_state.h"
#include "battle_fixture.h"

namespace battle_test {
namespace {

class ActorStateTest : public BattleTest {};

// The cases stack conditions to show which one wins: 0 HP comes before the locking ailments, those
// before knock-back or hit stun, and those before a started action. The first case has all four at
// once and is still ACTOR_DOWN.
TEST_F(ActorStateTest, StateClassesInTheirOrder) {
    struct Case {
        const char* name;
        u32 hp;
        u8 ailments;
        f32 knockbackZ;
        u8 hitStun, actionFlags;
        u8 expected;
    } cases[] = {
        {"down even when paralysed", 0, AILMENT_PARALYSIS, 3, 4, ACTION_STARTED, ACTOR_DOWN},
        {"paralysed with knock-back is locked", 10, AILMENT_PARALYSIS, 3, 0, 0, ACTOR_LOCKED},
        {"bound", 10, AILMENT_BIND, 0, 0, 0, ACTOR_LOCKED},
        {"stunned", 10, AILMENT_STUN, 0, 0, ACTION_STARTED, ACTOR_LOCKED},
        {"slow and poison do not lock", 10, AILMENT_SLOW | AILMENT_POISON | AILMENT_HIDDEN, 0, 0, 0,
         ACTOR_IDLE},
        {"knock-back reels over acting", 10, 0, -0.5f, 0, ACTION_STARTED, ACTOR_REELING},
        {"hit stun reels", 10, 0, 0, 1, 0, ACTOR_REELING},
        {"acting", 10, 0, 0, 0, ACTION_STARTED | ACTION_DETACHED, ACTOR_ACTING},
        {"detached alone is idle", 10, 0, 0, 0, ACTION_DETACHED, ACTOR_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Enemy(0, 500, 500);
        a->hp = c.hp;
        a->ailments = c.ailments;
        // The z axis alone is enough to reel, and a negative push counts as much as a positive
        // one.
        a->knockback[2] = c.knockbackZ;
        a->hitStun = c.hitStun;
        a->actionFlags = c.actionFlags;
        EXPECT_EQ(GetActorStateClass(a), c.expected);
    }
}

// With a half width of 4 the cap is 8, so a push of 20 moves x only to 508, while -0.5 is under
// the cap and moves z in full. The decay takes 1 off the stored push, not off the capped move: 20
// becomes 19. A push smaller than 1 ends at 0 instead of changing sign.
TEST_F(ActorStateTest, KnockBackMovesAtMostTwiceTheHalfWidthAndDecaysOnTheGround) {
    Actor* a = Enemy(0, 500, 500);
    a->halfWidth = 4;
    a->knockback[0] = 20;
    a->knockback[2] = -0.5f;
    StepActorPhysics(a);
    EXPECT_FLOAT_EQ(a->x, 508);
    EXPECT_FLOAT_EQ(a->z, 499.5f);
    EXPECT_FLOAT_EQ(a->knockback[0], 19);
    EXPECT_EQ(a->knockback[2], 0);
    EXPECT_EQ(a->step[0], 0); // the move clears its step
}

TEST_F(ActorStateTest, FallAndLanding) {
    // Knocked up by 6: it rises while the vertical knock-back runs down by 1
    // a frame (gravity takes one more from each step), falls, lands, and only then does its sideways push
    // decay.
    Actor* a = Enemy(0, 500, 500);
    a->knockback[0] = 3;
    a->knockback[1] = 6;
    std::vector<f32> heights, pushesY, pushesX;
    // Landing comes in the 11th frame and the sideways push is used up in the 13th, so 14 frames
    // also show that the actor then rests.
    for (int frame = 0; frame < 14; ++frame) {
        StepActorPhysics(a);
        heights.push_back(a->y);
        pushesY.push_back(a->knockback[1]);
        pushesX.push_back(a->knockback[0]);
    }
    // The first step is 6 - 1 = 5, the next 5 - 1 = 4, and so on. In frame 6 the push is 1 and the
    // step 0, so the height stays at 15. Frame 11 would go 6 down from 1 and is stopped at 0.
    EXPECT_EQ(heights, (std::vector<f32>{5, 9, 12, 14, 15, 15, 13, 10, 6, 1, 0, 0, 0, 0}));
    // Never exactly 0 in the air, so the actor keeps reeling.
    EXPECT_EQ(pushesY, (std::vector<f32>{5, 4, 3, 2, 1, -1, -2, -3, -4, -5, 0, 0, 0, 0}));
    // The decay already runs in the landing frame, after that frame's move. So x gets eleven steps
    // of 3, then one of 2 and one of 1, and ends at 536.
    EXPECT_EQ(pushesX, (std::vector<f32>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 1, 0, 0}));
    EXPECT_FLOAT_EQ(a->x, 500 + 3 * 11 + 2 + 1);
}

// The bound is the actor's own height, here 4. The steps are -1, -2, -3, -4 and then stay at -4:
// once the knock-back itself has reached -4, gravity adds nothing more.
TEST_F(ActorStateTest, FallingSpeedIsBoundByTheHeight) {
    Actor* a = Enemy(0, 500, 500);
    a->height = 4;
    a->y = 100;
    std::vector<f32> heights;
    for (int frame = 0; frame < 6; ++frame) {
        StepActorPhysics(a);
        heights.push_back(a->y);
    }
    // step y = knock-back y clamped to -4, less 1 for gravity while above -4.
    EXPECT_EQ(heights, (std::vector<f32>{99, 97, 94, 90, 86, 82}));
    EXPECT_EQ(a->knockback[1], -4);
}

// An ailment ends only when its draw out of 10000 lies above the threshold: bind above 9990, slow
// above 9985, stun above 9950. That leaves 9, 14 and 49 winning values a frame. In the combined
// case the draws are spans, chosen so that bind and stun end and slow stays; a different order of
// drawing would give another result.
TEST_F(ActorStateTest, StatusTickRecoveryDrawsOncePerSetAilment) {
    struct Case {
        const char* name;
        u8 ailments;
        std::vector<Draw> draws;
        u8 after;
    } cases[] = {
        {"bind stays at its threshold", AILMENT_BIND, {{10000, 9990}}, AILMENT_BIND},
        {"bind ends above it", AILMENT_BIND, {{10000, 9991}}, 0},
        {"slow stays at 9985", AILMENT_SLOW, {{10000, 9985}}, AILMENT_SLOW},
        {"slow ends at 9986", AILMENT_SLOW, {{10000, 9986}}, 0},
        {"stun stays at 9950", AILMENT_STUN, {{10000, 9950}}, AILMENT_STUN},
        {"stun ends at 9951", AILMENT_STUN, {{10000, 9951}}, 0},
        {"in the order bind, slow, stun",
         AILMENT_BIND | AILMENT_SLOW | AILMENT_STUN,
         {{10000, 9991, 9999}, {10000, 0, 9985}, {10000, 9951, 9999}},
         AILMENT_SLOW},
        {"poison and paralysis never wear off",
         AILMENT_POISON | AILMENT_PARALYSIS,
         {},
         AILMENT_POISON | AILMENT_PARALYSIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Enemy(0, 500, 500);
        a->ailments = c.ailments;
        // Frame 1 lies off the 128-frame tick, so only the recovery is at work here.
        battleState.frameCounter = 1;
        // A braced list has its length fixed where it is written, hence one branch for each size
        // the table uses. A new case with two draws would need its own branch, or it would run
        // unscripted.
        if (c.draws.size() == 1) ScriptDraws({c.draws[0]});
        if (c.draws.size() == 3) ScriptDraws({c.draws[0], c.draws[1], c.draws[2]});
        u32 before = platform::RandomState();
        TickStatus(a);
        EXPECT_EQ(a->ailments, c.after);
        // The count shows that an ailment which is not set, or never wears off, uses up no random
        // number; a stray draw would shift every later one.
        EXPECT_EQ(DrawsBetween(before, platform::RandomState()), static_cast<i32>(c.draws.size()));
    }
}

// An unchanged random state proves that bind was not even drawn for, and the free first slot that
// no popup was made.
TEST_F(ActorStateTest, NothingTicksAtZeroHp) {
    Actor* a = Enemy(0, 500, 500);
    a->hp = 0;
    a->ailments = AILMENT_BIND | AILMENT_POISON;
    u32 before = platform::RandomState();
    TickStatus(a);
    EXPECT_EQ(platform::RandomState(), before);
    EXPECT_EQ(a->hp, 0);
    EXPECT_EQ(battleState.popups[0].kind, POPUP_FREE);
}

// Poison takes a 25th of maxHp but at least 1, so 24 loses 1 and 1000 loses 40. Regeneration gives
// a 32nd, rounded down: 63 gives 1 and 640 gives 20. Each accessory has its own byte of the
// effects, so 0x0001 and 0x0100 are the same effect.
TEST_F(ActorStateTest, PoisonAndRegenerationEvery128Frames) {
    struct Case {
        const char* name;
        u32 maxHp;
        u8 ailments;
        u16 effects;
        u8 frame;
        i32 hpChange;
    } cases[] = {
        {"poison on 24 takes 1", 24, AILMENT_POISON, 0, 0, -1},
        {"poison on 100 takes 4", 100, AILMENT_POISON, 0, 128, -4},
        {"not between the ticks", 100, AILMENT_POISON, 0, 127, 0},
        {"regeneration below 64 gives 1", 63, 0, 0x0001, 0, 1},
        {"regeneration of the second accessory", 640, 0, 0x0100, 0, 20},
        {"both in one tick", 1000, AILMENT_POISON, 0x0001, 0, -40 + 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetBattle();
        Actor* a = Enemy(0, 500, 500);
        a->maxHp = c.maxHp;
        // Half the maximum leaves room both ways, so neither 0 nor maxHp cuts the change short.
        a->hp = c.maxHp / 2;
        a->ailments = c.ailments;
        a->accessoryEffects = c.effects;
        battleState.frameCounter = c.frame;
        TickStatus(a);
        EXPECT_EQ(static_cast<i32>(a->hp) - static_cast<i32>(c.maxHp / 2), c.hpChange);
    }
}

TEST_F(ActorStateTest, ApAndEnRegenerationShowTheirPopups) {
    Actor* a = Enemy(0, 500, 500);
    a->maxAp = 31; // r = 0: nothing added, a popup all the same
    a->ap = 3;
    a->en = 250;
    a->accessoryEffects = 0x0204;
    battleState.frameCounter = 0;
    TickStatus(a);
    EXPECT_EQ(a->ap, 3);
    // 250 + 7 would be 257; the value stops at 255, but the popup below still carries the whole 7,
    // as a negative number.
    EXPECT_EQ(a->en, 255);
    EXPECT_EQ(battleState.popups[0].kind, POPUP_AP);
    EXPECT_EQ(battleState.popups[0].value, 0);
    EXPECT_EQ(battleState.popups[1].kind, POPUP_EN);
    EXPECT_EQ(battleState.popups[1].value, -7);

    a->maxAp = 320;
    a->ap = 315;
    TickStatus(a);
    // The gain from 315 ends at maxAp and does not run past it.
    EXPECT_EQ(a->ap, 320);
}

TEST_F(ActorStateTest, FaceTarget) {
    Actor* a = Member(0, 500, 500);
    a->facingX = -3;
    a->facingZ = 2;
    FaceTarget(a);
    // No target has been set yet, so the old facing stays as it was.
    EXPECT_EQ(a->facingX, -3);
    Enemy(0, 500, 700);
    // Targets are slot numbers over both sides: the members have 0 to 3, so enemy 0 is 4.
    a->target = 4;
    FaceTarget(a);
    // At the same x the difference would be 0, which is no direction along x; the actor is turned
    // right instead.
    EXPECT_EQ(a->facingX, 1);
    EXPECT_EQ(a->facingZ, 0);
    battleState.enemies[0].x = 470;
    FaceTarget(a);
    // The facing is the plain difference 470 - 500, not brought to length 1. Code that reads it
    // can rely on its sign and direction, not on its size.
    EXPECT_EQ(a->facingX, -30);
}

TEST_F(ActorStateTest, OverlapNeedsMoreThanAHundredth) {
    Actor* a = Member(0, 500, 500);
    Actor* b = Enemy(0, 516, 500); // boxes of half width 8 touching at x 508
    EXPECT_FALSE(ActorsOverlap(a, b));
    // The boxes now share 0.02, more than the hundredth needed; at 515.995 they share only 0.005
    // and count as apart.
    b->x = 515.98f;
    EXPECT_TRUE(ActorsOverlap(a, b));
    b->x = 515.995f;
    EXPECT_FALSE(ActorsOverlap(a, b));
    b->x = 500;
    b->y = 32;
    EXPECT_FALSE(ActorsOverlap(a, b));
    b->y = 31.9f;
    EXPECT_TRUE(ActorsOverlap(a, b));
    b->hp = 0;
    EXPECT_FALSE(ActorsOverlap(a, b));
    // HP is restored so that the missing width is the only reason left for the answer.
    b->hp = 1;
    b->halfWidth = 0;
    EXPECT_FALSE(ActorsOverlap(a, b));
}

TEST_F(ActorStateTest, MeasureTargetAheadOnTheFacedSide) {
    Actor* a = Member(0, 500, 500);
    Actor* b = Enemy(0, 500, 540);
    f32 best = 100;
    // The odd start values tell an answer of 0 from a variable that was never written.
    u8 improved = 9, inFront = 9;
    // Facing right, the same x counts as ahead.
    EXPECT_FLOAT_EQ(MeasureTargetAhead(a, b, &best, &improved, &inFront), 40);
    EXPECT_EQ(improved, 1);
    EXPECT_EQ(inFront, 1);
    EXPECT_FLOAT_EQ(best, 40);
    // best is read as well as written. The first call brought it down from 100 to 40, and an equal
    // distance is no improvement, so in a search the first of two equal targets is kept.
    EXPECT_FLOAT_EQ(MeasureTargetAhead(a, b, &best, &improved, &inFront), 40);
    EXPECT_EQ(improved, 0);
    EXPECT_EQ(inFront, 1);
    a->facingX = -1;
    EXPECT_EQ(MeasureTargetAhead(a, b, &best, &improved, &inFront), 0);
    EXPECT_EQ(inFront, 0);
}

// The mask starts as 0xFF and a blocked side clears its bit: 0x08 for +x, 0x04 for -x, 0x02 for
// +z, 0x01 for -z. The limit of 18 is 8 + 8 and the margin of 2. The margin does not apply to the
// other axis: the diagonal case is 17 away on both, so neither pair of ranges overlaps and nothing
// is blocked.
TEST_F(ActorStateTest, ContactSidesWithTheirTwoUnitMargin) {
    struct Case {
        const char* name;
        f32 otherX, otherZ, otherY;
        u8 expected;
    } cases[] = {
        // Both half 8 wide and deep: blocked while the centres are closer than 18.
        {"right, within the margin", 517.9f, 500, 0, 0xF7},
        {"right, at the margin", 518, 500, 0, 0xFF},
        {"left", 483, 505, 0, 0xFB},
        {"x side only, even touching in z", 510, 515, 0, 0xF7},
        {"+z", 500, 517, 0, 0xFD},
        {"-z", 495, 483, 0, 0xFE},
        {"above the head", 510, 500, 32, 0xFF},
        {"diagonal", 517, 517, 0, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* a = Member(0, 500, 500);
        Actor* o = Enemy(0, c.otherX, c.otherZ);
        o->y = c.otherY;
        EXPECT_EQ(GetContactSides(a, o), c.expected);
    }
}

} // namespace
} // namespace battle_test
