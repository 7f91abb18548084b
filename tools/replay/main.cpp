// Plays replay scripts headless and records them from real runs.
//
//   replay play SCRIPT [--drawing] [--trace] [--digest N,N,...]
//       Plays the script from a fresh start on the manual clock and prints
//       the digests after the chosen ticks and at the end; --trace (which
//       draws) prints the frame trace after them. Fails when the run does
//       not end where the script's expect line says.
//   replay record SCRIPT [--data demo|FOLDER] [--system FILE] [--save N FILE]
//       Starts the game in its window on the real clock, in a fresh folder
//       made as a replay makes it, and writes what each tick read from the
//       keyboard and the controller to SCRIPT when the game ends. A SCRIPT
//       that exists is played again: its seed, time, data, system file and
//       saves are the start, and its opening comment, digest ticks and
//       expect line are kept; the close that ends the recording is left out
//       (the run ends the tick before it) unless the script expects the
//       game to end. The new script is then played headless, as play plays
//       it, and fails as play does when it does not end where it was
//       expected to.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "gamedata/save_files.h"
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
    std::fprintf(stderr,
                 "usage: replay play SCRIPT [--drawing] [--trace] [--digest N,N,...]\n"
                 "       replay record SCRIPT [--data demo|FOLDER] [--system FILE] [--save N FILE]\n");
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
    if (!result.offRecord.empty()) {
        std::fprintf(stderr, "replay: %s\n", result.offRecord.c_str());
        return 1;
    }
    return 0;
}

// Plays the script at path as "replay play" does, in a process of its own,
// its digests left unprinted: this process still holds the recorded game's
// devices (its keyboard bound to the window that is gone, its sound output
// on the card, which no replay plays on), and a game started after it would
// not start as a fresh one. Gives play's exit code, or -1.
int PlayInAProcessOfItsOwn(const char* self, const std::string& path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string command = "play";
    char* args[] = {const_cast<char*>(self), command.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        std::fprintf(stderr, "replay: cannot start the play back of %s: %s\n", path.c_str(),
                     std::strerror(failed));
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Record(const char* self, const std::string& path, int argc, char** argv) {
    ReplayScript script;
    // Played again: the old script's start, with its paths from here.
    ReplayScript old;
    std::string oldText, comment;
    const bool again = test_support::ReadTextFile(path, &oldText);
    if (again) {
        std::string error;
        if (!test_support::ParseReplayScript(oldText, &old, &error)) {
            std::fprintf(stderr, "replay: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
        comment = test_support::OpeningComment(oldText);
        const std::filesystem::path from = std::filesystem::absolute(path).parent_path();
        auto fromOld = [&from](const std::string& p) {
            return p.empty() || p == "demo" || p[0] == '/' ? p : (from / p).string();
        };
        script.data = fromOld(old.data);
        script.system = fromOld(old.system);
        for (const ReplayScript::Save& save : old.saves)
            script.saves.push_back({save.slot, fromOld(save.file)});
    }
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc) {
            script.data = argv[++i];
        } else if (arg == "--system" && i + 1 < argc) {
            script.system = argv[++i];
        } else if (arg == "--save" && i + 2 < argc) {
            char* stop = nullptr;
            unsigned long slot = std::strtoul(argv[i + 1], &stop, 10);
            if (*stop || slot >= SAVE_FILE_LIMIT) return Usage();
            script.saves.push_back({static_cast<u32>(slot), argv[i + 2]});
            i += 2;
        } else {
            return Usage();
        }
    }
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
    for (ReplayScript::Save& save : resolved.saves)
        save.file = fromHere(save.file);
    if (!test_support::PrepareReplayFolder(resolved, "", folder.path(), &error)) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 1;
    }
    platform::SetExeDirectory(folder.path().c_str());

    // The start a replay repeats: the calendar second the tick counter
    // starts from and the seed, one reading of the clock as in the shell's
    // own entry. A script played again keeps its own, so that the game
    // draws the same numbers as it did for the old input.
    const u32 now = platform::CalendarTime();
    test_support::ReplayRecorder recorder(again ? old.seed : now, again ? old.StartTime() : now);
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
    recorded.saves = resolved.saves;
    for (ReplayScript::Save& save : recorded.saves)
        save.file = fromScript(save.file);
    if (again) {
        recorded.digestTicks = old.digestTicks;
        recorded.expect = old.expect;
        // The window closed to end the recording (its close box, or Escape,
        // which closes it) is not part of the run.
        if (!old.expect.ended && !recorded.changes.empty() &&
            (recorded.changes.back().input.close || recorded.changes.back().input.escape)) {
            recorded.end = recorded.changes.back().tick - 1;
            recorded.changes.pop_back();
        }
    }

    if (!test_support::WriteWholeFile(path,
                                      comment + "# Recorded from a run of " +
                                          std::to_string(recorder.Ticks()) + " ticks.\n" +
                                          test_support::FormatReplayScript(recorded),
                                      &error)) {
        std::fprintf(stderr, "replay: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %u ticks, %zu changes of input\n", path.c_str(), recorder.Ticks(),
                recorded.changes.size());
    if (!recorded.expect.Given()) return exitCode;
    std::fflush(stdout);
    // Played back as the tests will play it; play says why it fails.
    if (PlayInAProcessOfItsOwn(self, path) != 0) return 1;
    std::printf("%s: ends where it is expected to\n", path.c_str());
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    if (command == "play") return Play(argv[2], argc - 3, argv + 3);
    if (command == "record") return Record(argv[0], argv[2], argc - 3, argv + 3);
    return Usage();
}
