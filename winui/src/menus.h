// Menus, toolbars, the accelerator table in force and system-wide hot keys.
// Menu items and toolbar buttons get command ids from a map of 255 slots; a
// full map makes the item or button operation do nothing.
#pragma once

#include "control_set.h"

#include <commctrl.h>

class MenuSet {
  public:
    MenuSet() = default;
    ~MenuSet() { DestroyAll(); }
    MenuSet(const MenuSet&) = delete;
    MenuSet& operator=(const MenuSet&) = delete;

    void Allocate(u8 n);
    void Create(u8 kind, u32 index); // 0 a menu bar, 1 a pop-up menu
    void AppendSeparator(u32 index);
    void AppendItem(const char* text, UINT state, HBITMAP checked, HBITMAP unchecked, ControlHandler handler,
                    u32 index);
    void AppendSubmenu(const char* text, UINT state, u8 submenuIndex, u32 index);
    void AppendBitmapItem(HBITMAP bitmap, UINT state, HBITMAP checked, HBITMAP unchecked,
                          ControlHandler handler, u32 index);
    void AppendBitmapSubmenu(HBITMAP bitmap, UINT state, u8 submenuIndex, u32 index);
    void InsertSeparator(u8 position, u32 index);
    void InsertItem(const char* text, UINT state, HBITMAP checked, HBITMAP unchecked, ControlHandler handler,
                    u8 position, u32 index);
    void InsertSubmenu(const char* text, UINT state, u8 submenuIndex, u8 position, u32 index);
    void InsertBitmapItem(HBITMAP bitmap, UINT state, HBITMAP checked, HBITMAP unchecked,
                          ControlHandler handler, u8 position, u32 index);
    void InsertBitmapSubmenu(HBITMAP bitmap, UINT state, u8 submenuIndex, u8 position, u32 index);
    void RemoveItem(u8 position, u32 index);
    void AttachToWindow(HWND window, u32 index);
    void TrackPopup(int x, int y, UINT flags, HWND window, u32 index);
    void SetItemState(u8 flags, u8 position, u32 index);
    u16 GetItemId(u8 position, u32 index);
    static bool DecodeCommand(i16* outSlot, i16* outCode, u32 wParam);
    bool FindItem(u16* slot, u8* outMenu);
    // A submenu that is another member's menu is taken out first, so that
    // member's menu lives on.
    void Destroy(u32 index);
    void DestroyAll();

    HMENU GetMenu(u32 index) const;
    u8 GetItemCount(u32 index) const;
    const CommandIdMap& Ids() const { return ids; }

  private:
    enum class ItemKind : u8 { Separator, Text, Bitmap, TextSubmenu, BitmapSubmenu };
    void AddItem(ItemKind kind, const char* text, HBITMAP bitmap, UINT state, HBITMAP checked,
                 HBITMAP unchecked, ControlHandler handler, u8 submenuIndex, bool append, u8 position,
                 u32 index);
    HMENU Live(u32 index) const;

    u8 count = 0;
    CommandIdMap ids;
    u8* itemCounts = nullptr;
    HMENU* menus = nullptr;
};

class ToolbarSet {
  public:
    ToolbarSet() = default;
    ~ToolbarSet() { DestroyAll(); }
    ToolbarSet(const ToolbarSet&) = delete;
    ToolbarSet& operator=(const ToolbarSet&) = delete;

    void Allocate(u8 n);
    void AllocateButtons(u8 n, u32 index);
    void SetSeparator(u8 button, u32 index);
    void SetButton(const char* tipText, int bitmapIndex, u8 state, u8 style, ControlHandler handler,
                   u8 button, u32 index);
    void Create(HWND parent, DWORD style, UINT bitmapId, u32 index);
    void CreateEx(HWND parent, DWORD style, DWORD extendedStyle, UINT bitmapId, u32 index);
    void AddStyle(DWORD style, u32 index);
    void SetExtendedStyle(DWORD extendedStyle, u32 index);
    void Show(int showCommand, u32 index);
    RECT Resize(WPARAM wParam, LPARAM lParam, u32 index);
    RECT GetRect(u32 index) const;
    void SetButtonState(u8 state, u8 button, u32 index);
    bool IsButtonChecked(u8 button, u32 index);
    void Destroy(u32 index);
    void DestroyAll();

    HWND GetHandle(u32 index) const;
    int GetCommandId(u8 button, u32 index) const;
    const CommandIdMap& Ids() const { return ids; }

  private:
    struct Entry {
        u8 buttonCount = 0;
        HWND window = nullptr;
        HWND* tooltips = nullptr;
        TBBUTTON* buttons = nullptr;
        TOOLINFOA* toolInfos = nullptr;
    };
    Entry* At(u32 index) const;

    u8 count = 0;
    CommandIdMap ids;
    Entry* entries = nullptr;
};

// One table is in force for the whole program, in acceleratorHandle. A
// table only ever destroys the table it built itself, and takes it out of
// force only while it is still the one in force.
class AcceleratorTable {
  public:
    AcceleratorTable() = default;
    ~AcceleratorTable() { Release(); }
    AcceleratorTable(const AcceleratorTable&) = delete;
    AcceleratorTable& operator=(const AcceleratorTable&) = delete;

    void Allocate(u16 n);
    void SetEntry(u8 flags, u16 key, u16 command, u32 index);
    // Only while the entries are there: a second Build finds them gone.
    void Build();
    void Load(const char* name);
    void Release();
    static BOOL SetHotKey(HotKeyHandler handler, HWND window, u8 modifiers, u8 key);

    u16 GetCount() const { return count; }
    HACCEL GetBuilt() const { return built; }

  private:
    u16 count = 0;
    ACCEL* entries = nullptr;
    HACCEL built = nullptr;
};
