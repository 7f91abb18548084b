// The millisecond tick clock. A manual clock replaces the real one in tests
// and headless runs, so a run is repeatable frame for frame.
#pragma once

#include "types.h"

namespace platform {

// Milliseconds, wrapping at 2^32.
u32 TimeGetTime();

// Timer resolution requests: nothing to do on this platform.
inline void TimeBeginPeriod(u32) {}
inline void TimeEndPeriod(u32) {}

// Sleeps (real clock) or advances the manual clock by ms.
void SleepMs(u32 ms);

void UseManualClock(bool manual);
bool IsManualClock();
void SetManualTime(u32 ms);
void AdvanceManualTime(u32 ms);

} // namespace platform
