// Text controls, buttons, scroll bars, up-down controls and the router's
// scroll path on real controls.
#include <gtest/gtest.h>

#include <string>

#include "buttons.h"
#include "text_controls.h"
#include "wine_test_main.h"

namespace {
// Control handlers are plain functions without arguments, so the count has to live outside them.
// Tests that read it set it to 0 first.
int handled;
void Handler() {
    ++handled;
}
} // namespace

TEST(RichEditSet, FilterDigitsOnTheControl) {
    RichEditSet edits;
    edits.Allocate(1);
    edits.Create(mainWindow, WS_VISIBLE, 0, 0, 0, 200, 30, nullptr, 0);
    ASSERT_NE(edits.GetHandle(0), nullptr);
    struct Case {
        std::string text;
        const char* result;
        bool answer;
    };
    // The answer compares junk removed with digits kept. "a12b" loses two and keeps two, and 2 < 2
    // is false. "0012" loses no junk and keeps four digits, so it is true even though the leading
    // zeros then vanish from the number. "000" still leaves one zero. Forty fives are cut to the
    // 31 that the filter holds.
    const Case cases[] = {
        {"a12b", "12", false},
        {"0012", "12", true},
        {"000", "0", true},
        {"x", nullptr, false},
        {std::string(40, '5'), "5555555555555555555555555555555", true},
    };
    for (const Case& c : cases) {
        edits.SetText(c.text.c_str(), 0);
        EXPECT_EQ(edits.FilterDigits(0), c.answer) << c.text;
        const char* now = edits.GetText(0);
        if (c.result) {
            ASSERT_NE(now, nullptr);
            EXPECT_STREQ(now, c.result);
        } else {
            // With no digit left the control is empty, and GetText reports empty text as null.
            EXPECT_EQ(now, nullptr);
        }
    }
}

TEST(EditSet, CaretIsOneBeforeTheSelectionStart) {
    EditSet edits;
    edits.Allocate(1);
    edits.Create(mainWindow, 0, 0, 0, 0, 100, 20, nullptr, 0);
    edits.SetText("abcdef", 0);
    edits.SetCaret(0, 0);
    // The start 0 minus 1 wraps in 16 bits to 0xFFFF.
    EXPECT_EQ(edits.GetCaret(0), 0xFFFF);
    edits.SetCaret(3, 0);
    EXPECT_EQ(edits.GetCaret(0), 2);
    // Slot 5 was never allocated. Its 0 is also what a caret at position 1 would give, so 0 alone
    // does not prove that a member is missing.
    EXPECT_EQ(edits.GetCaret(5), 0);
}

TEST(StatusBarSet, PartEdgesAreRunningSums) {
    StatusBarSet bars;
    bars.Allocate(1);
    bars.Create(mainWindow, WS_VISIBLE, 3, 0);
    bars.SetPartWidth(50, 0, 0);
    bars.SetPartWidth(100, 1, 0);
    int edges[3] = {};
    // SB_GETPARTS returns the number of parts and fills in their right edges, not their widths.
    EXPECT_EQ(SendMessageA(bars.GetHandle(0), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[0], 50);
    EXPECT_EQ(edges[1], 150);
    // The third part has no width yet, so its edge stays at 50 + 100 + 0.
    EXPECT_EQ(edges[2], 150);
    bars.SetPartWidth(10, 3, 0); // no such part
    EXPECT_EQ(SendMessageA(bars.GetHandle(0), SB_GETPARTS, 3, reinterpret_cast<LPARAM>(edges)), 3);
    EXPECT_EQ(edges[2], 150);
}

TEST(ScrollAndUpDown, RangesAreSwappedAndClamped) {
    ScrollBarSet bars;
    bars.Allocate(1);
    // The range is given backwards as 10 to 0 with position 20. It becomes 0 to 10, and the
    // position is clamped to 10.
    bars.Create(mainWindow, SBS_HORZ, 0, 0, 100, 16, 10, 0, 20, Handler, 0);
    int minimum = -1, maximum = -1;
    GetScrollRange(bars.GetHandle(0), SB_CTL, &minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 10);
    EXPECT_EQ(bars.GetPos(0), 10);

    EditSet edits;
    edits.Allocate(1);
    edits.Create(mainWindow, 0, 0, 0, 0, 60, 20, nullptr, 0);
    UpDownSet spins;
    spins.Allocate(1);
    // The first 0 after Handler is the slot in spins, the second the slot in edits.
    edits.AttachUpDown(&spins, UDS_ALIGNRIGHT, 0, 9, 4, Handler, 0, 0);
    ASSERT_NE(spins.GetHandle(0), nullptr);
    EXPECT_EQ(spins.GetPos(0), 4);
    // The bounds 5 and 1 are swapped to 1 and 5, and the position -3 is raised to 1.
    spins.SetRange(5, 1, -3, 0);
    int low = 0, high = 0;
    SendMessageA(spins.GetHandle(0), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 5);
    EXPECT_EQ(spins.GetPos(0), 1);
}

TEST(ScrollAndUpDown, TheRouterMovesAScrollBarBeforeItsHandler) {
    ScrollBarSet bars;
    bars.Allocate(6);
    // The last slot of six is used, so routing has to find the right member and not just the
    // first.
    bars.Create(mainWindow, SBS_VERT, 0, 0, 16, 100, 0, 6, 5, Handler, 5);
    handled = 0;
    // SendMessageA returns after the window procedure has run, so the position and the count can
    // be checked at once. Paging down from 5 stops at the maximum, 6.
    SendMessageA(mainWindow, WM_VSCROLL, SB_PAGEDOWN, reinterpret_cast<LPARAM>(bars.GetHandle(5)));
    EXPECT_EQ(bars.GetPos(5), 6);
    EXPECT_EQ(handled, 1);
    bars.SetRange(0, 10, 2, 5);
    // The bar is at 2, and paging up stops at 0. Although WM_HSCROLL was sent to a vertical bar,
    // the router records WM_VSCROLL for either message.
    SendMessageA(mainWindow, WM_HSCROLL, SB_PAGEUP, reinterpret_cast<LPARAM>(bars.GetHandle(5)));
    EXPECT_EQ(bars.GetPos(5), 0);
    EXPECT_EQ(controlRouter.GetLastMessage(), static_cast<i32>(WM_VSCROLL));
    SendMessageA(mainWindow, WM_VSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(bars.GetHandle(5)));
    // The end of a scroll is visible to a handler as a last parameter of 1.
    EXPECT_EQ(controlRouter.GetLastParam(), 1);
}

TEST(ScrollAndUpDown, AnUpDownScrollReachesItsHandler) {
    EditSet edits;
    edits.Allocate(1);
    edits.Create(mainWindow, 0, 0, 0, 0, 60, 20, nullptr, 0);
    UpDownSet spins;
    spins.Allocate(6);
    edits.AttachUpDown(&spins, UDS_ALIGNRIGHT, 0, 9, 4, Handler, 5, 0);
    handled = 0;
    // The low word of wParam is the scroll code, the high word the position, here 4.
    SendMessageA(mainWindow, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 4),
                 reinterpret_cast<LPARAM>(spins.GetHandle(5)));
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(spins.GetPos(5), 4); // up-downs are not moved by the router
}

TEST(ButtonSet, RadioRangesAndCheckStates) {
    ButtonSet buttons;
    buttons.Allocate(6);
    for (u32 i = 0; i < 6; ++i)
        buttons.Create("b", mainWindow, BS_AUTO3STATE, 0, 0, 0, 20, 20, nullptr, i);
    for (u32 i = 0; i < 6; ++i)
        buttons.SetCheck(BST_CHECKED, i);
    // Clears buttons 2 to 4 and then checks 3. Buttons 0, 1 and 5 lie outside the group and keep
    // their checks.
    buttons.CheckRadio(2, 4, 3);
    const bool expected[6] = {true, true, false, true, false, true};
    for (u32 i = 0; i < 6; ++i)
        EXPECT_EQ(buttons.IsChecked(i), expected[i]) << i;
    // All six are checked again, so a button cleared by the next call would show.
    for (u32 i = 0; i < 6; ++i)
        buttons.SetCheck(BST_CHECKED, i);
    buttons.CheckRadio(0, 255, 1); // end 0: nothing unchecked
    for (u32 i = 0; i < 6; ++i)
        EXPECT_TRUE(buttons.IsChecked(i)) << i;
    buttons.SetCheck(BST_INDETERMINATE, 0);
    // Indeterminate is a state of its own and does not count as checked.
    EXPECT_FALSE(buttons.IsChecked(0));
}

TEST(ButtonSet, AttachTooltipReplacesTheSlotsTooltip) {
    ButtonSet buttons;
    buttons.Allocate(1);
    buttons.Create("b", mainWindow, WS_VISIBLE, 0, 0, 0, 40, 20, nullptr, 0);
    TooltipSet tips;
    tips.Allocate(1);
    buttons.AttachTooltip("first", &tips, 0, 0);
    HWND first = tips.GetHandle(0);
    ASSERT_NE(first, nullptr);
    buttons.AttachTooltip("second", &tips, 0, 0);
    // The old window must be destroyed, not merely dropped from the slot, or it would linger with
    // no owner to remove it.
    EXPECT_FALSE(IsWindow(first));
    ASSERT_NE(tips.GetHandle(0), nullptr);
    // The tool covers the button's size.
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    // A tool is looked up by its window and id together, so both must match what the set
    // registered.
    info.hwnd = buttons.GetHandle(0);
    info.uId = TOOL_ID_BASE;
    char text[80] = {};
    // The control writes the tool's text through this pointer, so it needs real storage.
    info.lpszText = text;
    EXPECT_TRUE(SendMessageA(tips.GetHandle(0), TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&info)));
    // The rectangle starts at 0, so its right and bottom equal the button's width and height.
    EXPECT_EQ(info.rect.right, 40);
    EXPECT_EQ(info.rect.bottom, 20);
}

TEST(CharFormatSet, EntriesAndDefaults) {
    CharFormatSet formats;
    formats.Allocate(2);
    // The pointer is taken once and reread after the setters, which shows that they change the
    // entry in place.
    CHARFORMATA* entry = formats.GetEntry(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->cbSize, sizeof(CHARFORMATA));
    EXPECT_EQ(entry->dwMask, 0xE800000Fu);
    EXPECT_EQ(entry->bCharSet, SHIFTJIS_CHARSET);
    // The default is 12 points: 12 * 20 = 240 twips.
    EXPECT_EQ(entry->yHeight, 240);
    formats.SetEntrySize(10, 1);
    // Italic is passed as 2, and the effects below contain only bold and underline.
    formats.SetEntryEffects(1, 2, 1, 0, 1);
    EXPECT_EQ(entry->yHeight, 200);
    EXPECT_EQ(entry->dwEffects, static_cast<DWORD>(CFE_BOLD | CFE_UNDERLINE));
    formats.LoadEntry(1);
    EXPECT_EQ(formats.GetFormat()->yHeight, 200);
    // Two entries have the indices 0 and 1, so 2 answers null.
    EXPECT_EQ(formats.GetEntry(2), nullptr);
}

TEST(TooltipSet, ANewTextShowsOnTheOneTool) {
    ButtonSet buttons;
    buttons.Allocate(1);
    buttons.Create("b", mainWindow, WS_VISIBLE, 0, 0, 0, 40, 20, nullptr, 0);
    TooltipSet tips;
    tips.Allocate(1);
    // Static storage, because the tooltip set keeps these pointers instead of copying the text.
    static char first[] = "first";
    static char second[] = "second";
    tips.Create(first, buttons.GetHandle(0), 40, 20, 0);
    tips.SetText(second, 0);
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    info.hwnd = buttons.GetHandle(0);
    info.uId = TOOL_ID_BASE;
    char text[80] = {};
    info.lpszText = text;
    // For this message wParam is the size of the buffer that lpszText points to.
    SendMessageA(tips.GetHandle(0), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&info));
    EXPECT_STREQ(text, "second");
    // One tool shows that SetText changed the existing tool and did not add a second one.
    EXPECT_EQ(SendMessageA(tips.GetHandle(0), TTM_GETTOOLCOUNT, 0, 0), 1);
}
