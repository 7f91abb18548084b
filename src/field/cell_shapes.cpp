/*
 * Turns the parameter bytes of a cell's shapes into floor heights and walk decisions, with one
 * pair of functions per shape type, gathered in two tables indexed by that type. Height functions
 * take a point local to the cell; walk tests take a footprint box. The stair shapes share StairsOf
 * for their measurements, and the three banded ones also share BandHeight and BandWalk. The
 * layer's queries at the end find the cell, run its shapes through the layer's height table and
 * pick a floor by index, by nearness or from below.
 */
#include "field/cell_shapes.h"

#include <cmath>
#include <cstdlib>

#include "base/numeric.h"
#include "field/field_object_layer.h"
#include "field/map_view.h"

namespace {

// The shapes work with the cell size as a byte: 32, 64 or 128.
i32 ByteCellSize(const FieldObjectLayer* layer) {
    return static_cast<u8>(layer ? layer->CellSize() : static_cast<u32>(MAP_CELL_SIZE));
}

i32 P(const u8* p, u32 i) {
    return p[i];
}

// A drop of 2 x d beyond the cell size is more than a footprint can climb.
bool TooSteep(i32 drop, i32 s) {
    // The limit itself still passes: in a cell of 32 a drop of 16 is allowed and 17 is not. A
    // negative drop, a leg that goes up, is never too steep.
    return 2 * drop > s;
}

// ---- 0: flat ----

f32 FlatHeight(f32, f32, const u8* p, const FieldObjectLayer*) {
    return static_cast<f32>(p[0]);
}

// The limit holds upwards and downwards alike: a floor at 40 accepts heights from 32 to 48. The
// box's extents play no part.
bool FlatWalk(WalkBox box, const u8* p, const FieldObjectLayer*) {
    return std::fabs(box.y - static_cast<f32>(p[0])) <= STEP_HEIGHT;
}

// ---- 1: slope ----

f32 SlopeHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    f32 s = static_cast<f32>(ByteCellSize(layer));
    i32 lo = P(p, 0) < P(p, 1) ? P(p, 0) : P(p, 1);
    i32 hi = P(p, 0) < P(p, 1) ? P(p, 1) : P(p, 0);
    // Distance from the edge named by p3, where p1's end lies.
    f32 fromEdge;
    // Edges 0 to 3 are z = 0, x = 0, z = S and x = S.
    switch (p[3] & 3) {
    case 0:
        fromEdge = lz;
        break;
    case 1:
        fromEdge = lx;
        break;
    case 2:
        fromEdge = s - lz;
        break;
    default:
        fromEdge = s - lx;
        break;
    }
    // t runs from the lower end.
    f32 t = p[1] <= p[0] ? fromEdge : s - fromEdge;
    // With p0 = 10, p1 = 42, edge 0 and a cell of 32, lz = 8 gives t = 24 and a height of 34,
    // which is 8 below p1's end.
    return static_cast<f32>(lo) + (t * static_cast<f32>(hi - lo)) / s;
}

bool SlopeWalk(WalkBox, const u8* p, const FieldObjectLayer* layer) {
    // The one test that sees the full cell size; the height is not looked at.
    u32 size = layer ? layer->CellSize() : static_cast<u32>(MAP_CELL_SIZE);
    return 2 * static_cast<u32>(std::abs(P(p, 0) - P(p, 1))) <= size;
}

// ---- 2: none ----

f32 NoneHeight(f32, f32, const u8*, const FieldObjectLayer*) {
    // A height of 0 still competes in FindNearestFloor, but can never raise the result of
    // GetHighestFloorBelow.
    return 0.0f;
}
bool NoneWalk(WalkBox, const u8*, const FieldObjectLayer*) {
    return true;
}

// ---- 3: corner planes ----

f32 CornerPlanesHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    f32 s = static_cast<f32>(ByteCellSize(layer));
    f32 h0 = p[0], h1 = p[1], h2 = p[2], h3 = p[3];
    u8 peak = PeakCorner(p);
    // The split runs through the peak corner, here from corner 0 to corner 1. Each half is a plane
    // anchored at its right-angle corner, 3 or 2, and both formulas give the same height on the
    // diagonal, so the floor has no crack there.
    if (peak <= 1) {
        // Split along lx + lz = S.
        if (lx + lz <= s) return h3 + (h0 - h3) * lx / s + (h1 - h3) * lz / s;
        return h2 + (h1 - h2) * (s - lx) / s + (h0 - h2) * (s - lz) / s;
    }
    // Split along lx = lz.
    if (lx >= lz) return h3 + (h0 - h3) * (lx - lz) / s + (h2 - h3) * lz / s;
    return h3 + (h1 - h3) * (lz - lx) / s + (h2 - h3) * lx / s;
}

bool CornerPlanesWalk(WalkBox box, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    i32 c0 = P(p, 0), c1 = P(p, 1), c2 = P(p, 2), c3 = P(p, 3);
    // Each tested triangle is walked from the peak through its right-angle
    // corner to its third corner; only the downhill legs can refuse.
    auto legs = [s](i32 a, i32 b, i32 c) { return !TooSteep(a - b, s) && !TooSteep(b - c, s); };
    switch (PeakCorner(p)) {
    case 0:
        // Touching a half is enough to have it tested: this one holds corner 3, the next line's
        // holds corner 2. With S = 32, c0 = 40, c3 = 30 and c1 = 0, the first leg drops 10 and
        // passes, the second drops 30 and refuses the box.
        if (fs > box.xMin + box.zMin && !legs(c0, c3, c1)) return false;
        if (fs < box.xMax + box.zMax && !legs(c0, c2, c1)) return false;
        return true;
    case 1:
        if (fs > box.xMin + box.zMin && !legs(c1, c3, c0)) return false;
        if (fs < box.xMax + box.zMax && !legs(c1, c2, c0)) return false;
        return true;
    case 2:
        if (box.xMax < box.zMin && !legs(c2, c1, c3)) return false;
        if (box.xMin > box.zMax && !legs(c2, c0, c3)) return false;
        return true;
    default:
        if (box.xMax < box.zMin && !legs(c3, c1, c2)) return false;
        if (box.xMin > box.zMax && !legs(c3, c0, c2)) return false;
        return true;
    }
}

// ---- 4: corner curved ----

f32 CornerCurvedHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    f32 s = static_cast<f32>(ByteCellSize(layer));
    f32 p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    // The split is the opposite of CornerPlanesHeight's: a peak at 0 or 1 lies off the diagonal,
    // which runs straight from corner 3 to corner 2. With p0 = 32, the others 0 and S = 32, the
    // point (24, 8) is 16 high here but 24 with planes.
    if (PeakCorner(p) <= 1) {
        if (lx >= lz) {
            f32 a = s - lz;
            f32 t = (lx - lz) / s;
            // The divisor is S + (lx - lz), so it cannot fall below S in this half; the other
            // three branches have the same lower bound.
            return ((p3 + (p0 - p2) * t) * a + (p2 + (p0 - p3) * t) * lx) / (a + lx);
        }
        f32 a = s - lx;
        f32 t = (lz - lx) / s;
        return ((p3 + (p1 - p2) * t) * a + (p2 + (p1 - p3) * t) * lz) / (a + lz);
    }
    if (lx + lz > s) {
        f32 t = (lx + lz) / s - 1.0f;
        return ((p0 + (p2 - p1) * t) * lx + (p1 + (p2 - p0) * t) * lz) / (lx + lz);
    }
    f32 a = s - lx;
    f32 b = s - lz;
    f32 t = (a + b) / s - 1.0f;
    return ((p1 + (p3 - p0) * t) * a + (p0 + (p3 - p1) * t) * b) / (a + b);
}

bool CornerCurvedWalk(WalkBox box, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    // The absolute difference makes a leg count the same uphill and downhill, unlike in
    // CornerPlanesWalk. Each half touched by the box tests the legs from its own corner to both
    // ends of the diagonal.
    auto steep = [s, p](u32 a, u32 b) { return TooSteep(std::abs(P(p, a) - P(p, b)), s); };
    if (PeakCorner(p) <= 1) {
        if (box.zMin < box.xMax && (steep(0, 2) || steep(0, 3))) return false;
        if (box.zMax > box.xMin && (steep(1, 2) || steep(1, 3))) return false;
        return true;
    }
    if (fs < box.xMax + box.zMax && (steep(2, 0) || steep(2, 1))) return false;
    if (fs > box.xMin + box.zMin && (steep(3, 0) || steep(3, 1))) return false;
    return true;
}

// ---- 5 to 8: staircases ----

struct Stairs {
    // lo and hi are the two end heights in order, n is the number of risers, and top is the height
    // one further step above hi, which TreadHeight uses to spread n + 1 treads.
    i32 lo, hi, n, top;
    f32 tread; // w
    f32 rise;
    u8 direction; // e
};

// For p0 = 0, p1 = 30, three steps and a cell of 32 this gives top 40, four treads 8 wide and a
// rise of 10.
Stairs StairsOf(const u8* p, i32 s) {
    Stairs st;
    st.lo = P(p, 0) < P(p, 1) ? P(p, 0) : P(p, 1);
    st.hi = P(p, 0) < P(p, 1) ? P(p, 1) : P(p, 0);
    // A staircase of no steps would divide by zero; it is taken as one step.
    st.n = p[2] ? p[2] : 1;
    i32 span = std::abs(P(p, 1) - P(p, 0));
    st.top = static_cast<u8>(st.hi + span / st.n);
    st.tread = static_cast<f32>(s) / static_cast<f32>(st.n + 1);
    st.rise = static_cast<f32>(span) / static_cast<f32>(st.n);
    u8 edge = p[3] & 3;
    // p1 lies at the edge named by p3, so the direction is that edge when p1 is the higher end and
    // the opposite one otherwise. The height functions therefore always climb towards it.
    st.direction = P(p, 0) <= P(p, 1) ? edge : static_cast<u8>((edge + 2) & 3);
    return st;
}

// Tread k of the example in StairsOf lies at 10 * k, so tread 3 meets hi. When the span does not
// divide evenly the last tread falls a little short: 0 to 32 in three steps gives top 42 and tread
// 3 at 31.5.
f32 TreadHeight(const Stairs& st, i32 k) {
    return static_cast<f32>(st.lo) + static_cast<f32>(k * (st.top - st.lo)) / static_cast<f32>(st.n + 1);
}

f32 StairsHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    f32 q;
    switch (st.direction) {
    case 0:
        // At lz = 0 the quotient would be exactly n + 1, one tread too many; the small subtraction
        // keeps it at n.
        q = fs - lz - 0.0001f;
        break;
    case 1:
        q = fs - lx - 0.0001f;
        break;
    case 2:
        q = lz;
        break;
    default:
        q = lx;
        break;
    }
    // With four treads, direction 0 and S = 32, lz = 10 gives about 2.75, so tread 2.
    return TreadHeight(st, TruncateToInt(q * static_cast<f32>(st.n + 1) / fs));
}

// Types 6 to 8: bands around corner e, tread n at the corner, tread 0 where
// the measure u reaches the cell size.
f32 BandHeight(f32 u, const Stairs& st, f32 fs) {
    f32 clamped = u < fs ? u : fs;
    i32 k = TruncateToInt((fs - clamped) * static_cast<f32>(st.n + 1) / fs);
    // At the corner itself u is 0 and k comes out as n + 1, so it is brought back to the last
    // tread.
    if (k > st.n) k = st.n;
    return TreadHeight(st, k);
}

f32 DiagonalStairsHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    // The measure is the sum of both distances from the corner, so the bands run diagonally. With
    // S = 32 and four treads, the point (10, 10) has u = 20 from corner 0 and lies on tread 1.
    f32 u;
    switch (st.direction) {
    case 0:
        u = lx + lz;
        break;
    case 1:
        u = fs + lx - lz;
        break;
    case 2:
        u = 2 * fs - lx - lz;
        break;
    default:
        u = fs - lx + lz;
        break;
    }
    return BandHeight(u, st, fs);
}

f32 RoundStairsHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    // Straight-line distance from the corner makes the bands quarter circles. The point (10, 10)
    // has u of about 14.1 here, which is tread 2 of four in a cell of 32.
    f32 u;
    switch (st.direction) {
    case 0:
        u = std::sqrt(lx * lx + lz * lz);
        break;
    case 1:
        u = std::sqrt(lx * lx + (fs - lz) * (fs - lz));
        break;
    case 2:
        u = std::sqrt((fs - lx) * (fs - lx) + (fs - lz) * (fs - lz));
        break;
    default:
        u = std::sqrt((fs - lx) * (fs - lx) + lz * lz);
        break;
    }
    return BandHeight(u, st, fs);
}

f32 SquareStairsHeight(f32 lx, f32 lz, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    auto mx = [](f32 a, f32 b) { return a > b ? a : b; };
    // The larger of the two distances makes the bands nested squares around the corner.
    f32 u;
    switch (st.direction) {
    case 0:
        u = mx(lx, lz);
        break;
    case 1:
        u = mx(lx, fs - lz);
        break;
    case 2:
        u = mx(fs - lx, fs - lz);
        break;
    default:
        u = mx(lz, fs - lx);
        break;
    }
    return BandHeight(u, st, fs);
}

// A difference of exactly STEP_HEIGHT can still be stepped.
bool Beyond(f32 v) {
    return v > STEP_HEIGHT;
}

bool StairsWalk(WalkBox box, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    f32 w = st.tread;
    f32 toP0 = std::fabs(static_cast<f32>(p[0]) - box.y);
    f32 toP1 = std::fabs(static_cast<f32>(p[1]) - box.y);
    // The edge itself, not the effective direction: the ends are named by it.
    bool alongZ = (p[3] & 1) == 0;
    f32 lo = alongZ ? box.zMin : box.xMin;
    f32 hi = alongZ ? box.zMax : box.xMax;
    bool p0Tread, p1Tread;
    // For edges 0 and 1 p1's end is at coordinate 0 and p0's at S; for edges 2 and 3 they are
    // swapped. A box may touch both end treads, and then has to pass both height checks.
    if ((p[3] & 3) <= 1) {
        p0Tread = hi > fs - w;
        p1Tread = lo < w;
    } else {
        p0Tread = lo < w;
        p1Tread = hi > fs - w;
    }
    if (p0Tread && Beyond(toP0)) return false;
    if (p1Tread && Beyond(toP1)) return false;
    // Any box that is not wholly on one end tread also depends on the rise: 30 over three steps is
    // 10 and refused, over four it is 7.5 and allowed.
    if (lo < fs - w && hi > w && Beyond(st.rise)) return false;
    return true;
}

// Reflects the box so that corner p3 comes to (0, 0).
WalkBox Reflected(WalkBox box, u8 corner, f32 fs) {
    // Corners here count 0 at (0, 0), 1 at (0, S), 2 at (S, S) and 3 at (S, 0), not as the
    // four-height shapes number them. Mirroring swaps the roles of minimum and maximum: with S =
    // 32, z from 4 to 10 becomes 22 to 28.
    if (corner == 1 || corner == 2) {
        f32 zMin = fs - box.zMax;
        box.zMax = fs - box.zMin;
        box.zMin = zMin;
    }
    if (corner == 3 || corner == 2) {
        f32 xMin = fs - box.xMax;
        box.xMax = fs - box.xMin;
        box.xMin = xMin;
    }
    return box;
}

// Parts of the box outside the cell have negative coordinates. Squared in RoundStairsWalk they
// would look far from the corner, and in the diagonal sum they would cancel real distance on the
// other axis.
WalkBox ClampedAtZero(WalkBox box) {
    auto c = [](f32 v) { return v < 0 ? 0.0f : v; };
    box.zMin = c(box.zMin);
    box.zMax = c(box.zMax);
    box.xMax = c(box.xMax);
    box.xMin = c(box.xMin);
    return box;
}

// The measures are distances from corner p3, where p1's height applies; p0's applies in the
// outermost band. With S = 32, w = 8 and a box from 10 to 20, neither end is touched and only the
// rise decides.
bool BandWalk(f32 nearMeasure, f32 farMeasure, f32 innerFar, const Stairs& st, const u8* p, f32 y, f32 fs) {
    f32 w = st.tread;
    if (farMeasure > fs - w && Beyond(std::fabs(static_cast<f32>(p[0]) - y))) return false;
    if (nearMeasure < w && Beyond(std::fabs(static_cast<f32>(p[1]) - y))) return false;
    if (nearMeasure < fs - w && innerFar > w && Beyond(st.rise)) return false;
    return true;
}

bool DiagonalStairsWalk(WalkBox box, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    WalkBox b = ClampedAtZero(Reflected(box, p[3] & 3, fs));
    f32 a = b.xMin + b.zMin;
    f32 far = b.xMax + b.zMax;
    return BandWalk(a, far, far, st, p, box.y, fs);
}

bool RoundStairsWalk(WalkBox box, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    WalkBox b = ClampedAtZero(Reflected(box, p[3] & 3, fs));
    f32 a = std::sqrt(b.xMin * b.xMin + b.zMin * b.zMin);
    f32 far = std::sqrt(b.xMax * b.xMax + b.zMax * b.zMax);
    return BandWalk(a, far, far, st, p, box.y, fs);
}

bool SquareStairsWalk(WalkBox box, const u8* p, const FieldObjectLayer* layer) {
    i32 s = ByteCellSize(layer);
    f32 fs = static_cast<f32>(s);
    Stairs st = StairsOf(p, s);
    // Nested squares: no clamping, unlike the diagonal and round stairs.
    WalkBox b = Reflected(box, p[3] & 3, fs);
    // A negative measure compares just like 0 in BandWalk, whose thresholds are positive, so the
    // result is the same as with clamping.
    f32 a = b.xMin > b.zMin ? b.xMin : b.zMin;
    f32 far = b.xMax > b.zMax ? b.xMax : b.zMax;
    f32 innerFar = b.xMax < b.zMax ? b.xMax : b.zMax;
    return BandWalk(a, far, innerFar, st, p, box.y, fs);
}

} // namespace

// Indexed by CellShapeType, so the order must follow that enum and match the height table below.
const ShapeWalkTest SHAPE_WALK_TESTS[CELL_SHAPE_TYPES] = {
    FlatWalk,   SlopeWalk,          NoneWalk,        CornerPlanesWalk, CornerCurvedWalk,
    StairsWalk, DiagonalStairsWalk, RoundStairsWalk, SquareStairsWalk,
};

const ShapeHeightFn SHAPE_FLOOR_HEIGHTS[CELL_SHAPE_TYPES] = {
    FlatHeight,   SlopeHeight,          NoneHeight,        CornerPlanesHeight, CornerCurvedHeight,
    StairsHeight, DiagonalStairsHeight, RoundStairsHeight, SquareStairsHeight,
};

// Only chooses the diagonal, and is not always the highest corner: equal p0 and p1 give 2 or 3
// even when both are higher. Corner 0 or 1 wins a tie with 2 or 3, so heights 40, 10, 40, 0 give
// 0.
u8 PeakCorner(const u8* p) {
    u8 corner23 = p[3] >= p[2] ? 3 : 2;
    if (p[0] == p[1]) return corner23;
    u8 higher = p[0] > p[1] ? p[0] : p[1];
    if (p[2] > higher || p[3] > higher) return corner23;
    return p[0] > p[1] ? 0 : 1;
}

// ---- Floor queries of the layer ----

u32 FieldObjectLayer::CellSize() const {
    // Without a map the size is the unshifted MAP_CELL_SIZE.
    u32 shift = map ? map->cellShift : 0;
    // A shift no map of the reader has would leave no bits of the size.
    return shift < 27 ? static_cast<u32>(MAP_CELL_SIZE) << shift : 0;
}

const MapCell* FieldObjectLayer::FindCell(f32 x, f32 z, f32* localX, f32* localZ) const {
    return map ? FindMapCell(*map, x, z, localX, localZ) : nullptr;
}

namespace {

f32 ShapeHeight(const FieldObjectLayer* layer, const CellShape& shape, f32 lx, f32 lz) {
    // An unknown shape type has no floor to stand on.
    if (shape.type >= CELL_SHAPE_TYPES) return 0.0f;
    // The function comes from the layer's own table; the check above keeps the index inside it.
    return layer->floorHeights[shape.type](lx, lz, shape.params, layer);
}

} // namespace

// An object index out of range is ignored, but a point without a cell or a floor the cell lacks
// still moves the object, to height 0.
void FieldObjectLayer::SetPositionOnFloor(f32 x, f32 z, u8 floor, u16 object) {
    if (object >= objectCount) return;
    PlacedObject& o = objects[object];
    o.x = x;
    o.z = z;
    o.y = GetFloorHeightAt(x, z, floor);
}

void FieldObjectLayer::SetMapObjectPositionOnFloor(f32 x, f32 z, u8 floor, u16 mapPerson) {
    u32 object = static_cast<u32>(mapObjectBase) + mapPerson;
    // The sum is made in 32 bits so that an index past 65535 is dropped; 65530 + 10 would
    // otherwise wrap round to object 4.
    if (object > 0xFFFF) return;
    SetPositionOnFloor(x, z, floor, static_cast<u16>(object));
}

u8 FieldObjectLayer::FindNearestFloor(u16 object) const {
    if (object >= objectCount || !(objects[object].flags & OBJECT_IN_USE)) return NONE_U8;
    const PlacedObject& o = objects[object];
    f32 lx = 0, lz = 0;
    const MapCell* cell = FindCell(o.x, o.z, &lx, &lz);
    if (!cell) return NONE_U8;
    f32 best = 5000.0f;
    u8 index = NONE_U8;
    for (u32 j = 0; j < cell->shapes.Count(); ++j) {
        f32 h = ShapeHeight(this, cell->shapes[j], lx, lz);
        // Strictly nearer, so the first of two equally near floors stays: at y = 20, floors at 8
        // and 32 give the first. The starting 5000 is a far-off height that real floors beat.
        if (std::fabs(o.y - best) > std::fabs(o.y - h)) {
            best = h;
            index = static_cast<u8>(j);
        }
    }
    return index;
}

f32 FieldObjectLayer::GetFloorHeight(u16 object) const {
    u8 floor = FindNearestFloor(object);
    // Returns 0 for an unused object or one outside the map's cells, which callers cannot tell
    // from a floor at height 0.
    if (floor == NONE_U8) return 0.0f;
    const PlacedObject& o = objects[object];
    return GetFloorHeightAt(o.x, o.z, floor);
}

f32 FieldObjectLayer::GetFloorHeightAt(f32 x, f32 z, u8 floor) const {
    f32 lx = 0, lz = 0;
    const MapCell* cell = FindCell(x, z, &lx, &lz);
    if (!cell || floor >= cell->shapes.Count()) return 0.0f;
    return ShapeHeight(this, cell->shapes[floor], lx, lz);
}

f32 FieldObjectLayer::GetHighestFloorBelow(f32 x, f32 y, f32 z) const {
    f32 lx = 0, lz = 0;
    const MapCell* cell = FindCell(x, z, &lx, &lz);
    f32 result = 0.0f;
    if (!cell) return result;
    for (u32 j = 0; j < cell->shapes.Count(); ++j) {
        f32 h = ShapeHeight(this, cell->shapes[j], lx, lz);
        // A floor exactly at y counts as below: with y = 20 and floors at 8, 20 and 32 the result
        // is 20. With no floor at or below y it stays 0.
        if (y >= h && h > result) result = h;
    }
    return result;
}
