// The built game run as a process of its own, as a player starts it. The
// child always gets a lock folder of its own (its XDG_RUNTIME_DIR), so a copy
// of the game running on the same machine never turns it into a second copy.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct GameStart {
    // The program and its arguments: the game, or a wrapper that starts it.
    std::vector<std::string> command;
    std::string lockFolder; // must be given
    std::vector<std::string> unset;
    std::vector<std::pair<std::string, std::string>> set;
    // A terminate signal after this long, as the desktop's close would send
    // it; below 0 the game is left to end by itself.
    int endAfterMs = -1;
    // A terminate signal as soon as this holds of the running game (given
    // its process id), asked as it runs: for a close that comes once the
    // game has reached what a test waits for.
    std::function<bool(int)> endWhen;
    int timeoutMs = 30000;
    bool captureOutput = false; // standard output too, into errors
};

struct GameRun {
    bool ended = false; // by itself or on the signal, within the time
    int exitCode = -1;  // -1 when it did not end with an exit code
    std::string errors; // all it wrote on stderr
};

GameRun RunGame(const GameStart& start);

// Lines of a text, without their line ends (a last line without one counts).
std::vector<std::string> Lines(const std::string& text);

} // namespace test_support
