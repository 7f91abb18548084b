/*
 * Keeps one window and graphics device for all drawing tests, remade only when the maker changes
 * or either has gone.
 */
#include "support/test_device.h"

#include "base/shell_globals.h"
#include "graphics/graphics_device.h"
#include "support/test_window.h"

namespace test_support {

namespace {

DeviceMaker madeBy = nullptr;
bool deviceReady = false;

} // namespace

bool CreateDevice(platform::HWND window) {
    return graphicsDevice.Create(window);
}

bool EnsureDevice(DeviceMaker make, bool* made) {
    if (made) *made = false;
    // A failed attempt is kept too: with the same maker and deviceReady false, later calls return
    // false at once instead of trying again.
    if (madeBy == make && (!deviceReady || (graphicsDevice.device && mainWindow))) return deviceReady;
    madeBy = make;
    mainWindow = CreateTestWindow();
    deviceReady = false;
    if (!mainWindow) return false;
    gameLoop.fullScreen = 0;
    windowSettings.showCommand = platform::SW_HIDE;
    deviceReady = make(mainWindow);
    if (made) *made = true;
    return deviceReady;
}

} // namespace test_support
