// The shop: opened by the event script's shop command, it lets the player
// gather purchases from the shop's goods and sales from the inventory in
// use, category by category, and settle the whole basket at once or leave
// without it; then the script that opened it goes on.
//
// The shop command (5) also opens the supply station (supply_station.h):
// the screens register it at start-up, as the battle registers its own.
#pragma once

#include <memory>

#include "base/game_globals.h"
#include "field/event_interpreter.h"
#include "screens/item_details.h"
#include "types.h"

// shopState.level
constexpr u8 SHOP_TOP = 0;
constexpr u8 SHOP_CATEGORY = 1;
constexpr u8 SHOP_LIST = 2;
// shopState.overlay
constexpr u8 SHOP_NO_OVERLAY = 0;
constexpr u8 SHOP_SETTLE_DIALOG = 1;
constexpr u8 SHOP_DEBT_WARNING = 2;
// shopState.topCursor
constexpr u8 SHOP_BUY = 0;
constexpr u8 SHOP_SELL = 1;
constexpr u8 SHOP_SETTLE = 2;
// shopState.settleCursor
constexpr u8 SETTLE_PAY = 0;
constexpr u8 SETTLE_LEAVE = 1;
constexpr u8 SETTLE_NOT_YET = 2;

constexpr u8 SHOP_ROWS_SHOWN = 12;
// A command holds at most 255 bytes: the exit pair and 126 goods.
constexpr u8 SHOP_GOODS_LIMIT = 126;

// The shop command's parameters: byte 0 non-zero when the shop has an exit
// event, byte 1 the command it goes on at, then (category, id) per good.
struct ShopGoods {
    u8 hasExit = 0;
    u8 exitLabel = 0;
    u8 count = 0;
    u8 category[SHOP_GOODS_LIMIT] = {};
    u8 id[SHOP_GOODS_LIMIT] = {};
};

// The goods in a command's byte list: none for fewer than two goods' worth
// of bytes past the exit pair, so a short command never offers goods read
// past its list.
ShopGoods ShopGoodsOf(const u8* bytes, u32 byteCount);

// One good or one inventory entry, with what its item file says. An item
// whose file is short reads 0 (or an empty text) for what it lacks.
struct ShopListEntry {
    std::unique_ptr<char[]> name, description;
    u8 category = 0;
    u8 id = 0;
    u8 quantity = 0;           // units chosen in this visit
    u32 price = 0;             // buy price in the buy list, sell price in the sell list
    ItemParameters parameters; // for the detail panel
};

struct ShopState {
    u8 fadePhase = 0;
    u8 level = SHOP_TOP;
    u8 overlay = SHOP_NO_OVERLAY;
    u8 topCursor = SHOP_BUY;
    u8 categoryCursor = 0;
    u8 rowCursor = 0;
    u8 scrollTop = 0;
    u8 settleCursor = SETTLE_PAY;
    ShopGoods goods;
    // The list entries of the chosen category, in list order, as indices
    // into the list of topCursor.
    u8 categoryCount = 0;
    u8 categoryItems[255] = {};
    u8 buyCount = 0;
    std::unique_ptr<ShopListEntry[]> buyList;
    u8 sellCount = 0;
    std::unique_ptr<ShopListEntry[]> sellList;
};
extern ShopState shopState;

// The shop and supply station command: sub-code 0 opens the shop on the
// command's goods; 2 or more with byte 0 at 0 opens the supply station;
// anything else does nothing.
u8 OpenShopScreen(const u8* rawBlock);
void RegisterShopCommand(EventInterpreter* interpreter);

// The scene routines: the field's fade and the set-up, then the shop.
void ShopEntryFrame();
void ShopFrame();
// Drops the goods, the lists and the basket and zeroes shopState.
void FreeShopData();

// The list of topCursor (buy or sell) and its length.
ShopListEntry* ShopList(u8 topCursor, u8* count);
// Fill categoryItems with the buy (sell) list's entries of the category,
// in list order; the count.
u8 BuildBuyCategoryList(u8 category);
u8 BuildSellCategoryList(u8 category);
// The quantity of the n-th entry of the category, 0 when there is none.
u8 BuyEntryOfRow(u8 category, u8 n);
u8 SellEntryOfRow(u8 category, u8 n);
// The most units the entry may hold: what can still be carried of its
// item (15 in all, less what is held and what the basket's other entries
// of the same item already take) when buying, what is held less the other
// entries' when selling.
u8 ShopQuantityLimit(u8 topCursor, u8 entry);

// The basket's totals and the purse after it, unclamped.
struct ShopTotals {
    i64 purse, buy, sell, remaining;
};
ShopTotals ComputeShopTotals();
// A total as the screen shows it: within -9,999,999..9,999,999.
i32 ShopDisplayValue(i64 value);
