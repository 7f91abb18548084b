// Walking over floors, walls, slopes and steps, the wrap of the world map,
// and the push-out between objects.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "field_fixture.h"

namespace {

using field_test::CellOf;
using field_test::FlatMapDesc;
using field_test::LayerFixture;
using field_test::Shape;

// 4 x 4 cells of 32: a slope from 0 up to 16 in cell (0, 1) leading to a
// floor at 16 in (0, 2); a wall (no floor) at (3, 1); a floor 9 up at (1, 2)
// and one 8 up at (2, 2).
datakit::MapDesc TestMap() {
    datakit::MapDesc d = FlatMapDesc(4, 4);
    CellOf(d, 0, 1).shapes = {Shape(SHAPE_SLOPE, 16, 0, 0, 0)};
    CellOf(d, 0, 2).shapes = {Shape(SHAPE_FLAT, 16)};
    CellOf(d, 3, 1).shapes = {};
    CellOf(d, 1, 2).shapes = {Shape(SHAPE_FLAT, 9)};
    CellOf(d, 2, 2).shapes = {Shape(SHAPE_FLAT, 8)};
    return d;
}

class Movement : public ::testing::Test {
  protected:
    Movement() {
        f.SetPlainSheet(0, 8);
        f.SetPlainSheet(1, 16);
    }
    // Moves object 0 and returns what MoveObject reported.
    std::array<f32, 3> Move(f32 dx, f32 dz, u8 collide = 0, u16 object = 0) {
        std::array<f32, 3> out{};
        const f32 step[3] = {dx, 0, dz};
        f.layer.MoveObject(out.data(), step, collide, object);
        return out;
    }
    PlacedObject& O(u16 i = 0) { return f.layer.objects[i]; }

    LayerFixture f{TestMap()};
};

TEST_F(Movement, ShortStepsWalkNothingButLongOnesAreCutIntoSubSteps) {
    f.Place(0, 0, 16, 0, 16);
    f.layer.SetFacing(1, 0, 0);
    Move(0, 0.9f);
    EXPECT_EQ(O().z, 16);
    EXPECT_EQ(O().facingX, 1) << "a step under one unit keeps the facing";
    auto out = Move(3.7f, 0);
    EXPECT_NEAR(O().x, 19.7f, 1e-4);
    EXPECT_NEAR(out[0], 3.7f, 1e-4);
    EXPECT_EQ(out[1], 0);
}

int flatTests = 0;
bool CountingFlat(WalkBox, const u8*, const FieldObjectLayer*) {
    ++flatTests;
    return true;
}

TEST_F(Movement, EachCellIsTestedOncePerSubStep) {
    f.layer.walkTests[SHAPE_FLAT] = CountingFlat;
    f.Place(0, 0, 16, 0, 16);
    flatTests = 0;
    Move(3, 0);
    EXPECT_EQ(flatTests, 3) << "a footprint inside one cell";
    f.layer.SetPosition(30, 0, 16, 0); // the footprint spans two cells
    flatTests = 0;
    Move(0, 2);
    EXPECT_EQ(flatTests, 4);
}

TEST_F(Movement, UpASlopeOntoTheFloorAtItsTop) {
    f.Place(0, 0, 16, 0, 16);
    // (z, height) after each frame of 8 units.
    const f32 expected[][2] = {{24, 0}, {32, 0}, {40, 4}, {48, 8}, {56, 12}, {64, 16}, {72, 16}, {80, 16}};
    for (const auto& e : expected) {
        auto out = Move(0, 8);
        EXPECT_NEAR(O().z, e[0], 1e-4);
        EXPECT_NEAR(O().y, e[1], 1e-4) << "at z " << e[0];
        EXPECT_EQ(out[1], O().y) << "the result carries the new height";
    }
}

TEST_F(Movement, WallsAndHighStepsStopTheWalk) {
    f.Place(0, 0, 112, 0, 16); // below the wall cell (3, 1)
    auto out = Move(0, 16);
    EXPECT_NEAR(O().z, 27, 1e-4) << "stops where the footprint would enter the wall";
    EXPECT_NEAR(out[2], 11, 1e-4);
    Move(0, 4);
    EXPECT_NEAR(O().z, 27, 1e-4);

    f.layer.SetPosition(48, 0, 56, 0); // below the floor 9 up
    Move(0, 8);
    EXPECT_NEAR(O().z, 59, 1e-4);
    f.layer.SetFacing(0, 0, 0);
    Move(-3, 5); // first sub-step refused
    EXPECT_NEAR(O().z, 59, 1e-4);
    EXPECT_EQ(O().facingX, -3) << "a refused step still turns the object";
    EXPECT_EQ(O().facingZ, 5);
    EXPECT_EQ(O().y, 0);
}

TEST_F(Movement, AStepOfEightIsClimbed) {
    f.Place(0, 0, 80, 0, 56);
    Move(0, 6);
    EXPECT_EQ(O().y, 0) << "the centre is still on the lower floor";
    Move(0, 10);
    EXPECT_NEAR(O().z, 72, 1e-4);
    EXPECT_EQ(O().y, 8);
}

TEST_F(Movement, TheEdgeOfAnOrdinaryMapIsAWall) {
    f.Place(0, 0, 6, 0, 6);
    Move(-8, 0);
    EXPECT_NEAR(O().x, 4, 1e-4);
    Move(0, -8);
    EXPECT_NEAR(O().z, 4, 1e-4);
    // A corner half a unit past the edge is off the map too.
    f.layer.SetPosition(6.5f, 0, 6.5f, 0);
    Move(-8, 0);
    EXPECT_NEAR(O().x, 4.5f, 1e-4);
    Move(0, -8);
    EXPECT_NEAR(O().z, 4.5f, 1e-4);
}

// Places a body of 16 is put where its footprint cannot stand, though its
// centre is on a floor, as a save can hold them.
TEST_F(Movement, ABodyThatCannotStandIsSettledOnTheNearestPlaceItCan) {
    const struct {
        const char* name;
        f32 x, y, z;
        f32 endX, endY, endZ;
    } cases[] = {
        {"where it can stand it stays", 48, 0, 16, 48, 0, 16},
        {"a corner in the wall east of it", 92, 0, 48, 87, 0, 48},
        {"a corner off the map's west edge", 3, 0, 112, 8, 0, 112},
        {"half a unit off the north edge", 50, 0, 7.5f, 50, 0, 8.5f},
        {"a corner on the floor 9 up", 48, 0, 60, 48, 0, 55},
        {"on the floor 16 up, a corner on the floor below", 16, 16, 92, 16, 16, 87},
        {"its middle in the wall: out by the nearest side", 100, 0, 40, 87, 0, 40},
    };
    for (const auto& c : cases) {
        f.Place(1, 1, c.x, c.y, c.z);
        EXPECT_EQ(f.layer.CanStandAt(1, c.x, c.z), c.x == c.endX && c.z == c.endZ) << c.name;
        EXPECT_TRUE(f.layer.SettleObject(1)) << c.name;
        EXPECT_EQ(O(1).x, c.endX) << c.name;
        EXPECT_EQ(O(1).y, c.endY) << c.name;
        EXPECT_EQ(O(1).z, c.endZ) << c.name;
        EXPECT_TRUE(f.layer.CanStandAt(1, O(1).x, O(1).z)) << c.name;
        // It walks from there: a frame's step one way or the other.
        bool walks = false;
        for (const auto& step : {std::array<f32, 2>{8, 0}, {-8, 0}, {0, 8}, {0, -8}}) {
            f.layer.SetPosition(c.endX, c.endY, c.endZ, 1);
            auto out = Move(step[0], step[1], 0, 1);
            walks = walks || out[0] != 0 || out[2] != 0;
        }
        EXPECT_TRUE(walks) << c.name;
        f.layer.RemoveObject(1);
    }
}

TEST(MovementSettle, ABodyWithNowhereToStandStaysWhereItWas) {
    // One cell of floor, too narrow for a body of 48.
    datakit::MapDesc d = FlatMapDesc(3, 3);
    for (datakit::CellDesc& c : d.cells)
        c.shapes = {};
    CellOf(d, 1, 1).shapes = {Shape(SHAPE_FLAT, 0)};
    LayerFixture f(d);
    f.SetPlainSheet(0, 48);
    f.Place(0, 0, 40, 0, 50);
    EXPECT_FALSE(f.layer.SettleObject(0));
    EXPECT_EQ(f.layer.objects[0].x, 40);
    EXPECT_EQ(f.layer.objects[0].z, 50);
    EXPECT_FALSE(f.layer.SettleObject(1)) << "an object not in use";
}

TEST(MovementWrap, TheWorldMapWrapsAndReportsTheWalk) {
    LayerFixture f(FlatMapDesc(64, 4, 1)); // 4096 wide
    f.SetPlainSheet(0, 8);
    const struct { f32 x, dx, endX; } cases[] = {{1, -3, 4094}, {4095, 5, 4}, {2000, 3, 2003}};
    for (const auto& c : cases) {
        f.Place(0, 0, c.x, 0, 100);
        std::array<f32, 3> out{};
        const f32 step[3] = {c.dx, 0, 0};
        f.layer.MoveObject(out.data(), step, 1, 0);
        EXPECT_NEAR(f.layer.objects[0].x, c.endX, 1e-3) << c.x << " + " << c.dx;
        EXPECT_NEAR(out[0], c.dx, 1e-3) << "the step walked, not the jump of the wrap";
    }
}

// The footprint's test as it was written first: each point's cell looked up
// twice, once to see whether it was tested already and once for the point's
// place in it, and the floor's height from GetFloorHeightAt.
bool TwoLookupFootprint(const FieldObjectLayer& layer, f32 x, f32 z, const WalkBox& box, f32* height) {
    const f32 samples[5][2] = {
        {x, z}, {box.xMin, box.zMin}, {box.xMax, box.zMin}, {box.xMin, box.zMax}, {box.xMax, box.zMax}};
    const MapCell* tested[5] = {};
    for (u32 k = 0; k < 5; ++k) {
        const MapCell* seenCell = layer.FindCell(samples[k][0], samples[k][1], nullptr, nullptr);
        bool seen = false;
        for (u32 e = 0; e < k; ++e)
            if (seenCell && tested[e] == seenCell) seen = true;
        tested[k] = seenCell;
        if (seen) continue;
        f32 lx = 0, lz = 0;
        const MapCell* cell = layer.FindCell(samples[k][0], samples[k][1], &lx, &lz);
        if (!cell) return false;
        f32 cornerX = samples[k][0] - lx, cornerZ = samples[k][1] - lz;
        WalkBox local{box.zMin - cornerZ, box.zMax - cornerZ, box.xMax - cornerX, box.xMin - cornerX, box.y};
        bool passes = false;
        for (u32 j = 0; j < cell->shapes.Count() && !passes; ++j) {
            const CellShape& shape = cell->shapes[j];
            if (shape.type >= CELL_SHAPE_TYPES || !layer.walkTests[shape.type](local, shape.params, &layer))
                continue;
            if (k == 0) *height = layer.GetFloorHeightAt(samples[k][0], samples[k][1], static_cast<u8>(j));
            passes = true;
        }
        if (!passes) return false;
    }
    return true;
}

// Every shape, with seeded heights, a cell without floors, one whose first
// shape is of no known type and ones with two floors; the footprint's test
// answers as its first form did, in passing and to the bit in height, on and
// off the map's edges, at several widths and heights, and across the wrap of
// the world map.
TEST(MovementFootprint, AnswersAsTheTwoLookupTestDid) {
    std::mt19937 rng(11);
    auto param = [&rng]() { return static_cast<u8>(rng() % 33); };
    datakit::MapDesc d = FlatMapDesc(6, 6);
    u32 n = 0;
    for (datakit::CellDesc& c : d.cells) {
        u8 type = static_cast<u8>(n++ % (CELL_SHAPE_TYPES + 3));
        if (type == CELL_SHAPE_TYPES)
            c.shapes = {};
        else if (type == CELL_SHAPE_TYPES + 1)
            c.shapes = {Shape(CELL_SHAPE_TYPES + 4, 0), Shape(SHAPE_FLAT, param())};
        else if (type == CELL_SHAPE_TYPES + 2)
            c.shapes = {Shape(SHAPE_FLAT, 40), Shape(SHAPE_SLOPE, param(), param(), 0, 1)};
        else
            c.shapes = {Shape(type, param(), param(), param(), param()), Shape(SHAPE_FLAT, 24)};
    }
    LayerFixture ordinary(d);
    LayerFixture wrapping(FlatMapDesc(64, 4, 1));
    const struct {
        const char* name;
        const FieldObjectLayer& layer;
        f32 fromX, toX, fromZ, toZ, step;
    } regions[] = {
        {"the ordinary map", ordinary.layer, -30, 222, -30, 222, 1.25f},
        {"the world map's start", wrapping.layer, -40, 40, -40, 40, 0.75f},
        {"the world map's end", wrapping.layer, 4056, 4136, 216, 296, 0.75f},
    };
    u32 passed = 0, failed = 0;
    for (const auto& r : regions) {
        for (f32 half : {4.0f, 8.0f, 8.5f, 24.0f}) {
            for (f32 y : {0.0f, 8.0f, 17.0f, 40.0f}) {
                for (f32 x = r.fromX; x <= r.toX; x += r.step) {
                    for (f32 z = r.fromZ; z <= r.toZ; z += r.step * 1.5f) {
                        WalkBox box{z - half, z + half, x + half, x - half, y};
                        f32 h = -1, expectedH = -1;
                        bool passes = r.layer.FootprintPasses(x, z, box, &h);
                        bool expected = TwoLookupFootprint(r.layer, x, z, box, &expectedH);
                        ASSERT_EQ(passes, expected)
                            << r.name << " at " << x << ", " << z << " half " << half << " height " << y;
                        ASSERT_EQ(std::bit_cast<u32>(h), std::bit_cast<u32>(expectedH))
                            << r.name << " at " << x << ", " << z << " half " << half << " height " << y;
                        ++(passes ? passed : failed);
                    }
                }
            }
        }
    }
    EXPECT_GT(passed, 10000u) << "places where a body stands";
    EXPECT_GT(failed, 10000u) << "places where it does not";
}

class PushOut : public Movement {
  protected:
    PushOut() { f.SetPlainSheet(2, 16, 32); }
};

TEST_F(PushOut, TwoObjectsSideBySide) {
    const struct {
        const char* name;
        f32 startX, startZ, dx, dz, otherY;
        f32 endX, endZ;
    } cases[] = {
        {"touching does not overlap", 38, 48, 2, 0, 0, 40, 48},
        {"overlapping is pushed back", 38, 48, 2.1f, 0, 0, 40, 48},
        {"pushed back along the path", 38, 48, 2.1f, 1, 0, 40, 49 - 0.1f / 2.1f},
        {"one far above is not in the way", 38, 48, 2.1f, 0, 40, 40.1f, 48},
    };
    for (const auto& c : cases) {
        f.Place(1, 2, c.startX, 0, c.startZ);
        f.Place(2, 2, 56, c.otherY, 48);
        auto out = Move(c.dx, c.dz, 1, 1);
        EXPECT_NEAR(O(1).x, c.endX, 1e-4) << c.name;
        EXPECT_NEAR(O(1).z, c.endZ, 1e-4) << c.name;
        EXPECT_NEAR(out[0], c.endX - c.startX, 1e-4) << c.name;
        EXPECT_EQ(O(2).x, 56) << "only the mover is pushed";
        f.layer.RemoveObject(1);
        f.layer.RemoveObject(2);
    }
}

TEST_F(PushOut, AStillObjectLeavesByItsSmallestOverlap) {
    f.Place(1, 2, 50, 0, 48);
    f.Place(2, 2, 56, 0, 48);
    auto out = Move(0.5f, 0, 1, 1);
    EXPECT_EQ(O(1).x, 40);
    EXPECT_EQ(O(1).z, 48);
    EXPECT_EQ(out[0], -10);
    f.layer.SetPosition(56, 0, 35, 1);
    Move(0, 0, 1, 1);
    EXPECT_EQ(O(1).x, 56);
    EXPECT_EQ(O(1).z, 32) << "pushed along z when that overlap is smaller";
}

// A person put onto the player without collision (a script's walk, a
// load inside one) leaves the player to be pushed out at its next move: never
// onto a place its footprint cannot stand, from which no step is taken.
TEST_F(PushOut, NeverOntoAPlaceTheBodyCannotStand) {
    const struct {
        const char* name;
        f32 startX, startZ, otherX, otherZ, dx;
        f32 endX, endZ;
    } cases[] = {
        // The least overlap is east, into the wall cell (3, 1): it leaves by
        // the next least, north.
        {"standing beside the wall", 87, 48, 80, 48, 0, 87, 32},
        {"standing, free to leave east", 67, 16, 60, 16, 0, 76, 16},
        // South is least, onto the edge of the floor 9 up at (1, 2), then
        // west, the same; east it stands.
        {"standing below the floor 9 up", 56, 61, 56, 48, 0, 72, 61},
        // Sent back along its path past where it started, into the wall:
        // it leaves by the side it overlaps least where it can stand.
        {"walking, sent back into the wall", 86, 48, 98, 48, -1, 82, 48},
    };
    for (const auto& c : cases) {
        f.Place(1, 2, c.startX, 0, c.startZ);
        f.Place(2, 2, c.otherX, 0, c.otherZ);
        Move(c.dx, 0, 1, 1);
        EXPECT_EQ(O(1).x, c.endX) << c.name;
        EXPECT_EQ(O(1).z, c.endZ) << c.name;
        EXPECT_TRUE(f.layer.CanStandAt(1, O(1).x, O(1).z)) << c.name;
        f.layer.RemoveObject(1);
        f.layer.RemoveObject(2);
    }
}

TEST(PushOutBoxedIn, WithNoSideToStandOnItStaysInTheOthersWay) {
    datakit::MapDesc d = FlatMapDesc(3, 3);
    for (datakit::CellDesc& c : d.cells)
        c.shapes = {};
    CellOf(d, 1, 1).shapes = {Shape(SHAPE_FLAT, 0)};
    LayerFixture f(d);
    f.SetPlainSheet(0, 16);
    f.Place(0, 0, 48, 0, 48);
    f.Place(1, 0, 50, 0, 46);
    std::array<f32, 3> out{};
    const f32 still[3] = {0, 0, 0};
    f.layer.MoveObject(out.data(), still, 1, 0);
    EXPECT_EQ(f.layer.objects[0].x, 48);
    EXPECT_EQ(f.layer.objects[0].z, 48);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 0);
}

// Townspeople wander at 4 or 8 a frame, the eight ways, and are pushed out of
// whom they walk into. Whatever the walker's start (clear of everyone), and
// with a third person standing beside the player or not, the walker leaves no
// overlap: the player, standing beside a wall, is never pushed by its next
// move, and so never onto a place it cannot leave.
TEST_F(PushOut, AWalkingPersonNeverLeavesThePlayerToBePushed) {
    const f32 directions[8][2] = {{1, 0},  {0.7071f, 0.7071f},   {0, 1},  {-0.7071f, 0.7071f},
                                  {-1, 0}, {-0.7071f, -0.7071f}, {0, -1}, {0.7071f, -0.7071f}};
    const f32 playerX = 87, playerZ = 48; // the wall cell (3, 1) east of it
    // (x, z) of the standing person from the player; (0, 0): none.
    const f32 bystanders[][2] = {{0, 0},   {-16, 0},  {-20, 0}, {0, -16},
                                 {0, -27}, {-16, 16}, {0, 16},  {-29, -9}};
    u32 walkersStopped = 0;
    for (const auto& b : bystanders) {
        bool bystander = b[0] != 0 || b[1] != 0;
        for (f32 sx = -34; sx <= 34; sx += 2.5f) {
            for (f32 sz = -34; sz <= 34; sz += 2.5f) {
                auto clear = [](f32 ax, f32 az) { return std::fabs(ax) >= 16 || std::fabs(az) >= 16; };
                if (!clear(sx, sz) || (bystander && !clear(sx - b[0], sz - b[1]))) continue;
                for (const auto& d : directions) {
                    for (f32 speed : {4.0f, 8.0f}) {
                        f.Place(1, 2, playerX, 0, playerZ);
                        if (bystander) f.Place(3, 2, playerX + b[0], 0, playerZ + b[1]);
                        f.Place(2, 2, playerX + sx, 0, playerZ + sz);
                        auto walked = Move(d[0] * speed, d[1] * speed, 1, 2);
                        if (std::fabs(walked[0] - d[0] * speed) + std::fabs(walked[2] - d[1] * speed) > 0.01f)
                            ++walkersStopped;
                        Move(0, 0, 1, 1);
                        ASSERT_EQ(O(1).x, playerX) << sx << ", " << sz << " speed " << speed;
                        ASSERT_EQ(O(1).z, playerZ) << sx << ", " << sz << " speed " << speed;
                        f.layer.RemoveObject(3);
                    }
                }
            }
        }
    }
    EXPECT_GT(walkersStopped, 1000u) << "walkers that ran into someone or the wall";
}

TEST_F(PushOut, ThreeObjectsOnOneSpotEndFinite) {
    // The whole party shown on one spot, then each moved with collision.
    for (u16 i = 1; i <= 3; ++i)
        f.Place(i, 2, 48, 0, 48);
    for (u16 i = 1; i <= 3; ++i) {
        auto out = Move(0, 0, 1, i);
        for (f32 v : out)
            EXPECT_TRUE(std::isfinite(v)) << i;
        EXPECT_TRUE(std::isfinite(O(i).x) && std::isfinite(O(i).z)) << i;
    }
    EXPECT_EQ(O(1).x, 32) << "the first leaves to the side";
    EXPECT_NE(O(1).x, O(3).x);
}

} // namespace
