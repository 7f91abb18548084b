#include <cmath>

#include "gamedata/data_records.h"
#include "input/controller.h"

namespace {

constexpr f32 RADIANS_PER_DEGREE = 0.017453292f;
constexpr f64 DEGREES_PER_RADIAN = 57.29578;

// The player's walk: how far a frame for each step the pad leans (up to 10
// each way), so 8 units a frame at a full lean on a map of 32-unit cells;
// on a map of larger cells, half as far for each.
constexpr f32 WALK_PER_LEAN = 0.8f;
constexpr f32 WALK_PER_LEAN_LARGE_CELLS = 0.4f;

i32 CameraValue(const MapRecord* map, u32 i) {
    return static_cast<i16>(map->cameraValues[i]);
}

// The map's extent in world units along one side, kept in 16 bits.
i32 MapExtent(u8 cells, u8 cellShift) {
    u32 shift = cellShift + 5u;
    return shift >= 16 ? 0 : static_cast<u16>(static_cast<u32>(cells) << shift);
}

} // namespace

void Controller::SetCameraAngle(PadVector p) {
    if (!mapRecord || mapRecord->cameraType != 3) {
        cameraAngle = 90;
        return;
    }
    // Negated as an integer: (0, 0) must look along +x, not along -0.
    f64 degrees = std::atan2(static_cast<f64>(p.z), static_cast<f64>(-p.x)) * DEGREES_PER_RADIAN + 180.0;
    cameraAngle = static_cast<u16>(std::trunc(degrees));
}

void Controller::SetCameraAngle(const PadVector* p) {
    SetCameraAngle(p ? *p : PadVector{});
}

void Controller::GetFieldMove(f32* step, f32 playerX, f32 playerZ, PadVector d, u16 held) {
    if (!step) return;
    step[0] = step[1] = step[2] = 0.0f;
    if (!mapRecord) return;
    const MapRecord* map = mapRecord;
    f32 vx = 0.0f, vz = 0.0f;
    bool normalise = true;
    bool known = true;
    switch (map->cameraType) {
    case 0:
        vx = static_cast<f32>(CameraValue(map, 0) - CameraValue(map, 3));
        vz = static_cast<f32>(CameraValue(map, 2) - CameraValue(map, 5));
        break;
    case 1: {
        i32 width = MapExtent(map->sizeX, map->cellShift);
        i32 height = MapExtent(map->sizeZ, map->cellShift);
        i32 c3 = CameraValue(map, 3), c5 = CameraValue(map, 5);
        f32 px = playerX, pz = playerZ;
        if (px < static_cast<f32>(c3))
            px = static_cast<f32>(c3);
        else if (px > static_cast<f32>(width - c3))
            px = static_cast<f32>(width - c3);
        if (pz < static_cast<f32>(c5))
            pz = static_cast<f32>(c5);
        else if (pz > static_cast<f32>(height - c5))
            pz = static_cast<f32>(height - c5);
        vx = static_cast<f32>(CameraValue(map, 0)) - px;
        vz = static_cast<f32>(CameraValue(map, 2)) - pz;
        break;
    }
    case 2:
        vx = static_cast<f32>(CameraValue(map, 0));
        vz = static_cast<f32>(CameraValue(map, 2));
        break;
    case 3:
        if (held & PAD_TURN_LEFT)
            cameraAngle = cameraAngle >= 354 ? cameraAngle - 354 : cameraAngle + 6;
        else if (held & PAD_TURN_RIGHT)
            cameraAngle = cameraAngle <= 5 ? cameraAngle + 354 : cameraAngle - 6;
        viewDirection.x = static_cast<i16>(-std::trunc(std::cos(cameraAngle * RADIANS_PER_DEGREE) * 100.0f));
        viewDirection.y = 0;
        viewDirection.z = static_cast<i16>(std::trunc(std::sin(cameraAngle * RADIANS_PER_DEGREE) * 100.0f));
        normalise = false;
        break;
    default:
        known = false; // a camera type the field does not know keeps the last view
        break;
    }
    if (known && normalise) {
        f32 length = std::sqrt(vx * vx + vz * vz);
        // With the camera right above the clamped player, or a direction of
        // (0, 0), there is no way to look: the last view direction stays, so
        // the step neither divides by zero nor jumps.
        if (length > 0.0f && std::isfinite(length)) {
            viewDirection.x = static_cast<i16>(std::trunc(vx / length * 100.0f));
            viewDirection.y = 0;
            viewDirection.z = static_cast<i16>(std::trunc(vz / length * 100.0f));
        }
    }

    const PadVector& v = viewDirection;
    f32 scale = map->cellShift != 0 ? WALK_PER_LEAN_LARGE_CELLS : WALK_PER_LEAN;
    step[0] = static_cast<f32>(d.x * v.z - d.z * v.x) / 100.0f * scale;
    step[1] = 0.0f;
    step[2] = -static_cast<f32>(d.z * v.z + d.x * v.x) / 100.0f * scale;
}
