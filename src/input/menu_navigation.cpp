/*
 * Reduces one frame's input to a single MenuKey and moves two-column cursors with it. The key from
 * ReadMenuKey drives StepTwoColumn, whose new cursor KeepTwoColumnInWindow then scrolls into view.
 */
#include "input/menu_navigation.h"

#include "input/pad_buttons.h"

MenuKey ReadMenuKey(const PadVector& direction, u16 pressed, u8 listen) {
    bool cancel = (listen & LISTEN_CANCEL) && (pressed & PAD_CANCEL);
    if (cancel && (listen & LISTEN_CANCEL_FIRST)) return MenuKey::CANCEL;
    if ((listen & LISTEN_CONFIRM) && (pressed & PAD_CONFIRM)) return MenuKey::CONFIRM;
    if (cancel) return MenuKey::CANCEL;
    if ((listen & LISTEN_MENU) && (pressed & PAD_MENU)) return MenuKey::MENU;
    if ((listen & LISTEN_HORIZONTAL) && direction.x != 0)
        return direction.x > 0 ? MenuKey::RIGHT : MenuKey::LEFT;
    if ((listen & LISTEN_VERTICAL) && direction.z != 0) return direction.z > 0 ? MenuKey::UP : MenuKey::DOWN;
    return MenuKey::NONE;
}

i32 MenuStep(MenuKey key) {
    switch (key) {
    case MenuKey::LEFT:
    case MenuKey::UP:
        return -1;
    case MenuKey::RIGHT:
    case MenuKey::DOWN:
        return 1;
    default:
        return 0;
    }
}

u16 StepTwoColumn(u16 cursor, MenuKey key, u16 count, MissingRightEntry missing) {
    u32 c = cursor, n = count;
    if (n == 0) return cursor;
    switch (key) {
    case MenuKey::LEFT:
    case MenuKey::RIGHT: {
        u32 next = c ^ 1u;
        // With 5 entries, 4 flips to the missing 5: ENTRY_BEFORE gives 3, the other choice 2. A
        // single entry goes to 0, as subtracting 2 would wrap below zero.
        if (next == n) next = next == 1 ? 0 : (missing == MissingRightEntry::ENTRY_BEFORE ? next : c) - 2;
        return static_cast<u16>(next);
    }
    case MenuKey::UP:
        if (c > 1) return static_cast<u16>(c - 2);
        // An odd list has only n - 1 in its last row, so both columns land there; with 6 entries,
        // 0 goes to 4 and 1 to 5.
        return static_cast<u16>((n & 1) || (c & 1) ? n - 1 : n - 2);
    case MenuKey::DOWN:
        if (c + 2 < n) return static_cast<u16>(c + 2);
        // From 3 of 5 entries nothing lies straight below, but the last row still holds 4.
        if (c + 1 < n && (n & 1)) return static_cast<u16>(n - 1);
        return static_cast<u16>(c & 1);
    default:
        return cursor;
    }
}

void KeepTwoColumnInWindow(u16 cursor, u16& first, u16 rowsShown) {
    if (rowsShown == 0) return;
    // Scrolling goes by whole rows: with 3 rows shown from 0, cursor 7 makes first 6 - 4 = 2.
    u32 rowStart = cursor & ~1u;
    if (cursor < first)
        first = static_cast<u16>(rowStart);
    else if (cursor > first + 2u * rowsShown - 1u)
        first = static_cast<u16>(rowStart - 2u * (rowsShown - 1u));
    first &= static_cast<u16>(~1u);
}
