// The detail panel of an item, as the shop's list and the camp's item
// screen show it: one labelled row per value of the item's category, its
// elements as icons (right to left, with the resistance markers unless it
// is a weapon) and the small icons of the members who may equip it.
#pragma once

#include "gamedata/data_records.h"
#include "types.h"

// What the panels read of an item: its first bytes and words, 0 where its
// record holds none.
constexpr u8 ITEM_DETAIL_BYTES = 17;
constexpr u8 ITEM_DETAIL_WORDS = 2;
struct ItemParameters {
    u8 category = 0;
    u8 bytes[ITEM_DETAIL_BYTES] = {};
    u16 words[ITEM_DETAIL_WORDS] = {};
};
ItemParameters ItemParametersOf(const ItemFileRecord& item, u8 category);

// Where a panel stands: row r is the rectangle (left, top + 24 r, 628,
// top + 24 r + 16); the element icons stand on elementRow, the members'
// icons on the category's "装備" row. The quads hold the element atlas and
// member 0's sheet (the others follow it).
struct ItemDetailPanel {
    i32 left, top;
    u8 elementRow;
    u16 font, elementQuad, firstSheetQuad;
};

// A label on the left and a value on the right of a row; either may be
// null. label is a literal of the source, value a text in the game's
// encoding.
void DrawItemDetailLine(const ItemDetailPanel& panel, const char* label, const char* value, u8 row);
// The rows of an item's values, "属性" and "装備" included (a usable item
// has neither), in text mode.
void DrawItemDetailValues(const ItemDetailPanel& panel, const ItemParameters& item);
// The rows of a category with "－" for every value, before an item is chosen.
void DrawItemDetailTemplate(const ItemDetailPanel& panel, u8 category);
// The element icons and the members' icons of a piece of equipment;
// nothing for a usable item. The caller steps the blink counter that walks
// the members' icons.
void DrawItemDetailIcons(const ItemDetailPanel& panel, const ItemParameters& item);
// The byte of a piece of equipment that says who may equip it (bit 7
// member 0 .. bit 4 member 3).
u8 EquippersOf(const ItemParameters& item);
// Whether member (0..3) may equip an item whose equippers byte is equippers.
constexpr bool MayEquip(u8 equippers, u8 member) {
    return member < 4 && (equippers & (0x80u >> member)) != 0;
}
