/*
 * Keeps top-level dialogs in slots and runs modal ones by disabling the other windows and pumping
 * messages in a loop of its own. A modal dialog's WM_CLOSE posts WM_QUIT, which ends that loop and
 * lets the waiting call re-enable windows. Allocate must come first, since it makes the slots and
 * registers the classes the Create methods name. Messages other than WM_CLOSE go on to
 * DispatchToHandlers.
 */
#include "dialogs.h"

namespace {
// A class background given as a system colour must be the colour's index plus one.
constexpr std::uintptr_t COLOR_MENU_BRUSH = COLOR_MENU + 1;

void FillClass(WNDCLASSA* c, WNDPROC procedure, const char* name) {
    *c = {};
    c->style = CS_HREDRAW | CS_VREDRAW;
    c->lpfnWndProc = procedure;
    // Read when the set is constructed, so appInstance must already hold its value by then.
    c->hInstance = appInstance;
    c->hCursor = LoadCursorA(nullptr, IDC_ARROW);
    c->hbrBackground = reinterpret_cast<HBRUSH>(COLOR_MENU_BRUSH);
    c->lpszClassName = name;
}

// The nested loop: every message of the thread until WM_QUIT, which ends
// here and never reaches the program's own loop.
void RunNestedLoop() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessageA returns 0 for WM_QUIT and -1 for an error; on an error msg holds nothing to
        // dispatch.
        if (got == 0 || got == -1) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}
} // namespace

DialogSet::DialogSet() {
    FillClass(&modalClass, ModalDialogWndProc, "ModalDialogWndClass");
    FillClass(&modelessClass, ModelessDialogWndProc, "ModelessDialogWndClass");
}

void DialogSet::Allocate(u8 n) {
    if (count != 0 || n == 0) return;
    kinds = new u8[n]();
    windows = new HWND[n]();
    count = n;
    // A second set finds the classes registered already; it uses them.
    RegisterClassA(&modalClass);
    // Registration copies the structure, so changes made through GetModelessClass or GetModalClass
    // count only before Allocate.
    RegisterClassA(&modelessClass);
}

void DialogSet::CreateModal(const char* title, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width,
                            i16 height, HWND parent, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || windows[i]) return;
    windows[i] = CreateWindowExA(exStyle, "ModalDialogWndClass", title, style, x, y, width, height, parent,
                                 nullptr, appInstance, nullptr);
    kinds[i] = DIALOG_MODAL;
    // A modal member waits hidden and disabled, whatever style asked for, until RunModal shows it.
    ShowWindow(windows[i], SW_HIDE);
    EnableWindow(windows[i], FALSE);
}

void DialogSet::CreateModeless(const char* title, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width,
                               i16 height, HWND parent, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || windows[i]) return;
    windows[i] = CreateWindowExA(exStyle, "ModelessDialogWndClass", title, style, x, y, width, height, parent,
                                 nullptr, appInstance, nullptr);
    kinds[i] = DIALOG_MODELESS;
}

void DialogSet::Show(int showCommand, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    // Modal members are left out: shown this way they would have no nested loop, and their close
    // would post a WM_QUIT that the program's own loop receives.
    if (i < count && windows[i] && kinds[i] == DIALOG_MODELESS) ShowWindow(windows[i], showCommand);
}

void DialogSet::Move(int x, int y, int width, int height, u32 index) {
    if (HWND w = GetHandle(index)) MoveWindow(w, x, y, width, height, TRUE);
}

HWND DialogSet::GetHandle(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count ? windows[i] : nullptr;
}

// Disables the dialog about to run as well, so callers must enable that one afterwards.
void DialogSet::DisableAll() {
    EnableWindow(mainWindow, FALSE);
    for (u32 i = 0; i < count; ++i)
        if (windows[i]) EnableWindow(windows[i], FALSE);
}

void DialogSet::EnableModeless() {
    for (u32 i = 0; i < count; ++i)
        if (windows[i] && kinds[i] == DIALOG_MODELESS) EnableWindow(windows[i], TRUE);
}

// Returns only when the dialog has closed. Until then messages for all windows of the thread are
// dispatched from here.
void DialogSet::RunModal(u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || !windows[i] || kinds[i] != DIALOG_MODAL) return;
    HWND member = windows[i];
    DisableAll();
    EnableWindow(member, TRUE);
    BringWindowToTop(member);
    ShowWindow(member, SW_SHOW);
    RunNestedLoop();
    // The main window is re-enabled by the dialog's own close.
    EnableModeless();
    // Back to the waiting state set by CreateModal; the close has already hidden the window.
    EnableWindow(member, FALSE);
}

// Runs a window that needn't be a member, in the same way as RunModal. Something must post WM_QUIT
// to end it, as this method only waits for that message.
void DialogSet::RunModalWindow(HWND window, u8 ownerIndex, u8 ownerIsMember) {
    DisableAll();
    EnableWindow(window, TRUE);
    BringWindowToTop(window);
    ShowWindow(window, SW_SHOW);
    RunNestedLoop();
    // When a member owns the window, only that member wakes up. If it is itself inside RunModal,
    // the main window and the modeless dialogs must stay disabled until its own loop ends.
    if (ownerIsMember == 1 && ownerIndex < count && windows[ownerIndex]) {
        EnableWindow(windows[ownerIndex], TRUE);
        BringWindowToTop(windows[ownerIndex]);
    } else {
        EnableWindow(mainWindow, TRUE);
        BringWindowToTop(mainWindow);
        EnableModeless();
    }
    // Done here because the window's own procedure may not hide it on close.
    EnableWindow(window, FALSE);
    ShowWindow(window, SW_HIDE);
}

void DialogSet::Destroy(u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count || !windows[i]) return;
    kinds[i] = DIALOG_MODAL;
    DestroyWindow(windows[i]);
    windows[i] = nullptr;
}

void DialogSet::DestroyAll() {
    if (count == 0) return;
    // Must run while count and both arrays still stand, since Destroy checks its index against
    // them.
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    delete[] kinds;
    delete[] windows;
    kinds = nullptr;
    windows = nullptr;
    count = 0;
}

LRESULT CALLBACK ModalDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messageResult = 0;
    if (message == WM_CLOSE) {
        // Hidden, not destroyed: the dialog can be run again.
        BringWindowToTop(mainWindow);
        // Enabled before the dialog is hidden, so that Windows can activate the main window; a
        // disabled one would be passed over for another window.
        EnableWindow(mainWindow, TRUE);
        ShowWindow(window, SW_HIDE);
        // Ends the innermost nested loop, the one in RunModal when the dialog was run there.
        PostQuitMessage(0);
        return messageResult;
    }
    return DispatchToHandlers(window, message, wParam, lParam);
}

LRESULT CALLBACK ModelessDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messageResult = 0;
    if (message == WM_CLOSE) {
        ShowWindow(window, SW_HIDE);
        // The handler runs after the hiding. No WM_QUIT is posted, as a modeless dialog has no
        // loop to end.
        if (MessageHandler handler = messageHandlers[WM_CLOSE]) handler(window, message, wParam, lParam);
        return messageResult;
    }
    return DispatchToHandlers(window, message, wParam, lParam);
}
