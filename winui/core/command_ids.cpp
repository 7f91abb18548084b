/*
 * Hands out menu and toolbar command slots from a bitmap paired with an owner table, and packs or
 * unpacks the ids that travel in window messages. Allocation and freeing change both tables
 * together, so a slot's bit and its owner entry agree.
 */
#include "command_ids.h"

u8 CommandIdMap::AllocateCommandId(u8 member) {
    for (u32 slot = 0; slot < COMMAND_ID_SLOTS; ++slot) {
        if (IsUsed(static_cast<u8>(slot))) continue;
        idUsed[slot >> 3] = static_cast<u8>(idUsed[slot >> 3] | (1u << (slot & 7)));
        idOwner[slot] = static_cast<u8>(member + 1);
        return static_cast<u8>(slot);
    }
    return COMMAND_ID_NONE;
}

void CommandIdMap::FreeSlot(u8 slot) {
    if (slot >= COMMAND_ID_SLOTS) return;
    idUsed[slot >> 3] = static_cast<u8>(idUsed[slot >> 3] & ~(1u << (slot & 7)));
    idOwner[slot] = 0;
}

bool CommandIdMap::IsUsed(u8 slot) const {
    return slot < COMMAND_ID_SLOTS && (idUsed[slot >> 3] & (1u << (slot & 7))) != 0;
}

void CommandIdMap::FreeOwnedBy(u8 member, void (*freed)(u8 slot, void* context), void* context) {
    const u8 owner = static_cast<u8>(member + 1);
    for (u32 slot = 0; slot < COMMAND_ID_SLOTS; ++slot) {
        if (idOwner[slot] != owner) continue;
        FreeSlot(static_cast<u8>(slot));
        // The slot is already free when the callback runs, so IsUsed gives false for it there.
        if (freed) freed(static_cast<u8>(slot), context);
    }
}

void CommandIdMap::Clear() {
    for (auto& b : idUsed)
        b = 0;
    for (auto& o : idOwner)
        o = 0;
}

bool DecodeCommand(i16* outSlot, i16* outCode, u32 wParam) {
    const u16 low = static_cast<u16>(wParam & 0xFFFF);
    const u16 high = static_cast<u16>(wParam >> 16);
    // A wParam of 0x00010C05 gives slot 5 and code 1.
    if (outSlot) *outSlot = static_cast<i16>(low - ID_BASE_MENU);
    if (outCode) *outCode = static_cast<i16>(high);
    return low >= ID_BASE_MENU && high != 0xFFFF;
}

u16 HotKeyId(u8 modifiers, u8 key) {
    // The mask keeps three modifier bits: modifiers 6 with key 0x41 give 0x641.
    return static_cast<u16>(((modifiers << 8) & 0x7FF) | key);
}
