#include "support/full_disk.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace test_support {

int ExitCodeOnFullDisk(u64 room, const std::function<int()>& body, std::string* said) {
    // A pipe, not a file: the limit is on files, and stderr must get through.
    int heard[2] = {-1, -1};
    if (said && pipe(heard) != 0) return -1;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        if (said) {
            close(heard[0]);
            close(heard[1]);
        }
        return -1;
    }
    if (child == 0) {
        if (said) {
            close(heard[0]);
            if (dup2(heard[1], STDERR_FILENO) < 0) _exit(101);
            close(heard[1]);
        }
        // The write that crosses the limit fails instead of ending the child.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
        _exit(body());
    }
    if (said) {
        close(heard[1]);
        said->clear();
        char buffer[4096];
        for (;;) {
            ssize_t n = read(heard[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            said->append(buffer, static_cast<size_t>(n));
        }
        close(heard[0]);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace test_support
