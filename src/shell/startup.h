// The game's side of the shell: start-up in its fixed order, the per-frame
// hooks, the close handler that keeps the system file, and shut-down.
#pragma once

#include "shell/message_loop.h"

void InitGame();
void ReadFrameInput();
void FinishFrame();
void PollInput();
void HandleClose(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void ShutDownGame();
