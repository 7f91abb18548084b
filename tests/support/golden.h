// Golden-image comparison of frames read back from the canvas.
#pragma once

#include <string>
#include <vector>

#include "types.h"

namespace test_support {

// Compares an RGBA frame (640 x 480, rows top first) with
// tests/<folder>/golden/<name>.png: at most 0.5 % of the pixels may differ
// by more than 24 in a channel. With VOSTRELANE_UPDATE_GOLDENS=1 the golden
// is written instead. On a mismatch the frame is written beside the test
// binary and the message names it.
bool MatchesGolden(const std::string& folder, const std::string& name, const std::vector<u8>& frame,
                   std::string* message);

} // namespace test_support
