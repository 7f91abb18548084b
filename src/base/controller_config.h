// The joystick assignment: which axes and hat drive the pad's direction and
// which pad bit each of the first sixteen joystick buttons produces. It is
// kept in the system file as stored, so a damaged file can hold any byte
// here; every reader checks the numbers before it indexes with them.
#pragma once

#include "types.h"

constexpr u8 JOYSTICK_AXIS_COUNT = 8; // X, Y, Z, X rotation, Y rotation, Z rotation, slider U, slider V
constexpr u8 JOYSTICK_HAT_COUNT = 4;
constexpr u8 MAPPED_BUTTON_COUNT = 16;

struct ControllerConfig {
    u8 axisForX = 0;
    u8 axisForZ = 1;
    u8 hatIndex = 0;
    // Entry i: the pad bits of joystick button i + 1.
    u16 buttonMap[MAPPED_BUTTON_COUNT] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080,
                                          0x0100, 0x0200, 0x0400, 0x0800, 0x1000, 0x2000, 0x4000, 0x8000};
};
