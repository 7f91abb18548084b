/*
 * Replaces the global device's slots of one kind on request and notes that kind, so that the
 * destructor releases just what this guard made; returning *this lets the calls chain.
 */
#include "support/device_slots.h"

#include "graphics/graphics_device.h"

namespace test_support {

DeviceSlots::~DeviceSlots() {
    if (worldQuads) graphicsDevice.ReleaseWorldQuads();
    if (meshSlots) graphicsDevice.ReleaseMeshSlots();
}

DeviceSlots& DeviceSlots::WorldQuads(u16 count) {
    graphicsDevice.ReleaseWorldQuads();
    graphicsDevice.AllocWorldQuads(count);
    worldQuads = true;
    return *this;
}

DeviceSlots& DeviceSlots::MeshSlots(u16 count) {
    graphicsDevice.ReleaseMeshSlots();
    graphicsDevice.AllocMeshSlots(count);
    meshSlots = true;
    return *this;
}

} // namespace test_support
