/*
 * Opens a hidden window of a class registered on first use.
 */
#include "support/test_window.h"

#include <cstdlib>

namespace test_support {

platform::HWND CreateTestWindow() {
    // The last 0 keeps a driver the environment already names.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // A static, so later windows reuse the one registration.
    static const bool registered = [] {
        platform::WindowClass windowClass;
        windowClass.name = "VostrelaneTestWindow";
        windowClass.procedure = platform::DefWindowProc;
        return platform::RegisterWindowClass(windowClass);
    }();
    (void)registered;
    return platform::CreateWindowEx(0, "VostrelaneTestWindow", "test", 0, 0, 0, 640, 480);
}

} // namespace test_support
