/*
 * Starts a command in a child process, waits for it to end and hands back its exit code and what
 * it wrote. The child's output goes to a file in a temporary folder, which is read once the child
 * is gone and then removed. Meanwhile a loop polls the child, sends one terminate signal on
 * request and kills it when its time is up.
 */
#include "support/game_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"

namespace test_support {

GameRun RunGame(const GameStart& start) {
    GameRun run;
    if (start.command.empty() || start.lockFolder.empty()) return run;
    std::string folder = platform::MakeTempDirectory("vostrelane-run");
    std::string errorsPath = folder + "stderr.txt";
    // Closed in the child by its exec: until then the child is a copy of
    // this process, holding its files and its signal handlers (a test that
    // started the game before has SDL's), so a terminate signal would be
    // taken by the copy's handler and lost, and the files it holds are not
    // the game's.
    int execed[2];
    if (pipe2(execed, O_CLOEXEC) != 0) return run;
    pid_t child = fork();
    if (child < 0) {
        close(execed[0]);
        close(execed[1]);
        return run;
    }
    if (child == 0) {
        close(execed[0]);
        for (const std::string& name : start.unset)
            unsetenv(name.c_str());
        for (const auto& [name, value] : start.set)
            setenv(name.c_str(), value.c_str(), 1);
        // Set after the caller's own variables, so the lock folder wins over an XDG_RUNTIME_DIR
        // among them.
        setenv("XDG_RUNTIME_DIR", start.lockFolder.c_str(), 1);
        int quiet = open("/dev/null", O_WRONLY);
        int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (quiet < 0 || errors < 0) _exit(127);
        // With captureOutput both streams share one open file and so one write position: neither
        // overwrites the other's text.
        dup2(start.captureOutput ? errors : quiet, 1);
        dup2(errors, 2);
        std::vector<char*> argv;
        for (const std::string& part : start.command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The read below ends only when no write end is left open, so the parent must drop its own
    // first.
    close(execed[1]);
    char none;
    // Nothing is ever written to the pipe: the read returns 0 once the child has run its exec or
    // exited, and is repeated when a signal interrupts it.
    while (read(execed[0], &none, 1) < 0 && errno == EINTR) {
    }
    close(execed[0]);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begun = Clock::now();
    bool signalled = false;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            run.ended = true;
            break;
        }
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count();
        if (!signalled && ((start.endAfterMs >= 0 && elapsed >= start.endAfterMs) ||
                           (start.endWhen && start.endWhen(child)))) {
            kill(child, SIGTERM);
            signalled = true;
        }
        if (elapsed >= start.timeoutMs) {
            kill(child, SIGKILL);
            // The blocking wait reaps the killed child; ended stays false and exitCode -1.
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A child that died of a signal has ended but keeps exitCode -1.
    if (run.ended && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    std::ifstream in(errorsPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    platform::RemoveTree(folder.c_str());
    return run;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

} // namespace test_support
