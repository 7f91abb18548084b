// Runs the real shell headless: SDL's offscreen video driver, the manual
// clock, the executable's folder pointed at a test folder. Integration tests
// start the game through it and step it tick by tick.
//
// The game it starts mixes its sound pulled, never on a sound card: the
// game keeps its sound output open for the life of the process, and a card
// mixes on a clock of its own, so one game on a card would change every
// later game of the same test program and leave replays unplayable. A
// start in a process whose sound is already on a card fails the test.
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
    // window with its after-create hook, on pulled sound (set back when the
    // shell goes). The loop is then driven by RunTicks.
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
    bool pulledSet_ = false;
    bool wasPulled_ = false;
    i32 exitCode_ = 0;
};

} // namespace test_support
