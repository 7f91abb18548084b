/*
 * Keeps one process-wide generator state, and an optional fixed second that stands in for the
 * system's calendar time.
 */
#include "platform/crt.h"

#include <ctime>

namespace platform {
namespace {
u32 randomState = 1;
bool calendarFixed = false;
u32 fixedCalendar = 0;
} // namespace

void SeedRandom(u32 seed) {
    randomState = seed;
}

i32 Random() {
    randomState = randomState * 214013u + 2531011u;
    // From state 1 the step gives 2745024, whose upper bits return 41.
    return static_cast<i32>((randomState >> 16) & 0x7FFFu);
}

u32 RandomState() {
    return randomState;
}

u32 CalendarTime() {
    return calendarFixed ? fixedCalendar : static_cast<u32>(std::time(nullptr));
}

void FixCalendarTime(bool fixed, u32 seconds) {
    calendarFixed = fixed;
    fixedCalendar = seconds;
}

} // namespace platform
