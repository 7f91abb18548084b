/*
 * Starts the process, creates the main window and passes its messages on until a quit message ends
 * the loop. WinMain fills in defaults, lets the game overwrite them, creates the window and then
 * repeats RunMessageLoopPass, whose dispatched messages reach the handler table through
 * MainWndProc. Handlers return nothing and leave their answer in the shared messageResult. The
 * defaults must come before the game's own setup, because setting them clears the table and the
 * hooks.
 */
#include "shell/message_loop.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/crt.h"
#include "shell/control_router.h"
#include "shell/game_loop.h"

char commandLine[COMMAND_LINE_SIZE];
void* appInstance = nullptr;
platform::WindowClass mainWindowClass;
// Indexed by message id, 0 to 911; a null entry leaves the message to DefWindowProc.
MessageHandler messageHandlers[MESSAGE_HANDLER_COUNT];
LRESULT messageResult = 0;
ShellHooks shellHooks;
void* acceleratorHandle = nullptr;

namespace {
constexpr u32 COLOR_WINDOW_BRUSH = 6;
constexpr i32 IDI_APPLICATION = 32512;
} // namespace

// Dropped quotes don't count towards the limit: "a b" c is stored as a b c. At most 259 characters
// are kept, leaving room for the closing zero, and a null line gives an empty string.
void StoreCommandLine(const char* line) {
    u32 n = 0;
    if (line) {
        for (const char* p = line; *p && n < COMMAND_LINE_SIZE - 1; ++p)
            if (*p != '"') commandLine[n++] = *p;
    }
    commandLine[n] = 0;
}

// The end of the main window leads to WM_QUIT, which stops WinMain's loop; another window can go
// without ending the process.
void HandleDestroy(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    if (window == mainWindow)
        platform::PostQuitMessage(0);
    else
        messageResult = platform::DefWindowProc(window, message, wParam, lParam);
}

void HandleHotKey(HWND, u32, WPARAM wParam, LPARAM) {
    controlRouter.DispatchHotKey(wParam);
}
void HandleCommand(HWND, u32, WPARAM wParam, LPARAM) {
    controlRouter.DispatchCommand(wParam);
}
void HandleNotify(HWND, u32, WPARAM wParam, LPARAM lParam) {
    controlRouter.DispatchNotify(wParam, lParam);
}
void HandleScroll(HWND, u32, WPARAM wParam, LPARAM lParam) {
    // A scroll message carries the control's handle in lParam, or zero when it comes from a
    // window's own scroll bar.
    controlRouter.DispatchScroll(reinterpret_cast<HWND>(lParam), wParam);
}

void SetShellDefaults() {
    mainWindowClass = {};
    mainWindowClass.name = "MainWndClass";
    mainWindowClass.procedure = MainWndProc;
    mainWindowClass.style = platform::CS_HREDRAW | platform::CS_VREDRAW;
    mainWindowClass.background = COLOR_WINDOW_BRUSH;
    mainWindowClass.icon = IDI_APPLICATION;

    windowSettings.title = "NoTitle";
    windowSettings.messageMode = 0;
    windowSettings.x = 0;
    windowSettings.y = 0;
    windowSettings.width = 640;
    windowSettings.height = 480;
    windowSettings.showCommand = platform::SW_SHOWNORMAL;
    windowSettings.style = platform::WS_OVERLAPPEDWINDOW | platform::WS_CLIPCHILDREN;

    for (auto& handler : messageHandlers)
        handler = nullptr;
    messageHandlers[platform::WM_DESTROY] = HandleDestroy;
    messageHandlers[platform::WM_HOTKEY] = HandleHotKey;
    messageHandlers[platform::WM_COMMAND] = HandleCommand;
    messageHandlers[platform::WM_NOTIFY] = HandleNotify;
    messageHandlers[platform::WM_HSCROLL] = HandleScroll;
    messageHandlers[platform::WM_VSCROLL] = HandleScroll;

    shellHooks = {};
    acceleratorHandle = nullptr;
}

LRESULT MainWndProc(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    // Zero is the answer of a handler that sets none. A message sent from inside a handler resets
    // this too, so a handler should write its result after such a send.
    messageResult = 0;
    // Id 912 is the first to go this way; without the test the lookup below would read past the
    // table.
    if (message >= MESSAGE_HANDLER_COUNT) {
        if (shellHooks.fallbackHandler) {
            shellHooks.fallbackHandler(window, message, wParam, lParam);
            return messageResult;
        }
        return platform::DefWindowProc(window, message, wParam, lParam);
    }
    if (MessageHandler handler = messageHandlers[message]) {
        handler(window, message, wParam, lParam);
        return messageResult;
    }
    return platform::DefWindowProc(window, message, wParam, lParam);
}

void CreateMainWindow() {
    platform::RegisterWindowClass(mainWindowClass);
    mainWindow = platform::CreateWindowEx(0, mainWindowClass.name, windowSettings.title, windowSettings.style,
                                          windowSettings.x, windowSettings.y, windowSettings.width,
                                          windowSettings.height);
    // The hook runs InitGame, which needs mainWindow assigned already and finishes before the
    // window is shown.
    if (shellHooks.afterCreateHook) shellHooks.afterCreateHook();
    // Harmless on a window the hook already destroyed (an aborted start).
    platform::ShowWindow(mainWindow, windowSettings.showCommand);
    platform::UpdateWindow(mainWindow);
}

bool RunMessageLoopPass(i32* exitCode) {
    platform::Msg msg;
    if (windowSettings.messageMode == 1) {
        // Each pass takes one message, so the idle handler, and the frame tick with it, waits
        // until the queue is empty.
        if (!platform::PeekMessage(&msg, true)) {
            if (shellHooks.idleHandler) shellHooks.idleHandler();
            // The loop would spin here. On a real clock it sleeps until the
            // next tick is due or an input or window event arrives, which
            // wakes it for the next pass: the ticks keep their times and a
            // key is seen as soon as it is pressed.
            if (!platform::IsManualClock()) platform::WaitForEvents(TimeUntilNextTick());
            return true;
        }
    } else {
        platform::GetMessage(&msg);
    }
    if (msg.message == platform::WM_QUIT) {
        if (exitCode) *exitCode = static_cast<i32>(msg.wParam);
        return false;
    }
    // No help viewer and no accelerator table on this platform: every
    // message is dispatched.
    platform::DispatchMessage(&msg);
    return true;
}

i32 WinMain(void* instance, void*, const char* line, i32 showCommand) {
    appInstance = instance;
    StoreCommandLine(line);
    SetShellDefaults();
    SetUpApplication();
    // Must follow SetShellDefaults, which would put SW_SHOWNORMAL back. A line that is empty or
    // only quotes keeps that default.
    if (commandLine[0]) windowSettings.showCommand = showCommand;
    CreateMainWindow();
    platform::SeedRandom(platform::CalendarTime());
    platform::TimeBeginPeriod(1);
    i32 exitCode = 0;
    while (RunMessageLoopPass(&exitCode)) {
    }
    platform::TimeEndPeriod(1);
    if (shellHooks.exitHook) shellHooks.exitHook();
    return exitCode;
}
