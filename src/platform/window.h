// Windows and the message queue.
//
// Messages carry the numbers the game's handler table is indexed by. Sending
// calls the window procedure at once; posting queues the message; the quit
// request is returned by a peek only once nothing else is waiting.
// Destroying a window delivers WM_DESTROY to it before DestroyWindow returns.
#pragma once

#include <cstdint>

#include "types.h"

namespace platform {

struct Window;
using HWND = Window*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WindowProc = LRESULT (*)(HWND window, u32 message, WPARAM wParam, LPARAM lParam);

struct Msg {
    HWND window = nullptr;
    u32 message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Message numbers.
constexpr u32 WM_NULL = 0x0000;
constexpr u32 WM_CREATE = 0x0001;
constexpr u32 WM_DESTROY = 0x0002;
constexpr u32 WM_ACTIVATE = 0x0006;
constexpr u32 WM_SETFOCUS = 0x0007;
constexpr u32 WM_KILLFOCUS = 0x0008;
constexpr u32 WM_PAINT = 0x000F;
constexpr u32 WM_CLOSE = 0x0010;
constexpr u32 WM_QUIT = 0x0012;
constexpr u32 WM_ACTIVATEAPP = 0x001C;
constexpr u32 WM_SETCURSOR = 0x0020;
constexpr u32 WM_NOTIFY = 0x004E;
constexpr u32 WM_KEYDOWN = 0x0100;
constexpr u32 WM_KEYUP = 0x0101;
constexpr u32 WM_CHAR = 0x0102;
constexpr u32 WM_COMMAND = 0x0111;
constexpr u32 WM_HSCROLL = 0x0114;
constexpr u32 WM_VSCROLL = 0x0115;
constexpr u32 WM_HOTKEY = 0x0312;
constexpr u32 WM_USER = 0x0400;

// Window styles; WS_POPUP is the full-screen presentation.
constexpr u32 WS_POPUP = 0x80000000u;
constexpr u32 WS_CLIPCHILDREN = 0x02000000u;
constexpr u32 WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr u32 CS_VREDRAW = 0x0001;
constexpr u32 CS_HREDRAW = 0x0002;

// Show commands.
constexpr i32 SW_HIDE = 0;
constexpr i32 SW_SHOWNORMAL = 1;
constexpr i32 SW_SHOWMAXIMIZED = 3;

// Virtual-key codes carried by WM_KEYDOWN.
constexpr u32 VK_BACK = 0x08;
constexpr u32 VK_TAB = 0x09;
constexpr u32 VK_RETURN = 0x0D;
constexpr u32 VK_SHIFT = 0x10;
constexpr u32 VK_CONTROL = 0x11;
constexpr u32 VK_ESCAPE = 0x1B;
constexpr u32 VK_SPACE = 0x20;
constexpr u32 VK_LEFT = 0x25;
constexpr u32 VK_UP = 0x26;
constexpr u32 VK_RIGHT = 0x27;
constexpr u32 VK_DOWN = 0x28;
constexpr u32 VK_F1 = 0x70;

// Message-box flags. The icon is a field of its own (bits 4-7), not a set
// of bits: a warning (0x30) shares a bit with the stop sign (0x10).
constexpr u32 MB_OK = 0x0000;
constexpr u32 MB_ICONHAND = 0x0010;
constexpr u32 MB_ICONQUESTION = 0x0020;
constexpr u32 MB_ICONEXCLAMATION = 0x0030;
constexpr u32 MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr u32 MB_ICONASTERISK = 0x0040;
constexpr u32 MB_ICONMASK = 0x00F0;

struct WindowClass {
    const char* name = nullptr;
    WindowProc procedure = nullptr;
    u32 style = 0;
    u32 background = 0; // system colour index or stock brush; informational
    i32 icon = 0;       // resource number; informational
};

struct WindowRect {
    i32 left = 0, top = 0, right = 0, bottom = 0;
};

// Video start-up: the display the session names (DISPLAY, WAYLAND_DISPLAY),
// or the driver SDL_VIDEODRIVER asks for (offscreen for headless tests).
// Called by the first window creation when needed.
bool InitVideo();
// Why the last video start-up or window creation failed, in one line; empty
// when nothing failed.
const char* VideoFailure();
void ShutDownVideo();
bool IsHeadless();

bool RegisterWindowClass(const WindowClass& windowClass);
// Creates the window hidden. Title is CP932.
HWND CreateWindowEx(u32 exStyle, const char* className, const char* title, u32 style, i32 x, i32 y, i32 width,
                    i32 height);
bool DestroyWindow(HWND window);
bool IsWindow(HWND window);
bool ShowWindow(HWND window, i32 showCommand);
bool UpdateWindow(HWND window);
bool IsWindowVisible(HWND window);
bool HasFocus(HWND window);

// Style and placement: WS_POPUP or a maximised show command present the
// window full screen on the desktop; anything else is a plain window.
void SetWindowStyle(HWND window, u32 style);
u32 GetWindowStyle(HWND window);
bool MoveWindow(HWND window, i32 x, i32 y, i32 width, i32 height, bool repaint);
WindowRect GetWindowRect(HWND window);
// The desktop's size in pixels (640 x 480 before video start-up).
void GetDesktopSize(i32* width, i32* height);
// The size of the drawable area in pixels.
void GetDrawableSize(HWND window, i32* width, i32* height);
// The window system's own id of the window (an X11 window), for a tool that
// takes a picture of that window and no other; 0 where there is none.
u64 SystemWindowId(HWND window);

LRESULT SendMessage(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(i32 exitCode);
// With remove, takes the message off the queue. Pumps the system's events
// into the queue first. False when nothing is waiting.
bool PeekMessage(Msg* msg, bool remove);
// Waits for a message: 1, or 0 for WM_QUIT.
i32 GetMessage(Msg* msg);
LRESULT DispatchMessage(const Msg* msg);
LRESULT DefWindowProc(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
// Blocks up to ms for an event from the system (real clock only).
void WaitForEvents(u32 ms);
// Drops every queued message and the quit request (tests).
void ResetMessageQueue();

void ShowCursor(bool visible);
bool IsCursorVisible();

// Text and caption are CP932. Headless, the box is written to stderr and
// the last one is kept for tests.
i32 MessageBox(HWND owner, const char* text, const char* caption, u32 flags);
const char* LastMessageBoxText();
const char* LastMessageBoxCaption();
u32 LastMessageBoxFlags();

enum class MessageBoxIcon : u8 { Information, Warning, Error };
// The kind of box the flags ask for.
MessageBoxIcon MessageBoxIconOf(u32 flags);
void MessageBeep(u32 type);

void SetScreenSaverEnabled(bool enabled);
bool IsScreenSaverEnabled();

} // namespace platform
