// The texts the controller screen shows for the pad and its assignment: the
// rows' labels, the keys beside them, the axis names and the controller's
// name as it fits its column. All CP932.
#pragma once

#include "types.h"

// A name of this many bytes or more is cut and ends in "…".
constexpr u32 CONTROLLER_NAME_SHOWN = 30;
constexpr u32 CONTROLLER_NAME_CUT = 27;
// What FormatControllerName writes at most, its terminator included.
constexpr u32 CONTROLLER_NAME_TEXT_SIZE = CONTROLLER_NAME_SHOWN;

// "(指定無し)" for a null or empty name; a name shorter than 30 bytes as it
// is; a longer one cut to at most 27 bytes between characters, then "…".
// out holds CONTROLLER_NAME_TEXT_SIZE bytes.
void FormatControllerName(char* out, const char* name);

// "X軸" ... "V軸" for the axes 0 to 7; null for any other number.
const char* GetAxisName(u8 axis);
// The rows' labels 0 to 9 ("コントローラ", "移動", then the eight buttons'
// actions); null for any other number.
const char* GetActionName(u8 action);
// The keyboard's counterpart of rows 0 to 11; "F2" for any higher number.
const char* GetKeyName(u8 row);
