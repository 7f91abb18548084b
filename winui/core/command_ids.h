// Control and command ids of the window framework, and the map that hands
// out the command ids of menu items and toolbar buttons.
#pragma once

#include "types.h"

constexpr u16 ID_BASE_UPDOWN = 0x200;
constexpr u16 ID_BASE_EDIT = 0x300;
constexpr u16 ID_BASE_RICHEDIT = 0x400;
constexpr u16 ID_BASE_BUTTON = 0x500;
constexpr u16 ID_BASE_SCROLLBAR = 0x600;
constexpr u16 ID_BASE_LISTBOX = 0x700;
constexpr u16 ID_BASE_COMBOBOX = 0x800;
constexpr u16 ID_BASE_LISTVIEW = 0x900;
constexpr u16 ID_BASE_TAB = 0xA00;
constexpr u16 ID_BASE_TREEVIEW = 0xB00;
constexpr u16 ID_BASE_MENU = 0xC00;
constexpr u16 ID_BASE_TOOLBAR = 0xD00;
constexpr u16 ID_BASE_TOOLBAR_TIP = 0xE00;
constexpr u32 TOOL_ID_BASE = 0x10000;

// Slots 0..254: the map's last bit is never used.
constexpr u32 COMMAND_ID_SLOTS = 255;
// What AllocateCommandId returns when every slot is taken.
constexpr u8 COMMAND_ID_NONE = 255;

struct CommandIdMap {
    u8 idUsed[32] = {};
    u8 idOwner[COMMAND_ID_SLOTS] = {}; // owner index + 1; 0 = free

    // The lowest free slot, now owned by member; COMMAND_ID_NONE when the
    // map is full (every slot then stays as it was).
    u8 AllocateCommandId(u8 member);
    void FreeSlot(u8 slot);
    bool IsUsed(u8 slot) const;
    // Frees every slot of member and calls freed(slot, context) for each.
    void FreeOwnedBy(u8 member, void (*freed)(u8 slot, void* context), void* context);
    void Clear();
};

// A WM_COMMAND's menu slot and notification code. The outputs are written
// in every case; true when the low word is 0xC00 or above and the high
// word is not 0xFFFF.
bool DecodeCommand(i16* outSlot, i16* outCode, u32 wParam);

// The router id of a hot key: the Alt, Control and Shift bits over the key.
// The Windows-key bit falls outside the id.
u16 HotKeyId(u8 modifiers, u8 key);
