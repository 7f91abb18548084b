// Integer and float widths used throughout the game, and a few constants
// every subsystem shares.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using i8 = std::int8_t;
using u16 = std::uint16_t;
using i16 = std::int16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
using f32 = float;
using f64 = double;

// Path buffers. The game's own path fields were sized for Windows; Linux
// paths can be longer, so every path buffer uses this bound and every copy
// into one is checked against it.
constexpr u32 PATH_BUFFER_SIZE = 1024;

// "No value" for byte-sized results and indices.
constexpr u8 NONE_U8 = 255;
