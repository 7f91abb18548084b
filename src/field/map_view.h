// The field's view of the current map, as plain arithmetic over the map
// record: where the camera stands and looks for each camera type, which
// cell it stands in, the order in which cells are drawn around it and the
// ground box that closes the map in. Screen turns these into device calls.
#pragma once

#include <initializer_list>

#include "platform/math.h"
#include "types.h"

struct MapRecord;

// Ordinary maps have 32-unit cells; any other cell shift marks the wrapping
// world map, drawn with 64-unit cells.
constexpr i32 MAP_CELL_SIZE = 32;
constexpr i32 WRAPPING_CELL_SIZE = 64;
// The wrapping map is drawn as a square of this many cells a side around
// the camera, and its ground box is as wide.
constexpr i32 WRAPPING_SQUARE_CELLS = 63;
constexpr f32 WRAPPING_BOX_SIZE = 4032.0f;
constexpr f32 GROUND_BOX_HEIGHT = 256.0f;
constexpr u8 GROUND_BOX_QUADS = 5;

constexpr u8 CAMERA_TYPE_FIXED = 0;
constexpr u8 CAMERA_TYPE_FIXED_EYE = 1;
constexpr u8 CAMERA_TYPE_OFFSET = 2;
constexpr u8 CAMERA_TYPE_ORBIT = 3;

struct MapPoint {
    f32 x = 0, y = 0, z = 0;
};

// Eye and look-at point in map coordinates (z grows into the map; the
// device draws it as -z).
struct FieldCameraPlacement {
    MapPoint eye;
    MapPoint lookAt;
};

bool IsWrappingMap(const MapRecord& map);
// The camera of the map's camera type for a target. A type above 3 is read
// as its low two bits, as the camera command stores it. The direction is
// the controller's view direction scaled by 100 (orbiting camera only).
FieldCameraPlacement PlaceFieldCamera(const MapRecord& map, f32 targetX, f32 targetY, f32 targetZ,
                                      i8 directionX, i8 directionZ);

// The cell the eye stands in along one axis and the position that centres
// the drawing: clamped to the map's edge cells on an ordinary map, wrapped
// on the world map. size is the map's size in cells along that axis.
struct MapAxisCell {
    u8 cell = 0;
    i16 position = 0;
};
MapAxisCell LocateEyeCell(f32 eye, u8 size, u8 cellShift);

// A rectangle of cells, x0 <= x < x1 and z0 <= z < z1.
struct CellRect {
    i32 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

// Every cell of a w x h map once, from (cx, cz) outward in rings: each ring
// its two rows with their corners, then its two columns without them.
// visit(x, z) gets cell indices. An empty map visits nothing; a centre
// outside the map starts from the nearest cell inside it. With a rectangle,
// only its cells, in the same order as the whole map's.
template <class Visit> void ForEachRingCell(i32 cx, i32 cz, i32 w, i32 h, CellRect only, Visit&& visit) {
    if (w <= 0 || h <= 0) return;
    cx = cx < 0 ? 0 : (cx >= w ? w - 1 : cx);
    cz = cz < 0 ? 0 : (cz >= h ? h - 1 : cz);
    const i32 x0 = only.x0 > 0 ? only.x0 : 0, x1 = only.x1 < w ? only.x1 : w;
    const i32 z0 = only.z0 > 0 ? only.z0 : 0, z1 = only.z1 < h ? only.z1 : h;
    if (x0 >= x1 || z0 >= z1) return;
    if (cx >= x0 && cx < x1 && cz >= z0 && cz < z1) visit(cx, cz);
    // The last ring reaches the rectangle's farthest side.
    i32 last = cx - x0;
    for (i32 d : {x1 - 1 - cx, cz - z0, z1 - 1 - cz})
        last = d > last ? d : last;
    for (i32 r = 1; r <= last; ++r) {
        const bool farZ = cz + r >= z0 && cz + r < z1, nearZ = cz - r >= z0 && cz - r < z1;
        if (farZ || nearZ) {
            const i32 first = cx - r > x0 ? cx - r : x0;
            const i32 end = cx + r + 1 < x1 ? cx + r + 1 : x1;
            for (i32 x = first; x < end; ++x) {
                if (farZ) visit(x, cz + r);
                if (nearZ) visit(x, cz - r);
            }
        }
        const bool farX = cx + r >= x0 && cx + r < x1, nearX = cx - r >= x0 && cx - r < x1;
        if (farX || nearX) {
            const i32 first = cz - r + 1 > z0 ? cz - r + 1 : z0;
            const i32 end = cz + r < z1 ? cz + r : z1;
            for (i32 z = first; z < end; ++z) {
                if (farX) visit(cx + r, z);
                if (nearX) visit(cx - r, z);
            }
        }
    }
}

template <class Visit> void ForEachRingCell(i32 cx, i32 cz, i32 w, i32 h, Visit&& visit) {
    ForEachRingCell(cx, cz, w, h, CellRect{0, 0, w, h}, visit);
}

// What the camera can show, as the planes of its view volume in device
// coordinates (map z drawn as -z). Without planes (a view or projection that
// gives none) everything counts as shown.
struct ViewVolume {
    bool known = false;
    platform::Vec4 planes[6];
    platform::Vec3 corners[8];
};
ViewVolume ViewVolumeOf(const platform::Matrix& view, const platform::Matrix& projection);
// False only for a box in device coordinates wholly outside the volume.
bool BoxMayShow(const ViewVolume& volume, const platform::Vec3& low, const platform::Vec3& high);
// The cells of an ordinary w x h map whose contents, reaching up to reach
// units from the cell's centre across and from low to high up, can be in
// the volume: the whole map when the volume is not known.
CellRect OrdinaryCellsInView(const ViewVolume& volume, f32 reach, f32 low, f32 high, i32 w, i32 h);

// The wrapping map's 63 x 63 square of 64-unit cells around the camera's
// cell, nearest ring first. visit(cellX, cellZ, x, z) gets the map cell that
// repeats there and the map position of its centre (16-bit arithmetic, as
// the cell positions are stored). An empty map visits nothing.
template <class Visit>
void ForEachWrappingCell(u8 cellX, u8 cellZ, i16 positionX, i16 positionZ, u8 w, u8 h, Visit&& visit) {
    if (w == 0 || h == 0) return;
    const i32 px = static_cast<i16>((positionX & ~63) + 32);
    const i32 pz = static_cast<i16>((positionZ & ~63) + 32);
    const i32 wx = cellX + 32 * w, wz = cellZ + 32 * h;
    auto at = [&](i32 cx, i32 cz, i32 x, i32 z) {
        visit(static_cast<u8>(cx % w), static_cast<u8>(cz % h), static_cast<i16>(x), static_cast<i16>(z));
    };
    at(wx, wz, px, pz);
    constexpr i32 RINGS = WRAPPING_SQUARE_CELLS / 2;
    for (i32 r = 1; r <= RINGS; ++r) {
        for (i32 d = -r; d <= r; ++d) {
            at(wx + d, wz - r, px + 64 * d, pz - 64 * r);
            at(wx + d, wz + r, px + 64 * d, pz + 64 * r);
        }
        for (i32 d = -r + 1; d <= r - 1; ++d) {
            at(wx - r, wz + d, px - 64 * r, pz + 64 * d);
            at(wx + r, wz + d, px + 64 * r, pz + 64 * d);
        }
    }
}

// One quad of the ground box: its rectangle in its own plane (centred on
// its origin), its cell of the ground texture's 3 x 2 atlas, and on an
// ordinary map its fixed place (rotation angles and translation in device
// coordinates).
struct GroundBoxQuad {
    f32 width = 0, height = 0;
    f32 u = 0, v = 0, du = 0, dv = 0;
    f32 rotationX = 0, rotationY = 0;
    f32 x = 0, y = 0, z = 0;
};
// The five quads: top, the walls at z = 0, x = width, x = 0 and z = depth.
// Around (centreX, centreZ) in device coordinates on the wrapping map,
// which the caller passes every frame; an ordinary map ignores them.
void LayOutGroundBox(const MapRecord& map, f32 centreX, f32 centreZ, GroundBoxQuad out[GROUND_BOX_QUADS]);
