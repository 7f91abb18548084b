#include "shell/control_router.h"

void ControlRouter::DispatchHotKey(platform::WPARAM) {
    lastParam = 0;
    lastMessage = static_cast<i32>(platform::WM_HOTKEY);
}

void ControlRouter::DispatchCommand(platform::WPARAM wParam) {
    lastParam = static_cast<i32>(wParam);
    lastMessage = static_cast<i32>(platform::WM_COMMAND);
}

void ControlRouter::DispatchNotify(platform::WPARAM, platform::LPARAM header) {
    lastParam = static_cast<i32>(header);
    lastMessage = static_cast<i32>(platform::WM_NOTIFY);
}

void ControlRouter::DispatchScroll(platform::HWND, platform::WPARAM) {
    // The game has no child controls, so no scroll bar to move.
}
