// Child windows of the main window's class, and top-level dialogs of two
// classes of their own: modal ones that run a nested message loop, and
// modeless ones that are shown and hidden.
#pragma once

#include "control_set.h"

class ChildWindowSet : public ControlSet<0> {
  public:
    void Create(const char* title, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                HWND parent, u32 index) {
        CreateMember("MainWndClass", title, style, exStyle, x, y, width, height, parent, nullptr, index);
    }
};

constexpr u8 DIALOG_MODAL = 0;
constexpr u8 DIALOG_MODELESS = 1;

class DialogSet {
  public:
    DialogSet();
    ~DialogSet() { DestroyAll(); }
    DialogSet(const DialogSet&) = delete;
    DialogSet& operator=(const DialogSet&) = delete;

    WNDCLASSA* GetModalClass() { return &modalClass; }
    WNDCLASSA* GetModelessClass() { return &modelessClass; }
    void Allocate(u8 n);
    void CreateModal(const char* title, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                     HWND parent, u32 index);
    void CreateModeless(const char* title, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                        HWND parent, u32 index);
    void Show(int showCommand, u32 index);
    void Move(int x, int y, int width, int height, u32 index);
    HWND GetHandle(u32 index) const;
    void RunModal(u32 index);
    // An owner index that names no member re-enables the main window and the
    // modeless members, as when the owner is not a member.
    void RunModalWindow(HWND window, u8 ownerIndex, u8 ownerIsMember);
    void Destroy(u32 index);
    void DestroyAll();

  private:
    void DisableAll();
    void EnableModeless();

    u8 count = 0;
    u8* kinds = nullptr;
    HWND* windows = nullptr;
    WNDCLASSA modalClass{};
    WNDCLASSA modelessClass{};
};

LRESULT CALLBACK ModalDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ModelessDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
