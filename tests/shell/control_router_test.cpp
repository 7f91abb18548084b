// The control router's tables and dispatchers, with a recording window port
// standing in for the controls the game never creates.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shell/control_router.h"

namespace {
// The Win32 numbers of the messages, written out so that GetLastMessage is compared with plain
// literals.
constexpr i32 WM_NOTIFY_ID = 0x004E;
constexpr i32 WM_COMMAND_ID = 0x0111;
constexpr i32 WM_VSCROLL_ID = 0x0115;
constexpr i32 WM_HOTKEY_ID = 0x0312;

// The handlers take no arguments, so they report through globals. HandlerA counts in slot 0 and
// HandlerB in slot 1; SetUp zeroes the counts, or one test's calls would show up in the next.
int calls[4];
void HandlerA() {
    ++calls[0];
}
void HandlerB() {
    ++calls[1];
}

// One fake scroll-bar or up-down control: the port reads and writes it.
struct FakeControl {
    u16 id = 0;
    ScrollState state;
    // Counts the writes, which tells a position written back unchanged from one that was not
    // written at all.
    int setCount = 0;
};
// A global, so that what a router's destructor reports can still be read once that router is gone.
std::vector<std::pair<void*, i32>> unregistered;

// The first three entries cast the window pointer unchecked, so whatever is dispatched as a
// scrolling control must be a FakeControl. The last entry just stores the pointer, which lets the
// destruction test use the addresses of plain ints as windows.
const WindowPort fakePort = {
    [](void* w) { return static_cast<FakeControl*>(w)->id; },
    [](void* w, ScrollState* s) { *s = static_cast<FakeControl*>(w)->state; },
    [](void* w, i32 position) {
        auto* c = static_cast<FakeControl*>(w);
        c->state.position = position;
        ++c->setCount;
    },
    [](void* w, i32 id) { unregistered.emplace_back(w, id); },
};

class Router : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int& c : calls)
            c = 0;
        unregistered.clear();
        router.SetWindowPort(&fakePort);
    }
    ControlRouter router;
};
} // namespace

TEST_F(Router, CommandsReachTheHandlerOfTheirKindAndIndex) {
    struct Case {
        std::uintptr_t wParam;
        int expected;
    };
    // An id splits into a kind, its high byte less 2, and an index, its low byte: 0x205 is kind 0,
    // index 5, and 0xC00 is kind 10, index 0.
    router.SetControlHandler(HandlerA, 0x205);
    router.SetControlHandler(HandlerA, 0xFFF);
    router.SetControlHandler(HandlerA, 0xC00);
    const Case cases[] = {
        {0x205, 1},      // kind 0
        {0x00010205, 1}, // a notification code in the high word
        {0xFFF, 1},      // kind 13, index 255
        {0xC00, 1},      // a menu item
        {0x1005, 0},     // kind 14
        {0x1FF, 0},      // below the first id: kind 255
        {0x305, 0},      // same index, another kind
    };
    for (const Case& c : cases) {
        calls[0] = 0;
        router.DispatchCommand(c.wParam);
        EXPECT_EQ(calls[0], c.expected) << std::hex << c.wParam;
        // The message and its parameter are recorded even when no handler is found: the rows that
        // expect no call pass through these checks too.
        EXPECT_EQ(router.GetLastMessage(), WM_COMMAND_ID);
        EXPECT_EQ(router.GetLastParam(), static_cast<std::intptr_t>(c.wParam));
    }
    // Setting null empties the entry. The count is still 0 from the last row, so a stray call
    // would show.
    router.SetControlHandler(nullptr, 0x205);
    router.DispatchCommand(0x205);
    EXPECT_EQ(calls[0], 0);
}

TEST_F(Router, IdsOutsideTheSchemeAreNotFiled) {
    // 0x1000 would be kind 14, past each index's 14 entries; 0x1FF wraps to
    // kind 255.
    router.SetControlHandler(HandlerA, 0x1000);
    router.SetControlHandler(HandlerA, 0x1FF);
    router.SetControlHandler(HandlerA, 0x12345);
    EXPECT_EQ(router.GetControlHandler(0x1000), nullptr);
    EXPECT_EQ(router.GetControlHandler(0x1FF), nullptr);
    // Sweeps the 14 * 256 ids of the scheme for a refused id filed under another one's entry. With
    // 14 entries to an index, kind 14 of index 0 would land on kind 0 of index 1, which is id
    // 0x201.
    for (u32 id = 0x200; id < 0x1000; ++id)
        ASSERT_EQ(router.GetControlHandler(id), nullptr) << id;
    // 2048 is the first id past the table, and 0xFFFFFFFF is -1 taken as unsigned.
    router.SetHotKeyHandler(nullptr, HandlerA, 2048);
    router.SetHotKeyHandler(nullptr, HandlerA, 0xFFFFFFFFu);
    EXPECT_EQ(router.GetHotKeyHandler(2048), nullptr);
    router.DispatchHotKey(2048);
    EXPECT_EQ(calls[0], 0);
}

TEST_F(Router, NotificationsAreKeyedByTheirControlId) {
    router.SetControlHandler(HandlerB, 0xA03);
    int header = 0;
    router.DispatchNotify(0xA03, reinterpret_cast<std::intptr_t>(&header));
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(router.GetLastMessage(), WM_NOTIFY_ID);
    // The whole pointer is kept, not its low 32 bits.
    EXPECT_EQ(router.GetLastParam(), reinterpret_cast<std::intptr_t>(&header));
    router.DispatchNotify(0xA04, 0);
    EXPECT_EQ(calls[1], 1);
}

TEST_F(Router, HotKeys) {
    router.SetHotKeyHandler(nullptr, HandlerA, 0);
    router.SetHotKeyHandler(nullptr, HandlerB, 2047);
    router.DispatchHotKey(0);
    router.DispatchHotKey(2047);
    EXPECT_EQ(calls[0], 1);
    EXPECT_EQ(calls[1], 1);
    EXPECT_EQ(router.GetLastMessage(), WM_HOTKEY_ID);
    EXPECT_EQ(router.GetLastParam(), 0);
    // System hot keys arrive with negative ids.
    router.DispatchHotKey(static_cast<std::uintptr_t>(-2));
    router.DispatchHotKey(2048);
    // Neither the negative id nor 2048 reached a handler, so the two calls from the ends of the
    // range, 0 and 2047, are still the total.
    EXPECT_EQ(calls[0] + calls[1], 2);
}

TEST_F(Router, ScrollBarsMoveBeforeTheirHandlerRuns) {
    struct Case {
        i32 minimum, maximum, position, track;
        u16 code;
        i32 expected;
        std::intptr_t lastParam;
    };
    // On a bar from 0 to 10 a page is 3: 5 goes to 2 or 8, while 2 stops at 0. The thumb codes
    // take the track value as the position. SCROLL_END and the unknown code 99 leave the position
    // alone, and SCROLL_END alone gives a last parameter of 1.
    const Case cases[] = {
        {0, 6, 5, 0, SCROLL_PAGE_DOWN, 6, 0},    {0, 10, 2, 0, SCROLL_PAGE_UP, 0, 0},
        {0, 10, 5, 0, SCROLL_PAGE_UP, 2, 0},     {0, 10, 5, 0, SCROLL_PAGE_DOWN, 8, 0},
        {3, 10, 3, 0, SCROLL_LINE_UP, 3, 0},     {3, 10, 4, 0, SCROLL_LINE_UP, 3, 0},
        {0, 10, 10, 0, SCROLL_LINE_DOWN, 10, 0}, {0, 10, 9, 0, SCROLL_LINE_DOWN, 10, 0},
        {0, 10, 1, 7, SCROLL_THUMB_TRACK, 7, 0}, {0, 10, 1, 8, SCROLL_THUMB_POSITION, 8, 0},
        {-4, 10, 1, 0, SCROLL_TOP, -4, 0},       {-4, 10, 1, 0, SCROLL_BOTTOM, 10, 0},
        {0, 10, 4, 9, SCROLL_END, 4, 1},         {0, 10, 4, 9, 99, 4, 0},
    };
    router.SetControlHandler(HandlerA, 0x605);
    for (const Case& c : cases) {
        FakeControl bar{0x605, {c.minimum, c.maximum, c.position, c.track}};
        calls[0] = 0;
        router.DispatchScroll(&bar, c.code);
        EXPECT_EQ(bar.state.position, c.expected) << "code " << c.code << " from " << c.position;
        // The position is written back once even where it did not change, as at the ends of the
        // range.
        EXPECT_EQ(bar.setCount, 1);
        EXPECT_EQ(calls[0], 1);
        EXPECT_EQ(router.GetLastMessage(), WM_VSCROLL_ID);
        EXPECT_EQ(router.GetLastParam(), c.lastParam);
    }
}

TEST_F(Router, AnUpDownScrollReachesItsHandlerUnmovedAndWithFreshState) {
    router.SetControlHandler(HandlerA, 0x205);
    FakeControl upDown{0x205, {0, 10, 4, 0}};
    int header = 0;
    // An up-down click: a notification, then a scroll message. The scroll
    // call must not leave the notification's header as the last parameter.
    router.DispatchNotify(0x205, reinterpret_cast<std::intptr_t>(&header));
    router.DispatchScroll(&upDown, SCROLL_LINE_DOWN);
    EXPECT_EQ(calls[0], 2);
    // Id 0x205 is of kind 0, and for it the router writes no position; the bar of the test above,
    // 0x605, is of kind 4.
    EXPECT_EQ(upDown.setCount, 0);
    EXPECT_EQ(upDown.state.position, 4);
    EXPECT_EQ(router.GetLastMessage(), WM_VSCROLL_ID);
    EXPECT_EQ(router.GetLastParam(), 0);
}

TEST_F(Router, WithoutAPortAScrollFindsNoControl) {
    // The fixture's router already has a port, so this case needs one of its own without it.
    ControlRouter bare;
    bare.SetControlHandler(HandlerA, 0x605);
    FakeControl bar{0x605, {0, 10, 4, 0}};
    bare.DispatchScroll(&bar, SCROLL_LINE_DOWN);
    EXPECT_EQ(calls[0], 0);
    EXPECT_EQ(bar.state.position, 4);
}

TEST_F(Router, DestructionUnregistersEveryHotKeyWithItsWindow) {
    int windowA = 0, windowB = 0;
    {
        ControlRouter local;
        local.SetWindowPort(&fakePort);
        local.SetHotKeyHandler(&windowA, HandlerA, 0x241);
        local.SetHotKeyHandler(&windowB, HandlerB, 7);
        local.SetHotKeyHandler(&windowB, HandlerB, 9);
        local.SetHotKeyHandler(&windowB, nullptr, 9); // removed again
    }
    // The order is that of the hot key ids, not of registration: 7 comes before 0x241 although it
    // was set later. Removing hot key 9 by a null handler made no unregister call, or there would
    // be a third entry.
    ASSERT_EQ(unregistered.size(), 2u);
    EXPECT_EQ(unregistered[0], std::make_pair(static_cast<void*>(&windowB), 7));
    EXPECT_EQ(unregistered[1], std::make_pair(static_cast<void*>(&windowA), 0x241));
}
