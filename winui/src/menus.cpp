/*
 * Builds menus, toolbars and the accelerator table, and ties their commands to handlers. A menu
 * command or toolbar button takes a free slot from ids; base plus slot becomes its Windows command
 * ID, and controlRouter stores the handler under that ID. Releasing a command must therefore undo
 * the lot: the Windows object, the slot and the handler. Menus are created first and then filled,
 * while a toolbar's buttons are described before its window is created from them. Accelerator
 * entries are likewise collected first and turned into a table by Build.
 */
#include "menus.h"

#include <cstring>

namespace {
void ClearMenuHandler(u8 slot, void*) {
    controlRouter.SetControlHandler(nullptr, ID_BASE_MENU + slot);
}
void ClearToolbarHandler(u8 slot, void*) {
    controlRouter.SetControlHandler(nullptr, ID_BASE_TOOLBAR + slot);
}
} // namespace

// ---- MenuSet

void MenuSet::Allocate(u8 n) {
    if (count != 0 || n == 0) return;
    itemCounts = new u8[n]();
    menus = new HMENU[n]();
    count = n;
}

HMENU MenuSet::Live(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count ? menus[i] : nullptr;
}

HMENU MenuSet::GetMenu(u32 index) const {
    return Live(index);
}

u8 MenuSet::GetItemCount(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count ? itemCounts[i] : 0;
}

void MenuSet::Create(u8 kind, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    // A menu already there is kept, as a new one would overwrite its handle. Kinds other than 0
    // and 1 leave the slot empty.
    if (i >= count || menus[i]) return;
    if (kind == 0)
        menus[i] = CreateMenu();
    else if (kind == 1)
        menus[i] = CreatePopupMenu();
}

// The one place where entries are made: the Append and Insert methods below differ only in the
// kind and in whether the place is the tally or the caller's position. Commands get an ID and a
// handler, submenus a menu handle, separators neither.
void MenuSet::AddItem(ItemKind kind, const char* text, HBITMAP bitmap, UINT state, HBITMAP checked,
                      HBITMAP unchecked, ControlHandler handler, u8 submenuIndex, bool append, u8 position,
                      u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    HMENU menu = Live(i);
    // The tally is a u8; stopping at 255 keeps it from wrapping to 0.
    if (!menu || itemCounts[i] >= 255) return;
    MENUITEMINFOA info{};
    info.cbSize = sizeof info; // 48 bytes on 32-bit Windows, more on 64-bit
    const bool command = kind == ItemKind::Text || kind == ItemKind::Bitmap;
    const bool submenu = kind == ItemKind::TextSubmenu || kind == ItemKind::BitmapSubmenu;
    if (kind == ItemKind::Separator) {
        info.fMask = MIIM_TYPE;
        info.fType = MFT_SEPARATOR;
    } else {
        info.fMask = MIIM_STATE | MIIM_TYPE | (command ? MIIM_ID : MIIM_SUBMENU);
        info.fState = state;
        const bool textual = kind == ItemKind::Text || kind == ItemKind::TextSubmenu;
        info.fType = textual ? MFT_STRING : MFT_BITMAP;
        if (textual) {
            info.dwTypeData = const_cast<char*>(text);
            info.cch = text ? static_cast<UINT>(std::strlen(text)) : 0;
        } else {
            // With MFT_BITMAP this field carries the bitmap handle instead of a text pointer.
            info.dwTypeData = reinterpret_cast<char*>(bitmap);
        }
        if (command && checked && unchecked) {
            info.fMask |= MIIM_CHECKMARKS;
            info.hbmpChecked = checked;
            info.hbmpUnchecked = unchecked;
        }
        // submenuIndex is another index of this set, whose menu must have been created by now, or
        // the handle passed is null.
        if (submenu) info.hSubMenu = Live(submenuIndex);
    }
    u8 slot = COMMAND_ID_NONE;
    if (command) {
        // Taken before anything is inserted, so running out of slots leaves the menu unchanged. i
        // goes along as the owner, by which Destroy later releases this menu's slots.
        slot = ids.AllocateCommandId(i);
        if (slot == COMMAND_ID_NONE) return;
        info.wID = ID_BASE_MENU + slot;
    }
    // TRUE makes the second argument a position. With three entries the tally is 3, which is the
    // place right after the last one.
    InsertMenuItemA(menu, append ? itemCounts[i] : position, TRUE, &info);
    if (command) controlRouter.SetControlHandler(handler, ID_BASE_MENU + slot);
    ++itemCounts[i];
}

void MenuSet::AppendSeparator(u32 index) {
    AddItem(ItemKind::Separator, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, true, 0, index);
}
void MenuSet::AppendItem(const char* text, UINT state, HBITMAP checked, HBITMAP unchecked,
                         ControlHandler handler, u32 index) {
    AddItem(ItemKind::Text, text, nullptr, state, checked, unchecked, handler, 0, true, 0, index);
}
void MenuSet::AppendSubmenu(const char* text, UINT state, u8 submenuIndex, u32 index) {
    AddItem(ItemKind::TextSubmenu, text, nullptr, state, nullptr, nullptr, nullptr, submenuIndex, true, 0,
            index);
}
void MenuSet::AppendBitmapItem(HBITMAP bitmap, UINT state, HBITMAP checked, HBITMAP unchecked,
                               ControlHandler handler, u32 index) {
    AddItem(ItemKind::Bitmap, nullptr, bitmap, state, checked, unchecked, handler, 0, true, 0, index);
}
void MenuSet::AppendBitmapSubmenu(HBITMAP bitmap, UINT state, u8 submenuIndex, u32 index) {
    AddItem(ItemKind::BitmapSubmenu, nullptr, bitmap, state, nullptr, nullptr, nullptr, submenuIndex, true, 0,
            index);
}
void MenuSet::InsertSeparator(u8 position, u32 index) {
    AddItem(ItemKind::Separator, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, false, position, index);
}
void MenuSet::InsertItem(const char* text, UINT state, HBITMAP checked, HBITMAP unchecked,
                         ControlHandler handler, u8 position, u32 index) {
    AddItem(ItemKind::Text, text, nullptr, state, checked, unchecked, handler, 0, false, position, index);
}
void MenuSet::InsertSubmenu(const char* text, UINT state, u8 submenuIndex, u8 position, u32 index) {
    AddItem(ItemKind::TextSubmenu, text, nullptr, state, nullptr, nullptr, nullptr, submenuIndex, false,
            position, index);
}
void MenuSet::InsertBitmapItem(HBITMAP bitmap, UINT state, HBITMAP checked, HBITMAP unchecked,
                               ControlHandler handler, u8 position, u32 index) {
    AddItem(ItemKind::Bitmap, nullptr, bitmap, state, checked, unchecked, handler, 0, false, position, index);
}
void MenuSet::InsertBitmapSubmenu(HBITMAP bitmap, UINT state, u8 submenuIndex, u8 position, u32 index) {
    AddItem(ItemKind::BitmapSubmenu, nullptr, bitmap, state, nullptr, nullptr, nullptr, submenuIndex, false,
            position, index);
}

void MenuSet::RemoveItem(u8 position, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    HMENU menu = Live(i);
    if (!menu) return;
    // Read before RemoveMenu, after which the position belongs to the next entry.
    const UINT id = GetMenuItemID(menu, position);
    // RemoveMenu detaches a submenu without destroying it, so that menu stays usable under its own
    // index.
    RemoveMenu(menu, position, MF_BYPOSITION);
    // Separators and submenus keep the count where it was: Append places
    // after them as it always has.
    if (id == 0 || id == static_cast<UINT>(-1)) return;
    // The range check keeps an ID not handed out here from being turned into a slot. The 0 of a
    // separator and the -1 of a submenu have left above.
    if (id >= ID_BASE_MENU && id < ID_BASE_MENU + COMMAND_ID_SLOTS)
        ids.FreeSlot(static_cast<u8>(id - ID_BASE_MENU));
    controlRouter.SetControlHandler(nullptr, id);
    if (itemCounts[i]) --itemCounts[i];
}

void MenuSet::AttachToWindow(HWND window, u32 index) {
    // Windows destroys an attached menu together with its window; a menu replaced by SetMenu isn't
    // destroyed.
    if (HMENU menu = Live(index)) SetMenu(window, menu);
}

void MenuSet::TrackPopup(int x, int y, UINT flags, HWND window, u32 index) {
    HMENU menu = Live(index);
    if (!menu) return;
    // Without the window in the foreground the popup wouldn't close when the user clicks outside
    // it.
    SetForegroundWindow(window);
    TrackPopupMenuEx(menu, flags, x, y, window, nullptr);
}

void MenuSet::SetItemState(u8 flags, u8 position, u32 index) {
    HMENU menu = Live(index);
    if (!menu) return;
    // Bit 0 is the check mark and bit 1 graying: 3 sets both, 0 clears both, since each call
    // writes the two states anew.
    CheckMenuItem(menu, position, MF_BYPOSITION | ((flags & 1) ? MF_CHECKED : MF_UNCHECKED));
    EnableMenuItem(menu, position, MF_BYPOSITION | ((flags & 2) ? MF_GRAYED : MF_ENABLED));
}

u16 MenuSet::GetItemId(u8 position, u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    if (i >= count) return 0xFFFF;
    // A submenu's -1 becomes 0xFFFF, the same as an index out of range; a separator answers 0.
    return static_cast<u16>(GetMenuItemID(menus[i], position));
}

bool MenuSet::DecodeCommand(i16* outSlot, i16* outCode, u32 wParam) {
    // The leading colons pick the free function; without them this method would call itself.
    return ::DecodeCommand(outSlot, outCode, wParam);
}

// slot works both ways: the command slot goes in, the entry's position within its menu comes out.
// On failure it is left unchanged.
bool MenuSet::FindItem(u16* slot, u8* outMenu) {
    if (!slot || *slot >= COMMAND_ID_SLOTS) return false;
    const u8 owner = ids.idOwner[*slot];
    // Owners are stored as menu index plus one, 0 meaning no owner, so owner 3 is menus[2].
    if (owner == 0 || owner > count || !menus[owner - 1]) return false;
    HMENU menu = menus[owner - 1];
    if (outMenu) *outMenu = 0;
    const u8 items = static_cast<u8>(GetMenuItemCount(menu));
    for (u32 p = 0; p < items; ++p) {
        if (GetMenuItemID(menu, static_cast<int>(p)) == static_cast<UINT>(ID_BASE_MENU + *slot)) {
            if (outMenu) *outMenu = static_cast<u8>(owner - 1);
            *slot = static_cast<u16>(p);
            return true;
        }
    }
    return false;
}

void MenuSet::Destroy(u32 index) {
    const u8 i = static_cast<u8>(index & 0xFF);
    HMENU menu = Live(i);
    if (!menu) return;
    // DestroyMenu takes every submenu with it.
    for (int p = GetMenuItemCount(menu) - 1; p >= 0; --p) {
        // The walk runs from the last position down because removing an entry shifts those after
        // it. A submenu held under another index is detached, so DestroyMenu doesn't take it and
        // its handle stays valid.
        HMENU sub = GetSubMenu(menu, p);
        if (!sub) continue;
        for (u32 j = 0; j < count; ++j)
            if (j != i && menus[j] == sub) {
                RemoveMenu(menu, static_cast<UINT>(p), MF_BYPOSITION);
                break;
            }
    }
    DestroyMenu(menu);
    itemCounts[i] = 0;
    menus[i] = nullptr;
    ids.FreeOwnedBy(i, ClearMenuHandler, nullptr);
}

void MenuSet::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i)
        Destroy(i);
    delete[] itemCounts;
    delete[] menus;
    itemCounts = nullptr;
    menus = nullptr;
    count = 0;
}

// ---- ToolbarSet

void ToolbarSet::Allocate(u8 n) {
    if (count != 0 || n == 0) return;
    entries = new Entry[n];
    count = n;
}

// Unlike MenuSet's Live this answers entries without a window too, as buttons are described before
// the toolbar exists.
ToolbarSet::Entry* ToolbarSet::At(u32 index) const {
    const u8 i = static_cast<u8>(index & 0xFF);
    return i < count ? &entries[i] : nullptr;
}

void ToolbarSet::AllocateButtons(u8 n, u32 index) {
    Entry* e = At(index);
    if (!e || e->buttonCount != 0 || n == 0) return;
    e->buttonCount = n;
    e->tooltips = new HWND[n]();
    e->buttons = new TBBUTTON[n]();
    e->toolInfos = new TOOLINFOA[n]();
    for (u32 b = 0; b < n; ++b) {
        TOOLINFOA& t = e->toolInfos[b];
        t.cbSize = sizeof t; // 44 bytes on 32-bit Windows, more on 64-bit
        // Lets the tooltip watch the toolbar's mouse messages by itself; otherwise they would have
        // to be relayed to it.
        t.uFlags = TTF_SUBCLASS;
        t.hinst = appInstance;
        t.lpszText = const_cast<char*>("");
    }
}

void ToolbarSet::SetSeparator(u8 button, u32 index) {
    Entry* e = At(index);
    if (!e || button >= e->buttonCount) return;
    TBBUTTON& b = e->buttons[button];
    // For a separator iBitmap is a width in pixels, not an image.
    b.iBitmap = 0;
    b.idCommand = 0;
    b.fsState = TBSTATE_ENABLED;
    b.fsStyle = TBSTYLE_SEP;
}

void ToolbarSet::SetButton(const char* tipText, int bitmapIndex, u8 state, u8 style, ControlHandler handler,
                           u8 button, u32 index) {
    Entry* e = At(index);
    if (!e || button >= e->buttonCount) return;
    const u8 slot = ids.AllocateCommandId(static_cast<u8>(index & 0xFF));
    if (slot == COMMAND_ID_NONE) return;
    TBBUTTON& b = e->buttons[button];
    b.iBitmap = bitmapIndex;
    b.idCommand = ID_BASE_TOOLBAR + slot;
    b.fsState = state;
    b.fsStyle = style;
    // The tip's ID shares the slot but has its own base: slot 4 gives ID_BASE_TOOLBAR + 4 and
    // ID_BASE_TOOLBAR_TIP + 4.
    e->toolInfos[button].uId = ID_BASE_TOOLBAR_TIP + slot;
    // Only the pointer is kept, so the text must live at least until CreateEx passes it to the
    // tooltip.
    e->toolInfos[button].lpszText = const_cast<char*>(tipText);
    controlRouter.SetControlHandler(handler, ID_BASE_TOOLBAR + slot);
}

void ToolbarSet::Create(HWND parent, DWORD style, UINT bitmapId, u32 index) {
    CreateEx(parent, style, TBSTYLE_EX_DRAWDDARROWS, bitmapId, index);
}

void ToolbarSet::CreateEx(HWND parent, DWORD style, DWORD extendedStyle, UINT bitmapId, u32 index) {
    Entry* e = At(index);
    // Buttons must be allocated and described by now, since the window is built from the arrays as
    // they stand; SetButton sends nothing to a toolbar that already exists.
    if (!e || e->window || e->buttonCount == 0) return;
    e->window = CreateToolbarEx(parent, style | WS_CHILD, 0, e->buttonCount, appInstance, bitmapId,
                                e->buttons, e->buttonCount, 0, 0, 0, 0, sizeof(TBBUTTON));
    if (!e->window) return;
    SendMessageA(e->window, TB_SETEXTENDEDSTYLE, 0, extendedStyle);
    for (u32 b = 0; b < e->buttonCount; ++b) {
        TOOLINFOA& t = e->toolInfos[b];
        t.hwnd = e->window;
        e->tooltips[b] =
            CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, appInstance, nullptr);
        // The rectangle must be in the struct before TTM_ADDTOOLA, since it marks the area the tip
        // belongs to. It comes back in the toolbar's client coordinates, matching t.hwnd.
        SendMessageA(e->window, TB_GETITEMRECT, b, reinterpret_cast<LPARAM>(&t.rect));
        SendMessageA(e->tooltips[b], TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&t));
        SendMessageA(e->window, TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(e->tooltips[b]), 0);
    }
}

void ToolbarSet::AddStyle(DWORD style, u32 index) {
    Entry* e = At(index);
    if (!e || !e->window) return;
    const LONG current = GetWindowLongA(e->window, GWL_STYLE);
    SetWindowLongA(e->window, GWL_STYLE, current | static_cast<LONG>(style) | TBSTYLE_FLAT);
}

void ToolbarSet::SetExtendedStyle(DWORD extendedStyle, u32 index) {
    Entry* e = At(index);
    if (e && e->window) SendMessageA(e->window, TB_SETEXTENDEDSTYLE, 0, extendedStyle);
}

void ToolbarSet::Show(int showCommand, u32 index) {
    Entry* e = At(index);
    if (e && e->window) ShowWindow(e->window, showCommand);
}

RECT ToolbarSet::Resize(WPARAM wParam, LPARAM lParam, u32 index) {
    Entry* e = At(index);
    // Handing on WM_SIZE makes the toolbar fit itself to its parent, so the rectangle is read
    // afterwards.
    if (e && e->window) SendMessageA(e->window, WM_SIZE, wParam, lParam);
    return GetRect(index);
}

RECT ToolbarSet::GetRect(u32 index) const {
    RECT r{};
    Entry* e = At(index);
    if (e && e->window) GetClientRect(e->window, &r);
    return r;
}

void ToolbarSet::SetButtonState(u8 state, u8 button, u32 index) {
    Entry* e = At(index);
    if (!e || !e->window || button >= e->buttonCount) return;
    // Toolbar messages name a button by command ID, not by place. The state replaces all flags at
    // once: TBSTATE_CHECKED without TBSTATE_ENABLED leaves the button disabled.
    SendMessageA(e->window, TB_SETSTATE, static_cast<WPARAM>(e->buttons[button].idCommand),
                 MAKELONG(state, 0));
}

bool ToolbarSet::IsButtonChecked(u8 button, u32 index) {
    Entry* e = At(index);
    if (!e || !e->window || button >= e->buttonCount) return false;
    const u8 state = static_cast<u8>(
        SendMessageA(e->window, TB_GETSTATE, static_cast<WPARAM>(e->buttons[button].idCommand), 0));
    // TB_GETSTATE answers -1 for an unknown ID, which reads as 0xFF here; its set bits would
    // otherwise pass for checked.
    return state != 0xFF && (state & (TBSTATE_CHECKED | TBSTATE_PRESSED)) != 0;
}

void ToolbarSet::Destroy(u32 index) {
    Entry* e = At(index);
    if (!e || !e->window) return;
    if (e->buttons) {
        for (u32 b = 0; b < e->buttonCount; ++b)
            if (e->tooltips[b]) DestroyWindow(e->tooltips[b]);
        delete[] e->tooltips;
        delete[] e->buttons;
        delete[] e->toolInfos;
        e->tooltips = nullptr;
        e->buttons = nullptr;
        e->toolInfos = nullptr;
    }
    e->buttonCount = 0;
    DestroyWindow(e->window);
    e->window = nullptr;
    ids.FreeOwnedBy(static_cast<u8>(index & 0xFF), ClearToolbarHandler, nullptr);
}

void ToolbarSet::DestroyAll() {
    if (count == 0) return;
    for (u32 i = 0; i < count; ++i) {
        // Does nothing for an entry without a window. Where it did run, the pointers are null and
        // the deletes below have no effect.
        Destroy(i);
        // Buttons described for a toolbar that was never created.
        delete[] entries[i].tooltips;
        delete[] entries[i].buttons;
        delete[] entries[i].toolInfos;
    }
    delete[] entries;
    entries = nullptr;
    count = 0;
}

HWND ToolbarSet::GetHandle(u32 index) const {
    Entry* e = At(index);
    return e ? e->window : nullptr;
}

int ToolbarSet::GetCommandId(u8 button, u32 index) const {
    Entry* e = At(index);
    return e && e->buttons && button < e->buttonCount ? e->buttons[button].idCommand : 0;
}

// ---- AcceleratorTable

void AcceleratorTable::Allocate(u16 n) {
    if (count != 0 || n == 0) return;
    entries = new ACCEL[n]();
    count = n;
}

void AcceleratorTable::SetEntry(u8 flags, u16 key, u16 command, u32 index) {
    const u16 i = static_cast<u16>(index & 0xFFFF);
    if (!entries || i >= count) return;
    // FVIRTKEY is forced, so key is a virtual-key code and not a character; FCONTROL with 'S' is
    // Ctrl+S.
    entries[i].fVirt = static_cast<BYTE>(flags | FVIRTKEY);
    entries[i].key = key;
    entries[i].cmd = command;
}

void AcceleratorTable::Build() {
    if (count == 0 || !entries) return;
    built = CreateAcceleratorTableA(entries, count);
    acceleratorHandle = built;
    // CreateAcceleratorTableA has copied the entries. count stays as it was, which keeps Allocate
    // and Load shut until Release.
    delete[] entries;
    entries = nullptr;
}

void AcceleratorTable::Load(const char* name) {
    if (count != 0) return;
    // A table from the resources isn't stored in built: the system frees it when the program ends,
    // so it needs no DestroyAcceleratorTable.
    acceleratorHandle = LoadAcceleratorsA(appInstance, name);
}

void AcceleratorTable::Release() {
    if (count == 0) return;
    if (built) {
        // Cleared only if it still is this table, so a handle set from elsewhere survives.
        if (acceleratorHandle == built) acceleratorHandle = nullptr;
        DestroyAcceleratorTable(built);
        built = nullptr;
    }
    delete[] entries;
    entries = nullptr;
    count = 0;
}

BOOL AcceleratorTable::SetHotKey(HotKeyHandler handler, HWND window, u8 modifiers, u8 key) {
    // Derived from the combination itself, so the same modifiers and key find their registration
    // again when a null handler asks for its removal.
    const u16 id = HotKeyId(modifiers, key);
    controlRouter.SetHotKeyHandler(window, handler, id);
    return handler ? RegisterHotKey(window, id, modifiers, key) : UnregisterHotKey(window, id);
}
