// The process entry: the shell's entry with the command line joined as one
// text (the game reads nothing from it).
#include <string>

#include "platform/window.h"
#include "shell/message_loop.h"

int main(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    int code = WinMain(nullptr, nullptr, line.c_str(), platform::SW_SHOWNORMAL);
    platform::ShutDownVideo();
    return code;
}
