// The title music: an original tune written as a Standard MIDI File and
// stored as "music/00.kmp" with its loop.
#pragma once

#include <string>
#include <vector>

#include "datakit/sound_writer.h"
#include "types.h"

namespace mkdemo {

// Ticks per quarter note of the file, the same as the player's music time.
constexpr u32 TITLE_DIVISION = 768;
constexpr u32 TITLE_BAR = TITLE_DIVISION * 4;
// Two bars of introduction, then the looped body of sixteen bars.
constexpr u32 TITLE_LOOP_START = TITLE_BAR * 2;
constexpr u32 TITLE_LENGTH = TITLE_BAR * 18;
// The loop value the music file stores: the player starts the loop one
// quarter note after it.
constexpr u32 TITLE_LOOP_VALUE = TITLE_LOOP_START - TITLE_DIVISION;
extern const char* const TITLE_MUSIC_NAME;

std::vector<u8> ComposeTitleMidi();

// Adds a line of notes written "D5:6 E5:2 r:4 ...", lengths in sixteenths
// of the title's division, from tick start; returns the tick after it.
u32 NoteLine(datakit::MidiBuilder& midi, u32 track, u8 channel, u32 start, const char* text, u8 velocity,
             i32 transpose = 0);
// Program, volume, pan and reverb of a channel at tick 0.
void SetUpChannel(datakit::MidiBuilder& midi, u32 track, u8 channel, u8 program, u8 volume, u8 pan,
                  u8 reverb);
// Writes "music/00.kmp". gameDir ends with '/'.
bool WriteTitleMusic(const std::string& gameDir);

} // namespace mkdemo
