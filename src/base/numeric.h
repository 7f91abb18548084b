// Number conversions the whole game shares: the field's camera and cells,
// the event triggers and the abilities' positions and damage all turn their
// floats into integers the same way.
#pragma once

#include "types.h"

// Float to integer the way the game converts: toward zero, with NaN as 0
// and values beyond the range held at its ends.
inline i32 TruncateToInt(f32 value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<i32>(value);
}
