/*
 * Gives the program a Win32-style window and message interface on top of SDL. SDL events are
 * polled into one queue as numbered messages, PeekMessage and GetMessage take them out, and
 * DispatchMessage passes them to the procedure of the window's class; SendMessage and
 * DestroyWindow call that procedure directly. A class has to be registered before CreateWindowEx
 * can use it, and creating a window starts SDL's video when it is not running yet. Closed windows
 * stay in the list with their alive flag off, which is how calls recognise a stale handle. The
 * state is file-wide and takes no lock.
 */
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/gpu.h"
#include "platform/gpu_internal.h"
#include "platform/leak_checker.h"
#include "platform/window_internal.h"

namespace platform {

struct Window {
    SDL_Window* sdl = nullptr;
    // SDL's own number for the window, which its events carry; FindBySdlId turns it back into a
    // handle.
    u32 id = 0;
    WindowProc procedure = nullptr;
    u32 style = 0;
    // The placement the caller last asked for, not the one on the screen: ApplyPresentation
    // centres the window or makes it full screen, and GetWindowRect still answers with these
    // values.
    i32 x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool alive = true;
};

namespace {

struct ClassEntry {
    std::string name;
    WindowClass windowClass;
};

bool videoReady = false;
bool headless = false;
std::vector<ClassEntry> classes;
std::vector<std::unique_ptr<Window>> windows; // kept for the run, so stale handles stay harmless
std::deque<Msg> queue;
// A flag beside the queue and not an entry in it, so that PeekMessage can hold WM_QUIT back until
// the queue is empty.
bool quitPending = false;
i32 quitCode = 0;
bool cursorVisible = true;
bool screenSaverEnabled = true;
// Set by a failed video start or window creation, cleared by a video start that succeeds.
std::string videoFailure;
std::string lastBoxText;
std::string lastBoxCaption;
u32 lastBoxFlags = 0;

// Newest first: the live windows are the last made, and a test program that
// starts game after game keeps every window it closed behind them.
bool Alive(HWND window) {
    // The flag is read before the list is searched, so a handle has to be null or one that
    // CreateWindowEx returned. Closed windows can still be read here because their records are
    // kept.
    return window && window->alive && std::any_of(windows.rbegin(), windows.rend(), [window](const auto& w) {
               return w.get() == window;
           });
}

// A closed window's record keeps its old id, so alive is tested along with it.
HWND FindBySdlId(u32 id) {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->alive && (*it)->id == id) return it->get();
    return nullptr;
}

// Maps by SDL keycode, so the result follows the keyboard layout and not the key's place. SDLK_c
// gives 'A' + 2 = 'C', and SDLK_F5 gives VK_F1 + 4 = 0x74. Left and right Shift or Ctrl become one
// code. An unmapped key gives 0, and PumpSystemEvents then queues no message for it.
u32 VirtualKeyOf(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<u32>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<u32>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + static_cast<u32>(key - SDLK_F1);
    switch (key) {
    case SDLK_ESCAPE:
        return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return VK_RETURN;
    case SDLK_SPACE:
        return VK_SPACE;
    case SDLK_BACKSPACE:
        return VK_BACK;
    case SDLK_TAB:
        return VK_TAB;
    case SDLK_LEFT:
        return VK_LEFT;
    case SDLK_UP:
        return VK_UP;
    case SDLK_RIGHT:
        return VK_RIGHT;
    case SDLK_DOWN:
        return VK_DOWN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return VK_CONTROL;
    default:
        return 0;
    }
}

// Brings the SDL window in line with the stored style and size. ShowWindow calls it before showing
// the window; style and placement changes call it only while the window is visible.
void ApplyPresentation(Window* w) {
    if (!w->sdl) return;
    ShowFrameAgain();
    bool full = (w->style & WS_POPUP) != 0;
    if (full) {
        SDL_SetWindowFullscreen(w->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Full screen is left first, because the border, size and position that follow are those
        // of an ordinary window.
        SDL_SetWindowFullscreen(w->sdl, 0);
        SDL_SetWindowBordered(w->sdl, SDL_TRUE);
        // SDL refuses a size below 1, so a zero or negative width or height is raised to 1.
        SDL_SetWindowSize(w->sdl, std::max(1, w->width), std::max(1, w->height));
        SDL_SetWindowPosition(w->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
}

// Empties SDL's event queue into ours in the order of arrival. It does nothing before video
// start-up.
void PumpSystemEvents() {
    if (!videoReady) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            // A quit request becomes WM_CLOSE for the main window, whose procedure decides what
            // follows. Closing the last window can bring both this and a window close event; if
            // the first WM_CLOSE destroys the window, the second goes with its other queued
            // messages.
            if (HWND main = PrimaryWindow()) queue.push_back({main, WM_CLOSE, 0, 0});
            break;
        case SDL_WINDOWEVENT: {
            HWND w = FindBySdlId(e.window.windowID);
            if (!w) break;
            if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                queue.push_back({w, WM_CLOSE, 0, 0});
            else if (e.window.event == SDL_WINDOWEVENT_ENTER)
                queue.push_back({w, WM_SETCURSOR, 0, 0});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                queue.push_back({w, WM_ACTIVATE, 1, 0});
            else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                queue.push_back({w, WM_ACTIVATE, 0, 0});
            // The device shows a frame once; what the window then loses of
            // it is shown again at the next present.
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                ShowFrameAgain();
                break;
            default:
                break;
            }
            break;
        }
        case SDL_KEYDOWN: {
            // Latched before the window and key code are looked at, so keys with no virtual-key
            // code are latched as well. Auto-repeats are left out: the first press has already
            // been latched.
            if (!e.key.repeat) LatchKeyDown(e.key.keysym.scancode);
            HWND w = FindBySdlId(e.key.windowID);
            u32 vk = VirtualKeyOf(e.key.keysym.sym);
            if (w && vk) {
                // Bit 30 says that the key was already down, and the low bits hold a repeat count
                // of 1. A first press therefore carries 1 and an auto-repeat 0x40000001.
                LPARAM repeat = e.key.repeat ? (LPARAM(1) << 30) : 0;
                queue.push_back({w, WM_KEYDOWN, vk, repeat | 1});
            }
            break;
        }
        case SDL_KEYUP: {
            HWND w = FindBySdlId(e.key.windowID);
            u32 vk = VirtualKeyOf(e.key.keysym.sym);
            // Bits 31 and 30 with a count of 1: the key was down and is now going up.
            if (w && vk) queue.push_back({w, WM_KEYUP, vk, LPARAM(0xC0000001)});
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// Calling it again once video runs changes nothing. After a failure videoReady stays false, so the
// next window creation tries afresh.
bool InitVideo() {
    if (videoReady) return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    headless = driver && std::strcmp(driver, "offscreen") == 0;
    // An empty SDL_VIDEODRIVER counts as unset.
    if (!driver || !*driver) {
        // Only the windowing systems the session names. Left to choose, SDL
        // falls back to its offscreen driver where there is no display, and
        // the game would run unseen for ever.
        std::string drivers;
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (x11 && *x11) drivers = "x11";
        // SDL tries the drivers in the order of the list: with both displays named it is
        // "x11,wayland", so X11 goes first; with only the Wayland one it is "wayland".
        if (wayland && *wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
        if (drivers.empty()) {
            videoFailure = "no display could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // SDL turns the screen saver off when video starts unless this hint is set beforehand. It
    // keeps the system in step with screenSaverEnabled, which starts true.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    ChooseRasteriserThreads();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        videoFailure = std::string("no display could be opened: ") + SDL_GetError();
        return false;
    }
    videoFailure.clear();
    videoReady = true;
    return true;
}

const char* VideoFailure() {
    // Points into videoFailure, so the text has to be used or copied before the next video start
    // or window creation.
    return videoFailure.c_str();
}

// Destroys the SDL windows before SDL's video quits. The procedures get no WM_DESTROY here, unlike
// in DestroyWindow, and messages left in the queue for these windows are skipped later by
// PeekMessage.
void ShutDownVideo() {
    for (auto& w : windows) {
        if (w->sdl) SDL_DestroyWindow(w->sdl);
        w->sdl = nullptr;
        w->alive = false;
    }
    KeepLibrariesLoadedForTheLeakChecker();
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoReady = false;
}

// Before video start-up the answer comes from the environment; afterwards it is the one InitVideo
// stored, so a later change of the variable has no effect while video runs.
bool IsHeadless() {
    if (!videoReady) {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        return driver && std::strcmp(driver, "offscreen") == 0;
    }
    return headless;
}

// Refuses a class without a name or procedure, and a name already taken, in which case the first
// registration stands.
bool RegisterWindowClass(const WindowClass& windowClass) {
    if (!windowClass.name || !windowClass.procedure) return false;
    for (auto& c : classes)
        if (c.name == windowClass.name) return false;
    classes.push_back({windowClass.name, windowClass});
    classes.back().windowClass.name = classes.back().name.c_str();
    return true;
}

HWND CreateWindowEx(u32, const char* className, const char* title, u32 style, i32 x, i32 y, i32 width,
                    i32 height) {
    const WindowClass* found = nullptr;
    for (auto& c : classes)
        if (className && c.name == className) found = &c.windowClass;
    // The class is checked first, so an unknown or null class name fails without starting video
    // and leaves videoFailure as it was.
    if (!found || !InitVideo()) return nullptr;

    // Owned locally until the SDL window exists: a failed creation frees the record, and it never
    // enters the list.
    auto w = std::make_unique<Window>();
    w->procedure = found->procedure;
    w->style = style;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    std::string utf8 = Cp932ToUtf8(title ? title : "");
    // A logic-only device draws nothing: its window needs no OpenGL either.
    u32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | (IsLogicOnly() ? 0u : u32{SDL_WINDOW_OPENGL});
    w->sdl = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              std::max(1, width), std::max(1, height), flags);
    if (!w->sdl) {
        videoFailure = std::string("the window could not be made: ") + SDL_GetError();
        return nullptr;
    }
    // The GL library SDL loaded for the window goes with the last window.
    KeepLibrariesLoadedForTheLeakChecker();
    w->id = SDL_GetWindowID(w->sdl);
    // The list holds pointers, so a window's address, which is its handle, stays the same when the
    // list grows.
    windows.push_back(std::move(w));
    return windows.back().get();
}

bool DestroyWindow(HWND window) {
    if (!Alive(window)) return false;
    // WM_DESTROY reaches the window while it still exists, as the caller's
    // own call.
    if (window->procedure) window->procedure(window, WM_DESTROY, 0, 0);
    // Cleared only after the WM_DESTROY call, so the procedure can still use the handle there, for
    // example in GetWindowRect or SendMessage.
    window->alive = false;
    if (window->sdl) SDL_DestroyWindow(window->sdl);
    window->sdl = nullptr;
    // Messages still queued for it are dropped.
    queue.erase(
        std::remove_if(queue.begin(), queue.end(), [window](const Msg& m) { return m.window == window; }),
        queue.end());
    return true;
}

bool IsWindow(HWND window) {
    return Alive(window);
}

// As in Win32 the result is whether the window was visible before, not whether the call worked; a
// dead handle also gives false.
bool ShowWindow(HWND window, i32 showCommand) {
    if (!Alive(window) || !window->sdl) return false;
    bool was = window->visible;
    if (showCommand == SW_HIDE) {
        SDL_HideWindow(window->sdl);
        window->visible = false;
        return was;
    }
    // The style bit stays set: a later SW_SHOWNORMAL still presents the window full screen until
    // SetWindowStyle removes WS_POPUP.
    if (showCommand == SW_SHOWMAXIMIZED) window->style |= WS_POPUP;
    ApplyPresentation(window);
    SDL_ShowWindow(window->sdl);
    SDL_RaiseWindow(window->sdl);
    window->visible = true;
    return was;
}

bool UpdateWindow(HWND window) {
    return Alive(window);
}
bool IsWindowVisible(HWND window) {
    return Alive(window) && window->visible;
}

bool HasFocus(HWND window) {
    if (!Alive(window) || !window->sdl) return false;
    // The headless driver has no user to give a window the focus, so a visible window counts as
    // focused.
    if (headless) return window->visible;
    return (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// Replaces the whole style. A hidden window only remembers it, and ShowWindow applies it later.
void SetWindowStyle(HWND window, u32 style) {
    if (!Alive(window)) return;
    window->style = style;
    if (window->visible) ApplyPresentation(window);
}

u32 GetWindowStyle(HWND window) {
    return Alive(window) ? window->style : 0;
}

// The size takes effect at once on a visible plain window; x and y are only stored for
// GetWindowRect. A full-screen window keeps its presentation and uses the size when it next
// becomes a plain one.
bool MoveWindow(HWND window, i32 x, i32 y, i32 width, i32 height, bool) {
    if (!Alive(window)) return false;
    window->x = x;
    window->y = y;
    window->width = width;
    window->height = height;
    if (window->visible) ApplyPresentation(window);
    return true;
}

// Right and bottom lie one past the last pixel: x 10 with width 640 gives right 650. A dead handle
// gives a rectangle of zeros.
WindowRect GetWindowRect(HWND window) {
    WindowRect r;
    if (!Alive(window)) return r;
    r.left = window->x;
    r.top = window->y;
    r.right = window->x + window->width;
    r.bottom = window->y + window->height;
    return r;
}

void GetDesktopSize(i32* width, i32* height) {
    SDL_DisplayMode mode{};
    bool ok = videoReady && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (width) *width = ok ? mode.w : 640;
    if (height) *height = ok ? mode.h : 480;
}

// On a high-DPI display this can be larger than the width and height the window was made with. A
// dead handle gives 0 x 0.
void GetDrawableSize(HWND window, i32* width, i32* height) {
    int w = 0, h = 0;
    if (Alive(window) && window->sdl) SDL_GL_GetDrawableSize(window->sdl, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

LRESULT SendMessage(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    if (!Alive(window) || !window->procedure) return 0;
    return window->procedure(window, message, wParam, lParam);
}

bool PostMessage(HWND window, u32 message, WPARAM wParam, LPARAM lParam) {
    // A null window is accepted: such a message comes out of PeekMessage like others, but
    // DispatchMessage has no procedure for it and returns 0.
    if (window && !Alive(window)) return false;
    queue.push_back({window, message, wParam, lParam});
    return true;
}

// Only one request is kept, so a second call before WM_QUIT is taken replaces the exit code.
void PostQuitMessage(i32 exitCode) {
    quitPending = true;
    quitCode = exitCode;
}

bool PeekMessage(Msg* msg, bool remove) {
    PumpSystemEvents();
    // DestroyWindow removes its own window's messages; this catches those left by ShutDownVideo,
    // which marks windows dead without touching the queue.
    while (!queue.empty() && queue.front().window && !Alive(queue.front().window))
        queue.pop_front();
    if (!queue.empty()) {
        if (msg) *msg = queue.front();
        if (remove) queue.pop_front();
        return true;
    }
    if (quitPending) {
        if (msg) *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0};
        // A peek that does not remove leaves the request pending, so the next one reports WM_QUIT
        // again.
        if (remove) quitPending = false;
        return true;
    }
    return false;
}

i32 GetMessage(Msg* msg) {
    for (;;) {
        if (PeekMessage(msg, true)) return msg && msg->message == WM_QUIT ? 0 : 1;
        WaitForEvents(10);
    }
}

// The window is checked again, since it may have been closed after the message was taken off the
// queue.
LRESULT DispatchMessage(const Msg* msg) {
    if (!msg || !Alive(msg->window) || !msg->window->procedure) return 0;
    return msg->window->procedure(msg->window, msg->message, msg->wParam, msg->lParam);
}

// Closing the window does not end the program: a procedure that wants that has to call
// PostQuitMessage itself, for example on WM_DESTROY.
LRESULT DefWindowProc(HWND window, u32 message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

void WaitForEvents(u32 ms) {
    // With a null event SDL leaves what arrived in its own queue, where the next PumpSystemEvents
    // finds it. Headless, or before video start-up, this simply sleeps for the full time.
    if (videoReady && !headless)
        SDL_WaitEventTimeout(nullptr, static_cast<int>(ms));
    else if (ms)
        SDL_Delay(ms);
}

void ResetMessageQueue() {
    queue.clear();
    quitPending = false;
    quitCode = 0;
}

// A plain on or off, not the counter that Win32 keeps: one call with true undoes any number with
// false.
void ShowCursor(bool visible) {
    cursorVisible = visible;
    if (videoReady) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorVisible() {
    return cursorVisible;
}

// The result is 1 on every path, as the box offers no choice; of the flags only the icon field
// shapes it. Text, caption and flags are recorded before anything is shown.
i32 MessageBox(HWND owner, const char* text, const char* caption, u32 flags) {
    lastBoxText = text ? text : "";
    lastBoxCaption = caption ? caption : "";
    lastBoxFlags = flags;
    std::string utf8Text = Cp932ToUtf8(lastBoxText);
    std::string utf8Caption = Cp932ToUtf8(lastBoxCaption);
    if (IsHeadless() || !videoReady) {
        std::fprintf(stderr, "[%s] %s\n", utf8Caption.c_str(), utf8Text.c_str());
        return 1;
    }
    MessageBoxIcon icon = MessageBoxIconOf(flags);
    u32 kind = icon == MessageBoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
               : icon == MessageBoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                 : SDL_MESSAGEBOX_INFORMATION;
    SDL_Window* parent = Alive(owner) ? owner->sdl : nullptr;
    // If SDL cannot show the box, the message still reaches the terminal.
    if (SDL_ShowSimpleMessageBox(kind, utf8Caption.c_str(), utf8Text.c_str(), parent) != 0)
        std::fprintf(stderr, "[%s] %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return 1;
}

const char* LastMessageBoxText() {
    return lastBoxText.c_str();
}
const char* LastMessageBoxCaption() {
    return lastBoxCaption.c_str();
}
u32 LastMessageBoxFlags() {
    return lastBoxFlags;
}

MessageBoxIcon MessageBoxIconOf(u32 flags) {
    // The whole field is compared, not single bits, so 0x30 is a warning and not an error. A
    // question, an asterisk or no icon gives Information.
    switch (flags & MB_ICONMASK) {
    case MB_ICONHAND:
        return MessageBoxIcon::Error;
    case MB_ICONEXCLAMATION:
        return MessageBoxIcon::Warning;
    default:
        return MessageBoxIcon::Information;
    }
}

void MessageBeep(u32) {}

void SetScreenSaverEnabled(bool enabled) {
    screenSaverEnabled = enabled;
    if (!videoReady) return;
    if (enabled)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

bool IsScreenSaverEnabled() {
    return screenSaverEnabled;
}

SDL_Window* SdlWindowOf(HWND window) {
    return Alive(window) ? window->sdl : nullptr;
}

HWND PrimaryWindow() {
    // Searches oldest first, unlike the handle lookups, so the main window stays the same while
    // later ones come and go. Once it closes, the next oldest takes its place.
    for (auto& w : windows)
        if (w->alive) return w.get();
    return nullptr;
}

} // namespace platform

// The window system's headers last, where their names cannot clash with
// the ones above.
#include <SDL_syswm.h>

namespace platform {

u64 SystemWindowId(HWND window) {
    if (!Alive(window) || !window->sdl) return 0;
    SDL_SysWMinfo info;
    // SDL reads the version the caller was built with from this field, so it has to be filled in
    // before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window->sdl, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<u64>(info.info.x11.window);
#endif
    return 0;
}

} // namespace platform
