#include "support/replay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include "field/event_interpreter.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/crt.h"
#include "platform/encoding.h"
#include "platform/font.h"
#include "platform/gpu.h"
#include "platform/input.h"
#include "platform/window.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/game_digest.h"
#include "support/game_fixture.h"
#include "support/story_route.h"

namespace test_support {

namespace {

namespace fs = std::filesystem;

constexpr const char* SYSTEM_FILE = "Vostrelane_sys.vls";
constexpr const char* IDENTITY_FILE = "Vostrelane.vls";

// The replay being played: the frame hook reaches it through this.
struct Playback {
    const ReplayScript* script = nullptr;
    const ReplayOptions* options = nullptr;
    ReplayResult* result = nullptr;
    void (*realPostFrame)() = nullptr;
    u32 tick = 0; // the tick now running, 1 for the first
    ReplayInput held;
    size_t nextChange = 0; // the first change after the last tick asked for
    u32 pad = 0;
    u32 audioTime = 0;
    u64 audioCarry = 0;
    std::vector<u8> frame;
    DrawnWords* words = nullptr; // with a trace
};

Playback* playing = nullptr;

std::string Resolve(const std::string& folder, const std::string& path) {
    if (path.empty() || path[0] == '/' || folder.empty()) return path;
    return (fs::path(folder) / path).string();
}

// The data folders are linked, not copied: the game only reads them and
// writes its own files at the top of its folder, which is the test's.
bool LinkData(const std::string& source, const std::string& target, bool copyFiles, std::string* error) {
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        *error = "no data folder " + source;
        return false;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(source, ec)) {
        fs::path name = entry.path().filename();
        fs::path to = fs::path(target) / name;
        if (entry.is_directory(ec)) {
            fs::create_directory_symlink(fs::absolute(entry.path(), ec), to, ec);
        } else if (copyFiles && entry.is_regular_file(ec) && name != SYSTEM_FILE) {
            fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing, ec);
        }
        if (ec) {
            *error = "cannot bring " + entry.path().string() + " into the test folder: " + ec.message();
            return false;
        }
    }
    return true;
}

void ApplyInput(Playback& p, const ReplayInput& next) {
    if (next.keys != p.held.keys) {
        for (u32 key = 0; key < 256; ++key)
            if (next.keys.test(key) != p.held.keys.test(key))
                platform::InjectKeyState(static_cast<u8>(key), next.keys.test(key));
    }
    if (p.pad && !next.SameHeld(p.held)) {
        platform::FakeJoystickInput pad;
        pad.buttons = next.buttons;
        pad.hats[0] = next.hat;
        pad.axes[0] = StickTravel(next.stickX);
        pad.axes[1] = StickTravel(next.stickY);
        platform::SetFakeJoystickInput(p.pad, pad);
    }
    // Window presses are messages: taken before the tick runs.
    if (next.escape) platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
    if (next.close) platform::PostMessage(mainWindow, platform::WM_CLOSE, 0, 0);
    p.held = next;
}

// What the script holds at tick, walking its changes once over the run; with
// live input, what the caller gives for it.
ReplayInput HeldAt(Playback& p, u32 tick) {
    if (p.options->liveInput) {
        ReplayInput live = p.options->liveInput(tick);
        p.result->played.NoteInput(tick, live);
        return live;
    }
    const std::vector<ReplayChange>& changes = p.script->changes;
    while (p.nextChange < changes.size() && changes[p.nextChange].tick <= tick)
        ++p.nextChange;
    if (p.nextChange == 0) return ReplayInput{};
    ReplayInput held = changes[p.nextChange - 1].input;
    if (changes[p.nextChange - 1].tick != tick) held.escape = held.close = false;
    return held;
}

// The sound output keeps the time the manual clock has run.
void AdvanceSound(Playback& p) {
    u32 now = platform::TimeGetTime();
    u64 samples = static_cast<u64>(now - p.audioTime) * platform::audio::OUTPUT_RATE + p.audioCarry;
    p.audioTime = now;
    p.audioCarry = samples % 1000;
    if (samples >= 1000) platform::audio::Advance(static_cast<u32>(samples / 1000));
}

// After each tick's own post-frame work: the frame's hash, the sound's
// time, and the next tick's input, so that every poll between this tick and
// the next sees what the next tick holds.
void ReplayPostFrame() {
    Playback& p = *playing;
    if (p.options->trace && platform::ReadFrame(&p.frame))
        p.result->trace.push_back({p.tick, Fnv1a(p.frame.data(), p.frame.size()), p.words->Take()});
    if (p.realPostFrame) p.realPostFrame();
    AdvanceSound(p);
    ApplyInput(p, HeldAt(p, p.tick + 1));
}

// What the replay changes in the platform layer, put back at the end.
class PlatformModes {
  public:
    PlatformModes(bool drawing) {
        logicOnly_ = platform::IsLogicOnly();
        pulled_ = platform::audio::IsPulledMode();
        silent_ = platform::audio::IsSilentMode();
        platform::SetLogicOnly(!drawing);
        platform::audio::SetPulledMode(true);
        platform::audio::SetSilentMode(true);
    }
    ~PlatformModes() {
        platform::SetLogicOnly(logicOnly_);
        platform::audio::SetPulledMode(pulled_);
        platform::audio::SetSilentMode(silent_);
        platform::FixCalendarTime(false);
    }
    PlatformModes(const PlatformModes&) = delete;
    PlatformModes& operator=(const PlatformModes&) = delete;

  private:
    bool logicOnly_, pulled_, silent_;
};

} // namespace

DrawnWords::DrawnWords() {
    platform::WatchTextDraws(
        [](const char* text, i32 length, const platform::TextRect&, void* self) {
            static_cast<DrawnWords*>(self)->drawn_.push_back(
                platform::Cp932ToUtf8(std::string_view(text, static_cast<size_t>(length))));
        },
        this);
}

DrawnWords::~DrawnWords() {
    platform::WatchTextDraws(nullptr, nullptr);
}

FrameWords DrawnWords::Take() {
    if (!last_ || *last_ != drawn_) last_ = std::make_shared<const std::vector<std::string>>(drawn_);
    drawn_.clear();
    return last_;
}

std::string ReplayResult::DigestAt(u32 tick) const {
    for (const TickDigest& d : digests)
        if (d.tick == tick) return d.digest;
    return "";
}

bool PrepareReplayFolder(const ReplayScript& script, const std::string& scriptFolder,
                         const std::string& folder, std::string* error) {
    if (script.data == "demo") {
        if (!LinkData(DemoDataFolder(), folder, false, error)) return false;
    } else if (!script.data.empty()) {
        if (!LinkData(Resolve(scriptFolder, script.data), folder, true, error)) return false;
    }
    std::error_code ec;
    if (!fs::exists(folder + IDENTITY_FILE, ec) &&
        !WriteWholeFile(folder + IDENTITY_FILE, "ID=\"Vostrelane\"", error))
        return false;
    auto bring = [&](const std::string& file, const std::string& as, const char* what) {
        fs::copy_file(Resolve(scriptFolder, file), folder + as, fs::copy_options::overwrite_existing, ec);
        if (ec)
            *error = std::string("cannot copy the ") + what + " " + file + " to " + folder + as + ": " +
                     ec.message();
        return !ec;
    };
    if (!script.system.empty() && !bring(script.system, SYSTEM_FILE, "system file")) return false;
    for (const ReplayScript::Save& save : script.saves)
        if (!bring(save.file, "Vostrelane_data_" + std::to_string(save.slot) + ".vls", "save")) return false;
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error) {
    // Every call checked as it returns: a stream's buffer would take the
    // bytes and lose them at its close, and the file left short would be
    // blamed on what it holds.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int why = fd < 0 ? errno : 0;
    for (size_t done = 0; !why && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) why = n < 0 ? errno : EIO;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (fd >= 0 && ::close(fd) != 0 && !why) why = errno;
    if (!why) return true;
    if (error) *error = "cannot write " + path + ": " + std::strerror(why);
    return false;
}

std::string DemoDataFolder() {
    return fs::path(VOSTRELANE_GAME_EXECUTABLE).parent_path().string();
}

ReplayResult PlayReplay(const ReplayScript& script, const ReplayOptions& options) {
    ReplayResult result;
    if (options.trace && !options.drawing) {
        result.error = "a frame trace needs drawing on";
        return result;
    }
    // A sound output opened on a device earlier in this process mixes on its
    // own clock, which no replay can repeat.
    if (platform::audio::IsOnDevice()) {
        result.error =
            "the sound output is open on a sound card (opened earlier in this test program outside the "
            "headless shell, whose games mix pulled)";
        return result;
    }
    PlatformModes modes(options.drawing);
    auto game = std::make_unique<GameFixture>();
    const std::string folder = game->dir.path();
    if (!PrepareReplayFolder(script, options.scriptFolder, folder, &result.error)) return result;
    if (options.prepare) options.prepare(folder);

    Playback p;
    p.script = &script;
    p.options = &options;
    p.result = &result;
    platform::SetInputInjection(true);
    if (script.pad) p.pad = platform::AttachFakeJoystick(script.padName.c_str());
    platform::FixCalendarTime(true, script.StartTime());
    // As a fresh process: the generator's first state during start-up, the
    // seed once the main window exists.
    platform::SeedRandom(1);
    game->Start();
    platform::SeedRandom(script.seed);
    if (options.liveInput) {
        result.played = script;
        result.played.changes.clear();
        result.played.digestTicks.clear();
        result.played.end = 0;
    }
    ApplyInput(p, HeldAt(p, 1));
    p.realPostFrame = gameLoop.postFrameHook;
    gameLoop.postFrameHook = ReplayPostFrame;
    p.audioTime = platform::TimeGetTime();
    playing = &p;
    // The words of the start-up's frames belong to no tick.
    std::unique_ptr<DrawnWords> words;
    if (options.trace) words = std::make_unique<DrawnWords>();
    p.words = words.get();

    std::vector<u32> chosen = script.digestTicks;
    chosen.insert(chosen.end(), options.digestTicks.begin(), options.digestTicks.end());
    std::sort(chosen.begin(), chosen.end());
    size_t nextDigest = 0;
    BattleGauges gauges;
    const bool live = static_cast<bool>(options.liveInput);
    const u32 end = live && script.end == 0 ? UINT32_MAX : script.EndTick();
    while (p.tick < end && !game->shell.Ended() && !(options.stop && *options.stop)) {
        ++p.tick;
        if (game->shell.RunTicks(1) != 1) {
            --p.tick;
            break;
        }
        while (nextDigest < chosen.size() && chosen[nextDigest] < p.tick)
            ++nextDigest;
        if (nextDigest < chosen.size() && chosen[nextDigest] == p.tick)
            result.digests.push_back({p.tick, GameDigest()});
        std::string moved = BattleMoves(&gauges);
        if (!moved.empty()) result.battle.push_back({p.tick, std::move(moved)});
        if (options.afterTick) options.afterTick(p.tick);
    }
    // A game that closed itself in its last tick destroyed its window there
    // and left its quit waiting, which the message loop takes before another
    // tick is due: the run ended with that tick, as a recording of it ends
    // (the recorder counts the ticks that ran), and no tick past it is played
    // to see the end.
    if (!game->shell.Ended() && !platform::IsWindow(mainWindow)) game->shell.Pump();
    result.ticks = p.tick;
    result.ended = game->shell.Ended();
    if (live) {
        // The input given for the tick after the last was never played,
        // unless it ended the game (an Escape or the close box): that tick
        // then belongs to the script, as the one the game ended on.
        const u32 last = result.ended ? p.tick + 1 : p.tick;
        while (!result.played.changes.empty() && result.played.changes.back().tick > last)
            result.played.changes.pop_back();
        result.played.end = last;
    }
    result.exitCode = game->shell.ExitCode();
    result.finalDigest = GameDigest();
    // A live run given an expectation is held to it as a stored one is.
    result.offRecord =
        CheckReplayEnd(live ? result.played : script, script.expect, result.ticks, result.ended);
    gameLoop.postFrameHook = p.realPostFrame;
    playing = nullptr;
    words.reset();
    game.reset();
    result.ok = true;
    return result;
}

std::string FormatDigests(const ReplayResult& result) {
    std::string out;
    size_t moment = 0;
    auto battleUpTo = [&](u32 tick) {
        for (; moment < result.battle.size() && result.battle[moment].tick <= tick; ++moment)
            if (result.DigestAt(result.battle[moment].tick).empty())
                out += "@ tick " + std::to_string(result.battle[moment].tick) + " battle\n" +
                       result.battle[moment].digest;
    };
    for (const ReplayResult::TickDigest& d : result.digests) {
        battleUpTo(d.tick);
        out += "@ tick " + std::to_string(d.tick) + "\n" + d.digest;
    }
    battleUpTo(UINT32_MAX);
    out += "@ end " + std::to_string(result.ticks) + (result.ended ? " ended\n" : "\n") + result.finalDigest;
    return out;
}

namespace {

// A path as the developer reads it: from the repository's top when it is
// in the repository.
std::string Shown(const std::string& path) {
    const std::string top = fs::path(VOSTRELANE_TEST_SOURCE_DIR).parent_path().string() + "/";
    return path.rfind(top, 0) == 0 ? path.substr(top.size()) : path;
}

std::string DescribeEnd(const std::string& scene, const std::string& map, const std::vector<u8>& flags,
                        bool ended, u32 ticks) {
    std::string out;
    if (!scene.empty()) out += "scene " + scene;
    if (!map.empty()) out += std::string(out.empty() ? "" : ", ") + "map " + map;
    for (u8 flag : flags)
        out += std::string(out.empty() ? "" : ", ") + "flag " + std::to_string(flag);
    out += std::string(out.empty() ? "" : ", ") + (ended ? "the game ended" : "the game running");
    return out + " at tick " + std::to_string(ticks);
}

// Each kind of replay has its input made its own way, and is mended that
// way: by hand in a window, by the route player under an update, or in the
// code of the test that wrote it.
std::string HowItIsPlayedAgain(const ReplayScript& script) {
    if (script.file.empty())
        return "Its input is written in the test that plays it, which no update can repair: the test's "
               "script has to be changed to play the game to where its expectation says";
    if (const RouteReplay* route = RouteReplayAt(script.file))
        return "It is the route player's (story_route.h), which an update plays again and writes anew: "
               "run " +
               std::string(route->madeBy) +
               " with VOSTRELANE_UPDATE_GOLDENS=1, as DEVELOPING.md says under \"Stored files made from "
               "other runs\"; when the route no longer finishes, that run fails by the route's step, whose "
               "table in story_route.cpp changes";
    return "Its input no longer plays the game to where it was recorded, which no update can repair: the "
           "input has to be played again, in a window (build/ci/bin/replay record " +
           Shown(script.file) + ", as DEVELOPING.md says where it names that command)";
}

} // namespace

std::string CheckReplayEnd(const ReplayScript& script, const ReplayEnd& expect, u32 ticks, bool ended) {
    if (!expect.Given()) return "";
    const std::string scene = CurrentSceneName(), map = MapHere();
    std::vector<u8> unset;
    for (u8 flag : expect.flags)
        if (!eventInterpreter.TestFlag(flag)) unset.push_back(flag);
    // A run that was not meant to end the game plays to its end tick.
    const bool tickOk = expect.ended ? ended : !ended && ticks == script.EndTick();
    if ((expect.scene.empty() || expect.scene == scene) && (expect.map.empty() || expect.map == map) &&
        unset.empty() && tickOk)
        return "";
    std::vector<u8> set;
    for (u8 flag : expect.flags)
        if (eventInterpreter.TestFlag(flag)) set.push_back(flag);
    std::string actual =
        DescribeEnd(expect.scene.empty() ? "" : scene,
                    expect.map.empty() ? "" : (map.empty() ? "(none)" : map), set, ended, ticks);
    for (u8 flag : unset)
        actual += ", flag " + std::to_string(flag) + " not set";
    const std::string name = script.file.empty() ? "the replay made by the test" : Shown(script.file);
    return name + " did not end as it was recorded: it was to end on " +
           DescribeEnd(expect.scene, expect.map, expect.flags, expect.ended,
                       expect.ended ? ticks : script.EndTick()) +
           ", and ended on " + actual + ". " + HowItIsPlayedAgain(script);
}

namespace {

bool Updating() {
    const char* update = std::getenv("VOSTRELANE_UPDATE_GOLDENS");
    return update && std::string(update) == "1";
}

std::string StoredPath(const std::string& folder, const std::string& name, const char* ending) {
    if (!folder.empty() && folder[0] == '/') return folder + "/" + name + ending;
    return std::string(VOSTRELANE_TEST_SOURCE_DIR) + "/" + folder + "/replays/" + name + ending;
}

// A stored file is neither written from a run off its record nor compared
// with it: its differences would only repeat that the run went astray.
bool OffRecord(const std::string& path, const ReplayResult* run, std::string* message) {
    if (!run || run->offRecord.empty()) return false;
    *message = Shown(path) +
               (Updating() ? " is not written from this run: " : " is not compared with this run: ") +
               run->offRecord;
    return true;
}

// What a stored run's difference is mended by when the change was meant
// to move it: its program's update, as DEVELOPING.md gives it.
std::string HowAnUpdateWritesIt(const std::string& folder) {
    if (folder.empty() || folder[0] == '/') return "";
    return "\nIf the change is meant to move it, the update writes it anew: from build/ci/tests run "
           "env $(cat test_environment.txt) VOSTRELANE_UPDATE_GOLDENS=1 ../bin/test_" +
           folder + " twice, then the check without the variable (DEVELOPING.md, \"Tests\")";
}

bool WriteStored(const std::string& path, const std::string& text, std::string* message) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    return WriteWholeFile(path, text, message);
}

} // namespace

bool LoadTestReplay(const std::string& folder, const std::string& name, ReplayScript* script,
                    ReplayOptions* options, std::string* message) {
    return LoadReplayFile(StoredPath(folder, name, ".replay"), script, options, message);
}

bool LoadReplayFile(const std::string& path, ReplayScript* script, ReplayOptions* options,
                    std::string* message) {
    std::string text;
    if (!ReadTextFile(path, &text)) {
        *message = "cannot read " + path;
        return false;
    }
    if (!ParseReplayScript(text, script, message)) {
        *message = path + ": " + *message;
        return false;
    }
    options->scriptFolder = fs::absolute(path).parent_path().string();
    script->file = fs::absolute(path).lexically_normal().string();
    return true;
}

bool MatchesStoredFixture(const std::string& folder, const std::string& fileName, const std::string& bytes,
                          const ReplayResult* madeBy, std::string* message) {
    std::string path = StoredPath(folder, fileName, "");
    if (OffRecord(path, madeBy, message)) return false;
    if (Updating()) return WriteStored(path, bytes, message);
    std::string stored;
    if (!ReadTextFile(path, &stored)) {
        *message = "cannot read " + path + " (VOSTRELANE_UPDATE_GOLDENS=1 writes it)";
        return false;
    }
    if (stored == bytes) return true;
    *message =
        path + " is not what the code that makes it writes now (VOSTRELANE_UPDATE_GOLDENS=1 writes it)";
    return false;
}

bool MatchesStoredDigests(const std::string& folder, const std::string& name, const ReplayResult& result,
                          std::string* message) {
    std::string path = StoredPath(folder, name, ".digest");
    if (OffRecord(path, &result, message)) return false;
    std::string actual = FormatDigests(result);
    if (Updating()) return WriteStored(path, actual, message);
    std::string expected;
    if (!ReadTextFile(path, &expected)) {
        *message = "cannot read " + path + " (VOSTRELANE_UPDATE_GOLDENS=1 writes it)";
        return false;
    }
    std::string difference = FirstDifference(expected, actual);
    if (difference.empty()) return true;
    *message = path + " differs at " + difference + HowAnUpdateWritesIt(folder);
    return false;
}

bool MatchesStoredTrace(const std::string& folder, const std::string& name, const ReplayResult& run,
                        const std::vector<FrameHash>& trace, std::string* message) {
    std::string path = StoredPath(folder, name, ".trace");
    if (OffRecord(path, &run, message)) return false;
    if (Updating()) return WriteStored(path, FormatTrace(trace), message);
    std::string text;
    std::vector<FrameHash> expected;
    if (!ReadTextFile(path, &text) || !ParseTrace(text, &expected)) {
        *message = "cannot read the trace " + path + " (VOSTRELANE_UPDATE_GOLDENS=1 writes it)";
        return false;
    }
    u32 tick = FirstTraceDifference(expected, trace);
    if (tick == 0) return true;
    *message = path + ": the picture differs first at tick " + std::to_string(tick) +
               TraceWordsDifference(expected, trace, tick) + HowAnUpdateWritesIt(folder);
    return false;
}

bool MatchesStoredRun(const std::string& folder, const std::string& name, const ReplayResult& result,
                      std::string* message) {
    std::string digests, trace;
    bool same = MatchesStoredDigests(folder, name, result, &digests);
    same = MatchesStoredTrace(folder, name, result, result.trace, &trace) && same;
    // Both differing, the way to write them anew is said once, last.
    const std::string update = HowAnUpdateWritesIt(folder);
    if (!trace.empty() && digests.size() >= update.size() &&
        digests.compare(digests.size() - update.size(), update.size(), update) == 0)
        digests.resize(digests.size() - update.size());
    *message = digests + (digests.empty() || trace.empty() ? "" : "\n") + trace;
    return same;
}

} // namespace test_support
