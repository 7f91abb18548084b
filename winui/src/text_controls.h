// Static labels and pictures, status bars, tooltips, edit and rich-edit
// controls, and the character formats rich-edit controls write with.
#pragma once

#include "control_set.h"

#include <commctrl.h>
#include <richedit.h>

#include "core/control_values.h"

// AttachUpDown takes this set by pointer, so the name alone is enough and this header need not
// include the class.
class UpDownSet;

class StaticSet : public ControlSet<0> {
  public:
    void Create(const char* text, HWND parent, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width,
                i16 height, u32 index) {
        CreateMember("STATIC", text, style, exStyle, x, y, width, height, parent, nullptr, index);
    }
    void SetImage(HBITMAP bitmap, u32 index);
    // The text passes through one buffer that the whole set shares, so copy a result before
    // fetching another member's text.
    const char* GetText(u32 index) { return lastText.Fetch(Member(index)); }

  private:
    void Enable(BOOL, u32) = delete; // statics are never disabled
    TextBuffer lastText;
};

class StatusBarSet {
  public:
    StatusBarSet() = default;
    ~StatusBarSet() { DestroyAll(); }
    // The destructor destroys the bars through a raw pointer, so a copied set would destroy the
    // same entries twice.
    StatusBarSet(const StatusBarSet&) = delete;
    StatusBarSet& operator=(const StatusBarSet&) = delete;

    void Allocate(u8 n);
    void Create(HWND parent, DWORD style, u8 partCount, u32 index);
    void Show(int showCommand, u32 index);
    void SetPartCount(u8 n, u32 index);
    // Takes the width of one part, while the control works with right edges. Widths 50 and 100
    // give edges 50 and 150, and a third part without a width repeats 150. A part number at or
    // past the part count changes nothing.
    void SetPartWidth(int width, u8 part, u32 index);
    void SetPartText(const char* text, u32 flags, u8 part, u32 index);
    RECT Resize(WPARAM wParam, LPARAM lParam, u32 index);
    RECT GetRect(u32 index) const;
    HWND GetHandle(u32 index) const;
    void Destroy(u32 index);
    void DestroyAll();

  private:
    struct Entry {
        u8 partCount = 0;
        int* partWidths = nullptr;
        HWND window = nullptr;
    };
    Entry* Live(u32 index) const;
    // Eight bits, as in Allocate, so a set holds at most 255 bars.
    u8 count = 0;
    Entry* entries = nullptr;
};

// One tooltip window per member; the index is 16 bits wide.
class TooltipSet {
  public:
    TooltipSet() = default;
    ~TooltipSet() { DestroyAll(); }
    TooltipSet(const TooltipSet&) = delete;
    TooltipSet& operator=(const TooltipSet&) = delete;

    void Allocate(u16 n);
    // Keeps the caller's text, not a copy.
    void Create(const char* text, HWND window, i16 width, i16 height, u32 index);
    void Show(int showCommand, u32 index);
    void SetToolRect(i16 width, i16 height, u32 index);
    // The tool keeps this text pointer too.
    void SetText(const char* text, u32 index);
    HWND GetHandle(u32 index) const;
    void Destroy(u32 index);
    void DestroyAll();

  private:
    struct Entry {
        HWND window = nullptr;
        // Holds the caller's text pointer, so that text must outlive the tool or be replaced
        // through SetText first.
        TOOLINFOA toolInfo{};
    };
    Entry* Live(u32 index) const;
    u16 count = 0;
    Entry* entries = nullptr;
};

class EditSet : public ControlSet<ID_BASE_EDIT> {
  public:
    void Create(HWND parent, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                ControlHandler handler, u32 index) {
        // The null text means the edit starts out empty; fill it afterwards with SetText.
        CreateMember("EDIT", nullptr, style, exStyle, x, y, width, height, parent, handler, index);
    }
    const char* GetText(u32 index) { return lastText.Fetch(Member(index)); }
    // Not the inverse of GetCaret: after SetCaret(3), GetCaret answers 2.
    void SetCaret(u16 position, u32 index);
    // The selection start - 1, so 0xFFFF at the very start; 0 when the
    // member does not exist.
    u16 GetCaret(u32 index);
    void LimitText(u16 n, u32 index);
    // Two slots are involved: upDownIndex picks the member of upDownSet that receives the new
    // control, index picks the edit it is attached to.
    void AttachUpDown(UpDownSet* upDownSet, DWORD style, int lower, int upper, int position,
                      ControlHandler handler, u8 upDownIndex, u32 index);

  private:
    TextBuffer lastText;
};

class RichEditSet : public ControlSet<ID_BASE_RICHEDIT> {
  public:
    RichEditSet();
    ~RichEditSet();

    void Create(HWND parent, DWORD style, DWORD exStyle, i16 x, i16 y, i16 width, i16 height,
                ControlHandler handler, u32 index);
    const char* GetText(u32 index) { return lastText.Fetch(Member(index)); }
    void SetCaret(u16 position, u32 index);
    u16 GetCaret(u32 index);
    void LimitText(i32 n, u32 index);
    void SetCharFormat(CHARFORMATA* format, u32 index);
    // The results are signed 16-bit values while SetSelection takes unsigned ones, so positions
    // above 32767 do not fit here.
    void GetSelection(i16* outMin, i16* outMax, u32 index);
    void SetSelection(u16 minimum, u16 maximum, u32 index);
    // Leaves a plain unsigned number in the control; true when fewer
    // characters were removed than digits kept. Text past the filter's 31
    // bytes is dropped.
    bool FilterDigits(u32 index);

  private:
    TextBuffer lastText;
    // Windows registers the rich-edit window classes when their DLL is loaded, so the module must
    // be present before Create and stay loaded while a control exists.
    HMODULE library = nullptr;
};

// Keeps an array of numbered formats beside one working format. The SetEntry methods change the
// array, the plain setters change the working format, and LoadEntry brings an entry into the
// working format. GetEntry and GetFormat return pointers that suit RichEditSet::SetCharFormat.
class CharFormatSet {
  public:
    CharFormatSet();
    ~CharFormatSet() { FreeAll(); }
    CharFormatSet(const CharFormatSet&) = delete;
    CharFormatSet& operator=(const CharFormatSet&) = delete;

    void Allocate(u8 n);
    void ResetEntry(u32 index);
    // A flag of 1 turns the effect on; a 2 does not count as on.
    void SetEntryEffects(u8 bold, u8 italic, u8 underline, u8 strikeout, u32 index);
    // Heights are stored in twips, 20 to the point, so 10 points become 200.
    void SetEntrySize(u8 points, u32 index);
    void SetEntryColour(u8 red, u8 green, u8 blue, u32 index);
    void SetEntryPitchFamily(u8 pitch, u8 family, u32 index);
    void SetEntryFace(const char* face, u32 index);
    // Points into the array, so later SetEntry calls show through it. Null when the index is past
    // the end; do not keep it across FreeAll.
    CHARFORMATA* GetEntry(u32 index);
    void FreeAll();
    void ResetFormat();
    void LoadEntry(u32 index);
    void SetEffects(u8 bold, u8 italic, u8 underline, u8 strikeout);
    void SetSize(u8 points);
    void SetColour(u8 red, u8 green, u8 blue);
    void SetPitchFamily(u8 pitch, u8 family);
    void SetFace(const char* face);
    CHARFORMATA* GetFormat() { return &format; }

  private:
    CHARFORMATA format{};
    u8 count = 0;
    CHARFORMATA* entries = nullptr;
};
