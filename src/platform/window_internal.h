// For the platform layer's own units (gpu, input, audio): the system window
// behind a handle.
#pragma once

#include "platform/window.h"

struct SDL_Window;

namespace platform {

SDL_Window* SdlWindowOf(HWND window);
// The first top-level window still alive (the game's main window).
HWND PrimaryWindow();
// A key pressed according to the event queue (an SDL scancode): the next
// keyboard read sees it down even when it was let go before that read.
void LatchKeyDown(int scancode);

} // namespace platform
