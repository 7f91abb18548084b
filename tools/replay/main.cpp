// Plays replay scripts headless and records them from real runs.
//
//   replay play SCRIPT [--drawing] [--trace] [--digest N,N,...]
//       Plays the script from a fresh start on the manual clock and prints
//       the digests after the chosen ticks and at the end; --trace (which
//       draws) prints the frame trace after them.
//   replay record SCRIPT [--data demo|FOLDER] [--system FILE]
//       Starts the game in its window on the real clock, in a fresh folder
//       made as a replay makes it, and writes what each tick read from the
//       keyboard and the controller to SCRIPT when the game ends.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/crt.h"
#include "platform/files.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/replay.h"
#include "support/replay_recorder.h"
#include "support/replay_script.h"
#include "support/temp_dir.h"

namespace {

using test_support::ReplayInput;
using test_support::ReplayScript;

int Usage() {
    std::fprintf(stderr, "usage: replay play SCRIPT [--drawing] [--trace] [--digest N,N,...]\n"
                         "       replay record SCRIPT [--data demo|FOLDER] [--system FILE]\n");
    return 2;
}

int Play(const std::string& path, int argc, char** argv) {
    std::string error;
    ReplayScript script;
    test_support::ReplayOptions options;
    if (!test_support::LoadReplayFile(path, &script, &options, &error)) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--drawing") {
            options.drawing = true;
        } else if (arg == "--trace") {
            options.drawing = options.trace = true;
        } else if (arg == "--digest" && i + 1 < argc) {
            std::string list = argv[++i];
            for (size_t at = 0; at < list.size();) {
                size_t comma = list.find(',', at);
                std::string item =
                    list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                char* stop = nullptr;
                unsigned long tick = std::strtoul(item.c_str(), &stop, 10);
                if (item.empty() || *stop || tick == 0 || tick > 0xFFFFFFFFul) return Usage();
                options.digestTicks.push_back(static_cast<u32>(tick));
                at = comma == std::string::npos ? list.size() : comma + 1;
            }
        } else {
            return Usage();
        }
    }
    test_support::ReplayResult result = test_support::PlayReplay(script, options);
    if (!result.ok) {
        std::fprintf(stderr, "replay: %s\n", result.error.c_str());
        return 1;
    }
    std::fputs(test_support::FormatDigests(result).c_str(), stdout);
    if (options.trace) std::fputs(("@ trace\n" + test_support::FormatTrace(result.trace)).c_str(), stdout);
    return 0;
}

int Record(const std::string& path, int argc, char** argv) {
    ReplayScript script;
    for (int i = 0; i + 1 < argc; i += 2) {
        std::string arg = argv[i];
        if (arg == "--data")
            script.data = argv[i + 1];
        else if (arg == "--system")
            script.system = argv[i + 1];
        else
            return Usage();
    }
    if (argc % 2) return Usage();
    if (script.data.empty()) script.data = "demo";

    test_support::TempDir folder("vostrelane-record");
    std::string error;
    // Paths on the command line are from the working folder.
    ReplayScript resolved = script;
    auto fromHere = [](const std::string& p) {
        return p.empty() || p == "demo" ? p : std::filesystem::absolute(p).string();
    };
    resolved.data = fromHere(script.data);
    resolved.system = fromHere(script.system);
    if (!test_support::PrepareReplayFolder(resolved, "", folder.path(), &error)) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 1;
    }
    platform::SetExeDirectory(folder.path().c_str());

    // The start a replay repeats: the calendar second the tick counter
    // starts from and the seed are one reading of the clock, as in the
    // shell's own entry.
    test_support::ReplayRecorder recorder(platform::CalendarTime());
    StoreCommandLine("");
    SetShellDefaults();
    SetUpApplication();
    CreateMainWindow();
    recorder.Install();
    i32 exitCode = 0;
    while (RunMessageLoopPass(&exitCode)) {
    }
    ReplayScript recorded = recorder.Finish();
    if (shellHooks.exitHook) shellHooks.exitHook();
    platform::ShutDownVideo();
    // Written relative to the script, as its reader takes them.
    std::filesystem::path scriptFolder = std::filesystem::absolute(path).parent_path();
    auto fromScript = [&scriptFolder](const std::string& p) {
        return p.empty() || p == "demo" ? p : std::filesystem::relative(p, scriptFolder).string();
    };
    recorded.data = fromScript(resolved.data);
    recorded.system = fromScript(resolved.system);

    std::ofstream out(path, std::ios::binary);
    out << "# Recorded from a run of " << recorder.Ticks() << " ticks.\n"
        << test_support::FormatReplayScript(recorded);
    if (!out) {
        std::fprintf(stderr, "replay: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("%s: %u ticks, %zu changes of input\n", path.c_str(), recorder.Ticks(),
                recorded.changes.size());
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    if (command == "play") return Play(argv[2], argc - 3, argv + 3);
    if (command == "record") return Record(argv[2], argc - 3, argv + 3);
    return Usage();
}
