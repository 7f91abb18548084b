// Menus, toolbars, accelerator tables and hot keys on real menus and
// windows.
#include <gtest/gtest.h>

#include "menus.h"
#include "wine_test_main.h"

namespace {
// Shared by the tests in this file, so a test sets it to zero before it sends the message it wants
// counted.
int handled;
void Handler() {
    ++handled;
}
} // namespace

TEST(MenuSet, CommandIdsAreTheLowestFreeSlots) {
    MenuSet menus;
    menus.Allocate(2);
    menus.Create(1, 0);
    menus.Create(1, 1);
    // An item's id is 0xC00 plus its slot, and the slots are shared by all menus of the set. The
    // last argument of AppendItem picks the menu.
    for (int i = 0; i < 3; ++i)
        menus.AppendItem("item", MFS_ENABLED, nullptr, nullptr, Handler, 0);
    EXPECT_EQ(menus.GetItemId(0, 0), 0xC00);
    EXPECT_EQ(menus.GetItemId(1, 0), 0xC01);
    EXPECT_EQ(menus.GetItemId(2, 0), 0xC02);
    // Removing the middle item frees slot 1 and moves 0xC02 up to position 1. The next item lands
    // at position 2 but takes the freed 0xC01, so from here on ids no longer follow positions.
    menus.RemoveItem(1, 0);
    EXPECT_EQ(menus.GetItemCount(0), 2);
    EXPECT_EQ(controlRouter.GetControlHandler(0xC01), nullptr);
    menus.AppendItem("again", MFS_ENABLED, nullptr, nullptr, Handler, 0);
    EXPECT_EQ(menus.GetItemId(2, 0), 0xC01);
    // Menu 1's item, then Destroy of menu 1 frees exactly its slot.
    menus.AppendItem("other", MFS_ENABLED, nullptr, nullptr, Handler, 1);
    EXPECT_EQ(menus.GetItemId(0, 1), 0xC03);
    menus.Destroy(1);
    EXPECT_FALSE(menus.Ids().IsUsed(3));
    EXPECT_EQ(controlRouter.GetControlHandler(0xC03), nullptr);
    for (u8 s : {0, 1, 2})
        EXPECT_TRUE(menus.Ids().IsUsed(s));
    // A command reaches the item's handler through the router.
    handled = 0;
    // The high word of wParam is zero, as it is for a real menu choice, and the low word is the
    // command id.
    SendMessageA(mainWindow, WM_COMMAND, 0xC02, 0);
    EXPECT_EQ(handled, 1);
    // FindItem takes a slot in and gives a position back through the same variable: slot 1 is id
    // 0xC01, now at position 2 of menu 0. The owner starts at 9 so that the expected 0 must have
    // been written by the call.
    u16 slot = 1;
    u8 owner = 9;
    EXPECT_TRUE(menus.FindItem(&slot, &owner));
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(owner, 0);
    // A menu index past the two allocated gives 0xFFFF instead of an id.
    EXPECT_EQ(menus.GetItemId(0, 5), 0xFFFF);
}

TEST(MenuSet, SetItemStateChecksAndGreys) {
    MenuSet menus;
    menus.Allocate(1);
    menus.Create(1, 0);
    menus.AppendItem("item", MFS_ENABLED, nullptr, nullptr, Handler, 0);
    // The value 3 sets the check and the grey together, and 0 below must clear both, so the state
    // replaces the old one and is not added to it.
    menus.SetItemState(3, 0, 0);
    const UINT on = GetMenuState(menus.GetMenu(0), 0, MF_BYPOSITION);
    EXPECT_TRUE(on & MF_CHECKED);
    EXPECT_TRUE(on & MF_GRAYED);
    menus.SetItemState(0, 0, 0);
    const UINT off = GetMenuState(menus.GetMenu(0), 0, MF_BYPOSITION);
    EXPECT_FALSE(off & MF_CHECKED);
    EXPECT_FALSE(off & MF_GRAYED);
}

TEST(MenuSet, AFullMapRefusesItemsWithoutCorruption) {
    MenuSet menus;
    menus.Allocate(2);
    menus.Create(1, 0);
    menus.Create(1, 1);
    for (int i = 0; i < 200; ++i)
        menus.AppendItem("a", MFS_ENABLED, nullptr, nullptr, Handler, 0);
    for (int i = 0; i < 56; ++i)
        menus.AppendItem("b", MFS_ENABLED, nullptr, nullptr, Handler, 1);
    // 255 slots: the 256th item is refused and menu 1 holds 55 items.
    EXPECT_EQ(GetMenuItemCount(menus.GetMenu(1)), 55);
    EXPECT_EQ(menus.GetItemCount(1), 55);
    // 0xCFF would be slot 255, one past the last. The refused item must not leave its handler
    // there.
    EXPECT_EQ(controlRouter.GetControlHandler(0xCFF), nullptr);
    // The map stores the menu index plus one: slots 0 to 199 hold 1 for menu 0, and slots 200 to
    // 254 hold 2 for menu 1.
    for (u32 s = 0; s < COMMAND_ID_SLOTS; ++s)
        ASSERT_EQ(menus.Ids().idOwner[s], s < 200 ? 1 : 2) << s;
    // Destroying menu 0 frees its 200 slots, so the set takes items again. The new one follows the
    // 55 items already in menu 1 and gets the lowest slot, 0.
    menus.Destroy(0);
    menus.AppendItem("c", MFS_ENABLED, nullptr, nullptr, Handler, 1);
    EXPECT_EQ(menus.GetItemId(55, 1), 0xC00);
}

TEST(MenuSet, DestroyingAMenuLeavesAnotherMembersSubmenuAlive) {
    MenuSet menus;
    menus.Allocate(2);
    menus.Create(0, 0);
    menus.Create(1, 1);
    menus.AppendItem("inner", MFS_ENABLED, nullptr, nullptr, Handler, 1);
    menus.AppendSubmenu("File", MFS_ENABLED, 1, 0);
    menus.AppendItem("outer", MFS_ENABLED, nullptr, nullptr, Handler, 0);
    HMENU sub = menus.GetMenu(1);
    ASSERT_EQ(GetSubMenu(menus.GetMenu(0), 0), sub);
    // Windows destroys submenus along with the menu that holds them, so menu 1 must be detached
    // first or its handle would die here.
    menus.Destroy(0);
    EXPECT_TRUE(IsMenu(sub));
    EXPECT_EQ(GetMenuItemCount(sub), 1);
    // Slot 0 belongs to the item of menu 1 and stays used, while slot 1 was given out for menu 0
    // and is freed.
    EXPECT_EQ(menus.GetItemId(0, 1), 0xC00);
    EXPECT_TRUE(menus.Ids().IsUsed(0));
    EXPECT_FALSE(menus.Ids().IsUsed(1));
    menus.AppendItem("more", MFS_ENABLED, nullptr, nullptr, Handler, 1);
    EXPECT_EQ(GetMenuItemCount(sub), 2);
}

TEST(AcceleratorTable, BuildAndRelease) {
    AcceleratorTable table;
    table.Allocate(2);
    table.SetEntry(FCONTROL, 'A', 0xC00, 0);
    table.SetEntry(FALT, 'B', 0xC01, 1);
    table.Build();
    ASSERT_NE(acceleratorHandle, nullptr);
    ACCEL read[4] = {};
    EXPECT_EQ(CopyAcceleratorTableA(acceleratorHandle, read, 4), 2);
    // The entry was set with FCONTROL alone; the table is built with FVIRTKEY added, so 'A' is
    // read as a virtual key and not as a character.
    EXPECT_EQ(read[0].fVirt, FCONTROL | FVIRTKEY);
    EXPECT_EQ(read[1].cmd, 0xC01);
    // A second Build finds the entries gone and leaves the table alone.
    HACCEL first = acceleratorHandle;
    table.Build();
    EXPECT_EQ(acceleratorHandle, first);
    // With no buffer the call returns the number of entries, which shows that the handle still
    // names a live table.
    EXPECT_EQ(CopyAcceleratorTableA(first, nullptr, 0), 2);
    table.Release();
    EXPECT_EQ(acceleratorHandle, nullptr);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(AcceleratorTable, ReleaseLeavesAnotherTablesTableInForce) {
    AcceleratorTable first, second;
    first.Allocate(1);
    first.SetEntry(FCONTROL, 'A', 1, 0);
    first.Build();
    second.Allocate(1);
    second.SetEntry(FCONTROL, 'Q', 2, 0);
    second.Build();
    // The global handle follows the latest Build. Releasing the first table afterwards must
    // compare handles, and not simply clear the global.
    HACCEL inForce = acceleratorHandle;
    ASSERT_EQ(inForce, second.GetBuilt());
    first.Release();
    EXPECT_EQ(acceleratorHandle, inForce);
    ACCEL read{};
    EXPECT_EQ(CopyAcceleratorTableA(inForce, &read, 1), 1);
    EXPECT_EQ(read.key, 'Q');
    second.Release();
    EXPECT_EQ(acceleratorHandle, nullptr);
}

TEST(AcceleratorTable, ALoadedTableStaysInForceAfterRelease) {
    AcceleratorTable table;
    table.Load("KEYS");
    ASSERT_NE(acceleratorHandle, nullptr);
    table.Release();
    EXPECT_NE(acceleratorHandle, nullptr);
    // Release does not take back a table loaded from the resources, so the test destroys it and
    // clears the global for the tests that follow.
    DestroyAcceleratorTable(acceleratorHandle);
    acceleratorHandle = nullptr;
}

TEST(AcceleratorTable, HotKeysFileTheirHandlerUnderTheModifierId) {
    const BOOL registered = AcceleratorTable::SetHotKey(Handler, mainWindow, MOD_CONTROL, 0x41);
    (void)registered; // the window system may refuse; the router keeps the handler
    // The id is the modifier in the high byte and the key in the low one: MOD_CONTROL is 2, so 2 *
    // 256 + 0x41 = 0x241.
    EXPECT_EQ(controlRouter.GetHotKeyHandler(0x241), Handler);
    handled = 0;
    // Sent directly, so the check does not depend on whether the system granted the key.
    SendMessageA(mainWindow, WM_HOTKEY, 0x241, 0);
    EXPECT_EQ(handled, 1);
    AcceleratorTable::SetHotKey(nullptr, mainWindow, MOD_CONTROL, 0x41);
    EXPECT_EQ(controlRouter.GetHotKeyHandler(0x241), nullptr);
}

TEST(ToolbarSet, ButtonsGetCommandIdsAndReportTheirState) {
    ToolbarSet bars;
    bars.Allocate(1);
    bars.AllocateButtons(3, 0);
    bars.SetButton("one", 0, TBSTATE_ENABLED, TBSTYLE_BUTTON, Handler, 0, 0);
    // The separator uses up a button index but no command id, so the button at index 2 gets 0xD01
    // and not 0xD02.
    bars.SetSeparator(1, 0);
    bars.SetButton("two", 1, TBSTATE_ENABLED, TBSTYLE_CHECK, Handler, 2, 0);
    EXPECT_EQ(bars.GetCommandId(0, 0), 0xD00);
    EXPECT_EQ(bars.GetCommandId(2, 0), 0xD01);
    bars.Create(mainWindow, WS_VISIBLE, 101, 0);
    ASSERT_NE(bars.GetHandle(0), nullptr);
    bars.SetButtonState(TBSTATE_ENABLED | TBSTATE_PRESSED, 0, 0);
    EXPECT_TRUE(bars.IsButtonChecked(0, 0)); // pressed, not checked
    // The state is replaced as a whole, so leaving out TBSTATE_PRESSED releases the button.
    bars.SetButtonState(TBSTATE_ENABLED, 0, 0);
    EXPECT_FALSE(bars.IsButtonChecked(0, 0));
    bars.SetButtonState(TBSTATE_ENABLED | TBSTATE_CHECKED, 2, 0);
    EXPECT_TRUE(bars.IsButtonChecked(2, 0));
    // An index past the three buttons reads as not checked.
    EXPECT_FALSE(bars.IsButtonChecked(7, 0));
    handled = 0;
    SendMessageA(mainWindow, WM_COMMAND, 0xD01, 0);
    EXPECT_EQ(handled, 1);
    bars.Destroy(0);
    EXPECT_EQ(controlRouter.GetControlHandler(0xD01), nullptr);
    EXPECT_FALSE(bars.Ids().IsUsed(0));
}
