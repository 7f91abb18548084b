// Replay scripts: a whole run of the game as plain text, one line per change
// of input, written by hand for a test or recorded from a real run.
//
//     # Leave the opening pages alone, then turn the ring once and quit.
//     seed 12345            the rand seed the run starts from
//     time 1700000000       the calendar second of the start (default: the seed)
//     data demo             the demo data set; or a folder (relative to the script)
//     system start.vls      the system file to start from (default: none)
//     save 0 walk.vls       a save the game finds in slot 0 (0..14) at its start
//     pad Test Pad          a controller attached before the start (B1..B32,
//                           HatUp/HatDown/HatLeft/HatRight, X=-10..10, Y=-10..10)
//     451 Right             from tick 451 on, Right is held ...
//     +40                   ... for 40 ticks, then nothing is held
//     +30 Return            a press of one tick: the next line lets it go
//     +1
//     600 Escape            the Escape key or the close box (Close) of the
//                           window: once, at that tick; nothing held then
//     digest 450 520        state digests after these ticks
//     end 700               ticks played (default: the last line's tick)
//     expect scene FieldFrame map dm_10_7 flag 20
//                           where the run was recorded to end: its scene, its
//                           map, the story flags set by then (any number),
//                           or "expect ended" for a game that closes itself
//
// Ticks count from 1, the first tick of the game; "+n" counts from the line
// before. A tick line names everything held from that tick on: keys by name
// (Up Down Left Right Return Space Back X A S L O C Tab CapsLock F1 F2 F3
// F10 F11 F12, any case) and the controller's buttons, hat and stick. The
// stick values are what the game reads after its dead zone, so a recorded
// run replays exactly.
//
// The expect line is what the input was played to reach. A change to the
// game can move the run's digests and still bring it there, and then the
// stored digests are written anew; a run that ends elsewhere (stuck in a
// conversation, a battle not yet won) means the input no longer plays the
// game it was recorded on, and has to be played again.
#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

struct InputDevices;

namespace test_support {

struct ReplayInput {
    std::bitset<256> keys; // DIK numbers held
    u32 buttons = 0;       // bit i: pad button i + 1
    u8 hat = 0;            // HAT_* bits of the first hat
    i8 stickX = 0;         // axes 0 and 1 as the game reads them, -10..10
    i8 stickY = 0;
    bool escape = false; // once, at the line's tick
    bool close = false;

    bool SameHeld(const ReplayInput& other) const {
        return keys == other.keys && buttons == other.buttons && hat == other.hat && stickX == other.stickX &&
               stickY == other.stickY;
    }
};

struct ReplayChange {
    u32 tick = 1;
    ReplayInput input;
};

// Where a run was recorded to end; what is left empty is not checked.
struct ReplayEnd {
    std::string scene; // the scene routine's name
    std::string map;   // the map of the character in control
    std::vector<u8> flags;
    bool ended = false; // the game closed itself, at the end tick or before

    bool Given() const { return !scene.empty() || !map.empty() || !flags.empty() || ended; }
};

struct ReplayScript {
    u32 seed = 1;
    bool timeGiven = false;
    u32 time = 0;
    std::string data;   // "" the test's own folder as it stands, "demo", or a folder
    std::string system; // a system file, "" for none
    struct Save {
        u32 slot = 0;
        std::string file;
    };
    std::vector<Save> saves; // in the order given; a later one for a slot wins
    bool pad = false;
    std::string padName;
    std::vector<ReplayChange> changes; // in tick order, one per tick at most
    std::vector<u32> digestTicks;
    u32 end = 0; // 0: the last change's tick
    ReplayEnd expect;
    std::string file; // the file it was read from, "" for one made in code

    u32 StartTime() const { return timeGiven ? time : seed; }
    u32 EndTick() const;
    // What is held at tick t (escape and close only at their own tick).
    ReplayInput InputAt(u32 tick) const;
    // Notes input at tick (after every change noted so far) when it holds
    // other than the last change does, or nothing held before the first;
    // an Escape or a close is a line of its own, for its tick only.
    void NoteInput(u32 tick, const ReplayInput& input);
};

// False with a message naming the line for text that is not a script.
bool ParseReplayScript(const std::string& text, ReplayScript* script, std::string* error);
// The script as text that parses back to the same script.
std::string FormatReplayScript(const ReplayScript& script);
// The comment lines a script opens with, less the line its recorder wrote
// ("# Recorded from a run of ..." or "# Recorded by the route player..."):
// what a script recorded again keeps at its top, under the new run's own.
std::string OpeningComment(const std::string& text);
// An expectation as the words of its line after "expect".
std::string FormatReplayEnd(const ReplayEnd& end);
// One tick line's input as its tokens ("Right Return B2"), "" for nothing.
std::string FormatReplayInput(const ReplayInput& input);

// The words a frame draws: each text the game wrote in it, in UTF-8 and in
// the order written. Frames that draw the same may share one list.
using FrameWords = std::shared_ptr<const std::vector<std::string>>;
// Null and an empty list alike draw nothing.
bool SameWords(const FrameWords& a, const FrameWords& b);

// Frame traces: the hash of the picture each tick presented, and the words
// it drew when they were taken (null when not).
struct FrameHash {
    u32 tick;
    u64 hash;
    FrameWords words;
};
// Traces longer than this are refused when read.
constexpr u32 TRACE_TICK_LIMIT = 1u << 22;

// One "tick hash" line per frame whose picture or words differ from the
// frame before (the first and the last frame always), so a still picture
// costs one line; a line whose frame draws other words than the one before
// goes on with them: words "New Game" "Continue" (quoted, \" \\ \n and
// \xHH escaped; "words" alone for none). The first frame's "before" draws
// nothing.
std::string FormatTrace(const std::vector<FrameHash>& trace);
// Back to one entry per tick; false for text that is not a trace.
bool ParseTrace(const std::string& text, std::vector<FrameHash>* trace);
// The first tick at which two traces show different pictures, 0 when they
// agree everywhere and end together. The words only explain a difference.
u32 FirstTraceDifference(const std::vector<FrameHash>& expected, const std::vector<FrameHash>& actual);
// For a failure message: what the words drawn at tick (where the pictures
// first differ) say of it, recorded against now, one indented line each:
// the words only one of them draws, or, where both draw the same, those
// words and the first later tick whose words differ.
std::string TraceWordsDifference(const std::vector<FrameHash>& expected, const std::vector<FrameHash>& actual,
                                 u32 tick);

// Reads a file; false when it cannot be read.
bool ReadTextFile(const std::string& path, std::string* text);

// What one tick of a real run read: the devices' state merged since the
// last tick, as the held input of a script line (the first hat and the
// stick's two axes of the controller).
ReplayInput InputFromDevices(const InputDevices& devices);

// The raw travel of a controller axis that the game reads as value
// (-10..10) through its dead zone and saturation.
i16 StickTravel(i8 value);

} // namespace test_support
