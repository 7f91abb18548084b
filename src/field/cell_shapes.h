// The nine cell shapes of the field's floors: for each, the height at a
// point of the cell and the test of whether a footprint may stand on it.
// Cell corners as the four-height shapes number them, in local (x, z):
// 3 at (0, 0), 0 at (S, 0), 1 at (0, S), 2 at (S, S).
#pragma once

#include "types.h"

class FieldObjectLayer;

enum CellShapeType : u8 {
    SHAPE_FLAT = 0,
    SHAPE_SLOPE = 1,
    SHAPE_NONE = 2,
    SHAPE_CORNER_PLANES = 3,
    SHAPE_CORNER_CURVED = 4,
    SHAPE_STAIRS = 5,
    SHAPE_DIAGONAL_STAIRS = 6,
    SHAPE_ROUND_STAIRS = 7,
    SHAPE_SQUARE_STAIRS = 8,
};

constexpr u8 CELL_SHAPE_TYPES = 9;

// The highest step an object takes without a slope or stairs.
constexpr f32 STEP_HEIGHT = 8.0f;

// A footprint relative to the tested cell's corner (parts may lie outside
// the cell), and the object's height before the step.
struct WalkBox {
    f32 zMin, zMax, xMax, xMin;
    f32 y;
};

// The box is taken by value: a test that reflects or clamps it never
// changes what the next shape of the cell is tested with.
using ShapeWalkTest = bool (*)(WalkBox box, const u8* params, const FieldObjectLayer* layer);
using ShapeHeightFn = f32 (*)(f32 localX, f32 localZ, const u8* params, const FieldObjectLayer* layer);

extern const ShapeWalkTest SHAPE_WALK_TESTS[CELL_SHAPE_TYPES];
extern const ShapeHeightFn SHAPE_FLOOR_HEIGHTS[CELL_SHAPE_TYPES];

// The corner that decides how the four-height shapes split their cell.
u8 PeakCorner(const u8* params);
