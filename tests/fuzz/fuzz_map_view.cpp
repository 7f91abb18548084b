// The map view over a map file from arbitrary bytes: the camera for a
// target and direction taken from the input's first 14 bytes, the current
// cell, and the drawing orders over the cells of whatever map was accepted,
// on a device that draws nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/file_stream.h"
#include "field/map_view.h"
#include "gamedata/game_data_loader.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"

namespace {
volatile u32 sink;
constexpr size_t HEADER = 14;
GraphicsDevice* device = nullptr;
} // namespace

// The device is made once, before the first input, as the game makes its own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    device = new GraphicsDevice;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < HEADER || size > (1u << 20)) return 0;
    f32 target[3];
    std::memcpy(target, data, sizeof target);
    i8 dx = static_cast<i8>(data[12]), dz = static_cast<i8>(data[13]);
    FileStream stream;
    if (!stream.OpenMemory(data + HEADER, static_cast<u32>(size - HEADER))) return 0;
    MapRecord map{};
    if (ParseMapFile(stream, &map)) {
        Screen view;
        view.SetGraphicsDevice(device);
        view.SetMapRecord(&map);
        device->SetCameraUp(0, 1, 0);
        view.UpdateFieldCamera(target[0], target[1], target[2], dx, dz);
        // An ordinary map's current cell always lies on the map.
        bool offX = map.sizeX != 0 && view.cellX >= map.sizeX;
        bool offZ = map.sizeZ != 0 && view.cellZ >= map.sizeZ;
        if (!IsWrappingMap(map) && (offX || offZ)) std::abort();
        u32 sum = 0;
        ForEachRingCell(view.cellX, view.cellZ, map.sizeX, map.sizeZ, [&](i32 x, i32 z) {
            if (x < 0 || z < 0 || x >= map.sizeX || z >= map.sizeZ) std::abort();
            sum += map.cells[x][z].LayerCount();
        });
        ForEachWrappingCell(view.cellX, view.cellZ, view.positionX, view.positionZ, map.sizeX, map.sizeZ,
                            [&](u8 x, u8 z, i16, i16) {
                                if (x >= map.sizeX || z >= map.sizeZ) std::abort();
                                sum += map.cells[x][z].LayerCount();
                            });
        view.DrawMap();
        view.DrawGroundBox();
        sink = sum;
        view.SetMapRecord(nullptr);
    }
    return 0;
}
