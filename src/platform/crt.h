// The C runtime pieces the game relies on: a random generator with the
// 15-bit range the game's distributions were tuned for, and calendar time.
#pragma once

#include "types.h"

namespace platform {

constexpr i32 RAND_MAX_15 = 32767;

// Linear congruential generator: state = state * 214013 + 2531011,
// result (state >> 16) & 0x7FFF. The same seed gives the same sequence on
// every build, which is what makes recorded runs replayable.
void SeedRandom(u32 seed);
i32 Random();
u32 RandomState();

// Calendar time in seconds since 1970.
u32 CalendarTime();
// Replays start the game's tick counter where the recorded run had it:
// while fixed, the calendar reads that second.
void FixCalendarTime(bool fixed, u32 seconds = 0);

} // namespace platform
