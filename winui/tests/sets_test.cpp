// The control-set shape, child windows and dialog sets, on real windows.
#include <gtest/gtest.h>

#include "dialogs.h"
#include "text_controls.h"
#include "wine_test_main.h"

namespace {
// One counter for each handler, indexed by a fixed number. Tests clear the one they use before the
// message goes out.
int handled[4];
void HandlerA() {
    ++handled[0];
}
void HandlerB() {
    ++handled[1];
}
std::intptr_t seenParam;
i32 seenMessage;
// Handlers take no arguments, so the message and its parameter are read from the router while the
// call is running and copied out for the test to compare.
void Recorder() {
    ++handled[2];
    seenParam = controlRouter.GetLastParam();
    seenMessage = controlRouter.GetLastMessage();
}
HWND closedWindow;
void CloseHandler(HWND window, UINT, WPARAM, LPARAM) {
    closedWindow = window;
}
} // namespace

TEST(ControlSet, AllocateOnceAndIndexesByTheLowByte) {
    EditSet edits;
    // A count of zero leaves the set open for a later Allocate. Once it holds members, another
    // Allocate changes nothing.
    edits.Allocate(0);
    EXPECT_EQ(edits.GetCount(), 0);
    edits.Allocate(3);
    EXPECT_EQ(edits.GetCount(), 3);
    edits.Allocate(7);
    EXPECT_EQ(edits.GetCount(), 3);
    edits.Create(mainWindow, WS_VISIBLE, 0, 0, 0, 80, 20, HandlerA, 0);
    ASSERT_NE(edits.GetHandle(0), nullptr);
    // Only the low byte of an index counts: 256 & 0xFF is 0.
    EXPECT_EQ(edits.GetHandle(256), edits.GetHandle(0));
    EXPECT_EQ(GetWindowLongPtrA(edits.GetHandle(0), GWLP_ID), ID_BASE_EDIT);
    // A taken slot keeps its window and its handler.
    HWND first = edits.GetHandle(0);
    edits.Create(mainWindow, WS_VISIBLE, 0, 0, 0, 80, 20, HandlerB, 0);
    EXPECT_EQ(edits.GetHandle(0), first);
    EXPECT_EQ(controlRouter.GetControlHandler(ID_BASE_EDIT), HandlerA);
    // Index 3 is one past the last member and gives null.
    EXPECT_EQ(edits.GetHandle(3), nullptr);
}

TEST(ControlSet, GetTextOfAnEmptyControlIsNull) {
    EditSet edits;
    edits.Allocate(1);
    edits.Create(mainWindow, 0, 0, 0, 0, 80, 20, nullptr, 0);
    edits.SetText("four", 0);
    const char* text = edits.GetText(0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "four");
    edits.SetText("", 0);
    // Null stands for an empty text, so a caller has to test the pointer before reading from it.
    EXPECT_EQ(edits.GetText(0), nullptr);
}

TEST(ControlSet, DestroyClearsTheSharedRouterSlot) {
    EditSet a, b;
    a.Allocate(1);
    b.Allocate(1);
    a.Create(mainWindow, 0, 0, 0, 0, 10, 10, HandlerA, 0);
    b.Create(mainWindow, 0, 0, 0, 0, 10, 10, HandlerB, 0);
    // The router files handlers by control id, not by set. Both sets start at the same base, so
    // the second Create replaces the first handler.
    EXPECT_EQ(controlRouter.GetControlHandler(ID_BASE_EDIT), HandlerB);
    a.Destroy(0);
    EXPECT_EQ(a.GetHandle(0), nullptr);
    // Both members had id 0x300: the other set's handler goes too.
    EXPECT_EQ(controlRouter.GetControlHandler(ID_BASE_EDIT), nullptr);
    // DestroyAll has to cope with a set that was never allocated.
    EditSet never;
    never.DestroyAll();
    EXPECT_EQ(never.GetCount(), 0);
}

TEST(ControlSet, ACommandPostedToTheParentReachesTheHandler) {
    EditSet edits;
    edits.Allocate(2);
    edits.Create(mainWindow, 0, 0, 0, 0, 10, 10, Recorder, 1);
    handled[2] = 0;
    // Posted, not sent, so the command passes through the message queue and is handled only once
    // PumpMessages dispatches it.
    PostMessageA(mainWindow, WM_COMMAND, MAKEWPARAM(ID_BASE_EDIT + 1, EN_CHANGE),
                 reinterpret_cast<LPARAM>(edits.GetHandle(1)));
    PumpMessages();
    EXPECT_EQ(handled[2], 1);
    EXPECT_EQ(seenMessage, static_cast<i32>(WM_COMMAND));
    // The handler sees the whole wParam: id 0x301 in the low word and EN_CHANGE, 0x300, in the
    // high one, together 0x03000301. It can tell notifications apart by the high word.
    EXPECT_EQ(seenParam, static_cast<std::intptr_t>(MAKEWPARAM(ID_BASE_EDIT + 1, EN_CHANGE)));
}

TEST(ChildWindowSet, ChildrenShareTheMainProcedure) {
    ChildWindowSet children;
    children.Allocate(2);
    children.Create("child", WS_VISIBLE, 0, 0, 0, 100, 100, mainWindow, 0);
    ASSERT_NE(children.GetHandle(0), nullptr);
    // Index 1 is allocated but has no window yet, and index 2 is past the set. Both give null.
    EXPECT_EQ(children.GetHandle(1), nullptr);
    EXPECT_EQ(children.GetHandle(2), nullptr);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(children.GetHandle(0), GWLP_WNDPROC)), MainWndProc);
    // A control on the child reports through the same table and router.
    handled[0] = 0;
    EditSet edits;
    edits.Allocate(1);
    edits.Create(children.GetHandle(0), 0, 0, 0, 0, 10, 10, HandlerA, 0);
    // Sent to the child, not to the main window, since a control reports to its direct parent.
    SendMessageA(children.GetHandle(0), WM_COMMAND, ID_BASE_EDIT, 0);
    EXPECT_EQ(handled[0], 1);
}

TEST(DialogSet, AModalRunEndsOnItsCloseAndCanRunAgain) {
    DialogSet dialogs;
    dialogs.Allocate(2);
    dialogs.CreateModal("modal", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100, mainWindow, 0);
    dialogs.CreateModeless("modeless", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 30, 30, 200, 100, mainWindow, 1);
    HWND modal = dialogs.GetHandle(0);
    ASSERT_NE(modal, nullptr);
    // A modal dialog is created hidden and disabled, even without WS_VISIBLE being refused, and
    // each run must leave it in that state again.
    EXPECT_FALSE(IsWindowVisible(modal));
    EXPECT_FALSE(IsWindowEnabled(modal));
    for (int run = 0; run < 2; ++run) {
        // The timer has to be set first, because RunModal does not return until the dialog closes.
        // Its own message loop is what lets the timer fire.
        CloseLater(modal, 100);
        dialogs.RunModal(0);
        EXPECT_FALSE(IsWindowVisible(modal));
        EXPECT_FALSE(IsWindowEnabled(modal));
        EXPECT_TRUE(IsWindowEnabled(mainWindow));
        // The other dialog of the set must come out of the run enabled too, not just the main
        // window.
        EXPECT_TRUE(IsWindowEnabled(dialogs.GetHandle(1)));
        EXPECT_TRUE(IsWindow(modal)); // hidden, not destroyed
    }
    // The wrong kind of member does nothing.
    dialogs.Show(SW_SHOW, 0);
    EXPECT_FALSE(IsWindowVisible(modal));
    dialogs.RunModal(1); // modeless: returns at once
}

TEST(DialogSet, AModelessCloseHidesAndReachesTheProgramsHandler) {
    DialogSet dialogs;
    dialogs.Allocate(1);
    dialogs.CreateModeless("modeless", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 30, 30, 200, 100, mainWindow, 0);
    HWND dialog = dialogs.GetHandle(0);
    messageHandlers[WM_CLOSE] = CloseHandler;
    closedWindow = nullptr;
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    // The handler table is global, so the entry is cleared before the checks and later tests do
    // not run into this handler.
    messageHandlers[WM_CLOSE] = nullptr;
    EXPECT_EQ(closedWindow, dialog);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_TRUE(IsWindow(dialog));
}

TEST(DialogSet, AnOwnerIndexPastTheSetFallsBackToTheMainWindow) {
    DialogSet dialogs;
    dialogs.Allocate(1);
    dialogs.CreateModal("modal", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100, mainWindow, 0);
    HWND modal = dialogs.GetHandle(0);
    CloseLater(modal, 100);
    // The owner index 200 is far past the one member, so the main window acts as the owner and
    // must be enabled again afterwards.
    dialogs.RunModalWindow(modal, 200, 1);
    EXPECT_TRUE(IsWindowEnabled(mainWindow));
    EXPECT_FALSE(IsWindowVisible(modal));
}

TEST(DialogSet, AnotherQuitEndsOnlyTheModalLoopAndLeavesTheMainWindowDisabled) {
    DialogSet dialogs;
    dialogs.Allocate(1);
    dialogs.CreateModal("modal", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100, mainWindow, 0);
    // The quit is already pending when the modal loop starts, so the loop ends at once without the
    // dialog being closed.
    PostQuitMessage(0);
    dialogs.RunModal(0);
    EXPECT_FALSE(IsWindowEnabled(mainWindow));
    // Only a close gives the main window back, so the test enables it by hand for the tests that
    // follow.
    EnableWindow(mainWindow, TRUE);
}

// Run only by the watchdog's own test: a modal loop nobody closes must end
// the program, not the run.
TEST(Watchdog, DISABLED_AModalLoopNobodyClosesIsEnded) {
    DialogSet dialogs;
    dialogs.Allocate(1);
    dialogs.CreateModal("forever", WS_OVERLAPPEDWINDOW, 0, 10, 10, 200, 100, mainWindow, 0);
    dialogs.RunModal(0);
    // Reached only if RunModal returns. The expected end is the watchdog thread terminating the
    // process while the loop still runs.
    ADD_FAILURE() << "the modal loop ended by itself";
}
