// Golden-image comparison of frames read back from the canvas.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace test_support {

// Compares an RGBA frame (640 x 480, rows top first) with
// tests/<folder>/golden/<name>.png: at most maxFarPixels pixels (by default
// 0.5 % of them) may differ by more than 24 in a channel. With VOSTRELANE_UPDATE_GOLDENS=1 the golden
// is written instead. On a mismatch the frame is written beside the test
// binary and the message names it.
constexpr u32 GOLDEN_DEFAULT_FAR_PIXELS = 640 * 480 / 200;
bool MatchesGolden(const std::string& folder, const std::string& name, const std::vector<u8>& frame,
                   std::string* message, u32 maxFarPixels = GOLDEN_DEFAULT_FAR_PIXELS);

} // namespace test_support
