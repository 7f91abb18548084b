// Routes the notifications of controls, menus and hot keys to the handlers
// filed for them. The game itself files none, so every dispatch here finds
// nothing; the window framework files its handlers when it is built.
#pragma once

#include "platform/window.h"
#include "types.h"

class ControlRouter {
  public:
    void DispatchHotKey(platform::WPARAM hotKeyId);
    void DispatchCommand(platform::WPARAM wParam);
    void DispatchNotify(platform::WPARAM controlId, platform::LPARAM header);
    void DispatchScroll(platform::HWND control, platform::WPARAM wParam);

    i32 GetLastParam() const { return lastParam; }
    i32 GetLastMessage() const { return lastMessage; }

    i32 lastParam = 0;
    i32 lastMessage = 0;
};

extern ControlRouter controlRouter;
