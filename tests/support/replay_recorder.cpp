#include "support/replay_recorder.h"

#include "base/game_globals.h"
#include "input/input_devices.h"
#include "platform/crt.h"
#include "shell/game_loop.h"

namespace test_support {

namespace {
ReplayRecorder* active = nullptr;
} // namespace

ReplayRecorder::ReplayRecorder(u32 seed, u32 time) {
    script_.seed = seed;
    script_.timeGiven = time != seed;
    script_.time = time;
    platform::FixCalendarTime(true, time);
    platform::SeedRandom(1);
}

ReplayRecorder::~ReplayRecorder() {
    if (installed_) Finish();
    platform::FixCalendarTime(false);
}

void ReplayRecorder::Install() {
    platform::SeedRandom(script_.seed);
    // The controller the game found at its start, which the replay attaches.
    const char* pad = gameGlobals.controllerName[0]
                          ? gameGlobals.controllerName
                          : (inputDevices.GetJoystickCount() ? inputDevices.GetJoystickName(0) : "");
    if (pad[0]) {
        script_.pad = true;
        script_.padName = pad;
    }
    realPreFrame_ = gameLoop.preFrameHook;
    realPostFrame_ = gameLoop.postFrameHook;
    realKeyDown_ = messageHandlers[platform::WM_KEYDOWN];
    realClose_ = messageHandlers[platform::WM_CLOSE];
    gameLoop.preFrameHook = PreFrame;
    gameLoop.postFrameHook = PostFrame;
    messageHandlers[platform::WM_KEYDOWN] = KeyDown;
    messageHandlers[platform::WM_CLOSE] = Close;
    active = this;
    installed_ = true;
}

ReplayScript ReplayRecorder::Finish() {
    if (installed_) {
        gameLoop.preFrameHook = realPreFrame_;
        gameLoop.postFrameHook = realPostFrame_;
        messageHandlers[platform::WM_KEYDOWN] = realKeyDown_;
        messageHandlers[platform::WM_CLOSE] = realClose_;
        active = nullptr;
        installed_ = false;
    }
    ReplayScript script = script_;
    script.end = tick_;
    // A close after the last tick: the replay takes it before the next one.
    if (escape_ || close_) {
        ReplayInput last = last_;
        last.escape = escape_;
        last.close = close_ && !escape_;
        script.changes.push_back({tick_ + 1, last});
        script.end = tick_ + 1;
    }
    return script;
}

// The tick's merged input, before the game reads it.
void ReplayRecorder::PreFrame() {
    ReplayRecorder& r = *active;
    ++r.tick_;
    r.inTick_ = true;
    ReplayInput now = InputFromDevices(inputDevices);
    now.escape = r.escape_;
    now.close = r.close_ && !r.escape_;
    r.escape_ = r.close_ = false;
    r.script_.NoteInput(r.tick_, now);
    r.last_ = now;
    if (r.realPreFrame_) r.realPreFrame_();
}

void ReplayRecorder::PostFrame() {
    ReplayRecorder& r = *active;
    if (r.realPostFrame_) r.realPostFrame_();
    r.inTick_ = false;
}

// Escape and the close box reach the game as messages between two ticks;
// a close the game sends itself from inside a tick (the title's quit) or
// for the Escape key is the game's own doing.
void ReplayRecorder::KeyDown(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    ReplayRecorder& r = *active;
    if (window == mainWindow && wParam == platform::VK_ESCAPE && !r.inTick_) r.escape_ = true;
    r.inKeyDown_ = true;
    MessageHandler real = r.realKeyDown_;
    if (real) real(window, message, wParam, lParam);
    if (active) active->inKeyDown_ = false;
}

void ReplayRecorder::Close(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    ReplayRecorder& r = *active;
    if (window == mainWindow && !r.inTick_ && !r.inKeyDown_) r.close_ = true;
    MessageHandler real = r.realClose_;
    if (real) real(window, message, wParam, lParam);
}

} // namespace test_support
