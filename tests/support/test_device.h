// The game's graphics device on a hidden test window, shared by every test
// that draws.
#pragma once

#include "platform/window.h"

namespace test_support {

// How a fixture makes the device on the window: the device's own Create, or
// the screen's start-up with its states.
using DeviceMaker = bool (*)(platform::HWND window);
bool CreateDevice(platform::HWND window);

// Makes the window and the device once per test program, and again after a
// test destroyed either (as a shut-down does) or when the device was made
// by another maker, so no test depends on what ran before it; false when no
// OpenGL is to be had. *made tells whether this call made the device, so the
// caller sets its states only then.
bool EnsureDevice(DeviceMaker make = CreateDevice, bool* made = nullptr);

} // namespace test_support
