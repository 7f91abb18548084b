// The process entry: the shell's entry with the command line joined as one
// text (the game reads nothing from it).
#include <string>

#include "platform/window.h"
#include "shell/message_loop.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    int code = WinMain(nullptr, nullptr, line.c_str(), platform::SW_SHOWNORMAL);
    // A start that failed ends the process with a failure, not with the
    // quiet 0 of its close.
    if (code == 0) code = StartExitCode();
    platform::ShutDownVideo();
    return code;
}
