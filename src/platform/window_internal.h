// For the platform layer's own units (gpu, input, audio): the system window
// behind a handle.
#pragma once

#include "platform/window.h"

struct SDL_Window;

namespace platform {

SDL_Window* SdlWindowOf(HWND window);
// The first top-level window still alive (the game's main window).
HWND PrimaryWindow();

} // namespace platform
