/*
 * Computes camera placement, eye cells, the ground box and the visible cells from the arguments
 * alone, keeping no state between calls. Camera placement and cell lookup work in map coordinates,
 * while the ground box and view volume use device coordinates, where map z is negated;
 * OrdinaryCellsInView turns the result back into map cells at its end. ViewVolumeOf comes before
 * the two visibility tests, which take its result and treat an unknown volume as showing
 * everything.
 */
#include "field/map_view.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "gamedata/data_records.h"

namespace {

constexpr f32 HALF_PI = 1.57079633f;
constexpr f32 PI = 3.14159265f;

// The map's extent along one axis in units: the size in cells shifted by
// the cell shift plus 5, kept in 16 bits as the camera margins expect.
f32 MapExtent(u8 size, u8 cellShift) {
    // A map 20 cells wide with cell shift 0 gives 20 << 5 = 640 units.
    u32 shift = static_cast<u32>(cellShift) + 5;
    // From 16 up no bit of the size would be left in the 16-bit result, and a shift of 32 or more
    // would be undefined.
    if (shift >= 16) return 0.0f;
    return static_cast<f32>(static_cast<u16>(static_cast<u32>(size) << shift));
}

// With margin 200 and extent 640, a target at 700 is held at 440 and one at 50 at 200.
f32 Clamp(f32 v, f32 margin, f32 extent) {
    if (v < margin) return margin;
    if (v > extent - margin) return extent - margin;
    return v;
}

// The low 16 bits are read as signed, so 0xFF9C becomes -100.
f32 Value(const MapRecord& map, int i) {
    return static_cast<f32>(static_cast<i16>(map.cameraValues[i]));
}

} // namespace

bool IsWrappingMap(const MapRecord& map) {
    return map.cellShift != 0;
}

FieldCameraPlacement PlaceFieldCamera(const MapRecord& map, f32 targetX, f32 targetY, f32 targetZ,
                                      i8 directionX, i8 directionZ) {
    const f32 w = MapExtent(map.sizeX, map.cellShift);
    const f32 d = MapExtent(map.sizeZ, map.cellShift);
    const f32 c0 = Value(map, 0), c1 = Value(map, 1), c2 = Value(map, 2);
    const f32 c3 = Value(map, 3), c4 = Value(map, 4), c5 = Value(map, 5);
    // Values 3 and 5 serve as margins from the map's edges here; the fixed camera reads them as
    // look-at coordinates instead and ignores this point. The height is not clamped.
    const MapPoint look = {Clamp(targetX, c3, w), targetY, Clamp(targetZ, c5, d)};
    FieldCameraPlacement p;
    switch (map.cameraType & 3) {
    case CAMERA_TYPE_FIXED:
        p.eye = {c0, c1, c2};
        p.lookAt = {c3, c4, c5};
        break;
    case CAMERA_TYPE_FIXED_EYE:
        p.eye = {c0, c1, c2};
        p.lookAt = look;
        break;
    case CAMERA_TYPE_OFFSET:
        p.eye = {c0 + look.x, c1 + targetY, c2 + look.z};
        p.lookAt = look;
        break;
    default: {
        const f32 dx = directionX, dz = directionZ;
        // Dividing by the length drops the direction's scale: (60, 80) with value 2 at 200 moves
        // the eye by (120, 160).
        f32 length = std::sqrt(dx * dx + dz * dz);
        // Avoids dividing by zero; the eye then gets the look-at point's own x and z.
        if (length == 0.0f) length = 1.0f;
        p.eye = {look.x + c2 * dx / length, c1 + targetY, look.z + c2 * dz / length};
        p.lookAt = look;
        break;
    }
    }
    return p;
}

MapAxisCell LocateEyeCell(f32 eye, u8 size, u8 cellShift) {
    const bool wrapping = cellShift != 0;
    const i32 t = TruncateToInt(eye);
    MapAxisCell out;
    // Has to come first, because size is a divisor further down and size - 1 the last cell.
    if (size == 0) {
        // An empty map has no cell to stand in; nothing of it is drawn.
        out.position = wrapping ? static_cast<i16>(t) : static_cast<i16>(MAP_CELL_SIZE / 2);
        return out;
    }
    if (eye < 0.0f) {
        if (wrapping) {
            // With size 10, an eye at -70 gives -70 >> 6 = -2 and so cell 8.
            out.position = static_cast<i16>(t);
            // The shift is arithmetic and the remainder keeps the dividend's
            // sign; an exact multiple of the map gives the size itself, which
            // the wrapping drawing reduces again.
            out.cell = static_cast<u8>(((t >> 6) % size) + size);
        } else {
            out.position = MAP_CELL_SIZE / 2;
            out.cell = 0;
        }
        return out;
    }
    out.position = static_cast<i16>(t);
    const u32 shift = static_cast<u32>(cellShift) + 5;
    // The stored position is read back as unsigned: 40000 is negative as an i16, yet with cell
    // shift 1 it still gives 40000 >> 6 = 625.
    const u32 cell = shift >= 16 ? 0 : static_cast<u32>(static_cast<u16>(out.position)) >> shift;
    if (cell > static_cast<u32>(size) - 1) {
        if (wrapping) {
            out.cell = static_cast<u8>((static_cast<u32>(static_cast<u16>(t)) >> 6) % size);
        } else {
            // Past the far edge the eye is put at the centre of the last cell: 19 * 32 + 16 = 624
            // for size 20.
            out.position = static_cast<i16>((size - 1) * MAP_CELL_SIZE + MAP_CELL_SIZE / 2);
            out.cell = static_cast<u8>(size - 1);
        }
    } else {
        out.cell = static_cast<u8>(cell);
    }
    return out;
}

void LayOutGroundBox(const MapRecord& map, f32 centreX, f32 centreZ, GroundBoxQuad out[GROUND_BOX_QUADS]) {
    const bool wrapping = IsWrappingMap(map);
    f32 w = WRAPPING_BOX_SIZE, d = WRAPPING_BOX_SIZE;
    if (!wrapping) {
        w = static_cast<f32>(map.sizeX) * MAP_CELL_SIZE;
        d = static_cast<f32>(map.sizeZ) * MAP_CELL_SIZE;
    }
    constexpr f32 THIRD = 1.0f / 3.0f, HALF = 0.5f;
    constexpr f32 H = GROUND_BOX_HEIGHT;
    // Top, then the walls on the z = 0, x = width, x = 0 and z = depth sides.
    const f32 sizes[GROUND_BOX_QUADS][2] = {{w, d}, {w, H}, {d, H}, {d, H}, {w, H}};
    // The sizes, atlas cells, turns and places share one index order, so a change of order has to
    // be made in all of them.
    const f32 atlas[GROUND_BOX_QUADS][2] = {
        {0, 0}, {THIRD, 0}, {2 * THIRD, 0}, {2 * THIRD, HALF}, {THIRD, HALF}};
    const f32 turns[GROUND_BOX_QUADS][2] = {{-HALF_PI, 0}, {0, 0}, {0, HALF_PI}, {0, -HALF_PI}, {0, PI}};
    f32 places[GROUND_BOX_QUADS][3];
    if (wrapping) {
        // The z = 0 wall lies at centreZ + half because device z runs against map z.
        const f32 half = WRAPPING_BOX_SIZE / 2;
        const f32 p[GROUND_BOX_QUADS][3] = {{centreX, H, centreZ},
                                            {centreX, H / 2, centreZ + half},
                                            {centreX + half, H / 2, centreZ},
                                            {centreX - half, H / 2, centreZ},
                                            {centreX, H / 2, centreZ - half}};
        for (int i = 0; i < GROUND_BOX_QUADS; ++i)
            for (int k = 0; k < 3; ++k)
                places[i][k] = p[i][k];
    } else {
        // Quads are centred on their origin, hence the halves: a map of 20 x 10 cells has its top
        // at (320, 256, -160).
        const f32 p[GROUND_BOX_QUADS][3] = {{w / 2, H, -d / 2},
                                            {w / 2, H / 2, 0},
                                            {w, H / 2, -d / 2},
                                            {0, H / 2, -d / 2},
                                            {w / 2, H / 2, -d}};
        for (int i = 0; i < GROUND_BOX_QUADS; ++i)
            for (int k = 0; k < 3; ++k)
                places[i][k] = p[i][k];
    }
    for (int i = 0; i < GROUND_BOX_QUADS; ++i) {
        GroundBoxQuad& q = out[i];
        q.width = sizes[i][0];
        q.height = sizes[i][1];
        q.u = atlas[i][0];
        q.v = atlas[i][1];
        q.du = THIRD;
        q.dv = HALF;
        q.rotationX = turns[i][0];
        q.rotationY = turns[i][1];
        q.x = places[i][0];
        q.y = places[i][1];
        q.z = places[i][2];
    }
}

ViewVolume ViewVolumeOf(const platform::Matrix& view, const platform::Matrix& projection) {
    ViewVolume v;
    const platform::Matrix viewProjection = platform::MatrixMultiply(view, projection);
    platform::Matrix inverse;
    // Without an inverse there are no corners, and the volume is returned with known still false.
    if (!platform::MatrixInverse(viewProjection, &inverse)) return v;
    platform::ViewVolumePlanes(viewProjection, v.planes);
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of the index choose the x, y and z side, with depth running from 0 to 1.
        // The edge table in OrdinaryCellsInView relies on this numbering.
        const platform::Vec3 clip = {i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : 0.0f};
        v.corners[i] = platform::Vec3TransformCoord(clip, inverse);
        if (!std::isfinite(v.corners[i].x) || !std::isfinite(v.corners[i].y) ||
            !std::isfinite(v.corners[i].z))
            return ViewVolume{};
    }
    v.known = true;
    return v;
}

// A unit of slack on every side: the device and this arithmetic round
// differently, and a cell kept by mistake costs only its draw.
constexpr f32 VIEW_SLACK = 1.0f;

// Each plane is tested alone, so a box outside the volume but not wholly behind a single plane
// still counts as shown.
bool BoxMayShow(const ViewVolume& volume, const platform::Vec3& low, const platform::Vec3& high) {
    if (!volume.known) return true;
    for (const platform::Vec4& p : volume.planes) {
        // The corner farthest along the plane's normal.
        const f32 x = p.x >= 0 ? high.x : low.x, y = p.y >= 0 ? high.y : low.y, z = p.z >= 0 ? high.z : low.z;
        if (p.x * x + p.y * y + p.z * z + p.w < -VIEW_SLACK) return false;
    }
    return true;
}

CellRect OrdinaryCellsInView(const ViewVolume& volume, f32 reach, f32 low, f32 high, i32 w, i32 h) {
    const CellRect whole{0, 0, w, h};
    // Written as a negation so that a NaN bound also gives the whole map.
    if (!volume.known || !(low <= high)) return whole;
    // The part of the volume between the lowest and highest content: its
    // corners inside that slab and where its edges cross the slab's faces.
    static constexpr int EDGES[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                         {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    f32 minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
    auto take = [&](f32 x, f32 z) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minZ = std::min(minZ, z);
        maxZ = std::max(maxZ, z);
    };
    for (const platform::Vec3& c : volume.corners)
        if (c.y >= low && c.y <= high) take(c.x, c.z);
    // Each pair joins two corners whose indices differ in one bit.
    for (const auto& e : EDGES) {
        const platform::Vec3& a = volume.corners[e[0]];
        const platform::Vec3& b = volume.corners[e[1]];
        for (f32 y : {low, high}) {
            // Both ends on the same side means no crossing. A level edge would divide by zero, and
            // if it lies on a face its ends were already taken as corners.
            if ((a.y - y) * (b.y - y) > 0 || a.y == b.y) continue;
            const f32 t = (y - a.y) / (b.y - a.y);
            take(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
        }
    }
    // Nothing was taken, so the volume misses the slab and no cell is needed.
    if (!(minX <= maxX) || !(minZ <= maxZ)) return CellRect{};
    // Cell i holds what stands within reach of 32 i + 16; map z is device -z.
    reach += VIEW_SLACK;
    auto first = [&](f32 from) {
        // With reach 16 after the slack, from = 100 gives 68 / 32 = 2.125 and so cell 3, whose
        // content starts at 96. Clamping before the cast keeps huge values within what an i32 can
        // hold.
        f64 c = std::ceil((static_cast<f64>(from) - reach - MAP_CELL_SIZE / 2) / MAP_CELL_SIZE);
        return static_cast<i32>(std::clamp(c, -1.0, 256.0));
    };
    auto end = [&](f32 to) {
        // One past the last cell: with reach 16, to = 200 gives floor(6.25) + 1 = 7.
        f64 c = std::floor((static_cast<f64>(to) + reach - MAP_CELL_SIZE / 2) / MAP_CELL_SIZE) + 1;
        return static_cast<i32>(std::clamp(c, -1.0, 256.0));
    };
    // Negating z swaps its ends: device -300 to -100 is map 100 to 300.
    CellRect r{first(minX), first(-maxZ), end(maxX), end(-minZ)};
    // Clipping may leave a start at or beyond its end, which ForEachRingCell takes as no cells.
    r.x0 = std::max(r.x0, 0);
    r.z0 = std::max(r.z0, 0);
    r.x1 = std::min(r.x1, w);
    r.z1 = std::min(r.z1, h);
    return r;
}
