// Runs the real shell headless: SDL's offscreen video driver, the manual
// clock, the executable's folder pointed at a test folder. Integration tests
// start the game through it and step it tick by tick.
#pragma once

#include <string>

#include "types.h"

namespace test_support {

class HeadlessShell {
  public:
    // exeDirectory: where the game looks for its files ("" keeps the real one).
    explicit HeadlessShell(const std::string& exeDirectory = "");
    ~HeadlessShell();
    HeadlessShell(const HeadlessShell&) = delete;
    HeadlessShell& operator=(const HeadlessShell&) = delete;

    enum class Mode {
        Game,      // the game's own hooks: start-up, scenes, close, shut-down
        ShellOnly, // the shell alone: no game hooks, no first scene
    };
    // The entry's start-up: defaults, the game's configuration, the main
    // window with its after-create hook. The loop is then driven by RunTicks.
    void Start(Mode mode = Mode::Game);
    // Runs message passes until n frame ticks have run or the loop has
    // ended; each tick is made due by moving the manual clock to it.
    // Returns the ticks run.
    u32 RunTicks(u32 n);
    // Dispatches what is queued without running a tick; false once WM_QUIT
    // has been taken.
    bool Pump();
    bool Ended() const { return ended_; }
    i32 ExitCode() const { return exitCode_; }
    // Runs the exit hook as the entry does after its loop (once).
    void Finish();

  private:
    bool RunIdlePass();
    bool started_ = false;
    bool ended_ = false;
    bool finished_ = false;
    i32 exitCode_ = 0;
};

} // namespace test_support
