// How a menu reads the pad and moves its cursor, shared by every screen,
// the battle's command menu and the field's choice command. Nothing here
// keeps state: each routine works on the cursor field of the screen's own
// record, and none plays a sound, because the screens differ on when the
// cursor sound is heard (some play it when nothing moved).
#pragma once

#include <type_traits>

#include "base/game_globals.h"
#include "types.h"

// The one input a menu acts on in a frame.
enum class MenuKey : u8 { NONE, CONFIRM, CANCEL, MENU, LEFT, RIGHT, UP, DOWN };

// What a menu listens to. A button or axis the menu does not listen to is
// passed over, so it never hides a lower one pressed in the same frame.
constexpr u8 LISTEN_CONFIRM = 0x01;
constexpr u8 LISTEN_CANCEL = 0x02;
constexpr u8 LISTEN_MENU = 0x04;
constexpr u8 LISTEN_HORIZONTAL = 0x08;
constexpr u8 LISTEN_VERTICAL = 0x10;
// For the menus that test cancel before confirm (the save and load screen).
constexpr u8 LISTEN_CANCEL_FIRST = 0x20;
constexpr u8 LISTEN_BUTTONS = LISTEN_CONFIRM | LISTEN_CANCEL;
constexpr u8 LISTEN_COLUMN = LISTEN_BUTTONS | LISTEN_VERTICAL;
constexpr u8 LISTEN_ROW = LISTEN_BUTTONS | LISTEN_HORIZONTAL;
constexpr u8 LISTEN_GRID = LISTEN_BUTTONS | LISTEN_HORIZONTAL | LISTEN_VERTICAL;

// The frame's key among those listened to, by precedence: confirm, cancel
// (or cancel, confirm), the menu button, then the horizontal and the
// vertical direction (z positive is up). direction and pressed are after
// menu repeat.
MenuKey ReadMenuKey(const PadVector& direction, u16 pressed, u8 listen);

// -1 for left and up, +1 for right and down, 0 for the rest.
i32 MenuStep(MenuKey key);

// One entry forward (step > 0) or back (step < 0) through count entries,
// from the last to the first and back. A cursor outside the list goes to
// the first entry forward and to the last back. True when it changed.
template <class Cursor> bool StepWrapped(Cursor& cursor, i32 step, u32 count) {
    static_assert(std::is_unsigned_v<Cursor>);
    if (count == 0 || step == 0) return false;
    Cursor before = cursor;
    if (step > 0)
        cursor = cursor + 1u >= count ? Cursor{0} : static_cast<Cursor>(cursor + 1u);
    else
        cursor = cursor == 0 || cursor >= count ? static_cast<Cursor>(count - 1)
                                                : static_cast<Cursor>(cursor - 1u);
    return cursor != before;
}

// Moves the first row of a window of shown rows so that it holds cursor:
// up to the cursor when it is above, down until the cursor is the last
// row when it is below.
template <class Cursor> void KeepInWindow(Cursor cursor, Cursor& first, u32 shown) {
    static_assert(std::is_unsigned_v<Cursor>);
    if (shown == 0) return;
    if (cursor < first)
        first = cursor;
    else if (cursor > first + shown - 1u)
        first = static_cast<Cursor>(cursor - (shown - 1u));
}

// Where left or right from the lone entry of an odd list's last row goes:
// the camp's item list moves to the entry before it (the right one of the
// row above), the battle's item grid two entries back (the left one).
enum class MissingRightEntry : u8 { ENTRY_BEFORE, SAME_COLUMN_ABOVE };

// The cursor of a list laid out in two columns, entry n in column n AND 1
// of row n / 2, after a direction key; when count is odd the last row has
// no right entry. Left and right flip the column (onto the row above from
// a missing right neighbour, as missing says); up from the first row and
// down from the last go round. The caller keeps cursor below count; with
// count 0 it stays.
u16 StepTwoColumn(u16 cursor, MenuKey key, u16 count, MissingRightEntry missing);

// The same window for the two-column list: first is the first entry shown,
// always even, and rowsShown rows of two are shown.
void KeepTwoColumnInWindow(u16 cursor, u16& first, u16 rowsShown);
