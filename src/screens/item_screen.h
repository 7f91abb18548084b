// The camp's item screen (camp state CAMP_ITEMS): the inventory in use one
// category at a time in a list of two columns, each entry's description
// and values, a usable item used on a member, and the list sorted three
// ways. It never changes equipment and never discards an item.
#pragma once

#include "base/game_globals.h"
#include "gamedata/data_records.h"
#include "types.h"

// campState.screenWords of the item screen.
constexpr u8 ITEM_WORD_MODE = 0;
constexpr u8 ITEM_WORD_CATEGORY = 1;
constexpr u8 ITEM_WORD_CURSOR = 2;
constexpr u8 ITEM_WORD_TARGET = 3;
constexpr u8 ITEM_WORD_SORT = 4;
constexpr u8 ITEM_WORD_FIRST_SHOWN = 5;

// The mode word: its low bits choose the category (0) or the list, and the
// two flags, never together, open the member choice and the sort dialog.
constexpr u16 ITEM_SCREEN_CATEGORIES = 0;
constexpr u16 ITEM_SCREEN_LIST = 1;
constexpr u16 ITEM_SCREEN_LEVEL_BITS = 0x1F;
constexpr u16 ITEM_SCREEN_CHOOSE_MEMBER = 0x40;
constexpr u16 ITEM_SCREEN_SORT = 0x80;

// The list shows nine rows of two.
constexpr u16 ITEM_SCREEN_ROWS_SHOWN = 9;

// The record of the entry under the list's cursor; empty at the category
// choice.
extern ItemFileRecord itemScreenRecord;

void ItemScreenHandler(const PadVector& direction, u16 pressed);
// Draws the screen from campState and itemScreenRecord; keeps the first
// entry shown round the cursor.
void DrawItemScreen();
