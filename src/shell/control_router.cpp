#include "shell/control_router.h"

namespace {
// The message numbers the router records (the window system's own).
constexpr i32 MESSAGE_NOTIFY = 0x004E;
constexpr i32 MESSAGE_COMMAND = 0x0111;
constexpr i32 MESSAGE_VSCROLL = 0x0115;
constexpr i32 MESSAGE_HOTKEY = 0x0312;

constexpr u16 CONTROL_ID_END = 0x1000;
constexpr i32 SCROLL_PAGE = 3;

// The control key: (id - 0x200) as 16 bits; its low byte picks the array,
// its high byte the kind.
u16 ControlKey(u32 controlId) {
    return static_cast<u16>(controlId - CONTROL_ID_FIRST);
}
} // namespace

i32 NextScrollPosition(const ScrollState& state, u16 scrollCode) {
    i32 position = state.position;
    switch (scrollCode) {
    case SCROLL_LINE_UP:
        if (position > state.minimum) --position;
        break;
    case SCROLL_LINE_DOWN:
        if (position < state.maximum) ++position;
        break;
    case SCROLL_PAGE_UP:
        position = position - state.minimum < SCROLL_PAGE ? state.minimum : position - SCROLL_PAGE;
        break;
    case SCROLL_PAGE_DOWN:
        position = state.maximum - position < SCROLL_PAGE ? state.maximum : position + SCROLL_PAGE;
        break;
    case SCROLL_THUMB_POSITION:
    case SCROLL_THUMB_TRACK:
        position = state.trackPosition;
        break;
    case SCROLL_TOP:
        position = state.minimum;
        break;
    case SCROLL_BOTTOM:
        position = state.maximum;
        break;
    default:
        break;
    }
    return position;
}

ControlRouter::ControlRouter() {
    for (auto& handlers : controlHandlers)
        handlers = std::make_unique<ControlHandler[]>(CONTROL_KIND_COUNT);
}

ControlRouter::~ControlRouter() {
    for (u32 id = 0; id < HOT_KEY_COUNT; ++id) {
        if (!hotKeyHandlers[id]) continue;
        if (windowPort && windowPort->unregisterHotKey)
            windowPort->unregisterHotKey(hotKeyWindows[id], static_cast<i32>(id));
        hotKeyHandlers[id] = nullptr;
    }
}

void ControlRouter::SetControlHandler(ControlHandler handler, u32 controlId) {
    if (controlId < CONTROL_ID_FIRST || controlId >= CONTROL_ID_END) return;
    const u16 key = ControlKey(controlId);
    controlHandlers[key & 0xFF][key >> 8] = handler;
}

ControlHandler ControlRouter::GetControlHandler(u32 controlId) const {
    const u16 key = ControlKey(controlId);
    if ((key >> 8) >= CONTROL_KIND_COUNT || !controlHandlers[key & 0xFF]) return nullptr;
    return controlHandlers[key & 0xFF][key >> 8];
}

void ControlRouter::SetHotKeyHandler(void* window, HotKeyHandler handler, u32 hotKeyId) {
    if (hotKeyId >= HOT_KEY_COUNT) return;
    hotKeyHandlers[hotKeyId] = handler;
    hotKeyWindows[hotKeyId] = window;
}

HotKeyHandler ControlRouter::GetHotKeyHandler(u32 hotKeyId) const {
    return hotKeyId < HOT_KEY_COUNT ? hotKeyHandlers[hotKeyId] : nullptr;
}

void ControlRouter::CallControlHandler(u32 controlId) const {
    if (ControlHandler handler = GetControlHandler(controlId)) handler();
}

void ControlRouter::DispatchHotKey(std::uintptr_t hotKeyId) {
    lastParam = 0;
    lastMessage = MESSAGE_HOTKEY;
    // System hot keys arrive with negative ids, which read as huge here.
    if (hotKeyId < HOT_KEY_COUNT && hotKeyHandlers[hotKeyId]) hotKeyHandlers[hotKeyId]();
}

void ControlRouter::DispatchCommand(std::uintptr_t wParam) {
    lastParam = static_cast<std::intptr_t>(wParam);
    lastMessage = MESSAGE_COMMAND;
    CallControlHandler(static_cast<u16>(wParam & 0xFFFF));
}

void ControlRouter::DispatchNotify(std::uintptr_t controlId, std::intptr_t header) {
    lastParam = header;
    lastMessage = MESSAGE_NOTIFY;
    CallControlHandler(static_cast<u16>(controlId & 0xFFFF));
}

void ControlRouter::DispatchScroll(void* control, std::uintptr_t wParam) {
    const u16 code = static_cast<u16>(wParam & 0xFFFF);
    const u16 id = windowPort && windowPort->getControlId ? windowPort->getControlId(control) : 0;
    // Recorded for every control, not only for the scroll bars: an up-down
    // control sends a notification first, and its handler must not read that
    // notification's header, long gone, on the scroll call that follows.
    // Horizontal scrolls are recorded as vertical ones too; handlers read the
    // position from their control.
    lastParam = code == SCROLL_END ? 1 : 0;
    lastMessage = MESSAGE_VSCROLL;
    if (id >= SCROLL_BAR_ID_FIRST && id <= SCROLL_BAR_ID_LAST && windowPort) {
        ScrollState state;
        if (windowPort->getScrollState) windowPort->getScrollState(control, &state);
        if (windowPort->setScrollPosition)
            windowPort->setScrollPosition(control, NextScrollPosition(state, code));
    }
    CallControlHandler(id);
}
