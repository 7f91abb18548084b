// The arithmetic of the control sets that needs no window: ranges, radio
// groups, status-bar edges, the digit filter of the rich-edit set,
// character-format values, the tray tip and the folder path rule.
#pragma once

#include <cstddef>

#include "types.h"

struct ClampedRange {
    i32 minimum, maximum, position;
};
// A reversed range is swapped, then the position is clamped into it.
ClampedRange SwapAndClamp(i32 minimum, i32 maximum, i32 position);

// The end (exclusive) of a radio range: last + 1 in 8 bits, so a range that
// ends at 255 has end 0 and unchecks nothing.
u8 RadioRangeEnd(u8 last);

// Right edges of status-bar parts: running sums of the widths.
void StatusBarEdges(const int* widths, u8 partCount, int* edges);

// The digit filter works on a copy of at most this many bytes, terminator
// included: longer text is cut, never written past the copy.
constexpr u32 DIGIT_FILTER_BUFFER = 32;
struct DigitFilterResult {
    u32 removed = 0; // non-digits removed
    u32 kept = 0;    // digits kept, before the leading zeros go
};
// Turns text into a plain unsigned number in out (DIGIT_FILTER_BUFFER
// bytes): non-digits removed, then leading zeros, keeping a single 0.
DigitFilterResult FilterDigitsText(const char* text, char* out);

// Character-format values.
constexpr u32 CHAR_EFFECT_BOLD = 0x1;
constexpr u32 CHAR_EFFECT_ITALIC = 0x2;
constexpr u32 CHAR_EFFECT_UNDERLINE = 0x4;
constexpr u32 CHAR_EFFECT_STRIKEOUT = 0x8;
constexpr u32 FACE_NAME_SIZE = 32;
// Only the value 1 turns an effect on.
u32 CharEffects(u8 bold, u8 italic, u8 underline, u8 strikeout);
i32 TwipsFromPoints(u8 points);
// Red in the low byte.
u32 PackColour(u8 red, u8 green, u8 blue);
void UnpackColour(u32 colour, u8* red, u8* green, u8* blue);
// At most FACE_NAME_SIZE - 1 bytes and a terminator; null gives "".
void CopyFaceName(char* out, const char* face);

// A tray tip of up to 63 characters is kept whole; a longer one keeps its
// first 62. out holds 64 bytes.
constexpr u32 TRAY_TIP_SIZE = 64;
void CopyTrayTip(char* out, const char* tip);

// The control id's member index and whether the tab notification is a
// selection change (TCN_SELCHANGE); false for any other code.
constexpr i32 TAB_SELECTION_CHANGED = -551;
bool DecodeTabSelection(i32 code, std::size_t idFrom, i16* outTab);

// The folder browser's result gets a backslash and a terminator, even after
// a drive root's own backslash; path holds FOLDER_PATH_SIZE bytes. False
// when the path would not fit.
constexpr u32 FOLDER_PATH_SIZE = 261;
bool AppendFolderBackslash(char* path);

// Builds "a" + "b" [+ "::" + "c"] into out of size bytes; false (and out
// empty) when it does not fit.
bool JoinHelpPath(char* out, u32 size, const char* directory, const char* file, const char* topic);
