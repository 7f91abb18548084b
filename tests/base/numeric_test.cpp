// The float-to-integer conversion the field and the abilities share: the
// ends of the range and NaN are where a plain cast would be undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numeric.h"

namespace {

TEST(TruncateToInt, TowardZeroWithNaNAsZeroAndTheRangeHeldAtItsEnds) {
    constexpr i32 MAX = std::numeric_limits<i32>::max();
    constexpr i32 MIN = std::numeric_limits<i32>::min();
    struct Case {
        f32 value;
        i32 expected;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {2.9f, 2},
        {-2.9f, -2},
        {-0.5f, 0},
        {2147483520.0f, MAX},        // the largest float below 2^31 is already held
        {2147483392.0f, 2147483392}, // the next one down converts exactly
        {-2147483648.0f, MIN},
        {-2147483520.0f, -2147483520},
        {std::numeric_limits<f32>::infinity(), MAX},
        {-std::numeric_limits<f32>::infinity(), MIN},
        {std::numeric_limits<f32>::quiet_NaN(), 0},
        {-std::numeric_limits<f32>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateToInt(c.value), c.expected) << c.value;
}

} // namespace
