// The handler table, the window procedure's routing and the loop's end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window.h"
#include "shell/control_router.h"
#include "shell/game_loop.h"
#include "shell/message_loop.h"
#include "support/headless_shell.h"

namespace {

std::vector<std::string> calls;

void Record911(HWND, u32, WPARAM, LPARAM) {
    calls.push_back("911");
    messageResult = 42;
}
void RecordFallback(HWND, u32 message, WPARAM, LPARAM) {
    calls.push_back("fallback " + std::to_string(message));
    messageResult = 7;
}
void SwallowClose(HWND, u32, WPARAM, LPARAM) {
    calls.push_back("close");
}

class MessageDispatch : public ::testing::Test {
  protected:
    void SetUp() override {
        calls.clear();
        shell.Start(test_support::HeadlessShell::Mode::ShellOnly);
        ASSERT_TRUE(platform::IsWindow(mainWindow));
    }
    test_support::HeadlessShell shell;
};

TEST_F(MessageDispatch, TableEndsAt911AndHigherIdsGoToTheFallback) {
    messageHandlers[911] = Record911;
    EXPECT_EQ(platform::SendMessage(mainWindow, 911, 0, 0), 42);

    // 912 with no fallback reaches the default handling, which answers 0.
    shellHooks.fallbackHandler = nullptr;
    EXPECT_EQ(platform::SendMessage(mainWindow, 912, 0, 0), 0);
    EXPECT_EQ(calls, std::vector<std::string>{"911"});

    shellHooks.fallbackHandler = RecordFallback;
    EXPECT_EQ(platform::SendMessage(mainWindow, 912, 0, 0), 7);
    EXPECT_EQ(calls.back(), "fallback 912");
    shellHooks.fallbackHandler = nullptr;
    messageHandlers[911] = nullptr;
}

TEST_F(MessageDispatch, ResultIsResetBeforeEveryMessage) {
    messageResult = 99;
    messageHandlers[0x301] = SwallowClose; // stores nothing
    EXPECT_EQ(platform::SendMessage(mainWindow, 0x301, 0, 0), 0);
    messageHandlers[0x301] = nullptr;
}

TEST_F(MessageDispatch, HandledCloseNeverReachesTheDefaultHandling) {
    messageHandlers[platform::WM_CLOSE] = SwallowClose;
    platform::SendMessage(mainWindow, platform::WM_CLOSE, 0, 0);
    EXPECT_EQ(calls, std::vector<std::string>{"close"});
    EXPECT_TRUE(platform::IsWindow(mainWindow)) << "the default handling would have destroyed the window";

    // Without a handler the default handling destroys it and the loop ends.
    messageHandlers[platform::WM_CLOSE] = nullptr;
    platform::SendMessage(mainWindow, platform::WM_CLOSE, 0, 0);
    EXPECT_FALSE(platform::IsWindow(mainWindow));
    shell.RunTicks(1);
    EXPECT_TRUE(shell.Ended());
}

TEST_F(MessageDispatch, DestroyingAnotherWindowDoesNotEndTheLoop) {
    HWND other = platform::CreateWindowEx(0, "MainWndClass", "other", 0, 0, 0, 64, 64);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, mainWindow);
    platform::DestroyWindow(other);
    EXPECT_FALSE(platform::IsWindow(other));
    EXPECT_EQ(shell.RunTicks(3), 3u);
    EXPECT_FALSE(shell.Ended());
}

TEST_F(MessageDispatch, EscapeOnTheMainWindowClosesTheGame) {
    // A key on another window does nothing here.
    HWND other = platform::CreateWindowEx(0, "MainWndClass", "other", 0, 0, 0, 64, 64);
    platform::PostMessage(other, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
    EXPECT_EQ(shell.RunTicks(1), 1u);
    EXPECT_TRUE(platform::IsWindow(mainWindow));
    platform::DestroyWindow(other);

    platform::PostMessage(mainWindow, platform::WM_KEYDOWN, platform::VK_ESCAPE, 1);
    shell.RunTicks(1);
    EXPECT_TRUE(shell.Ended());
    EXPECT_EQ(shell.ExitCode(), 0);
}

TEST_F(MessageDispatch, ControlMessagesReachTheRouter) {
    platform::SendMessage(mainWindow, platform::WM_COMMAND, 0x0505, 0);
    EXPECT_EQ(controlRouter.GetLastMessage(), static_cast<i32>(platform::WM_COMMAND));
    EXPECT_EQ(controlRouter.GetLastParam(), 0x0505);
    platform::SendMessage(mainWindow, platform::WM_NOTIFY, 0x300, 1234);
    EXPECT_EQ(controlRouter.GetLastMessage(), static_cast<i32>(platform::WM_NOTIFY));
    EXPECT_EQ(controlRouter.GetLastParam(), 1234);
}

TEST(MessageBoxIcon, TheIconIsAFieldNotASetOfBits) {
    struct Case {
        u32 flags;
        platform::MessageBoxIcon icon;
    };
    // A warning shares its low bit with the stop sign and must not show as one.
    const Case cases[] = {
        {platform::MB_OK, platform::MessageBoxIcon::Information},
        {platform::MB_ICONHAND, platform::MessageBoxIcon::Error},
        {platform::MB_ICONWARNING, platform::MessageBoxIcon::Warning},
        {platform::MB_ICONWARNING | 0x1, platform::MessageBoxIcon::Warning},
        {platform::MB_ICONQUESTION, platform::MessageBoxIcon::Information},
        {platform::MB_ICONASTERISK, platform::MessageBoxIcon::Information},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MessageBoxIconOf(c.flags), c.icon) << std::hex << c.flags;

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    platform::MessageBox(nullptr, "text", "caption", platform::MB_ICONWARNING);
    EXPECT_STREQ(platform::LastMessageBoxText(), "text");
    EXPECT_EQ(platform::LastMessageBoxFlags(), platform::MB_ICONWARNING);
}

TEST(CommandLine, QuotesAreRemovedAndTheLineIsBounded) {
    struct Case {
        const char* line;
        std::string expected;
    };
    const std::string longLine(400, 'x');
    const Case cases[] = {
        {"", ""},           {nullptr, ""},
        {"\"\"\"", ""},     {"\"/home/a b/save.vls\"", "/home/a b/save.vls"},
        {"a\"b\"c", "abc"}, {longLine.c_str(), std::string(COMMAND_LINE_SIZE - 1, 'x')},
    };
    for (const auto& c : cases) {
        std::memset(commandLine, 'Z', sizeof(commandLine));
        StoreCommandLine(c.line);
        EXPECT_EQ(std::string(commandLine), c.expected) << (c.line ? c.line : "(null)");
    }
}

} // namespace
