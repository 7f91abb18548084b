// The entry of every Windows test program: a watchdog thread first, then
// the shell's handler table, the common controls and a main window.
#include "wine_test_main.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "win32_shell.h"

namespace {
constexpr u32 WATCHDOG_SECONDS = 90;

u32 WatchdogSeconds() {
    // The watchdog's own test shortens it.
    const char* text = std::getenv("WINUI_WATCHDOG_SECONDS");
    const long seconds = text ? std::strtol(text, nullptr, 10) : 0;
    return seconds > 0 && seconds < 3600 ? static_cast<u32>(seconds) : WATCHDOG_SECONDS;
}
constexpr UINT_PTR CLOSE_TIMER_BASE = 0x7000;
HWND closeTargets[16];

void CALLBACK CloseTimer(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    for (HWND& w : closeTargets)
        if (w) {
            PostMessageA(w, WM_CLOSE, 0, 0);
            w = nullptr;
            break;
        }
}
} // namespace

void PumpMessages(u32 ms) {
    const DWORD end = GetTickCount() + ms;
    MSG msg;
    do {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(1);
    } while (static_cast<i32>(GetTickCount() - end) < 0);
}

void CloseLater(HWND window, u32 ms) {
    for (HWND& w : closeTargets)
        if (!w) {
            w = window;
            break;
        }
    SetTimer(nullptr, CLOSE_TIMER_BASE, ms, CloseTimer);
}

int main(int argc, char** argv) {
    // A test that hangs (a modal loop nobody closes, a Wine without a
    // display) ends the program instead of the run.
    const u32 limit = WatchdogSeconds();
    std::thread([limit] {
        std::this_thread::sleep_for(std::chrono::seconds(limit));
        std::fprintf(stderr, "watchdog: the test program ran past %u s\n", limit);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 124);
    }).detach();

    ::testing::InitGoogleTest(&argc, argv);
    INITCOMMONCONTROLSEX controls{sizeof controls, 0x414 | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    SetShellDefaults(GetModuleHandleA(nullptr));
    if (!CreateMainWindow("winui tests", 640, 480)) {
        std::fprintf(stderr, "no main window: is there an X display?\n");
        return 2;
    }
    ShowWindow(mainWindow, SW_SHOW);
    PumpMessages(20);
    const int result = RUN_ALL_TESTS();
    DestroyWindow(mainWindow);
    return result;
}
