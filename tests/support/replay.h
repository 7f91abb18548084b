// Plays a replay script from a fresh start of the whole game in a test
// folder, on the manual clock: the input of each tick is in place when the
// devices are polled before that tick, exactly as the script holds it; the
// sound output is pulled and silent and moves on by each tick's time. Gives
// state digests after chosen ticks and at the end, and with drawing on a
// trace of hashes of the frames the game presents.
//
// Logic-only (the default) the graphics device draws nothing and needs no
// OpenGL; the game cannot tell, and its digests are the same as with
// drawing on. A sound card's clock cannot be replayed: every game the
// headless shell starts mixes pulled, and PlayReplay refuses to run on an
// output opened on a card.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/replay_script.h"
#include "types.h"

namespace test_support {

struct ReplayOptions {
    bool drawing = false;
    bool trace = false; // with drawing: one hash per presented frame
    // Where the script's relative data and system paths start ("" the
    // working folder).
    std::string scriptFolder;
    // Digests after these ticks too.
    std::vector<u32> digestTicks;
    // Writes the test's own data (datakit) into the test folder before the
    // start, for scripts without a data line.
    std::function<void(const std::string& folder)> prepare;
    // Called after every tick with its number (1 for the first).
    std::function<void(u32 tick)> afterTick;
    // Live input: when set, asked for the input of each tick (1 for the
    // first) before the devices are polled for it, in place of the script's
    // changes; the script still gives the seed, time, data, saves, pad and
    // the end (0: until the game ends or stop is set). The state it sees is
    // the one after the tick before. What it gave is ReplayResult::played.
    std::function<ReplayInput(u32 tick)> liveInput;
    // With live input: set by the caller's callbacks to end the run after
    // the tick being played.
    bool* stop = nullptr;
};

struct ReplayResult {
    bool ok = false;
    std::string error;
    u32 ticks = 0;      // ticks played
    bool ended = false; // the game ended itself (quit, close)
    i32 exitCode = 0;
    struct TickDigest {
        u32 tick;
        std::string digest;
    };
    std::vector<TickDigest> digests; // the chosen ticks reached, in order
    // The ticks of a battle at which a combatant's HP or AP moved (and its
    // first), or its command menu or member chooser opened or moved, with
    // the records of what moved, in order.
    std::vector<TickDigest> battle;
    std::string finalDigest;
    std::vector<FrameHash> trace;
    // "" when the run ended where its script's expect line says (or the
    // script has none); else how it ended instead, naming the replay and
    // how its input is played again. No stored file is written from such a
    // run, nor compared with it.
    std::string offRecord;
    // With live input: the run as a script (the given one's start, the
    // inputs played, its end at the last tick), which replays it exactly.
    ReplayScript played;

    // The digest after tick (chosen ticks only); "" when there is none.
    std::string DigestAt(u32 tick) const;
};

// With a trace, every frame's words too (FrameHash::words), so a picture
// that differs says what text moved; it watches the game's text draws while
// it plays (see DrawnWords).
ReplayResult PlayReplay(const ReplayScript& script, const ReplayOptions& options = {});

// While it lives, takes the texts the game draws (platform::DrawText's, in
// UTF-8) for the words of a trace's frames. It holds the one watch on the
// game's text: set no other while one lives; it sets the watch back to none.
class DrawnWords {
  public:
    DrawnWords();
    ~DrawnWords();
    DrawnWords(const DrawnWords&) = delete;
    DrawnWords& operator=(const DrawnWords&) = delete;
    // The texts drawn since the call before (or the start); the list the
    // call before gave when they are the same, so still frames share one.
    FrameWords Take();

  private:
    std::vector<std::string> drawn_;
    FrameWords last_;
};

// The digests as the replay tool prints them: "@ tick n" before each, and
// "@ tick n battle" before the records of what moved (combatants, the
// battle's menus) at a tick of a battle that has no digest of its own.
std::string FormatDigests(const ReplayResult& result);

// "" when the game as it stands now (after ticks played, ended or not) is
// where expect says a run of script ends; else what differs, with the
// replay's name and how its input is played again.
std::string CheckReplayEnd(const ReplayScript& script, const ReplayEnd& expect, u32 ticks, bool ended);

// Writes text as the whole of the file at path; false with "cannot write
// <path>: <the system's reason>".
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* error);

// The demo data set the build writes beside the game.
std::string DemoDataFolder();

// Makes folder (ending with '/') the game's folder as the script starts
// from: its data, the identity file, its system file and its saves.
bool PrepareReplayFolder(const ReplayScript& script, const std::string& scriptFolder,
                         const std::string& folder, std::string* error);

// A replay script file, parsed, with the options it plays with as the
// replay tool plays it (its paths from the script's folder); false with a
// message.
bool LoadReplayFile(const std::string& path, ReplayScript* script, ReplayOptions* options,
                    std::string* message);
// tests/<folder>/replays/<name>.replay, read by LoadReplayFile.
bool LoadTestReplay(const std::string& folder, const std::string& name, ReplayScript* script,
                    ReplayOptions* options, std::string* message);
// Compares FormatDigests(result) with tests/<folder>/replays/<name>.digest,
// and a trace with <name>.trace; with VOSTRELANE_UPDATE_GOLDENS=1 the file
// is written instead. The message names the first line or tick that differs.
// A folder starting with '/' is taken as it is in place of tests/<folder>.
// A run off its record (ReplayResult::offRecord) fails, and no update
// writes from it.
bool MatchesStoredDigests(const std::string& folder, const std::string& name, const ReplayResult& result,
                          std::string* message);
// Compares bytes with the fixture file tests/<folder>/replays/<fileName>
// that a stored replay names (a system file, a save); with
// VOSTRELANE_UPDATE_GOLDENS=1 the file is written instead. madeBy is the
// run the bytes were taken from, null for bytes written by code.
bool MatchesStoredFixture(const std::string& folder, const std::string& fileName, const std::string& bytes,
                          const ReplayResult* madeBy, std::string* message);
// The trace of frames of run (all of its trace, or a stretch of it). The
// message names the tick the pictures first differ at and what the words
// drawn say of it (TraceWordsDifference).
bool MatchesStoredTrace(const std::string& folder, const std::string& name, const ReplayResult& run,
                        const std::vector<FrameHash>& trace, std::string* message);
// Both of a recorded run: its digests and its trace.
bool MatchesStoredRun(const std::string& folder, const std::string& name, const ReplayResult& result,
                      std::string* message);

} // namespace test_support
