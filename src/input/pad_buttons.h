// The sixteen buttons of the game's pad. The game gives roles to the eight
// named bits; the other eight are produced the same way and go unused.
#pragma once

#include "types.h"

constexpr u16 PAD_MENU = 0x0001;
constexpr u16 PAD_CONFIRM = 0x0002;
constexpr u16 PAD_CANCEL = 0x0004;
constexpr u16 PAD_GUARD = 0x0008;
constexpr u16 PAD_ABILITY4 = 0x0010;
constexpr u16 PAD_ABILITY1 = 0x0020;
constexpr u16 PAD_TURN_LEFT = 0x0040;
constexpr u16 PAD_TURN_RIGHT = 0x0080;
