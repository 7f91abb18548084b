// The item lists of the characters. Every operation but FreeInventoryList
// works on the list in use, partyBlock.inventories[ControlledMemberIf (0)].
#pragma once

#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "types.h"

// Byte 0 of a usable item's parameters; byte 1 is the amount in percent.
constexpr u8 ITEM_HEAL_HP = 0x01;
constexpr u8 ITEM_HEAL_AP = 0x02;
constexpr u8 ITEM_HEAL_EN = 0x04;
constexpr u8 ITEM_CURE_POISON = 0x08;
constexpr u8 ITEM_CURE_PARALYSIS = 0x10;
constexpr u8 ITEM_REVIVE = 0x20;
constexpr u8 ITEM_WHOLE_PARTY = 0x80;

constexpr u8 ITEM_QUANTITY_LIMIT = 15;
// The count is a byte: a list holds at most this many different items.
constexpr u8 INVENTORY_ENTRY_LIMIT = 255;

// SortInventory modes.
constexpr u8 SORT_BY_ORDER = 0;
constexpr u8 SORT_BY_NAME = 1;
constexpr u8 SORT_BY_ID = 2;

void FreeInventoryList(u8 list);
// The n-th entry (0-based, in list order) of the category; 255 when none.
u8 GetNthItemId(u8 category, u8 n);
u8 CountItemsInCategory(u8 category);
u8 GetItemQuantity(u8 category, u8 id);
u8 GetNthItemQuantity(u8 category, u8 n);
// The caller frees it; a cleared record when there is no such entry.
ItemFileRecord GetNthItemRecord(u8 category, u8 n);
// Adds (delta > 0) or removes (delta < 0) units. An added or increased item
// moves to the front with order 0; an item holds at most 15 units; removing
// the last unit deletes the entry. An item without a readable file, and a
// new item for a list that already holds 255 items, are not added. Returns
// whether the list changed.
bool ChangeItemCount(u8 category, u8 id, i8 delta);
void SortInventory(u8 mode);
// Takes the text over from a record, which gives it up; an empty text for
// none, as an entry's texts must be.
OwnedText TakeText(OwnedText& text);
// Byte-wise, the bytes taken as signed, so Shift-JIS lead bytes sort before
// ASCII. A missing text counts as empty.
bool IsNameGreater(const char* a, const char* b);
// Uses the n-th usable item on the member, or on the whole party when the
// item says so and the party is united; 1 (and one unit used up) when it
// took effect.
u8 UseRecoveryItem(u8 member, u8 n);

// During a battle a revived member is put back into the arena through this;
// the battle sets it while its object layer exists and clears it after.
using RevivePlacement = void (*)(u8 member);
void SetRevivePlacement(RevivePlacement placement);
