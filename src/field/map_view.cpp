#include "field/map_view.h"

#include <cmath>

#include "gamedata/data_records.h"

namespace {

constexpr f32 HALF_PI = 1.57079633f;
constexpr f32 PI = 3.14159265f;

// The map's extent along one axis in units: the size in cells shifted by
// the cell shift plus 5, kept in 16 bits as the camera margins expect.
f32 MapExtent(u8 size, u8 cellShift) {
    u32 shift = static_cast<u32>(cellShift) + 5;
    if (shift >= 16) return 0.0f;
    return static_cast<f32>(static_cast<u16>(static_cast<u32>(size) << shift));
}

f32 Clamp(f32 v, f32 margin, f32 extent) {
    if (v < margin) return margin;
    if (v > extent - margin) return extent - margin;
    return v;
}

f32 Value(const MapRecord& map, int i) {
    return static_cast<f32>(static_cast<i16>(map.cameraValues[i]));
}

} // namespace

bool IsWrappingMap(const MapRecord& map) {
    return map.cellShift != 0;
}

i32 TruncateToInt(f32 value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<i32>(value);
}

FieldCameraPlacement PlaceFieldCamera(const MapRecord& map, f32 targetX, f32 targetY, f32 targetZ,
                                      i8 directionX, i8 directionZ) {
    const f32 w = MapExtent(map.sizeX, map.cellShift);
    const f32 d = MapExtent(map.sizeZ, map.cellShift);
    const f32 c0 = Value(map, 0), c1 = Value(map, 1), c2 = Value(map, 2);
    const f32 c3 = Value(map, 3), c4 = Value(map, 4), c5 = Value(map, 5);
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
        f32 length = std::sqrt(dx * dx + dz * dz);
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
    if (size == 0) {
        // An empty map has no cell to stand in; nothing of it is drawn.
        out.position = wrapping ? static_cast<i16>(t) : static_cast<i16>(MAP_CELL_SIZE / 2);
        return out;
    }
    if (eye < 0.0f) {
        if (wrapping) {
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
    const u32 cell = shift >= 16 ? 0 : static_cast<u32>(static_cast<u16>(out.position)) >> shift;
    if (cell > static_cast<u32>(size) - 1) {
        if (wrapping) {
            out.cell = static_cast<u8>((static_cast<u32>(static_cast<u16>(t)) >> 6) % size);
        } else {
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
    const f32 atlas[GROUND_BOX_QUADS][2] = {
        {0, 0}, {THIRD, 0}, {2 * THIRD, 0}, {2 * THIRD, HALF}, {THIRD, HALF}};
    const f32 turns[GROUND_BOX_QUADS][2] = {{-HALF_PI, 0}, {0, 0}, {0, HALF_PI}, {0, -HALF_PI}, {0, PI}};
    f32 places[GROUND_BOX_QUADS][3];
    if (wrapping) {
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
