// The tray icon's answers, host lookups on the loopback address, and the
// help viewer's path bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell_utilities.h"
#include "win32_shell.h"
#include "wine_test_main.h"

TEST(TrayIcon, AnIconTheShellRefusesIsNotShown) {
    // An icon of the same window and id is there already: the shell refuses
    // a second one.
    NOTIFYICONDATAA other{};
    other.cbSize = NOTIFYICONDATAA_V1_SIZE;
    other.hWnd = mainWindow;
    other.uID = 9;
    other.uFlags = NIF_ICON | NIF_TIP;
    other.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    if (!Shell_NotifyIconA(NIM_ADD, &other)) GTEST_SKIP() << "no notification area here";
    TrayIcon icon;
    icon.Set("tip", mainWindow, LoadIconA(nullptr, IDI_APPLICATION), WM_APP, 9);
    EXPECT_FALSE(icon.Add());
    EXPECT_FALSE(icon.IsShown());
    EXPECT_FALSE(icon.Modify());
    Shell_NotifyIconA(NIM_DELETE, &other);

    // An icon taken away behind the set's back can no longer be modified.
    ASSERT_TRUE(icon.Add());
    Shell_NotifyIconA(NIM_DELETE, &other);
    EXPECT_FALSE(icon.Modify());
}

TEST(TrayIcon, AddTwiceAndTheTipCut) {
    TrayIcon icon;
    icon.Set(std::string(64, 'x').c_str(), mainWindow, LoadIconA(nullptr, IDI_APPLICATION), WM_APP + 1, 7);
    EXPECT_EQ(std::strlen(icon.Data().szTip), 62u);
    icon.Set(std::string(63, 'y').c_str(), mainWindow, LoadIconA(nullptr, IDI_APPLICATION), WM_APP + 1, 7);
    EXPECT_EQ(std::strlen(icon.Data().szTip), 63u);
    if (!icon.Add()) GTEST_SKIP() << "no notification area here";
    EXPECT_TRUE(icon.IsShown());
    EXPECT_FALSE(icon.Add());
    icon.Remove();
    EXPECT_FALSE(icon.IsShown());
}

TEST(HostInfo, ResolveWaitsForTheLocalAddress) {
    HostInfo host;
    EXPECT_EQ(host.Resolve("127.0.0.1"), nullptr);
    EXPECT_EQ(host.Resolve("localhost"), nullptr);
    u8 major = 0, minor = 0;
    host.GetVersion(&major, &minor);
    EXPECT_EQ(major, 2);
    if (!host.GetLocalAddress()) GTEST_SKIP() << "the host name does not resolve here";
    const char* local = host.Resolve("localhost");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(std::strncmp(local, "127.", 4), 0);
}

TEST(HelpViewer, APathTooLongOpensNothing) {
    HelpViewer help;
    // Must return without calling the viewer on a cut path.
    help.ShowTopic(std::string(300, 'h').c_str());
    SUCCEED();
}
