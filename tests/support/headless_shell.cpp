#include "support/headless_shell.h"

#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"

namespace test_support {
namespace {
bool idleRan = false;
void (*realIdle)() = nullptr;
void CountingIdle() {
    idleRan = true;
    if (realIdle) realIdle();
}
} // namespace

HeadlessShell::HeadlessShell(const std::string& exeDirectory) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!exeDirectory.empty()) platform::SetExeDirectory(exeDirectory.c_str());
    platform::UseManualClock(true);
    platform::SetManualTime(1000);
    platform::ResetMessageQueue();
}

HeadlessShell::~HeadlessShell() {
    Finish();
    if (platform::IsWindow(mainWindow)) platform::DestroyWindow(mainWindow);
    mainWindow = nullptr;
    platform::ResetMessageQueue();
    platform::UseManualClock(false);
}

void HeadlessShell::Start() {
    StoreCommandLine("");
    SetShellDefaults();
    SetUpApplication();
    CreateMainWindow();
    realIdle = shellHooks.idleHandler;
    shellHooks.idleHandler = CountingIdle;
    started_ = true;
}

bool HeadlessShell::Pump() {
    if (ended_) return false;
    platform::Msg msg;
    while (platform::PeekMessage(&msg, false)) {
        if (!RunMessageLoopPass(&exitCode_)) {
            ended_ = true;
            return false;
        }
    }
    return true;
}

u32 HeadlessShell::RunTicks(u32 n) {
    u32 ticks = 0;
    while (ticks < n && !ended_) {
        if (static_cast<i32>(platform::TimeGetTime() + tickCarry - nextTickTime) < 0)
            platform::SetManualTime(nextTickTime - tickCarry);
        u32 before = nextTickTime;
        idleRan = false;
        // Messages first, then the idle pass that ticks.
        while (!idleRan && !ended_) {
            if (!RunMessageLoopPass(&exitCode_)) ended_ = true;
        }
        if (nextTickTime != before) ++ticks;
        else break; // nothing due after all: the loop is not ticking
    }
    return ticks;
}

void HeadlessShell::Finish() {
    if (!started_ || finished_) return;
    finished_ = true;
    if (shellHooks.exitHook) shellHooks.exitHook();
}

} // namespace test_support
