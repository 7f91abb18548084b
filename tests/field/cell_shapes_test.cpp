// Floor heights and walk tests of the nine cell shapes, and the floor
// queries over a map's cells.
#include <gtest/gtest.h>

#include <cmath>

#include "field/event_interpreter.h"
#include "field_fixture.h"

namespace {

using field_test::FlatMapDesc;
using field_test::LayerFixture;
using field_test::Shape;

struct HeightCase {
    const char* name;
    CellShape shape;
    // The point inside the cell, measured from the cell's own origin; the cells in this test are
    // 32 on a side.
    f32 lx, lz;
    f32 height;
};

// A slope runs from p1 at its named edge to p0 at the opposite one: 0 to 16 at lz = 8 is 16 * (1 -
// 8 / 32) = 12, and 20 to 4 at lx = 8 is 20 - 16 * 0.75 = 8. In the corner shapes corner 3 is at
// the origin and corner 0 at lx = 32, lz = 0, so halfway between heights 8 and 16 gives 12.
TEST(CellShapes, HeightsAtChosenPoints) {
    // Four steps make five treads of 32 / 5 = 6.4 each, the highest at the edge or corner where
    // the stairs end. At lz = 7 the point is on the second tread from the top, 16 - 4 = 12. Round
    // stairs use the distance from the corner: (12, 16) is 20 away, the fourth band, height 4.
    // Square stairs use the larger of the two distances, so (10, 2) counts as 10 and gives 12.
    const HeightCase cases[] = {
        {"flat", Shape(SHAPE_FLAT, 12), 5, 30, 12},
        {"slope rising to p1 at lz = 0", Shape(SHAPE_SLOPE, 0, 16, 0, 0), 3, 0, 16},
        {"slope, a quarter in", Shape(SHAPE_SLOPE, 0, 16, 0, 0), 3, 8, 12},
        {"slope falling to p1 at lx = 0", Shape(SHAPE_SLOPE, 20, 4, 0, 1), 8, 3, 8},
        {"slope with p1 at lz = S", Shape(SHAPE_SLOPE, 0, 32, 0, 2), 3, 8, 8},
        {"slope with p1 at lx = S", Shape(SHAPE_SLOPE, 0, 16, 0, 3), 24, 3, 12},
        {"none", Shape(SHAPE_NONE, 50, 50, 50, 50), 10, 10, 0},
        {"corner planes, near triangle", Shape(SHAPE_CORNER_PLANES, 16, 0, 8, 8), 16, 0, 12},
        {"corner planes, far triangle", Shape(SHAPE_CORNER_PLANES, 16, 0, 8, 8), 24, 24, 8},
        {"corner planes, corner 3", Shape(SHAPE_CORNER_PLANES, 16, 0, 8, 8), 0, 0, 8},
        {"corner planes split along lx = lz, lower side", Shape(SHAPE_CORNER_PLANES, 0, 0, 0, 16), 16, 8, 8},
        {"corner planes split along lx = lz, upper side", Shape(SHAPE_CORNER_PLANES, 0, 0, 0, 16), 8, 16, 8},
        {"curved, equal corners", Shape(SHAPE_CORNER_CURVED, 10, 10, 10, 10), 20, 5, 10},
        {"curved, equal corners far side", Shape(SHAPE_CORNER_CURVED, 10, 10, 10, 10), 20, 20, 10},
        {"curved, one raised corner", Shape(SHAPE_CORNER_CURVED, 16, 0, 0, 0), 16, 0, 8},
        {"stairs tread 4", Shape(SHAPE_STAIRS, 0, 16, 4, 0), 5, 0, 16},
        {"stairs tread 3", Shape(SHAPE_STAIRS, 0, 16, 4, 0), 5, 7, 12},
        {"stairs tread 2", Shape(SHAPE_STAIRS, 0, 16, 4, 0), 5, 13, 8},
        {"stairs tread 1", Shape(SHAPE_STAIRS, 0, 16, 4, 0), 5, 20, 4},
        {"stairs tread 0", Shape(SHAPE_STAIRS, 0, 16, 4, 0), 5, 31, 0},
        {"stairs descending turn round", Shape(SHAPE_STAIRS, 16, 0, 4, 0), 5, 31, 16},
        {"stairs of no steps count as one", Shape(SHAPE_STAIRS, 0, 16, 0, 0), 5, 0, 16},
        {"diagonal stairs at the corner", Shape(SHAPE_DIAGONAL_STAIRS, 0, 16, 4, 0), 0, 0, 16},
        {"diagonal stairs inner band", Shape(SHAPE_DIAGONAL_STAIRS, 0, 16, 4, 0), 8, 4, 12},
        {"diagonal stairs beyond the diagonal", Shape(SHAPE_DIAGONAL_STAIRS, 0, 16, 4, 0), 30, 30, 0},
        {"round stairs near the corner", Shape(SHAPE_ROUND_STAIRS, 0, 16, 4, 0), 3, 4, 16},
        {"round stairs outer band", Shape(SHAPE_ROUND_STAIRS, 0, 16, 4, 0), 12, 16, 4},
        {"round stairs beyond the circle", Shape(SHAPE_ROUND_STAIRS, 0, 16, 4, 0), 30, 30, 0},
        {"square stairs", Shape(SHAPE_SQUARE_STAIRS, 0, 16, 4, 0), 10, 2, 12},
        {"square stairs outer band", Shape(SHAPE_SQUARE_STAIRS, 0, 16, 4, 0), 2, 25, 4},
        {"square stairs round corner 2", Shape(SHAPE_SQUARE_STAIRS, 0, 16, 4, 2), 30, 28, 16},
    };
    LayerFixture f(FlatMapDesc(1, 1));
    for (const HeightCase& c : cases) {
        // Called through the layer's table by shape type, as the parameters mean something
        // different for each shape. The layer goes along as an argument because the parameters do
        // not hold the cell's size.
        f32 h = f.layer.floorHeights[c.shape.type](c.lx, c.lz, c.shape.params, &f.layer);
        EXPECT_NEAR(h, c.height, 1e-4) << c.name;
    }
}

struct WalkCase {
    const char* name;
    CellShape shape;
    // The x bounds come with the maximum first, unlike the z bounds, so swapping them by habit
    // changes the case. The box is in cell coordinates and may reach over the edge, as the round
    // stairs case from -2 to 2 does.
    WalkBox box; // zMin, zMax, xMax, xMin, y
    bool passes;
};

// Flat floors and single treads are compared with the walker's y: a difference of 8 passes and 9
// fails, downwards as well as upwards. A slope is judged by its own rise instead, so 0 to 16
// passes even from y = 100, while 17 fails from y = 0.
TEST(CellShapes, WalkTests) {
    // Boxes across the inner treads depend on the rise per step: 40 / 4 = 10 is refused and 32 / 4
    // = 8 passes. Corner planes are judged by the triangle under the box. With 40, 24, 30 and 8,
    // the near triangle holds corners 0 and 3, which differ by 32, and fails; the far one holds
    // 40, 30 and 24, at most 16 apart, and passes.
    const WalkCase cases[] = {
        {"flat 8 above", Shape(SHAPE_FLAT, 8), {4, 12, 12, 4, 0}, true},
        {"flat 9 above", Shape(SHAPE_FLAT, 9), {4, 12, 12, 4, 0}, false},
        {"slope 0 to 16 from anywhere", Shape(SHAPE_SLOPE, 0, 16, 0, 0), {4, 12, 12, 4, 100}, true},
        {"slope 0 to 17", Shape(SHAPE_SLOPE, 0, 17, 0, 0), {4, 12, 12, 4, 0}, false},
        {"none", Shape(SHAPE_NONE), {4, 12, 12, 4, 200}, true},
        {"stairs, low tread at its height", Shape(SHAPE_STAIRS, 0, 16, 4, 0), {26, 31, 12, 4, 0}, true},
        {"stairs, low tread from 9 above", Shape(SHAPE_STAIRS, 0, 16, 4, 0), {26, 31, 12, 4, 9}, false},
        {"stairs, high tread at its height", Shape(SHAPE_STAIRS, 0, 16, 4, 0), {1, 5, 12, 4, 16}, true},
        {"stairs, high tread too high", Shape(SHAPE_STAIRS, 0, 16, 4, 0), {1, 5, 12, 4, 7}, false},
        {"stairs, inner treads rise 10", Shape(SHAPE_STAIRS, 0, 40, 4, 0), {10, 20, 12, 4, 20}, false},
        {"stairs, inner treads rise 8", Shape(SHAPE_STAIRS, 0, 32, 4, 0), {10, 20, 12, 4, 20}, true},
        {"stairs along x", Shape(SHAPE_STAIRS, 0, 16, 4, 1), {10, 20, 5, 1, 7}, false},
        {"planes, steep near triangle", Shape(SHAPE_CORNER_PLANES, 40, 24, 30, 8), {0, 8, 8, 0, 0}, false},
        {"planes, gentle far triangle", Shape(SHAPE_CORNER_PLANES, 40, 24, 30, 8), {24, 31, 31, 24, 0}, true},
        {"planes, climbing legs pass", Shape(SHAPE_CORNER_PLANES, 16, 0, 8, 8), {0, 8, 8, 0, 0}, true},
        {"curved, 16 across half the cell", Shape(SHAPE_CORNER_CURVED, 16, 0, 0, 0), {0, 4, 4, 0, 0}, true},
        {"curved, 20 on corner 0's side", Shape(SHAPE_CORNER_CURVED, 20, 0, 0, 0), {0, 4, 8, 4, 0}, false},
        {"curved, 20 off corner 0's side", Shape(SHAPE_CORNER_CURVED, 20, 0, 0, 0), {10, 20, 4, 0, 0}, true},
        {"diagonal stairs at the top", Shape(SHAPE_DIAGONAL_STAIRS, 0, 16, 4, 0), {0, 4, 4, 0, 16}, true},
        {"diagonal stairs from below", Shape(SHAPE_DIAGONAL_STAIRS, 0, 16, 4, 0), {0, 4, 4, 0, 0}, false},
        {"diagonal stairs reflected to corner 2",
         Shape(SHAPE_DIAGONAL_STAIRS, 0, 16, 4, 2),
         {28, 31, 31, 28, 16},
         true},
        {"round stairs from below", Shape(SHAPE_ROUND_STAIRS, 0, 16, 4, 0), {-2, 2, 2, -2, 0}, false},
        {"square stairs far band", Shape(SHAPE_SQUARE_STAIRS, 0, 16, 4, 0), {27, 31, 31, 27, 0}, true},
    };
    LayerFixture f(FlatMapDesc(1, 1));
    for (const WalkCase& c : cases)
        EXPECT_EQ(f.layer.walkTests[c.shape.type](c.box, c.shape.params, &f.layer), c.passes) << c.name;
}

// The corners form the pairs 0, 1 and 2, 3. The pair with the larger difference wins, and its
// higher corner is the peak. For 10, 4, 12, 0 the differences are 6 and 12, so corner 2 is chosen.
// The peak need not be the highest corner of the cell: 8, 8, 3, 2 also gives corner 2.
TEST(CellShapes, PeakCornerRule) {
    const struct {
        u8 p[4];
        u8 peak;
    } cases[] = {
        {{16, 0, 8, 8}, 0}, {{0, 16, 8, 8}, 1},  {{8, 8, 3, 2}, 2},   {{8, 8, 3, 4}, 3},
        {{8, 8, 5, 4}, 2},  {{10, 4, 12, 0}, 2}, {{10, 4, 0, 12}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeakCorner(c.p), c.peak)
            << int(c.p[0]) << "," << int(c.p[1]) << "," << int(c.p[2]) << "," << int(c.p[3]);
}

// A grid of 2 x 2 cells of 32 with one case in each: an ordinary floor at (0, 0), two floors at
// (1, 1), no shapes at (0, 1) and an unknown shape type at (1, 0).
class FloorQueries : public ::testing::Test {
  protected:
    // Static because it supplies the argument for initialising f, before the fixture is fully
    // built.
    static datakit::MapDesc TwoFloors() {
        datakit::MapDesc d = FlatMapDesc(2, 2);
        field_test::CellOf(d, 1, 1).shapes = {Shape(SHAPE_FLAT, 0), Shape(SHAPE_FLAT, 40)};
        field_test::CellOf(d, 0, 1).shapes = {};
        field_test::CellOf(d, 1, 0).shapes = {Shape(12, 30)}; // no such shape type
        return d;
    }
    LayerFixture f{TwoFloors()};
};

TEST_F(FloorQueries, NearestAndHighestBelowOnTwoFloors) {
    f.SetPlainSheet(0, 16);
    // At y = 20 the floors at 0 and 40 are equally far away, and the lower index wins.
    f.Place(1, 0, 48, 20, 48);
    EXPECT_EQ(f.layer.FindNearestFloor(1), 0) << "the first of equals";
    // Now floor 0 is 31 away and floor 1 only 9.
    f.layer.SetPosition(48, 31, 48, 1);
    EXPECT_EQ(f.layer.FindNearestFloor(1), 1);
    EXPECT_EQ(f.layer.GetFloorHeight(1), 40);
    EXPECT_EQ(f.layer.GetHighestFloorBelow(48, 39, 48), 0);
    // A floor at exactly the given height counts as below it; at 39 the one at 40 does not.
    EXPECT_EQ(f.layer.GetHighestFloorBelow(48, 40, 48), 40);
    f.layer.SetPositionOnFloor(40, 50, 1, 2);
    // Starts at a value no floor here has, so the check fails if GetPosition writes nothing. The
    // outputs that are not wanted are passed as null.
    f32 y = -1;
    f.layer.GetPosition(nullptr, &y, nullptr, 2);
    EXPECT_EQ(y, 40);
    // Floor indices in this cell end at 1, so 2 is the first one missing.
    f.layer.SetPositionOnFloor(40, 50, 2, 2);
    f.layer.GetPosition(nullptr, &y, nullptr, 2);
    EXPECT_EQ(y, 0) << "a floor the cell lacks is at height 0";
}

TEST_F(FloorQueries, NoFloorIs255) {
    f.SetPlainSheet(0, 16);
    f.Place(1, 0, 10, 0, 40); // cell (0, 1) has no shapes
    EXPECT_EQ(f.layer.FindNearestFloor(1), NONE_U8);
    EXPECT_EQ(f.layer.GetFloorHeight(1), 0);
    EXPECT_EQ(f.layer.FindNearestFloor(2), NONE_U8) << "an object not in use";
    EXPECT_EQ(f.layer.FindNearestFloor(500), NONE_U8) << "an object past the table";
    // The grid ends at 2 * 32 = 64, so x = 80 is past the last column.
    f.layer.SetPosition(80, 0, 10, 1);
    EXPECT_EQ(f.layer.FindNearestFloor(1), NONE_U8) << "outside the grid";
}

TEST_F(FloorQueries, UnknownShapeTypeHasNoHeight) {
    // The point (40, 10) lies in cell (1, 0), whose type 12 has no height function to call. Both
    // queries must check the type before using it as an index.
    EXPECT_EQ(f.layer.GetFloorHeightAt(40, 10, 0), 0);
    EXPECT_EQ(f.layer.GetHighestFloorBelow(40, 100, 10), 0);
}

// The range has to be tested on the floating point value. Converting NaN or 1e20 to an integer is
// undefined in C++, and -0.5 would become a valid column.
TEST_F(FloorQueries, PointsOutsideTheGridHaveNoCell) {
    const struct {
        f32 x, z;
        bool inside;
    } cases[] = {
        {-0.5f, 10, false}, // before column 0, though it truncates to 0
        {10, -0.01f, false}, {-1.0f, 10, false}, {-3000, 10, false}, {64, 10, false},  {63.9f, 63.9f, true},
        {10, 64, false},     {10, -5, false},    {1e20f, 10, false}, {NAN, 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.layer.FindCell(c.x, c.z, nullptr, nullptr) != nullptr, c.inside) << c.x << ", " << c.z;
    EXPECT_EQ(f.layer.GetFloorHeightAt(-40, 10, 0), 0);
}

TEST(FloorLookup, WrappingMapRepeatsAcrossItsEdges) {
    // A cell shift of 1 doubles the cells to 64 and makes the map repeat, where the maps of shift
    // 0 above give no cell outside their edges.
    datakit::MapDesc d = FlatMapDesc(4, 3, 1); // cells of 64: 256 x 192
    field_test::CellOf(d, 3, 0).shapes = {Shape(SHAPE_FLAT, 7)};
    field_test::CellOf(d, 0, 2).shapes = {Shape(SHAPE_FLAT, 9)};
    LayerFixture f(d);
    f32 lx = 0, lz = 0;
    // Column 3 covers 192 to 256. x = -2 wraps to 254, so the local x is 254 - 192 = 62.
    const MapCell* cell = f.layer.FindCell(-2, 10, &lx, &lz);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell, &f.map.cells[3][0]);
    EXPECT_FLOAT_EQ(lx, 62);
    EXPECT_FLOAT_EQ(lz, 10);
    // x = 266 wraps to 10 in column 0, and z = -1 wraps to 191 in row 2.
    EXPECT_EQ(f.layer.GetFloorHeightAt(256 + 10, -1, 0), 9);
    EXPECT_EQ(f.layer.GetFloorHeightAt(-2, 192 + 5, 0), 7);
}

TEST(FloorLookup, EmptyOrOversizedMapsHaveNoCells) {
    LayerFixture empty(FlatMapDesc(0, 0));
    EXPECT_EQ(empty.layer.FindCell(0, 0, nullptr, nullptr), nullptr);
    // With a shift of 3, a size the lookup does not accept, even a point that would fall well
    // inside the first cell finds none.
    LayerFixture huge(FlatMapDesc(2, 2, 3));
    EXPECT_EQ(huge.layer.FindCell(10, 10, nullptr, nullptr), nullptr);
    // A layer that was never given a map answers 0 instead of reading cells.
    FieldObjectLayer noMap;
    EXPECT_EQ(noMap.GetFloorHeightAt(10, 10, 0), 0);
}

// A cell shift no map file of the game may have (the reader refuses
// them) still gives defined sizes, walk tests and trigger cells wherever
// the field shifts by it.
TEST(FloorLookup, ShiftsByADamagedCellShiftStayDefined) {
    const struct {
        u8 shift;
        u32 size;
    } cases[] = {{0, 32}, {2, 128}, {26, 1u << 31}, {27, 0}, {31, 0}, {32, 0}, {200, 0}, {255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.shift));
        LayerFixture f(FlatMapDesc(2, 2));
        // Written into the finished map, so the fixture is built with a valid shift and only the
        // field code meets the damaged one.
        f.map.cellShift = c.shift;
        EXPECT_EQ(f.layer.CellSize(), c.size);
        const u8 slope[4] = {0, 16, 0, 0};
        // A slope of 16 is walkable at any real cell size. With a size of 0 there is nothing to
        // measure it over, and the test refuses it.
        EXPECT_EQ(SHAPE_WALK_TESTS[SHAPE_SLOPE](WalkBox{0, 8, 8, 0, 0}, slope, &f.layer), c.size >= 32);
        EXPECT_EQ(f.layer.FindCell(10, 10, nullptr, nullptr) != nullptr, c.shift <= 2);
        f.SetPlainSheet(0, 16);
        // Far beyond the two cells even at shift 2, where the map is only 2 * 128 = 256 across.
        f.Place(0, 0, 40000, 0, 40000);
        EventInterpreter interpreter;
        interpreter.SetMap(&f.map);
        interpreter.SetObjectLayer(&f.layer);
        EXPECT_EQ(interpreter.FindTriggeredScript(0, 0), 255) << "no cell, no script";
    }
}

} // namespace
