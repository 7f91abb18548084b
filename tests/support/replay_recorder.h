// Records a replay script from a run of the game: the merged keyboard and
// controller state each tick read, the Escape key and the close box of the
// window between two ticks, and the seed the run started from. Replaying
// the script gives the recorded run again, tick for tick.
//
//     ReplayRecorder recorder(seed);   before the main window is made
//     CreateMainWindow();              (or a test's Start)
//     recorder.Install();              around the game's own hooks
//     ... the message loop, until the game ends ...
//     ReplayScript script = recorder.Finish();
#pragma once

#include "shell/message_loop.h"
#include "support/replay_script.h"
#include "types.h"

namespace test_support {

class ReplayRecorder {
  public:
    // Starts as a fresh process does, with the calendar held at seed: the
    // game's tick counter starts from it as a replay's will.
    explicit ReplayRecorder(u32 seed) : ReplayRecorder(seed, seed) {}
    // The same with the calendar held at time, as a script's time line
    // holds it apart from its seed.
    ReplayRecorder(u32 seed, u32 time);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    // Once the main window exists: seeds the generator as the shell's entry
    // does, notes the controller the game found and wraps the frame hooks
    // and the key and close handlers.
    void Install();
    // Puts the game's hooks back and gives the script (data and system
    // file are the caller's to fill in).
    ReplayScript Finish();
    u32 Ticks() const { return tick_; }

  private:
    static void PreFrame();
    static void PostFrame();
    static void KeyDown(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
    static void Close(HWND window, u32 message, WPARAM wParam, LPARAM lParam);

    ReplayScript script_;
    ReplayInput last_;
    u32 tick_ = 0;
    bool inTick_ = false;
    bool inKeyDown_ = false;
    bool escape_ = false; // since the last tick
    bool close_ = false;
    bool installed_ = false;
    void (*realPreFrame_)() = nullptr;
    void (*realPostFrame_)() = nullptr;
    MessageHandler realKeyDown_ = nullptr;
    MessageHandler realClose_ = nullptr;
};

} // namespace test_support
