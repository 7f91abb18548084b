// The credit pages of the staff roll: the three pages between the hint on
// skipping and the maker's notice, read from "grp/staff_roll.krt". Without
// the file, or with a damaged one, the roll shows the game's own pages.
//
// Layout, little-endian, no magic; "var" is a LEB128 value:
//   var pageCount (3),
//   pageCount x { var length, length bytes of Shift-JIS text under the
//                 running-key scramble seeded from the length },
// and nothing after the last page. A text holds no NUL, at most five lines
// ("\n" between them) of at most 80 bytes each.
#pragma once

#include "types.h"

class FileStream;

constexpr u8 STAFF_CREDIT_PAGES = 3;
constexpr u8 STAFF_PAGE_LINE_LIMIT = 5;
constexpr u32 STAFF_PAGE_LINE_BYTES = 80;
constexpr u32 STAFF_PAGE_TEXT_LIMIT = STAFF_PAGE_LINE_LIMIT * (STAFF_PAGE_LINE_BYTES + 1);

struct StaffRollPages {
    char text[STAFF_CREDIT_PAGES][STAFF_PAGE_TEXT_LIMIT + 1];
    u8 lines[STAFF_CREDIT_PAGES]; // 1..5
};

// Reads the pages from the stream; false, with the pages emptied, for
// anything that is not a whole pages file.
bool ReadStaffRollPages(FileStream& stream, StaffRollPages* pages);
// The pages of the file beside the game, or the game's own when the file is
// missing or damaged (a line on the terminal then says why). Always filled.
void LoadStaffRollPages(StaffRollPages* pages);
// The game's own pages.
void BuiltInStaffRollPages(StaffRollPages* pages);
