// Fresh slots of the global graphics device for one test, released again
// when the guard goes out of scope, however the test ends: a failed ASSERT
// returns early and would otherwise leave the slots to the next test.
#pragma once

#include "types.h"

namespace test_support {

class DeviceSlots {
  public:
    DeviceSlots() = default;
    ~DeviceSlots();
    DeviceSlots(const DeviceSlots&) = delete;
    DeviceSlots& operator=(const DeviceSlots&) = delete;

    // Each drops the slots of its kind that are there and makes count empty
    // ones.
    DeviceSlots& WorldQuads(u16 count);
    DeviceSlots& MeshSlots(u16 count);

  private:
    bool worldQuads = false;
    bool meshSlots = false;
};

} // namespace test_support
