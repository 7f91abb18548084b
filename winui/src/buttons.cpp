/*
 * Drives buttons, scroll bars and up-down controls through window messages, on top of the slots
 * that ControlSet keeps. Each call first turns its index into a window and does nothing, or
 * returns 0 or false, when there is none. Both SetRange methods pass their values through
 * SwapAndClamp before the control sees them.
 */
#include "buttons.h"

#include <commctrl.h>

#include "core/control_values.h"
#include "text_controls.h"

void ButtonSet::AttachTooltip(const char* text, TooltipSet* tooltips, u16 tooltipIndex, u32 index) {
    HWND w = Member(index);
    if (!w || !tooltips) return;
    // The tip's area is the button's size at this moment; resizing the button later doesn't update
    // it.
    RECT r{};
    GetWindowRect(w, &r);
    tooltips->Destroy(tooltipIndex);
    tooltips->Create(text, w, static_cast<i16>(r.right - r.left), static_cast<i16>(r.bottom - r.top),
                     tooltipIndex);
}

void ButtonSet::SetBitmap(HBITMAP bitmap, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    // For a child window this is its parent. The image message is then addressed by control id, so
    // it reaches the parent's child that carries this id.
    HWND parent = reinterpret_cast<HWND>(GetWindowLongPtrA(w, GWLP_HWNDPARENT));
    SendDlgItemMessageA(parent, IdOf(index), BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

void ButtonSet::SetIcon(HICON icon, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    HWND parent = reinterpret_cast<HWND>(GetWindowLongPtrA(w, GWLP_HWNDPARENT));
    SendDlgItemMessageA(parent, IdOf(index), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
}

void ButtonSet::SetCheck(WPARAM state, u32 index) {
    if (HWND w = Member(index)) SendMessageA(w, BM_SETCHECK, state, 0);
}

// The member itself is checked even when it lies outside first to last; the range only says which
// others are unchecked.
void ButtonSet::CheckRadio(u8 first, u8 last, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    // Cut to 8 bits as Member does, so index 259 and j = 3 are seen as the same button.
    const u8 member = static_cast<u8>(index & 0xFF);
    SendMessageA(w, BM_SETCHECK, BST_CHECKED, 0);
    const u8 end = RadioRangeEnd(last);
    // With first 2, last 4 and index 3, end is 5 and members 2 and 4 are unchecked. Indexes at or
    // past count and empty slots are passed over.
    for (u32 j = first; j < end; ++j)
        if (j != member && j < count && controls[j]) SendMessageA(controls[j], BM_SETCHECK, BST_UNCHECKED, 0);
}

bool ButtonSet::IsChecked(u32 index) {
    HWND w = Member(index);
    return w && SendMessageA(w, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ScrollBarSet::Create(HWND parent, DWORD style, i16 x, i16 y, i16 width, i16 height, int minimum,
                          int maximum, int position, ControlHandler handler, u32 index) {
    HWND* slot = Slot(index);
    if (!slot || *slot) return;
    *slot = CreateWindowExA(0, "SCROLLBAR", nullptr, style | WS_CHILD, x, y, width, height, parent,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(IdOf(index))), appInstance,
                            nullptr);
    // Goes through the slot just filled, so it has to follow the creation; if that failed,
    // SetRange finds no window and returns.
    SetRange(minimum, maximum, position, index);
    controlRouter.SetControlHandler(handler, IdOf(index));
}

void ScrollBarSet::SetRange(int minimum, int maximum, int position, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    const ClampedRange r = SwapAndClamp(minimum, maximum, position);
    // The range goes in before the position, because the control limits a position to the range it
    // has at that time.
    SetScrollRange(w, SB_CTL, r.minimum, r.maximum, TRUE);
    SetScrollPos(w, SB_CTL, r.position, TRUE);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_PAGE;
    // A scroll bar's highest position is maximum - (page - 1), so a page of 1 lets the thumb reach
    // the maximum itself: 100 for a range of 0 to 100.
    info.nPage = 1;
    SetScrollInfo(w, SB_CTL, &info, TRUE);
}

int ScrollBarSet::GetPos(u32 index) {
    HWND w = Member(index);
    // A missing member also gives 0, which can't be told from a real position of 0.
    return w ? GetScrollPos(w, SB_CTL) : 0;
}

void UpDownSet::Create(HWND parent, HWND buddy, DWORD style, i16 x, i16 y, i16 width, i16 height, int lower,
                       int upper, int position, ControlHandler handler, u32 index) {
    HWND* slot = Slot(index);
    if (!slot || *slot) return;
    // The range goes in as given: only SetRange puts a reversed one right.
    *slot = CreateUpDownControl(style | WS_CHILD | WS_BORDER | UDS_SETBUDDYINT, x, y, width, height, parent,
                                IdOf(index), appInstance, buddy, upper, lower, position);
    controlRouter.SetControlHandler(handler, IdOf(index));
}

void UpDownSet::SetRange(int minimum, int maximum, int position, u32 index) {
    HWND w = Member(index);
    if (!w) return;
    const ClampedRange r = SwapAndClamp(minimum, maximum, position);
    // The 32-bit messages keep the whole int range, and the range again goes in before the
    // position that must fit it.
    SendMessageA(w, UDM_SETRANGE32, static_cast<WPARAM>(r.minimum), r.maximum);
    SendMessageA(w, UDM_SETPOS32, 0, r.position);
}

i32 UpDownSet::GetPos(u32 index) {
    HWND w = Member(index);
    return w ? static_cast<i32>(SendMessageA(w, UDM_GETPOS32, 0, 0)) : 0;
}
