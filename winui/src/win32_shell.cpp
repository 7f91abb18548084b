/*
 * Connects Win32 messages to the control router and runs the main window. PumpOneMessage takes a
 * message from the queue, the window procedure passes it to DispatchToHandlers, and the table
 * entry for its id runs, often just handing the parameters to the router. The router calls back
 * into Win32 through the small port of functions below. Handlers return nothing and leave their
 * answer in messageResult, which every window shares. SetShellDefaults must run before
 * CreateMainWindow, which needs the registered class and the stored instance.
 */
#include "win32_shell.h"

// The router comes first of all static objects; the port it calls the
// window system through is installed right after it, so its destructor can
// still unregister the hot keys at exit.
ControlRouter controlRouter;

namespace {
u16 RouterControlId(void* window) {
    return static_cast<u16>(GetWindowLongPtrA(static_cast<HWND>(window), GWLP_ID) & 0xFFFF);
}

void RouterScrollState(void* window, ScrollState* state) {
    HWND w = static_cast<HWND>(window);
    int minimum = 0, maximum = 0;
    GetScrollRange(w, SB_CTL, &minimum, &maximum);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS | SIF_TRACKPOS;
    // If the call fails, both positions read as 0 while the range fetched above is kept.
    if (!GetScrollInfo(w, SB_CTL, &info)) {
        info.nPos = 0;
        info.nTrackPos = 0;
    }
    state->minimum = minimum;
    state->maximum = maximum;
    state->position = info.nPos;
    state->trackPosition = info.nTrackPos;
}

void RouterSetScroll(void* window, i32 position) {
    SetScrollPos(static_cast<HWND>(window), SB_CTL, position, TRUE);
}

void RouterUnregisterHotKey(void* window, i32 id) {
    UnregisterHotKey(static_cast<HWND>(window), id);
}

// The initialisers are positional, so their order must match the fields of WindowPort.
const WindowPort win32WindowPort = {RouterControlId, RouterScrollState, RouterSetScroll,
                                    RouterUnregisterHotKey};
// The comma expression exists for its side effect during static initialisation. Definitions in one
// source file initialise from top to bottom, so controlRouter is already constructed here.
const bool portInstalled = (controlRouter.SetWindowPort(&win32WindowPort), true);

void HandleDestroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Other windows share this table entry, so only the main window's end may post WM_QUIT, which
    // makes PumpOneMessage return false.
    if (window == mainWindow)
        PostQuitMessage(0);
    else
        messageResult = DefWindowProcA(window, message, wParam, lParam);
}
void HandleHotKey(HWND, UINT, WPARAM wParam, LPARAM) {
    controlRouter.DispatchHotKey(wParam);
}
void HandleCommand(HWND, UINT, WPARAM wParam, LPARAM) {
    controlRouter.DispatchCommand(wParam);
}
void HandleNotify(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    controlRouter.DispatchNotify(wParam, lParam);
}
// Serves both scroll messages and does not tell the router which one arrived. lParam carries the
// control's handle.
void HandleScroll(HWND, UINT, WPARAM wParam, LPARAM lParam) {
    controlRouter.DispatchScroll(reinterpret_cast<void*>(lParam), wParam);
}
} // namespace

HINSTANCE appInstance = nullptr;
HWND mainWindow = nullptr;
HACCEL acceleratorHandle = nullptr;
MessageHandler messageHandlers[MESSAGE_HANDLER_COUNT];
// A nested message to the main window resets this, so a handler that sends messages should store
// its result last.
LRESULT messageResult = 0;
ShellHooks shellHooks;

void SetShellDefaults(HINSTANCE instance) {
    (void)portInstalled;
    appInstance = instance;
    // Clears earlier entries as well, so custom handlers and hooks must be installed after this
    // call.
    for (auto& handler : messageHandlers)
        handler = nullptr;
    messageHandlers[WM_DESTROY] = HandleDestroy;
    messageHandlers[WM_HOTKEY] = HandleHotKey;
    messageHandlers[WM_COMMAND] = HandleCommand;
    messageHandlers[WM_NOTIFY] = HandleNotify;
    messageHandlers[WM_HSCROLL] = HandleScroll;
    messageHandlers[WM_VSCROLL] = HandleScroll;
    shellHooks = {};

    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Win32 wants a system colour index plus one here, so that index 0 is not taken for a null
    // brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = "MainWndClass";
    RegisterClassA(&windowClass);
}

LRESULT DispatchToHandlers(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The ids 0 to 911 index the table. WM_USER, 1024, already goes to the fallback.
    if (message >= MESSAGE_HANDLER_COUNT) {
        if (shellHooks.fallbackHandler) {
            shellHooks.fallbackHandler(window, message, wParam, lParam);
            return messageResult;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (MessageHandler handler = messageHandlers[message]) {
        handler(window, message, wParam, lParam);
        return messageResult;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handlers that store nothing then answer 0. DispatchToHandlers does not clear the value
    // itself, so another procedure calling it must do so.
    messageResult = 0;
    return DispatchToHandlers(window, message, wParam, lParam);
}

HWND CreateMainWindow(const char* title, int width, int height) {
    // Messages such as WM_CREATE arrive before this call returns, while mainWindow still lacks the
    // new handle. On failure it becomes null.
    mainWindow = CreateWindowExA(0, "MainWndClass", title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width,
                                 height, nullptr, nullptr, appInstance, nullptr);
    return mainWindow;
}

bool PumpOneMessage() {
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) return false;
    // A translated accelerator has already sent its command, so the key must not be dispatched
    // again. The answer is still true because the loop goes on.
    if (acceleratorHandle && TranslateAcceleratorA(mainWindow, acceleratorHandle, &msg)) return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}
