/*
 * Drives the shell's message loop from a test, on a manual clock that RunTicks moves. Start sets
 * the shell up and puts a counting wrapper around its idle handler; RunIdlePass repeats loop
 * passes until that wrapper has run, and RunTicks builds each frame tick from such passes. Once a
 * pass reports the end of the loop, ended_ stops further ones.
 */
#include "support/headless_shell.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio.h"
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
    if (pulledSet_) platform::audio::SetPulledMode(wasPulled_);
}

void HeadlessShell::Start(Mode mode) {
    if (mode == Mode::Game) {
        if (platform::audio::IsOnDevice()) {
            ADD_FAILURE() << "the sound output of this test program is open on a sound card (opened by a "
                             "test outside the headless shell): the game is not started";
            ended_ = true;
            return;
        }
        // Saved on the first start only: a second one would otherwise save the pulled mode this
        // shell set itself.
        if (!pulledSet_) wasPulled_ = platform::audio::IsPulledMode();
        pulledSet_ = true;
        platform::audio::SetPulledMode(true);
    }
    StoreCommandLine("");
    SetShellDefaults();
    SetUpApplication();
    if (mode == Mode::ShellOnly) {
        gameLoop.initHook = nullptr;
        gameLoop.currentScene = nullptr;
        gameLoop.preFrameHook = nullptr;
        gameLoop.postFrameHook = nullptr;
        gameLoop.idleHook = nullptr;
        shellHooks.exitHook = nullptr;
        messageHandlers[platform::WM_CLOSE] = nullptr;
    }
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

// One pass need not reach the idle handler, hence the loop until idleRan is set or the shell has
// ended.
bool HeadlessShell::RunIdlePass() {
    idleRan = false;
    while (!idleRan && !ended_) {
        if (!RunMessageLoopPass(&exitCode_)) ended_ = true;
    }
    return !ended_;
}

u32 HeadlessShell::RunTicks(u32 n) {
    u32 ticks = 0;
    while (ticks < n && !ended_) {
        // As in a real run, the devices are polled between two ticks: one
        // idle pass just before the tick is due, then the pass that ticks.
        u32 due = nextTickTime - tickCarry;
        // With the next tick at 1016, no carry and the clock at 1000, the difference is -16: the
        // clock goes to 1015 for the polling pass, then to 1016 for the tick. The signed cast
        // keeps the comparison right when the u32 time wraps round.
        if (static_cast<i32>(platform::TimeGetTime() - due) < -1) {
            platform::SetManualTime(due - 1);
            if (!RunIdlePass()) break;
        }
        // A clock already at or past the due time is left alone, not set back.
        if (static_cast<i32>(platform::TimeGetTime() + tickCarry - nextTickTime) < 0)
            platform::SetManualTime(due);
        u32 before = nextTickTime;
        if (!RunIdlePass()) break;
        if (nextTickTime != before)
            ++ticks;
        else
            break; // nothing due after all: the loop is not ticking
    }
    return ticks;
}

void HeadlessShell::Finish() {
    if (!started_ || finished_) return;
    // Set before the hook runs, so a Finish called from within it, or later by the destructor,
    // does nothing.
    finished_ = true;
    if (shellHooks.exitHook) shellHooks.exitHook();
}

} // namespace test_support
