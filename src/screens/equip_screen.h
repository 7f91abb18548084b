// The camp's equipment screen (camp state CAMP_EQUIPMENT): what one member
// wears as weapon, shield and two accessories. A slot's list holds the
// carried items of its kind the member may equip, and an unequip row; the
// member's battle values are shown as they would be with the item under
// the cursor, against the present ones. Confirm moves the items between
// the slot and the inventory, and refuses (no item is ever lost) when the
// one taken off cannot go back into the inventory.
#pragma once

#include <array>

#include "base/game_globals.h"
#include "types.h"

// campState.screenWords of the equipment screen.
constexpr u8 EQUIP_WORD_SLOT = 0;
constexpr u8 EQUIP_WORD_LEVEL = 1;  // 0 choosing the slot, 1 the item
constexpr u8 EQUIP_WORD_CURSOR = 2; // row 0 takes the slot's item off
constexpr u8 EQUIP_WORD_FIRST_SHOWN = 3;
constexpr u8 EQUIP_WORD_LENGTH = 4; // items in the list + 1
constexpr u8 EQUIP_WORD_BUILT = 5;

constexpr u16 EQUIP_LEVEL_SLOTS = 0;
constexpr u16 EQUIP_LEVEL_LIST = 1;
constexpr u16 EQUIP_ROWS_SHOWN = 10;

void EquipScreenHandler(const PadVector& direction, u16 pressed);
void DrawEquipScreen();

// Fills campState.equippable with the inventory positions (in list order)
// of the items of the category member may equip, at most
// CAMP_EQUIPPABLE_LIMIT; their number.
u8 BuildEquippableList(u8 category, u8 member);

// The font colour of a preview value against the present one while the
// item list is open: blue when shown is larger, red when smaller, white
// when equal; at the slot choice the colour is left as it is. For a value
// where less is better the caller gives the two the other way round.
void SetStatCompareColor(u32 shown, u32 current);

// One battle value of the preview: the member's with the candidate worn
// (or the slot emptied), beside its present one; format (UTF-8) leads with
// the value's label.
struct EquipPreviewStat {
    const char* format;
    u32 shown, current;
};
constexpr u32 EQUIP_PREVIEW_STATS = 7;
// The preview's values of the member shown, in the order they are drawn.
std::array<EquipPreviewStat, EQUIP_PREVIEW_STATS> EquipPreviewStats();
