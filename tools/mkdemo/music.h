// The title music: an original tune written as a Standard MIDI File and
// stored as "music/00.kmp" with its loop.
#pragma once

#include <string>
#include <vector>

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
// Writes "music/00.kmp". gameDir ends with '/'.
bool WriteTitleMusic(const std::string& gameDir);

} // namespace mkdemo
