// A plain 640 x 480 window for tests and benchmarks that need one without
// the game's shell around it (headless under SDL's offscreen driver).
#pragma once

#include "platform/window.h"

namespace test_support {

// Created hidden; its messages get the default handling. Null when no video
// driver can start.
platform::HWND CreateTestWindow();

} // namespace test_support
