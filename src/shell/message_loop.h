// The process entry, the main window and the message-handler table.
#pragma once

#include "base/shell_globals.h"
#include "platform/window.h"
#include "types.h"

constexpr u32 MESSAGE_HANDLER_COUNT = 912;
constexpr u32 COMMAND_LINE_SIZE = 260;

struct ShellHooks {
    MessageHandler fallbackHandler = nullptr; // message ids above 911
    void (*idleHandler)() = nullptr;
    void (*afterCreateHook)() = nullptr;
    void (*exitHook)() = nullptr;
};

extern char commandLine[COMMAND_LINE_SIZE];
extern void* appInstance;
extern platform::WindowClass mainWindowClass;
extern MessageHandler messageHandlers[MESSAGE_HANDLER_COUNT];
extern LRESULT messageResult;
extern ShellHooks shellHooks;
extern void* acceleratorHandle;

// Copies the command line without its double quotes; a longer line is cut
// to the buffer.
void StoreCommandLine(const char* line);

void SetShellDefaults();
void CreateMainWindow();
LRESULT MainWndProc(HWND window, u32 message, WPARAM wParam, LPARAM lParam);

// One pass of the message loop: one message dispatched, or (polling mode,
// nothing waiting) one call of the idle handler. False once WM_QUIT is taken;
// its exit code is then in *exitCode.
bool RunMessageLoopPass(i32* exitCode);

i32 WinMain(void* instance, void* previousInstance, const char* line, i32 showCommand);

void HandleDestroy(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void HandleHotKey(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void HandleCommand(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void HandleNotify(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void HandleScroll(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
