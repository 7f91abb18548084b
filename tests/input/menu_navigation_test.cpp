// The menus' key reading and cursor steps: which key wins a frame, the
// wrapped step with a cursor left outside its list, the row window, and
// the two-column list with an odd last row.
#include <gtest/gtest.h>

#include "input/menu_navigation.h"
#include "input/pad_buttons.h"

namespace {

// Checks the small functions menus are built from, by tables of inputs and expected results.
// ReadMenuKey turns a direction and the pressed buttons into one key, and MenuStep turns that into
// -1, 0 or 1. StepWrapped and StepTwoColumn move a cursor through a list, and the two window
// functions then shift the first entry shown so that the cursor stays visible. None of the tests
// needs input devices or shared state.
TEST(ReadMenuKey, PrecedenceAndWhatAMenuListensTo) {
    struct Case {
        i16 x, z;
        u16 pressed;
        u8 listen;
        MenuKey key;
    };
    const u16 both = PAD_CONFIRM | PAD_CANCEL;
    // Listened buttons come before directions, and x comes before z. Confirm beats cancel unless
    // LISTEN_CANCEL_FIRST is set. A key the menu does not listen to is passed over rather than
    // ending the search: (3, 3) with PAD_MENU gives MENU when it is listened to and RIGHT when it
    // is not.
    const Case cases[] = {
        {0, 0, 0, LISTEN_GRID | LISTEN_MENU, MenuKey::NONE},
        {0, 0, both | PAD_MENU, LISTEN_GRID | LISTEN_MENU, MenuKey::CONFIRM},
        {0, 0, both, LISTEN_GRID | LISTEN_CANCEL_FIRST, MenuKey::CANCEL},
        {0, 0, PAD_CONFIRM, LISTEN_GRID | LISTEN_CANCEL_FIRST, MenuKey::CONFIRM},
        {3, 3, PAD_MENU, LISTEN_GRID | LISTEN_MENU, MenuKey::MENU},
        {3, 3, PAD_MENU, LISTEN_GRID, MenuKey::RIGHT},
        {-3, 3, 0, LISTEN_GRID, MenuKey::LEFT},
        {-3, 3, 0, LISTEN_COLUMN, MenuKey::UP},
        {0, -3, 0, LISTEN_COLUMN, MenuKey::DOWN},
        {0, -3, 0, LISTEN_ROW, MenuKey::NONE},
        {0, 0, PAD_CANCEL, LISTEN_CONFIRM | LISTEN_VERTICAL, MenuKey::NONE},
        {0, 5, PAD_CANCEL, LISTEN_CONFIRM | LISTEN_VERTICAL, MenuKey::UP},
        {0, 0, PAD_GUARD | PAD_ABILITY1, LISTEN_GRID | LISTEN_MENU, MenuKey::NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadMenuKey(PadVector{.x = c.x, .z = c.z}, c.pressed, c.listen), c.key)
            << "x " << c.x << " z " << c.z << " pressed " << c.pressed << " listen " << int(c.listen);
    // Up and left go back one entry, down and right go on one, and a key without a direction gives
    // 0.
    EXPECT_EQ(MenuStep(MenuKey::UP), -1);
    EXPECT_EQ(MenuStep(MenuKey::LEFT), -1);
    EXPECT_EQ(MenuStep(MenuKey::DOWN), 1);
    EXPECT_EQ(MenuStep(MenuKey::RIGHT), 1);
    EXPECT_EQ(MenuStep(MenuKey::CONFIRM), 0);
}

TEST(StepWrapped, GoesRoundBothWaysAndBringsAStrayCursorBack) {
    struct Case {
        u8 cursor;
        i32 step;
        u32 count;
        u8 after;
        bool moved;
    };
    // The result tells whether the cursor changed, so a list of one entry gives false in both
    // directions. A count of 0 must return before any wrapping and leaves the cursor alone. From 9
    // in a list of 6, a step on goes to 0 and a step back to the last entry, 5.
    const Case cases[] = {
        {0, -1, 6, 5, true},
        {5, 1, 6, 0, true},
        {2, 1, 6, 3, true},
        {2, -1, 6, 1, true},
        {0, 1, 1, 0, false},
        {0, -1, 1, 0, false},
        {3, 0, 6, 3, false},
        {0, 1, 0, 0, false},
        // A cursor past the end (a list that shrank) goes to an entry.
        {9, 1, 6, 0, true},
        {9, -1, 6, 5, true},
    };
    for (const Case& c : cases) {
        u8 cursor = c.cursor;
        EXPECT_EQ(StepWrapped(cursor, c.step, c.count), c.moved) << int(c.cursor) << " by " << c.step;
        EXPECT_EQ(cursor, c.after) << int(c.cursor) << " by " << c.step << " of " << c.count;
    }
    // The last entry is 65534, so this cursor stands one past the end at the top of its type,
    // where adding 1 in 16 bits would overflow.
    u16 wide = 65535;
    EXPECT_TRUE(StepWrapped(wide, 1, 65535u));
    EXPECT_EQ(wide, 0);
}

TEST(KeepInWindow, TheWindowFollowsTheCursorAndStaysOtherwise) {
    struct Case {
        u8 cursor, first, shown, after;
    };
    // A cursor above the window becomes its first entry. One below becomes its last, so first is
    // cursor - shown + 1: 14 in a window of 4 gives 11. Inside the window nothing moves, as with 3
    // from 0.
    const Case cases[] = {
        {0, 0, 4, 0},   {3, 0, 4, 0}, {4, 0, 4, 1},  {14, 0, 4, 11},
        {2, 5, 4, 2},   {5, 2, 4, 2}, {0, 11, 4, 0}, {7, 0, 12, 0},
        {12, 0, 12, 1}, {3, 3, 1, 3}, {4, 3, 1, 4},  {9, 2, 0, 2}, // no window: nothing to keep
    };
    for (const Case& c : cases) {
        u8 first = c.first;
        KeepInWindow(c.cursor, first, c.shown);
        EXPECT_EQ(first, c.after) << int(c.cursor) << " from " << int(c.first) << " in " << int(c.shown);
    }
}

TEST(StepTwoColumn, EvenAndOddListsWithTheirMissingRightEntry) {
    struct Case {
        u16 cursor;
        MenuKey key;
        u16 count, after;
    };
    // Up and down move by two and wrap within the column. Where the last row has no right entry,
    // the cursor goes to the lone left one: up from 1 of 5 gives 4, and so does down from 3.
    const Case cases[] = {
        // Five entries: rows (0 1) (2 3) (4 -).
        {0, MenuKey::RIGHT, 5, 1},
        {1, MenuKey::LEFT, 5, 0},
        {0, MenuKey::UP, 5, 4},
        {1, MenuKey::UP, 5, 4},
        {3, MenuKey::UP, 5, 1},
        {2, MenuKey::DOWN, 5, 4},
        {3, MenuKey::DOWN, 5, 4},
        {4, MenuKey::DOWN, 5, 0},
        // Six entries: rows (0 1) (2 3) (4 5).
        {0, MenuKey::UP, 6, 4},
        {1, MenuKey::UP, 6, 5},
        {4, MenuKey::DOWN, 6, 0},
        {5, MenuKey::DOWN, 6, 1},
        {5, MenuKey::LEFT, 6, 4},
        // One entry stays where it is.
        {0, MenuKey::RIGHT, 1, 0},
        {0, MenuKey::UP, 1, 0},
        {0, MenuKey::DOWN, 1, 0},
        // Two entries on one row.
        {1, MenuKey::DOWN, 2, 1},
        {0, MenuKey::UP, 2, 0},
        // Nothing to move over, or no direction.
        {0, MenuKey::DOWN, 0, 0},
        {3, MenuKey::CONFIRM, 6, 3},
    };
    // These moves do not start sideways from a lone last entry, so both rules must agree on them.
    for (const Case& c : cases)
        for (MissingRightEntry missing :
             {MissingRightEntry::ENTRY_BEFORE, MissingRightEntry::SAME_COLUMN_ABOVE})
            EXPECT_EQ(StepTwoColumn(c.cursor, c.key, c.count, missing), c.after)
                << c.cursor << " key " << int(c.key) << " of " << c.count << " rule " << int(missing);
}

TEST(StepTwoColumn, FromALoneLastEntrySidewaysByTheListsOwnRule) {
    struct Case {
        u16 cursor;
        MenuKey key;
        u16 count, entryBefore, sameColumnAbove;
    };
    // On a lone last entry left and right do the same thing, and the rule picks where they go.
    // From 4 of 5, ENTRY_BEFORE gives 3, the right end of the row above, and SAME_COLUMN_ABOVE
    // gives 2, straight up.
    const Case cases[] = {
        {4, MenuKey::RIGHT, 5, 3, 2}, {4, MenuKey::LEFT, 5, 3, 2},  {2, MenuKey::RIGHT, 3, 1, 0},
        {6, MenuKey::LEFT, 7, 5, 4},  {0, MenuKey::RIGHT, 1, 0, 0}, // alone on its row and in its list
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepTwoColumn(c.cursor, c.key, c.count, MissingRightEntry::ENTRY_BEFORE), c.entryBefore)
            << c.cursor << " of " << c.count;
        EXPECT_EQ(StepTwoColumn(c.cursor, c.key, c.count, MissingRightEntry::SAME_COLUMN_ABOVE),
                  c.sameColumnAbove)
            << c.cursor << " of " << c.count;
    }
}

TEST(KeepTwoColumnInWindow, TheFirstEntryShownIsEvenAndFollowsByRows) {
    struct Case {
        u16 cursor, first, rows, after;
    };
    // The window is counted in rows of two. Cursor 25 is on row 12, so with 6 rows the first row
    // is 12 - 6 + 1 = 7 and the first entry 14. An odd first entry is brought to an even one, 3 to
    // 2, so that the columns keep their sides. With 0 rows nothing changes.
    const Case cases[] = {
        {0, 0, 6, 0},  {11, 0, 6, 0}, {12, 0, 6, 2},  {13, 0, 6, 2}, {25, 0, 6, 14}, {3, 10, 6, 2},
        {17, 0, 9, 0}, {18, 0, 9, 2}, {35, 4, 9, 18}, {5, 3, 6, 2},  {4, 4, 0, 4},
    };
    for (const Case& c : cases) {
        u16 first = c.first;
        KeepTwoColumnInWindow(c.cursor, first, c.rows);
        EXPECT_EQ(first, c.after) << c.cursor << " from " << c.first << " in " << c.rows;
    }
}

} // namespace
