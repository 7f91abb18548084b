// The shell's state that the subsystems below its start-up read and set:
// the main window and its placement, and the frame loop's configuration with
// the scene routine it calls each tick. The shell's start-up fills them in;
// the loops that use them live there too.
#pragma once

#include "platform/window.h"
#include "types.h"

using platform::HWND;
using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

using MessageHandler = void (*)(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
using SceneRoutine = void (*)();

struct WindowSettings {
    const char* title = nullptr;
    u8 messageMode = 0; // 0 blocking loop, 1 polling loop with the idle handler
    i16 x = 0, y = 0, width = 0, height = 0;
    i32 showCommand = 0;
    u32 style = 0;
};

struct GameLoopConfig {
    u8 fullScreen = 0;
    u16 frameInterval = 0;
    void (*initHook)() = nullptr;
    SceneRoutine currentScene = nullptr;
    void (*preFrameHook)() = nullptr;
    void (*postFrameHook)() = nullptr;
    void (*idleHook)() = nullptr;
    MessageHandler keyDownHook = nullptr;
};

// The game's global objects are each defined by their own subsystem, and
// built in this order before the entry runs (and destroyed in the reverse
// order after it returns) whatever order the libraries are linked in: a
// device outlives everything that releases resources through it.
namespace global_order {
constexpr int CONTROL_ROUTER = 1001;
constexpr int INSTANCE_GUARD = 1002;
constexpr int GRAPHICS_DEVICE = 1003;
constexpr int SOUND_DEVICE = 1004;
constexpr int MUSIC_PLAYER = 1005;
constexpr int INPUT_DEVICES = 1006;
constexpr int GAME_DATA_LOADER = 1007;
constexpr int SCREEN = 1008;
constexpr int SOUND_EFFECT_POOL = 1009;
constexpr int CONTROLLER = 1010;
constexpr int FIELD_OBJECT_LAYER = 1011;
constexpr int SPARE_OBJECT_LAYER = 1012;
constexpr int EVENT_INTERPRETER = 1013;
} // namespace global_order

extern HWND mainWindow;
extern WindowSettings windowSettings;
extern GameLoopConfig gameLoop;
