// List boxes, combo boxes, list views, tabs and tree views on real
// controls.
#include <gtest/gtest.h>

#include <string>

#include "list_controls.h"
#include "wine_test_main.h"

TEST(ListControls, CountsAndSelectionsKeepTheirWidths) {
    ListBoxSet lists;
    ComboBoxSet combos;
    lists.Allocate(1);
    combos.Allocate(1);
    lists.Create(mainWindow, 0, 0, 0, 100, 100, nullptr, 0);
    combos.Create(mainWindow, CBS_DROPDOWNLIST, 0, 0, 100, 100, nullptr, 0);
    // Going past 256 items makes the differing widths of the counts and selections visible.
    for (int i = 0; i < 301; ++i) {
        const std::string text = std::to_string(i);
        lists.InsertString(text.c_str(), static_cast<u16>(i), 0);
        combos.InsertString(text.c_str(), static_cast<u16>(i), 0);
        if (i == 255) {
            // GetCount keeps the low 8 bits, and 256 has none of them set.
            EXPECT_EQ(lists.GetCount(0), 0); // 256 items read as 0
        }
    }
    lists.SetCurSel(300, 0);
    combos.SetCurSel(300, 0);
    // The list box selection is 16 bits wide and survives intact, while the combo box keeps 8
    // bits: 300 - 256 = 44.
    EXPECT_EQ(lists.GetCurSel(0), 300);
    EXPECT_EQ(combos.GetCurSel(0), 44);
    // 0xFFFF is passed as 65535, not as "at the end": nothing is added.
    lists.InsertString("end", 0xFFFF, 0);
    // The control is asked directly, because GetCount would reduce 301 to 45.
    EXPECT_EQ(SendMessageA(lists.GetHandle(0), LB_GETCOUNT, 0, 0), 301);
    // Item 3 is "3", and the length includes the terminator: 1 + 1. An item that does not exist
    // gives 0.
    EXPECT_EQ(lists.GetItemTextLength(3, 0), 2);
    EXPECT_EQ(lists.GetItemTextLength(900, 0), 0);
    EXPECT_EQ(lists.GetCurSel(9), 0xFFFF);
}

TEST(ListViewSet, TextLengthsColumnsAndTheRouter) {
    ListViewSet views;
    views.Allocate(1);
    // A handler that does nothing is passed so that the router has an entry to find and later
    // lose.
    views.Create(
        mainWindow, LVS_REPORT, 0, 0, 0, 200, 100, []() {}, 0);
    views.InsertColumn("name", LVCFMT_LEFT, 80, 0, 0);
    EXPECT_EQ(views.GetColumnWidth(0, 0), 80);
    EXPECT_EQ(views.GetColumnWidth(5, 0), -1);
    views.InsertItem(0, 0);
    // Empty text still counts its terminator, and so does a column that does not exist. The result
    // is therefore a buffer size, not proof that the cell is there.
    EXPECT_EQ(views.GetItemTextLength(0, 0, 0), 1);
    EXPECT_EQ(views.GetItemTextLength(0, 7, 0), 1);
    views.SetItem("hello", 2, 0, 0, 0);
    // Five letters and the terminator, which fit the 8-byte buffer below.
    EXPECT_EQ(views.GetItemTextLength(0, 0, 0), 6);
    char text[8];
    views.GetItemText(text, 0, 0, 0);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(views.GetItemImage(0, 0, 0), 2);
    EXPECT_EQ(views.GetSelectedItem(0), -1);
    EXPECT_NE(controlRouter.GetControlHandler(ID_BASE_LISTVIEW), nullptr);
    views.Destroy(0);
    // Destroying the member must also clear its router entry, or the router would keep a handler
    // for a control that is gone.
    EXPECT_EQ(controlRouter.GetControlHandler(ID_BASE_LISTVIEW), nullptr);
}

TEST(TabControlSet, PageInsideAndSelectionChanges) {
    TabControlSet tabs;
    tabs.Allocate(2);
    // Slot 1 is used and slot 0 left empty, so the tab index decoded later cannot be 1 by default.
    tabs.Create(mainWindow, 0, 0, 0, 300, 200, nullptr, 1);
    tabs.InsertTab("one", 0, 1);
    tabs.InsertTab("two", 1, 1);
    // Move returns the page area in the parent's coordinates. It must stay within 10 to 310 across
    // and 20 to 220 down, and the tab row takes part of the height.
    const RECT page = tabs.Move(10, 20, 300, 200, 1);
    EXPECT_GE(page.left, 10);
    EXPECT_GE(page.top, 20);
    EXPECT_LE(page.right, 310);
    EXPECT_LE(page.bottom, 220);
    EXPECT_LT(page.top, page.bottom);
    tabs.SetCurSel(1, 1);
    // Selecting a tab by message sends no TCN_SELCHANGE, so the header is built by hand. The id
    // minus ID_BASE_TAB gives the slot, 1.
    NMHDR header{tabs.GetHandle(1), static_cast<UINT_PTR>(ID_BASE_TAB + 1), static_cast<UINT>(TCN_SELCHANGE)};
    i16 tab = 0, selection = 0;
    TabControlSet::DecodeSelChange(&header, &tab, &selection);
    EXPECT_EQ(tab, 1);
    EXPECT_EQ(selection, 1);
    header.code = static_cast<UINT>(NM_CLICK);
    TabControlSet::DecodeSelChange(&header, &tab, &selection);
    // Any other notification yields -1 for both, so callers can tell it from tab 0.
    EXPECT_EQ(tab, -1);
    EXPECT_EQ(selection, -1);
}

TEST(TreeViewSet, DeletingAParentEmptiesItsChildrensSlots) {
    TreeViewSet trees;
    trees.Allocate(1);
    trees.Create(mainWindow, 0, 0, nullptr, 0, 0, 200, 200, nullptr, 0);
    trees.AllocateItems(6, 0);
    // The child and grandchild sit in lower slots than their parent.
    trees.InsertRoot("root", TVI_LAST, 4, 0);
    trees.InsertChild("child", TVI_LAST, 4, 1, 0);
    // The parent is slot 1 and the new item goes into slot 0.
    trees.InsertChild("grandchild", TVI_LAST, 1, 0, 0);
    trees.InsertRoot("other", TVI_LAST, 5, 0);
    // A taken slot and an empty parent both refuse.
    trees.InsertChild("again", TVI_LAST, 4, 1, 0);
    trees.InsertChild("orphan", TVI_LAST, 3, 2, 0);
    EXPECT_EQ(trees.GetItem(2, 0), nullptr);
    HWND tree = trees.GetHandle(0);
    // Four items went in, and the two refused inserts added none.
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 4);

    // Removing the root takes slots 1 and 0 with it. One upward pass would meet slot 0 before its
    // parent in slot 1 was emptied, so clearing must not depend on slot order.
    trees.DeleteItem(4, 0);
    for (u8 s : {0, 1, 4})
        EXPECT_EQ(trees.GetItem(s, 0), nullptr) << int(s);
    // The second root is no descendant of slot 4 and must survive.
    EXPECT_NE(trees.GetItem(5, 0), nullptr);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 1);
    // Nothing deleted is handed to the control again.
    trees.DeleteAllItems(0);
    EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 0);
    // The slots can be allocated again with another size once the items are gone.
    trees.AllocateItems(2, 0);
    trees.InsertRoot("fresh", TVI_SORT, 0, 0);
    EXPECT_NE(trees.GetItem(0, 0), nullptr);
    trees.Destroy(0);
    EXPECT_EQ(trees.GetHandle(0), nullptr);
}
