// Presenting into a real X11 window. The test runs itself again as a child
// on a private X server, because the rest of this program draws on the
// offscreen driver and video starts once per process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gpu.h"
#include "platform/image.h"
#include "platform/window.h"
#include "support/temp_dir.h"

namespace {

const char* const CHILD_FLAG = "VOSTRELANE_PRESENT_CHILD";

bool OnPath(const char* program) {
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

platform::LRESULT ChildProcedure(platform::HWND window, u32 message, platform::WPARAM wParam,
                                 platform::LPARAM lParam) {
    return platform::DefWindowProc(window, message, wParam, lParam);
}

u32 PixelAt(const platform::Image& image, u32 x, u32 y) {
    const u8* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return (static_cast<u32>(p[0]) << 16) | (static_cast<u32>(p[1]) << 8) | p[2];
}

// A server with no window manager: a full-screen request leaves the window
// at 640 x 480 on a 1024 x 768 screen while SDL reports the screen's size.
TEST(PresentWindow, FullScreenWindowLeftAtItsOldSizeShowsTheWholeCanvas) {
    if (std::getenv(CHILD_FLAG)) GTEST_SKIP() << "runs in the child only";
    if (!OnPath("Xvfb") || !OnPath("import")) GTEST_SKIP() << "needs Xvfb and ImageMagick's import";

    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        close(pipeFds[0]);
        int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    std::string display;
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(pipeFds[0]);
    if (display.empty()) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        GTEST_SKIP() << "the X server did not start";
    }

    test_support::TempDir dir;
    std::string shot = dir.File("window.png");
    // The child runs its one test whatever part of this program's tests
    // this process was given.
    std::string command = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " + std::string(CHILD_FLAG) + "='" +
                          shot + "' DISPLAY=:" + display + " SDL_VIDEODRIVER=x11 '" + self +
                          "' --gtest_filter=PresentWindowChild.* >/dev/null 2>&1";
    int status = std::system(command.c_str());
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_EQ(status, 0) << "the child failed";

    std::ifstream in(shot, std::ios::binary);
    std::vector<u8> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::Image image;
    ASSERT_TRUE(platform::DecodeImage(png.data(), static_cast<u32>(png.size()), &image));
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // Red canvas with a white square in its top-right corner: both ends of
    // the canvas reach the window's corners.
    EXPECT_EQ(PixelAt(image, 630, 10), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(image, 10, 470), 0xFF0000u);
    EXPECT_EQ(PixelAt(image, 580, 10), 0xFF0000u);
}

TEST(PresentWindowChild, DrawAndCapture) {
    const char* shot = std::getenv(CHILD_FLAG);
    if (!shot) GTEST_SKIP() << "started by PresentWindow only";
    platform::WindowClass windowClass;
    windowClass.name = "present-test";
    windowClass.procedure = ChildProcedure;
    ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
    platform::HWND window = platform::CreateWindowEx(0, "present-test", "present", 0, 0, 0, 640, 480);
    ASSERT_TRUE(window);
    ASSERT_TRUE(platform::CreateDevice(window));
    platform::SetWindowStyle(window, platform::WS_POPUP);
    platform::ShowWindow(window, platform::SW_SHOWNORMAL);
    platform::Msg msg;
    for (int i = 0; i < 20; ++i) {
        while (platform::PeekMessage(&msg, true)) {
        }
        usleep(10000);
    }
    platform::Clear(1, 0xFFFF0000u, 1.0f);
    platform::SetViewport(600, 0, 40, 40);
    platform::Clear(1, 0xFFFFFFFFu, 1.0f);
    platform::SetViewport(0, 0, platform::CANVAS_WIDTH, platform::CANVAS_HEIGHT);
    ASSERT_TRUE(platform::Present());
    std::string capture = std::string("import -window present '") + shot + "'";
    ASSERT_EQ(std::system(capture.c_str()), 0);
    platform::DestroyDevice();
    platform::DestroyWindow(window);
}

} // namespace
