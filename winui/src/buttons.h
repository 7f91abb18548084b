// Buttons, stand-alone scroll bars and up-down (spin) controls.
#pragma once

#include "control_set.h"

class TooltipSet;

// The style passed to Create decides the kind of button: push button, check box or radio button.
class ButtonSet : public ControlSet<ID_BASE_BUTTON> {
  public:
    void Create(const char* text, HWND parent, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width,
                i16 height, ControlHandler handler, u32 index) {
        CreateMember("BUTTON", text, style, exStyle, x, y, width, height, parent, handler, index);
    }
    void AttachTooltip(const char* text, TooltipSet* tooltips, u16 tooltipIndex, u32 index);
    // The button only refers to the image, so the caller must keep the bitmap or icon alive while
    // it is shown.
    void SetBitmap(HBITMAP bitmap, u32 index);
    void SetIcon(HICON icon, u32 index);
    void SetCheck(WPARAM state, u32 index);
    // first and last are member indexes, both inclusive, not control ids.
    void CheckRadio(u8 first, u8 last, u32 index);
    bool IsChecked(u32 index);
};

class ScrollBarSet : public ControlSet<ID_BASE_SCROLLBAR> {
  public:
    void Create(HWND parent, DWORD style, i16 x, i16 y, i16 width, i16 height, int minimum, int maximum,
                int position, ControlHandler handler, u32 index);
    // Also sets the page size to 1, so every value up to maximum can be reached.
    void SetRange(int minimum, int maximum, int position, u32 index);
    int GetPos(u32 index);
};

class UpDownSet : public ControlSet<ID_BASE_UPDOWN> {
  public:
    // buddy is the window whose text the control sets to its position, through UDS_SETBUDDYINT.
    void Create(HWND parent, HWND buddy, DWORD style, i16 x, i16 y, i16 width, i16 height, int lower,
                int upper, int position, ControlHandler handler, u32 index);
    void SetRange(int minimum, int maximum, int position, u32 index);
    i32 GetPos(u32 index);
};
