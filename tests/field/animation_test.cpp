// The animation chosen from movement and the camera, the fallbacks for a
// sheet that lacks an animation, and the stepping done by drawing.
#include <gtest/gtest.h>

#include <cmath>

#include "field_fixture.h"

namespace {

using field_test::FlatMapDesc;
using field_test::LayerFixture;
using field_test::MakeSheetData;

// Each animation a has (a + 1) % 3 + 1 steps of frame a % 4, unless listed
// as empty.
std::vector<std::vector<AnimationStep>> Animations(u32 count, std::vector<u32> empty = {}) {
    // Sized first, so a skipped animation stays in the list as an empty vector and every later
    // index keeps its number.
    std::vector<std::vector<AnimationStep>> out(count);
    for (u32 a = 0; a < count; ++a) {
        bool skip = false;
        for (u32 e : empty)
            skip = skip || e == a;
        // Animation 7, for example, gets 8 % 3 + 1 = 3 steps showing frame 3, each of duration 0.
        // Neighbouring animations differ in length, so a step carried over from one to the next
        // can be out of range.
        if (!skip) out[a].assign((a + 1) % 3 + 1, AnimationStep{static_cast<u8>(a % 4), 0});
    }
    return out;
}

class Animation : public ::testing::Test {
  protected:
    Animation() {
        f.SetSheet(0, MakeSheetData(16, 32, Animations(24)));
        f.Place(0, 0, 64, 0, 64);
        f.layer.SetCameraDirection(0, -50, 100); // looking along +z
    }
    // Sends a level movement through the layer and returns the byte stored on object 0, which is a
    // base (standing, walking or running) plus a direction from 0 to 7.
    u8 Choose(f32 vx, f32 vz) {
        const f32 v[3] = {vx, 0, vz};
        f.layer.ChooseMoveAnimation(v, 0);
        return f.layer.objects[0].animation;
    }
    PlacedObject& O() { return f.layer.objects[0]; }
    LayerFixture f{FlatMapDesc(4, 4)};
};

// The direction is 4 plus the angle in units of 45 degrees, rounded and wrapped at 8. So 30
// degrees rounds to one unit and gives 5, 20 rounds to none and gives 4, and 160 rounds to four
// units, 8, which wraps to 0.
TEST_F(Animation, DirectionSeenFromTheCamera) {
    const f32 rad = 3.14159265f / 180.0f;
    const struct {
        f32 degrees; // the facing's angle from the viewing direction, towards +x
        u8 direction;
    } cases[] = {{0, 4},   {20, 4},  {30, 5},  {45, 5},  {70, 6},  {-70, 2},
                 {-45, 3}, {135, 7}, {160, 0}, {180, 0}, {-135, 1}};
    for (const auto& c : cases) {
        // A speed of 2 stays inside the walking range, so only the direction can change the
        // result.
        f32 a = c.degrees * rad;
        EXPECT_EQ(Choose(2 * std::sin(a), 2 * std::cos(a)), ANIMATION_WALKING + c.direction) << c.degrees;
    }
    // The squares of these two components add up to 2^31, one more than a signed 32-bit integer
    // holds. The movement runs the same way as the view, so the answer is still 4.
    f.layer.SetCameraDirection(-32768, 0, -32768);
    EXPECT_EQ(Choose(-3, -3), ANIMATION_WALKING + 4) << "the longest viewing direction";
    f.layer.SetCameraDirection(0, -50, 0);
    EXPECT_EQ(Choose(0, 2), ANIMATION_WALKING + 7) << "no viewing direction";
    // The view is restored so that the facing alone is missing in the last check.
    f.layer.SetCameraDirection(0, -50, 100);
    f.layer.SetFacing(0, 0, 0);
    f.layer.ChooseMoveAnimation(nullptr, 0);
    EXPECT_EQ(O().animation, 7) << "no facing";
}

// Both limits belong to the faster gait: exactly 1.0 walks and exactly 4.5 runs.
TEST_F(Animation, SpeedPicksStandingWalkingOrRunning) {
    const struct {
        f32 speed;
        u8 base;
    } cases[] = {{0.99f, ANIMATION_STANDING},
                 {1.0f, ANIMATION_WALKING},
                 {4.49f, ANIMATION_WALKING},
                 {4.5f, ANIMATION_RUNNING}};
    // The 0.99 case is too slow to set a facing, so it needs this one along +z to arrive at
    // direction 4 like the others.
    f.layer.SetFacing(0, 1, 0);
    for (const auto& c : cases)
        EXPECT_EQ(Choose(0, c.speed), c.base + 4) << c.speed;
    f.map.cellShift = 1; // a map that forbids running
    EXPECT_EQ(Choose(0, 4.5f), ANIMATION_WALKING + 4);
}

TEST_F(Animation, TurningKeepsTheStepStoppingRestarts) {
    Choose(0, 2);
    // Set by hand to values other than 0, so that a reset and a kept value can be told apart.
    O().step = 1;
    O().tick = 1;
    Choose(-2, 2); // a turn while walking
    EXPECT_EQ(O().animation, ANIMATION_WALKING + 3);
    EXPECT_EQ(O().step, 1);
    EXPECT_EQ(O().tick, 1);
    // The movement points along +z, which would be direction 4, but at 0.5 it is below walking
    // speed, so the 3 from the turn remains.
    Choose(0, 0.5f); // stopping
    EXPECT_EQ(O().animation, ANIMATION_STANDING + 3) << "a slow step keeps the old facing";
    EXPECT_EQ(O().step, 0);
    EXPECT_EQ(O().tick, 0);
    EXPECT_FALSE(O().flags & OBJECT_MOVING);
}

// With 16 animations, 19 drops by 8 to 11, then to 10 if 11 is empty, then to 0. With 18 the drop
// by 8 does not happen: 20 gives 0 although animation 12 exists. NONE_U8 comes back when animation
// 0 is empty too.
TEST(AnimationFallback, MissingAnimationsFallBack) {
    const struct {
        const char* name;
        u32 count;
        std::vector<u32> empty;
        u8 stored, drawn;
    } cases[] = {
        {"running drawn as walking", 16, {}, 19, 11},
        {"then its even neighbour", 16, {11}, 19, 10},
        {"then standing", 16, {10, 11}, 19, 0},
        {"one animation is always 0", 1, {}, 13, 0},
        {"past the sheet's animations", 18, {}, 20, 0},
        {"17 past 16 of 18", 18, {17}, 17, 0},
        {"an even direction is not moved", 16, {12}, 12, 0},
        {"a full sheet", 24, {}, 21, 21},
        {"nothing at all", 4, {0, 1, 2, 3}, 2, NONE_U8},
    };
    for (const auto& c : cases) {
        LayerFixture f(FlatMapDesc(2, 2));
        f.SetSheet(0, MakeSheetData(16, 32, Animations(c.count, c.empty)));
        f.Place(0, 0, 10, 0, 10);
        f.layer.objects[0].animation = c.stored;
        EXPECT_EQ(f.layer.ResolveDrawnAnimation(0), c.drawn) << c.name;
        f.layer.DrawObject(0);
        EXPECT_EQ(f.layer.objects[0].animation, c.stored) << "the stored animation stays: " << c.name;
    }
}

TEST(AnimationStepping, DurationsAndTheLoopStep) {
    // Steps of duration 0 and 3, then 1; the loop goes back to step 1.
    LayerFixture f(FlatMapDesc(2, 2));
    f.SetSheet(0, MakeSheetData(16, 32, {{{0, 0}, {1, 3}, {2, 1}}}, 4, 1));
    f.Place(0, 0, 10, 0, 10);
    // A step of duration d is shown for d + 1 draws: step 0 once, step 1 four times, step 2 twice,
    // then step 1 again.
    const u8 shown[] = {0, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 1};
    for (u8 expected : shown) {
        EXPECT_EQ(f.layer.objects[0].step, expected);
        f.layer.DrawObject(0);
    }
    // Drawn plainly, nothing advances.
    u8 step = f.layer.objects[0].step, tick = f.layer.objects[0].tick;
    // Step 1 has just been drawn for the first of its four draws, so an advance here would show in
    // the tick even if the step stayed the same.
    f.layer.DrawObjectPlain(0);
    EXPECT_EQ(f.layer.objects[0].step, step);
    EXPECT_EQ(f.layer.objects[0].tick, tick);
}

// Walking round in a circle: each facing shows its own walking animation,
// and a direction with fewer steps than the last starts again at step 0.
TEST_F(Animation, SteppingByFacing) {
    f.SetSheet(0, MakeSheetData(16, 32, Animations(16)));
    const f32 facings[][2] = {{0, 2}, {-2, 2}, {-2, 0}, {-2, -2}, {0, -2}, {2, -2}, {2, 0}, {2, 2}};
    const u8 directions[] = {4, 3, 2, 1, 0, 7, 6, 5};
    for (u32 i = 0; i < 8; ++i) {
        u8 a = Choose(facings[i][0], facings[i][1]);
        EXPECT_EQ(a, ANIMATION_WALKING + directions[i]);
        // The count comes from the chosen animation itself, which works because all 16 animations
        // have steps and no fallback takes over.
        u8 steps = f.layer.sheets[0].data.animations[a].stepCount;
        // Five draws are more than the longest animation's three steps of duration 0, so each
        // facing also runs past its end.
        for (u32 draw = 0; draw < 5; ++draw) {
            f.layer.DrawObject(0);
            EXPECT_LT(O().step, steps) << "direction " << int(directions[i]);
        }
    }
}

} // namespace
