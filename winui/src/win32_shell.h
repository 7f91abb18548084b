// The shell's side of the window framework on Windows: the main window's
// class and procedure, the message-handler table, the control router's
// window calls, and the message loop. The framework's windows and dialogs
// share the table and the router with the main window.
#pragma once

#include <windows.h>

#include "shell/control_router.h"
#include "types.h"

using MessageHandler = void (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr u32 MESSAGE_HANDLER_COUNT = 912;

struct ShellHooks {
    MessageHandler fallbackHandler = nullptr; // message ids of 912 and above
};

extern HINSTANCE appInstance;
extern HWND mainWindow;
extern HACCEL acceleratorHandle;
extern MessageHandler messageHandlers[MESSAGE_HANDLER_COUNT];
extern LRESULT messageResult;
extern ShellHooks shellHooks;

// Installs the default handlers (destroy, command, notify, scroll, hot key)
// and registers "MainWndClass".
void SetShellDefaults(HINSTANCE instance);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The dispatch shared by every procedure of the framework: the table below
// 912, the fallback from there on, DefWindowProcA otherwise.
LRESULT DispatchToHandlers(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Creates the main window of "MainWndClass" (hidden).
HWND CreateMainWindow(const char* title, int width, int height);
// One message through the accelerator table and on to its window; false on
// WM_QUIT (or a failed GetMessageA).
bool PumpOneMessage();
