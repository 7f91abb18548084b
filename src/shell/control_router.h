// Routes the notifications of controls, menus and hot keys to the handlers
// filed for them. The game itself files none, so every dispatch here finds
// nothing; the window framework (winui/) files its handlers under the ids it
// gives its controls. This file is built into both the game and that
// framework's Windows target, so it sees no window system: the few window
// calls the scroll and hot-key paths need go through a WindowPort that the
// Windows target installs.
#pragma once

#include <cstdint>
#include <memory>

#include "types.h"

using ControlHandler = void (*)();
using HotKeyHandler = ControlHandler;

// Control ids are 0x200 + kind * 0x100 + index.
constexpr u16 CONTROL_ID_FIRST = 0x200;
constexpr u32 CONTROL_INDEX_COUNT = 256;
constexpr u32 CONTROL_KIND_COUNT = 14;
constexpr u32 HOT_KEY_COUNT = 2048;
constexpr u16 SCROLL_BAR_ID_FIRST = 0x600;
constexpr u16 SCROLL_BAR_ID_LAST = 0x6FF;

// Scroll codes, the low word of a scroll message's WPARAM.
constexpr u16 SCROLL_LINE_UP = 0;
constexpr u16 SCROLL_LINE_DOWN = 1;
constexpr u16 SCROLL_PAGE_UP = 2;
constexpr u16 SCROLL_PAGE_DOWN = 3;
constexpr u16 SCROLL_THUMB_POSITION = 4;
constexpr u16 SCROLL_THUMB_TRACK = 5;
constexpr u16 SCROLL_TOP = 6;
constexpr u16 SCROLL_BOTTOM = 7;
constexpr u16 SCROLL_END = 8;

struct ScrollState {
    i32 minimum = 0, maximum = 0, position = 0, trackPosition = 0;
};

// The new thumb position of a scroll bar for a scroll code.
i32 NextScrollPosition(const ScrollState& state, u16 scrollCode);

// What the router needs of the window system. Every entry may be null.
struct WindowPort {
    u16 (*getControlId)(void* window);
    // Fills the range, position and track position (position and track 0
    // when the control cannot tell them).
    void (*getScrollState)(void* window, ScrollState* state);
    void (*setScrollPosition)(void* window, i32 position);
    void (*unregisterHotKey)(void* window, i32 id);
};

class ControlRouter {
  public:
    ControlRouter();
    ~ControlRouter();
    ControlRouter(const ControlRouter&) = delete;
    ControlRouter& operator=(const ControlRouter&) = delete;

    // Ids outside 0x200..0xFFF are ignored: they would file a handler past
    // the tables.
    void SetControlHandler(ControlHandler handler, u32 controlId);
    ControlHandler GetControlHandler(u32 controlId) const;
    // Ids of 2048 and above are ignored.
    void SetHotKeyHandler(void* window, HotKeyHandler handler, u32 hotKeyId);
    HotKeyHandler GetHotKeyHandler(u32 hotKeyId) const;

    void DispatchHotKey(std::uintptr_t hotKeyId);
    void DispatchCommand(std::uintptr_t wParam);
    void DispatchNotify(std::uintptr_t controlId, std::intptr_t header);
    void DispatchScroll(void* control, std::uintptr_t wParam);

    std::intptr_t GetLastParam() const { return lastParam; }
    i32 GetLastMessage() const { return lastMessage; }

    // The Windows target installs its port before any control exists; the
    // game runs without one (it has no controls).
    void SetWindowPort(const WindowPort* port) { windowPort = port; }

    // The parameter may be a notification header's address, so it is as
    // wide as a pointer.
    std::intptr_t lastParam = 0;
    i32 lastMessage = 0;

  private:
    void CallControlHandler(u32 controlId) const;

    std::unique_ptr<ControlHandler[]> controlHandlers[CONTROL_INDEX_COUNT];
    HotKeyHandler hotKeyHandlers[HOT_KEY_COUNT] = {};
    void* hotKeyWindows[HOT_KEY_COUNT] = {};
    const WindowPort* windowPort = nullptr;
};

extern ControlRouter controlRouter;
