// The shape every control set shares: count slots of windows of one class,
// addressed by a member index passed last, of which only the low 8 bits
// count. A bad index or an empty slot makes a call do nothing. Members that
// report to their parent get the id base + index and a handler filed under
// it with the control router; two sets of one class therefore share ids and
// router entries, so a program keeps one set per class and parent.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/command_ids.h"
#include "win32_shell.h"

template <u16 IdBase> class ControlSet {
  public:
    ControlSet() = default;
    ~ControlSet() { DestroyAll(); }
    ControlSet(const ControlSet&) = delete;
    ControlSet& operator=(const ControlSet&) = delete;

    void Allocate(u8 n) {
        if (count != 0 || n == 0) return;
        controls = new HWND[n]();
        count = n;
    }
    void Show(int showCommand, u32 index) {
        if (HWND w = Member(index)) ShowWindow(w, showCommand);
    }
    void Move(int x, int y, int width, int height, u32 index) {
        if (HWND w = Member(index)) MoveWindow(w, x, y, width, height, TRUE);
    }
    void Enable(BOOL enable, u32 index) {
        if (HWND w = Member(index)) EnableWindow(w, enable);
    }
    void SetText(const char* text, u32 index) {
        if (HWND w = Member(index)) SetWindowTextA(w, text);
    }
    void Destroy(u32 index) {
        HWND* slot = Slot(index);
        if (!slot || !*slot) return;
        DestroyWindow(*slot);
        *slot = nullptr;
        if (IdBase) controlRouter.SetControlHandler(nullptr, IdBase + (index & 0xFF));
    }
    void DestroyAll() {
        if (count == 0) return;
        for (u32 i = 0; i < count; ++i)
            Destroy(i);
        delete[] controls;
        controls = nullptr;
        count = 0;
    }
    // The member's window; null for a bad index or an empty slot.
    HWND GetHandle(u32 index) const { return Member(index); }
    u8 GetCount() const { return count; }

  protected:
    HWND* Slot(u32 index) {
        const u8 i = static_cast<u8>(index & 0xFF);
        return i < count ? &controls[i] : nullptr;
    }
    HWND Member(u32 index) const {
        const u8 i = static_cast<u8>(index & 0xFF);
        return i < count ? controls[i] : nullptr;
    }
    static u16 IdOf(u32 index) { return static_cast<u16>(IdBase + (index & 0xFF)); }
    // The handle is stored even when creation failed, and the handler is
    // filed all the same: a later Create on the slot files it again.
    void CreateMember(const char* className, const char* text, DWORD style, DWORD exStyle, int x, int y,
                      int width, int height, HWND parent, ControlHandler handler, u32 index) {
        HWND* slot = Slot(index);
        if (!slot || *slot) return;
        const u16 id = IdBase ? IdOf(index) : 0;
        *slot =
            CreateWindowExA(exStyle, className, text, style | WS_CHILD, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)), appInstance, nullptr);
        if (IdBase) controlRouter.SetControlHandler(handler, id);
    }

    u8 count = 0;
    HWND* controls = nullptr;
};

// The text of the last GetText, owned by the set; null when the control was
// empty.
class TextBuffer {
  public:
    TextBuffer() = default;
    ~TextBuffer() { delete[] textBuffer; }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    const char* Fetch(HWND window);

  private:
    char* textBuffer = nullptr;
};
