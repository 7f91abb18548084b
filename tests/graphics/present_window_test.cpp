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
#include "support/test_environment.h"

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

// Runs childTest of this program on a private X server of 1024 x 768 with
// no window manager, and gives the pictures it took of its window, named
// by shots; skipped where there is no X server or ImageMagick to be had.
void RunChild(const char* childTest, const std::vector<std::string>& shots,
              std::vector<platform::Image>* images, const std::vector<const char*>& tools = {}) {
    if (!OnPath("Xvfb") || !OnPath("import")) GTEST_SKIP() << "needs Xvfb and ImageMagick's import";
    for (const char* tool : tools)
        if (!OnPath(tool)) GTEST_SKIP() << "needs " << tool;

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
    std::string stem = dir.File("window");
    // The child runs its one test whatever part of this program's tests
    // this process was given, and is ended if it runs past its bound.
    const int childSeconds = 60;
    std::string command =
        "timeout -k 5 " + std::to_string(childSeconds) + " env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX " +
        std::string(test_support::TEST_CHILD_VARIABLE) + "=1 " + std::string(CHILD_FLAG) + "='" + stem +
        "' DISPLAY=:" + display + " SDL_VIDEODRIVER=x11 '" + self +
        "' --gtest_also_run_disabled_tests --gtest_filter=" + childTest + " >'" + stem + ".log' 2>&1";
    int status = std::system(command.c_str());
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    std::ifstream logFile(stem + ".log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 124)
        << childTest << " ran past " << childSeconds << " s and was ended:\n"
        << log;
    ASSERT_EQ(status, 0) << childTest << " failed:\n" << log;

    for (const std::string& shot : shots) {
        std::ifstream in(stem + "-" + shot + ".png", std::ios::binary);
        std::vector<u8> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        platform::Image image;
        ASSERT_TRUE(platform::DecodeImage(png.data(), static_cast<u32>(png.size()), &image)) << shot;
        images->push_back(std::move(image));
    }
}

// In the child: a picture of the window, named name, beside the others.
// The window is named to the tool by its own id, never looked for: a
// window the tool cannot find is an error, not a wait for a click.
void Capture(platform::HWND window, const char* name) {
    const u64 id = platform::SystemWindowId(window);
    ASSERT_NE(id, 0u) << "the window is not on the X server";
    std::string capture = "timeout 20 import -window " + std::to_string(id) + " '" + std::getenv(CHILD_FLAG) +
                          "-" + name + ".png'";
    ASSERT_EQ(std::system(capture.c_str()), 0) << "no picture of window " << id << " (" << name << ")";
}

void PumpFor(int ticks) {
    platform::Msg msg;
    for (int i = 0; i < ticks; ++i) {
        while (platform::PeekMessage(&msg, true)) {
        }
        usleep(10000);
    }
}

// A server with no window manager: a full-screen request leaves the window
// at 640 x 480 on a 1024 x 768 screen while SDL reports the screen's size.
TEST(PresentWindow, FullScreenWindowLeftAtItsOldSizeShowsTheWholeCanvas) {
    if (std::getenv(CHILD_FLAG)) GTEST_SKIP() << "runs in the child only";
    std::vector<platform::Image> images;
    RunChild("DISABLED_PresentWindowChild.DrawAndCapture", {"full"}, &images);
    if (images.empty()) return;
    const platform::Image& image = images[0];
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    // Red canvas with a white square in its top-right corner: both ends of
    // the canvas reach the window's corners.
    EXPECT_EQ(PixelAt(image, 630, 10), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(image, 10, 470), 0xFF0000u);
    EXPECT_EQ(PixelAt(image, 580, 10), 0xFF0000u);
}

// The window keeps a frame repeated many times; the changed one after them
// (a cursor of 80 x 12 changed colour, shown by copying that part alone) is
// in it, and so it is again once another window covered it for a moment
// (its pixels lost) while the game went on drawing the same frame.
TEST(PresentWindow, ChangedFrameAfterRepeatsIsShownAndAnExposedWindowShowsItAgain) {
    if (std::getenv(CHILD_FLAG)) GTEST_SKIP() << "runs in the child only";
    std::vector<platform::Image> images;
    RunChild("DISABLED_PresentWindowChild.RepeatThenChange", {"repeated", "changed", "exposed"}, &images,
             {"display"});
    if (images.size() != 3) return;
    for (const platform::Image& image : images) {
        ASSERT_EQ(image.width, 640u);
        ASSERT_EQ(image.height, 480u);
    }
    // The cursor's corners, its middle and the canvas beside it.
    const u32 cursor[][2] = {{281, 235}, {358, 235}, {281, 244}, {358, 244}, {320, 240}};
    for (const auto& at : cursor) {
        EXPECT_EQ(PixelAt(images[0], at[0], at[1]), 0xFF0000u) << "repeated, at " << at[0] << ", " << at[1];
        EXPECT_EQ(PixelAt(images[1], at[0], at[1]), 0x00FF00u) << "changed, at " << at[0] << ", " << at[1];
        EXPECT_EQ(PixelAt(images[2], at[0], at[1]), 0x00FF00u) << "exposed, at " << at[0] << ", " << at[1];
    }
    for (const platform::Image& image : images) {
        EXPECT_EQ(PixelAt(image, 10, 10), 0x000050u);
        EXPECT_EQ(PixelAt(image, 320, 252), 0x000050u);
        EXPECT_EQ(PixelAt(image, 370, 240), 0x000050u);
    }
}

// The child's 640 x 480 window of its own class with a device on it, shown
// (without its frame when popup) and given time to be mapped.
void OpenChildWindow(const char* className, const char* title, bool popup, platform::HWND* window) {
    platform::WindowClass windowClass;
    windowClass.name = className;
    windowClass.procedure = ChildProcedure;
    ASSERT_TRUE(platform::RegisterWindowClass(windowClass));
    *window = platform::CreateWindowEx(0, className, title, 0, 0, 0, 640, 480);
    ASSERT_TRUE(*window);
    ASSERT_TRUE(platform::CreateDevice(*window));
    if (popup) platform::SetWindowStyle(*window, platform::WS_POPUP);
    platform::ShowWindow(*window, platform::SW_SHOWNORMAL);
    PumpFor(20);
}

TEST(DISABLED_PresentWindowChild, DrawAndCapture) {
    ASSERT_NE(std::getenv(CHILD_FLAG), nullptr) << "started by PresentWindow only";
    platform::HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenChildWindow("present-test", "present", true, &window));
    platform::Clear(1, 0xFFFF0000u, 1.0f);
    platform::SetViewport(600, 0, 40, 40);
    platform::Clear(1, 0xFFFFFFFFu, 1.0f);
    platform::SetViewport(0, 0, platform::CANVAS_WIDTH, platform::CANVAS_HEIGHT);
    ASSERT_TRUE(platform::Present());
    Capture(window, "full");
    platform::DestroyDevice();
    platform::DestroyWindow(window);
}

// A dark blue canvas with a cursor of colour, 80 x 12, over its middle.
void DrawCursorFrame(u32 argb) {
    platform::SetViewport(0, 0, platform::CANVAS_WIDTH, platform::CANVAS_HEIGHT);
    platform::Clear(1, 0xFF000050u, 1.0f);
    platform::SetViewport(280, 234, 80, 12);
    platform::Clear(1, argb, 1.0f);
    platform::SetViewport(0, 0, platform::CANVAS_WIDTH, platform::CANVAS_HEIGHT);
}

TEST(DISABLED_PresentWindowChild, RepeatThenChange) {
    ASSERT_NE(std::getenv(CHILD_FLAG), nullptr) << "started by PresentWindow only";
    platform::HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenChildWindow("repeat-test", "repeat", false, &window));
    for (int i = 0; i < 8; ++i) {
        DrawCursorFrame(0xFFFF0000u);
        ASSERT_TRUE(platform::Present());
        PumpFor(1);
    }
    Capture(window, "repeated");
    for (int i = 0; i < 8; ++i) {
        DrawCursorFrame(i == 0 ? 0xFFFF0000u : 0xFF00FF00u);
        ASSERT_TRUE(platform::Present());
        PumpFor(1);
    }
    Capture(window, "changed");
    // Lost by the server, not by a call of the game's: another window over
    // it for a moment.
    const std::string cover = std::string(std::getenv(CHILD_FLAG)) + "-cover.png";
    const std::string command = "convert -size 640x480 xc:yellow '" + cover +
                                "' && { display -geometry +0+0 '" + cover +
                                "' & p=$!; sleep 1; kill $p; wait $p; }; rm -f '" + cover + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (int i = 0; i < 20; ++i) {
        DrawCursorFrame(0xFF00FF00u);
        ASSERT_TRUE(platform::Present());
        PumpFor(1);
    }
    Capture(window, "exposed");
    platform::DestroyDevice();
    platform::DestroyWindow(window);
}

// The frame shown again at once, before any event of the window system is
// pumped, when the window's presentation or size changes under a repeated
// frame: hidden and shown again (its pixels lost, its size the same), grown
// by the game, shrunk back by another program. The events that
// follow redraw it too, but only at the next pump, after the game presented.
TEST(PresentWindow, ARepeatedFrameIsShownAtOnceAfterANewSizeOrShowingWithNoEventsPumped) {
    if (std::getenv(CHILD_FLAG)) GTEST_SKIP() << "runs in the child only";
    std::vector<platform::Image> images;
    RunChild("DISABLED_PresentWindowChild.ChangeUnderARepeatedFrame", {"shown", "grown", "shrunk"}, &images,
             {"xdotool"});
    if (images.size() != 3) return;
    // At 800 x 600 the canvas is scaled by 1.25: the cursor spans 350-450 x
    // 292-307 and the canvas's corner reaches the window's.
    ASSERT_EQ(images[1].width, 800u);
    ASSERT_EQ(images[1].height, 600u);
    EXPECT_EQ(PixelAt(images[1], 440, 300), 0xFF0000u) << "grown";
    EXPECT_EQ(PixelAt(images[1], 355, 240), 0x000050u) << "grown";
    EXPECT_EQ(PixelAt(images[1], 795, 595), 0x000050u) << "grown";
    for (int i : {0, 2}) {
        const char* shot = i == 0 ? "shown" : "shrunk";
        ASSERT_EQ(images[i].width, 640u) << shot;
        ASSERT_EQ(images[i].height, 480u) << shot;
        EXPECT_EQ(PixelAt(images[i], 355, 240), 0xFF0000u) << shot;
        EXPECT_EQ(PixelAt(images[i], 440, 300), 0x000050u) << shot;
        EXPECT_EQ(PixelAt(images[i], 10, 10), 0x000050u) << shot;
    }
}

TEST(DISABLED_PresentWindowChild, ChangeUnderARepeatedFrame) {
    ASSERT_NE(std::getenv(CHILD_FLAG), nullptr) << "started by PresentWindow only";
    platform::HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenChildWindow("change-test", "change", false, &window));
    auto repeat = [](int times) {
        for (int i = 0; i < times; ++i) {
            DrawCursorFrame(0xFFFF0000u);
            ASSERT_TRUE(platform::Present());
        }
    };
    repeat(4);
    PumpFor(10);
    repeat(4);
    platform::ShowWindow(window, platform::SW_HIDE);
    platform::ShowWindow(window, platform::SW_SHOWNORMAL);
    repeat(1);
    Capture(window, "shown");
    PumpFor(20);
    repeat(4);
    platform::MoveWindow(window, 0, 0, 800, 600, true);
    repeat(1);
    Capture(window, "grown");
    PumpFor(20);
    repeat(4);
    const std::string shrink =
        "timeout 20 xdotool windowsize " + std::to_string(platform::SystemWindowId(window)) + " 640 480";
    ASSERT_EQ(std::system(shrink.c_str()), 0);
    repeat(1);
    Capture(window, "shrunk");
    platform::DestroyDevice();
    platform::DestroyWindow(window);
}

} // namespace
