// The game's side of the shell: start-up in its fixed order, the per-frame
// hooks, the close handler that keeps the system file, and shut-down.
#pragma once

#include "shell/message_loop.h"

// Why a start ended before the window showed. Each is said in one line on
// the terminal; the process's exit code follows from it.
enum class StartEnd : u8 {
    Started,
    AnotherCopy,
    NoIdentityFile,
    DataSetNotWhole,
    FolderNotWritable,
    NoDisplay,
    NoGraphicsDevice,
};
StartEnd HowStartEnded();
// 0 for a start that went ahead and for a second copy (the first one runs);
// 1 for a start that failed.
i32 StartExitCode();

void InitGame();
void ReadFrameInput();
void FinishFrame();
void PollInput();
void HandleClose(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void ShutDownGame();
