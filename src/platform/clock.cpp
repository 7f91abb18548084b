/*
 * Answers time queries and sleeps from either a steady clock counted from program start or a
 * settable counter, as one flag chooses.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
bool manualClock = false;
u32 manualTime = 0;
const auto clockStart = std::chrono::steady_clock::now();
} // namespace

u32 TimeGetTime() {
    if (manualClock) return manualTime;
    auto elapsed = std::chrono::steady_clock::now() - clockStart;
    return static_cast<u32>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void SleepMs(u32 ms) {
    if (manualClock) {
        manualTime += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseManualClock(bool manual) {
    // Only the flag changes, so readings can jump, even backwards, unless SetManualTime has set
    // the counter to match.
    manualClock = manual;
}
bool IsManualClock() {
    return manualClock;
}
void SetManualTime(u32 ms) {
    manualTime = ms;
}
void AdvanceManualTime(u32 ms) {
    manualTime += ms;
}

} // namespace platform
