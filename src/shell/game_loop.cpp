#include "shell/game_loop.h"

#include "platform/clock.h"
#include "screens/title.h"
#include "shell/startup.h"

u32 nextTickTime = 0;
u32 tickCarry = 0;

namespace {
// Idle handlers return nothing; the shell's table keeps that shape.
void TickGameLoopIdle() {
    TickGameLoop();
}

// Due once the clock has reached the due time. The unsigned test alone
// would miss a due time passed just before the clock's 2^32 wrap and wait
// for the clock to come round again; the signed difference catches that
// case, and the unsigned test keeps the first pass (due time 0) ticking at
// once whatever the clock reads.
bool TickDue(u32 now) {
    return nextTickTime <= now || static_cast<i32>(now - nextTickTime) >= 0;
}
} // namespace

void SetGameLoopDefaults() {
    nextTickTime = 0;
    tickCarry = 0;
    gameLoop.fullScreen = 0;
    gameLoop.frameInterval = 25;
    gameLoop.initHook = nullptr;
    gameLoop.currentScene = nullptr;
    gameLoop.idleHook = nullptr;
    gameLoop.keyDownHook = nullptr;
    windowSettings.messageMode = 1;
    shellHooks.afterCreateHook = RunInitHook;
    shellHooks.idleHandler = TickGameLoopIdle;
}

void ConfigureApplication() {
    gameLoop.fullScreen = 1;
    gameLoop.frameInterval = 40;
    gameLoop.initHook = InitGame;
    gameLoop.currentScene = SetupTitleScene;
    gameLoop.preFrameHook = ReadFrameInput;
    gameLoop.postFrameHook = FinishFrame;
    gameLoop.idleHook = PollInput;
    gameLoop.keyDownHook = nullptr;
    windowSettings.messageMode = 1;
    windowSettings.title = "Vostrelane";
    shellHooks.exitHook = ShutDownGame;
    mainWindowClass.background = 0; // the stock black brush
    mainWindowClass.icon = 105;
    messageHandlers[platform::WM_KEYDOWN] = HandleKeyDown;
    messageHandlers[platform::WM_CLOSE] = HandleClose;
}

void SetUpApplication() {
    SetGameLoopDefaults();
    ConfigureApplication();
    if (gameLoop.fullScreen == 1) messageHandlers[platform::WM_SETCURSOR] = HandleSetCursor;
}

void RunInitHook() {
    if (gameLoop.initHook) gameLoop.initHook();
    if (gameLoop.fullScreen == 1) platform::ShowCursor(false);
}

bool TickGameLoop() {
    bool ticked = false;
    u32 now = platform::TimeGetTime() + tickCarry;
    if (TickDue(now)) {
        nextTickTime = now + gameLoop.frameInterval;
        if (nextTickTime < now) {
            nextTickTime += gameLoop.frameInterval;
            tickCarry = gameLoop.frameInterval;
        } else {
            tickCarry = 0;
        }
        if (gameLoop.preFrameHook) gameLoop.preFrameHook();
        if (gameLoop.currentScene) gameLoop.currentScene();
        if (gameLoop.postFrameHook) gameLoop.postFrameHook();
        ticked = true;
    }
    if (gameLoop.idleHook) gameLoop.idleHook();
    return ticked;
}

u32 TimeUntilNextTick() {
    u32 now = platform::TimeGetTime() + tickCarry;
    if (TickDue(now)) return 0;
    u32 left = nextTickTime - now;
    return left < gameLoop.frameInterval ? left : gameLoop.frameInterval;
}

void HandleKeyDown(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    if (window == mainWindow && wParam == platform::VK_ESCAPE)
        platform::SendMessage(window, platform::WM_CLOSE, 0, 0);
    if (gameLoop.keyDownHook) gameLoop.keyDownHook(window, message, wParam, lParam);
}

void HandleSetCursor(HWND, u32, WPARAM, LPARAM) {
    if (gameLoop.fullScreen) {
        platform::ShowCursor(false);
    } else {
        messageHandlers[platform::WM_SETCURSOR] = nullptr;
        platform::ShowCursor(true);
    }
}
