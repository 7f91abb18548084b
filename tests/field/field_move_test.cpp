// The camera-relative step on the field and the rotating camera's angle.
#include <gtest/gtest.h>

#include <cmath>

#include "gamedata/data_records.h"
#include "input/controller.h"
#include "input/pad_buttons.h"

namespace {

// A copy of the three floats GetFieldMove writes, so a test can hold two results side by side.
struct Step {
    f32 x, y, z;
};

class FieldMove : public ::testing::Test {
  protected:
    // The controller is replaced before it gets the map, since assigning a fresh one afterwards
    // would drop the pointer. It keeps that pointer, so tests change the map in place and the next
    // move sees it.
    void SetUp() override {
        map = MapRecord{};
        pad = Controller{};
        pad.SetMapRecord(&map);
    }
    // Writes the values from the front and leaves later entries as an earlier call set them.
    // Negative numbers are stored as their 16-bit pattern, so -5 becomes 0xFFFB.
    void Camera(u8 type, std::initializer_list<i16> values) {
        map.cameraType = type;
        u32 i = 0;
        for (i16 v : values)
            map.cameraValues[i++] = static_cast<u16>(v);
    }
    // Runs one move with the given stick vector, player position and held buttons. The move also
    // updates the controller's view direction, so tests call this before they read that direction.
    Step Move(PadVector d, f32 px = 0.0f, f32 pz = 0.0f, u16 held = 0) {
        // Filled with 99 so that a component the call does not write shows up in the checks.
        f32 s[3] = {99.0f, 99.0f, 99.0f};
        pad.GetFieldMove(s, px, pz, d, held);
        return {s[0], s[1], s[2]};
    }
    MapRecord map;
    Controller pad;
};

TEST_F(FieldMove, FullPushMovesEightOrFourOnTheWrappingMap) {
    // Camera type 2 takes its values as the view direction itself, here straight along z with
    // length 100.
    Camera(2, {0, 0, 100});
    struct Case {
        u8 cellShift;
        PadVector d;
        Step expected;
    };
    // A push of 10 is scaled by 0.8 on a map with cellShift 0 and by 0.4 with cellShift 1: 7
    // becomes 5.6. With this view, pushing towards positive z gives a negative z step.
    const Case cases[] = {
        {0, {10, 0, 0}, {8, 0, 0}},       {0, {-10, 0, 0}, {-8, 0, 0}}, {0, {0, 0, 10}, {0, 0, -8}},
        {0, {0, 0, -10}, {0, 0, 8}},      {1, {10, 0, 0}, {4, 0, 0}},   {1, {0, 0, 10}, {0, 0, -4}},
        {0, {7, 0, 7}, {5.6f, 0, -5.6f}}, {0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        map.cellShift = c.cellShift;
        Step s = Move(c.d);
        EXPECT_FLOAT_EQ(s.x, c.expected.x);
        EXPECT_FLOAT_EQ(s.y, 0.0f);
        EXPECT_FLOAT_EQ(s.z, c.expected.z);
    }
    PadVector v;
    pad.GetViewDirection(&v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.z, 100);
}

TEST_F(FieldMove, ViewDirectionPerCameraType) {
    struct Case {
        const char* name;
        u8 type;
        std::initializer_list<i16> values;
        u8 sizeX, sizeZ;
        f32 px, pz;
        i16 vx, vz;
    };
    // The view is scaled to length 100 and cut towards zero. Camera (30, 40) from target (0, 0)
    // has length 50 and gives (60, 80); (-400, -400) gives -70.7 and so -70. For the following
    // camera, a 10 x 10 map is 320 units wide and the margin of 50 keeps the player in [50, 270].
    // The low case becomes (100 - 50, 300 - 50) = (50, 250), and so (19, 98).
    const Case cases[] = {
        {"fixed: camera minus target", 0, {30, 0, 40, 0, 0, 0}, 0, 0, 0, 0, 60, 80},
        {"fixed, negative values", 0, {-300, 0, 0, 100, 0, 400}, 0, 0, 0, 0, -70, -70},
        {"fixed direction", 2, {-5, 0, 0}, 0, 0, 0, 0, -100, 0},
        {"follow, player inside", 1, {100, 0, 300, 50, 0, 50}, 10, 10, 100, 200, 0, 100},
        {"follow, player clamped low", 1, {100, 0, 300, 50, 0, 50}, 10, 10, -500, -500, 19, 98},
        {"follow, player clamped high", 1, {100, 0, 300, 50, 0, 50}, 10, 10, 5000, 100, -64, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.sizeX = c.sizeX;
        map.sizeZ = c.sizeZ;
        Camera(c.type, c.values);
        Move({10, 0, 0}, c.px, c.pz);
        PadVector v;
        pad.GetViewDirection(&v);
        EXPECT_EQ(v.x, c.vx);
        EXPECT_EQ(v.y, 0);
        EXPECT_EQ(v.z, c.vz);
    }
}

TEST_F(FieldMove, FollowingCameraClampsToEachSideOfTheMap) {
    // Width and height differ so that a swapped side shows; the extent
    // grows with the cell size and is kept in 16 bits.
    struct Case {
        const char* name;
        u8 sizeX, sizeZ, cellShift;
        f32 px, pz;
        i16 vx, vz;
    };
    // With a cell of 32 units, 10 x 4 cells are 320 x 128, and taking off the margin of 50 gives
    // the ranges noted. In the last case z = 40000 already lies inside its range, so the view is
    // (100 - 64974, 300 - 40000), scaled to (-85, -52).
    const Case cases[] = {
        // x into [50, 270], z into [50, 78]: from (270, 78) towards (100, 300)
        {"wide map, far corner", 10, 4, 0, 5000, 5000, -60, 79},
        // x into [50, 590], z into [50, 206]
        {"larger cells", 10, 4, 1, 5000, 5000, -98, 18},
        // 255 << 9 is 130560, kept as 65024: both into [50, 64974]
        {"extent kept in 16 bits", 255, 255, 4, 100000, 40000, -85, -52},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        map.sizeX = c.sizeX;
        map.sizeZ = c.sizeZ;
        map.cellShift = c.cellShift;
        Camera(1, {100, 0, 300, 50, 0, 50});
        Move({10, 0, 0}, c.px, c.pz);
        PadVector v;
        pad.GetViewDirection(&v);
        EXPECT_EQ(v.x, c.vx);
        EXPECT_EQ(v.z, c.vz);
    }
}

TEST_F(FieldMove, ZeroLengthViewKeepsTheLastDirection) {
    struct Case {
        const char* name;
        u8 type;
        std::initializer_list<i16> values;
        f32 px, pz;
    };
    // Camera point on the clamped player; a fixed direction of (0, 0); a
    // fixed camera on its own target.
    const Case cases[] = {
        {"follow onto the clamp", 1, {50, 0, 60, 50, 0, 60}, 0, 0},
        {"follow onto the player", 1, {120, 0, 130, 0, 0, 0}, 120, 130},
        {"fixed direction zero", 2, {0, 0, 0}, 0, 0},
        {"fixed on its target", 0, {7, 0, 9, 7, 0, 9}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 20 cells of 32 units make 640 each way, wide enough that the player at (120, 130) is not
        // clamped.
        map.sizeX = map.sizeZ = 20;
        // Clears the direction left by the case before, so the first move has no earlier view to
        // fall back on and must give no step.
        pad.viewDirection = PadVector{};
        Camera(c.type, c.values);
        Step first = Move({10, 0, 10}, c.px, c.pz);
        EXPECT_EQ(first.x, 0.0f) << "no earlier view: no step";
        EXPECT_EQ(first.z, 0.0f);

        // Now there is an earlier view, and the same degenerate camera must keep using it: a push
        // of 10 gives 8 along x, and the direction is unchanged afterwards.
        pad.viewDirection = PadVector{0, 0, 100};
        Step s = Move({10, 0, 0}, c.px, c.pz);
        // Dividing by a zero length would give NaN or infinity, so this is checked first and stops
        // the test before the exact compares.
        ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.z));
        EXPECT_FLOAT_EQ(s.x, 8.0f);
        EXPECT_FLOAT_EQ(s.z, 0.0f);
        PadVector v;
        pad.GetViewDirection(&v);
        EXPECT_EQ(v.x, 0);
        EXPECT_EQ(v.z, 100);
    }
}

TEST_F(FieldMove, StepStaysBoundedForExtremeCameraValues) {
    // The differences between camera and target reach 65535, which does not fit in 16 signed bits.
    // The last list gives the shortest nonzero view.
    const std::initializer_list<i16> extremes[] = {
        {32767, 0, -32768, -32768, 0, 32767},
        {-32768, 0, -32768, 32767, 0, 32767},
        {1, 0, 0, 0, 0, 0},
    };
    map.sizeX = map.sizeZ = 255;
    map.cellShift = 200; // damaged: the extent must not be shifted out of range
    for (u8 type = 0; type < 3; ++type) {
        for (const auto& values : extremes) {
            Camera(type, values);
            for (PadVector d : {PadVector{10, 0, 10}, PadVector{-10, 0, 7}}) {
                Step s = Move(d, 1e9f, -1e9f);
                ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.z));
                // The nonzero cellShift selects the factor 0.4, so the longest push here, (10,
                // 10), may move about 5.66; the 0.1 leaves room for rounding.
                EXPECT_LE(std::hypot(s.x, s.z), 0.4f * std::hypot(10.0f, 10.0f) + 0.1f);
            }
        }
    }
}

TEST_F(FieldMove, RotatingCameraTurnsAndWraps) {
    Camera(3, {});
    struct Case {
        u16 angle;
        u16 held;
        u16 after;
    };
    // Each move with a button held turns by 6 degrees and wraps at 360: 356 + 6 gives 2, 3 - 6
    // gives 357, and 354 + 6 gives exactly 0. With both buttons held the left one wins.
    const Case cases[] = {
        {356, PAD_TURN_LEFT, 2},
        {354, PAD_TURN_LEFT, 0},
        {353, PAD_TURN_LEFT, 359},
        {3, PAD_TURN_RIGHT, 357},
        {5, PAD_TURN_RIGHT, 359},
        {6, PAD_TURN_RIGHT, 0},
        {90, PAD_TURN_LEFT | PAD_TURN_RIGHT, 96},
        {90, 0, 90},
    };
    for (const auto& c : cases) {
        pad.cameraAngle = c.angle;
        // The stick is at rest, so turning must not depend on the player moving.
        Move({0, 0, 0}, 0, 0, c.held);
        EXPECT_EQ(pad.cameraAngle, c.after) << c.angle;
    }
}

TEST_F(FieldMove, RotatingCameraViewIsNotNormalised) {
    Camera(3, {});
    struct Case {
        u16 angle;
        i16 vx, vz;
    };
    // The view is (-100 * cos, 100 * sin) of the angle, cut to whole numbers. At 45 degrees that
    // is (-70, 70), whose length is about 99 and is not scaled back up to 100.
    const Case cases[] = {{90, 0, 100}, {0, -100, 0}, {180, 100, 0}, {45, -70, 70}, {270, 0, -100}};
    for (const auto& c : cases) {
        pad.cameraAngle = c.angle;
        Move({0, 0, 10});
        PadVector v;
        pad.GetViewDirection(&v);
        EXPECT_EQ(v.x, c.vx) << c.angle;
        EXPECT_EQ(v.z, c.vz) << c.angle;
    }
    pad.cameraAngle = 45;
    Step s = Move({0, 0, 10});
    // Written out as the turn by the view with push (0, 10) and view (-70, 70): 700 / 100 * 0.8 is
    // 5.6 for x and -5.6 for z. A view scaled to full length would give a slightly larger step.
    EXPECT_FLOAT_EQ(s.x, (0 * 70 - 10 * -70) / 100.0f * 0.8f);
    EXPECT_FLOAT_EQ(s.z, -(10 * 70 + 0) / 100.0f * 0.8f);
}

TEST_F(FieldMove, UnknownCameraTypeOrNoMapGivesNoJump) {
    // Gives the controller a known view first; type 9 then has nothing to compute one from and
    // must leave it alone.
    Camera(2, {0, 0, 100});
    Move({10, 0, 0});
    Camera(9, {1000, 0, 1000});
    Step s = Move({10, 0, 0});
    EXPECT_FLOAT_EQ(s.x, 8.0f) << "the last view stays";
    // Without a map the step is zero in all three parts, so the 99s preset in Move have to be
    // overwritten.
    pad.SetMapRecord(nullptr);
    s = Move({10, 0, 10});
    EXPECT_EQ(s.x, 0.0f);
    EXPECT_EQ(s.y, 0.0f);
    EXPECT_EQ(s.z, 0.0f);
}

TEST_F(FieldMove, CameraAngleFromAVector) {
    struct Case {
        u8 type;
        PadVector p;
        u16 angle;
    };
    // The vector counts for camera type 3 alone; the other types get 90 whatever it holds.
    // Pointing along positive x gives 360 itself, not wrapped to 0 as turning does.
    const Case cases[] = {
        {3, {0, 0, 10}, 270}, {3, {-10, 0, 0}, 180}, {3, {10, 0, 0}, 360}, {3, {0, 0, 0}, 180},
        {0, {0, 0, 10}, 90},  {1, {10, 0, 0}, 90},   {2, {-10, 0, 5}, 90},
    };
    for (const auto& c : cases) {
        map.cameraType = c.type;
        pad.SetCameraAngle(c.p);
        EXPECT_EQ(pad.cameraAngle, c.angle);
        // Reset between the two overloads, so the pointer version cannot pass on the value the
        // first one left.
        pad.cameraAngle = 0;
        pad.SetCameraAngle(&c.p);
        EXPECT_EQ(pad.cameraAngle, c.angle);
    }
    pad.SetMapRecord(nullptr);
    pad.SetCameraAngle(PadVector{0, 0, 10});
    EXPECT_EQ(pad.cameraAngle, 90);
}

} // namespace
