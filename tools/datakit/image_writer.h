// BMP and TGA files of RGBA8 pixels (rows top first), for fixtures and fuzz
// seeds; PNG and JPEG come from the platform layer's encoders.
#pragma once

#include <vector>

#include "types.h"

namespace datakit {

// bits 8 (a palette of the first 256 colours met; later ones take entry 0),
// 24, or 32 (alpha in the fourth byte). Rows bottom first as most writers do.
std::vector<u8> BmpBytes(u32 width, u32 height, const u8* rgba, u32 bits);
// bits 8 (colour-mapped, palette as for BMP), 24 or 32; rle codes runs.
// Rows top first (the origin bit set) unless bottomUp.
std::vector<u8> TgaBytes(u32 width, u32 height, const u8* rgba, u32 bits, bool rle, bool bottomUp = false);

} // namespace datakit
