/*
 * Runs a shop visit as a chain of scene routines over one shared record, shopState. OpenShopScreen
 * stores the goods and starts ShopEntryFrame, which waits for the field's fade, builds the buy and
 * sell lists and hands over to ShopFrame. Each frame then either steps the closing fade or gives
 * the pad to the handler of the open overlay or level, and draws the result. Choosing only changes
 * quantities in the two lists; inventory and money stay untouched until EndShopVisit, which books
 * the basket, frees the record and returns to the field event.
 */
#include "screens/shop_screen.h"

#include <cstdio>
#include <limits>

#include "base/shell_globals.h"
#include "base/string_util.h"
#include "field/event_commands.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"
#include "screens/menu_kit.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"
#include "screens/supply_station.h"

ShopState shopState;

namespace {

using namespace shop_slot;

// The list asks for the buttons alone because ShopListInput reads both axes of the direction
// itself; the other menus take left and right as keys.
constexpr u8 LISTEN_TOP = LISTEN_CANCEL_FIRST | LISTEN_ROW;
constexpr u8 LISTEN_LIST = LISTEN_CANCEL_FIRST | LISTEN_BUTTONS;
constexpr i64 SHOWN_LIMIT = MONEY_LIMIT;

std::unique_ptr<char[]> CopyOf(const char* text) {
    return StringUtil::CopyText(text);
}

// The entry of an item with its file's name, texts and parameters; price
// is the record's first (buy) or second (sell) dword. False when the item
// has no readable file.
bool FillEntry(ShopListEntry& e, u8 category, u8 id, u32 priceIndex) {
    // A short item file leaves the rest of the entry at 0: the record reads
    // 0 past its end.
    ItemFileRecord record;
    bool read = ReadItemRecord(category, id, &record);
    // The record is a local of this function, so the entry keeps its own copies of the texts.
    e.name = CopyOf(ItemName(record));
    e.description = CopyOf(ItemDescription(record));
    e.category = category;
    e.id = id;
    // Every field is written, even after a failed read, so a slot can be filled a second time
    // without keeping anything of its former item.
    e.quantity = 0;
    e.price = ItemDword(record, priceIndex);
    e.parameters = ItemParametersOf(record, category);
    return read;
}

void BuildLists() {
    ShopState& s = shopState;
    // Goods without a readable item file are not offered: there is nothing
    // to sell the player.
    s.buyList = std::make_unique_for_overwrite<ShopListEntry[]>(SHOP_GOODS_LIMIT);
    s.buyCount = 0;
    // The count moves on only after a successful read, so the next good overwrites the slot of an
    // unreadable one: if the second of three goods fails, slots 0 and 1 hold the first and the
    // third.
    for (u8 i = 0; i < s.goods.count; ++i)
        if (FillEntry(s.buyList[s.buyCount], s.goods.category[i], s.goods.id[i], 0)) ++s.buyCount;
    // What the player holds stays on the list even when its file has gone,
    // with the empty name and zero price such an item reads as.
    const InventoryList& held = partyBlock.inventories[PurseInUse()];
    u8 n = static_cast<u8>(held.entries.Count());
    s.sellList = std::make_unique_for_overwrite<ShopListEntry[]>(n ? n : 1);
    s.sellCount = n;
    for (u8 i = 0; i < n; ++i)
        FillEntry(s.sellList[i], held.entries[i].category, held.entries[i].id, 1);
}

void SetUpShop() {
    SetUpFieldScreen(QUAD_COUNT, QUAD_SKIN, QUAD_SHEETS, SHEET_COUNT);
    LoadKgfToQuad("mt_05", QUAD_ELEMENTS);
    BuildLists();
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    gameLoop.currentScene = ShopFrame;
}

// Stores positions in the list, not copies, so a quantity changed through them reaches the basket
// itself. The positions fit only the list and category they were built for, which is why
// ShopCategoryInput calls this each time it enters the list.
u8 BuildCategoryList(u8 topCursor, u8 category) {
    ShopState& s = shopState;
    u8 count = 0;
    ShopListEntry* list = ShopList(topCursor, &count);
    s.categoryCount = 0;
    for (u8 i = 0; i < count; ++i)
        if (list[i].category == category) s.categoryItems[s.categoryCount++] = i;
    return s.categoryCount;
}

// The n-th entry of the category in the list, null when there is none.
ShopListEntry* EntryOfRow(u8 topCursor, u8 category, u8 n) {
    u8 count = 0;
    ShopListEntry* list = ShopList(topCursor, &count);
    // n counts down on matching entries only, since the right side of && runs only after a match.
    // With categories 0, 1, 0, 0, row 1 of category 0 is entry 2.
    for (u8 i = 0; i < count; ++i)
        if (list[i].category == category && n-- == 0) return &list[i];
    return nullptr;
}

// The entry under the list's cursor, null when the list is empty.
ShopListEntry* CursorEntry() {
    const ShopState& s = shopState;
    // Covers an empty category, where rowCursor 0 is already past the end. The later check holds
    // the stored position against the length of the list topCursor names now.
    if (s.rowCursor >= s.categoryCount) return nullptr;
    u8 count = 0;
    ShopListEntry* list = ShopList(s.topCursor, &count);
    u8 i = s.categoryItems[s.rowCursor];
    return i < count ? &list[i] : nullptr;
}

i64 SumOfList(const ShopListEntry* list, u8 count) {
    i64 sum = 0;
    // The quantity is widened before the multiplication, as a unit count times a 32-bit price may
    // not fit in 32 bits.
    for (u8 i = 0; i < count; ++i)
        sum += static_cast<i64>(list[i].quantity) * list[i].price;
    return sum;
}

// ---- Input ----------------------------------------------------------------------

void ShopTopInput(const PadVector& direction, u16 pressed) {
    ShopState& s = shopState;
    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_TOP);
    switch (key) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        // Cancel does not leave at once: the visit ends only through the settle dialog, so a
        // basket is not lost to one key press.
        s.overlay = SHOP_SETTLE_DIALOG;
        break;
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        if (s.topCursor == SHOP_SETTLE)
            s.overlay = SHOP_SETTLE_DIALOG;
        else
            s.level = SHOP_CATEGORY;
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(s.topCursor, MenuStep(key), 3);
        break;
    default:
        break;
    }
}

void ShopCategoryInput(const PadVector& direction, u16 pressed) {
    ShopState& s = shopState;
    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_TOP);
    switch (key) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        s.level = SHOP_TOP;
        break;
    case MenuKey::CONFIRM:
        // An empty category sounds and stays on the tabs.
        menu_sound::Play(menu_sound::CONFIRM);
        // The row and the scroll start over with each new list, because the old position could lie
        // past the end of a shorter category.
        if (BuildCategoryList(s.topCursor, s.categoryCursor) > 0) {
            s.level = SHOP_LIST;
            s.rowCursor = 0;
            s.scrollTop = 0;
        }
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(s.categoryCursor, MenuStep(key), ITEM_CATEGORY_COUNT);
        break;
    default:
        break;
    }
}

// Both the quantity (x) and the row (z) may change in one frame.
void ShopListInput(const PadVector& direction, u16 pressed) {
    ShopState& s = shopState;
    // Both buttons return before the direction is looked at, so a frame that leaves the list or
    // opens the dialog changes no quantity and no row. Cancel keeps the quantities chosen so far.
    switch (ReadMenuKey(direction, pressed, LISTEN_LIST)) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        s.level = SHOP_CATEGORY;
        return;
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        s.overlay = SHOP_SETTLE_DIALOG;
        return;
    default:
        break;
    }
    // The quantity comes before the row step, so a diagonal press changes the entry the cursor was
    // on, not the one it moves to.
    if (ShopListEntry* e = CursorEntry()) {
        u8 count = 0;
        ShopListEntry* list = ShopList(s.topCursor, &count);
        // The limit is worked out afresh on each press, since another entry of the same item may
        // have taken some of the room in the meantime.
        u8 limit = ShopQuantityLimit(s.topCursor, static_cast<u8>(e - list));
        if (direction.x > 0 && e->quantity < limit) ++e->quantity;
        if (direction.x < 0 && e->quantity > 0) --e->quantity;
    }
    if (direction.z != 0) {
        // Pushing up (z above 0) lowers the row index. The window must be adjusted after the step,
        // because wrapping can jump from one end of the list to the other.
        StepWrapped(s.rowCursor, direction.z > 0 ? -1 : 1, s.categoryCount);
        KeepInWindow(s.rowCursor, s.scrollTop, SHOP_ROWS_SHOWN);
    }
    // Heard whether or not anything moved.
    if (direction.x != 0 || direction.z != 0) menu_sound::Play(menu_sound::CURSOR);
}

// Returns the fade's alpha for this frame, 0 while the dialog stays open or closes back to the
// shop. Confirming an exit steps fadePhase from 0 to 16 and returns 32; from the next frame
// ShopFrame sees a non-zero phase and runs the closing fade without reading input, so settleCursor
// still holds the choice when EndShopVisit reads it.
u8 ShopSettleInput(const PadVector& direction, u16 pressed) {
    ShopState& s = shopState;
    u8 alpha = 0;
    MenuKey key = ReadMenuKey(direction, pressed, LISTEN_TOP);
    switch (key) {
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        s.overlay = SHOP_NO_OVERLAY;
        break;
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        // A basket beyond the purse blocks paying only: leaving drops the basket, so its total
        // does not matter there. A remainder of exactly 0 can be paid.
        if (s.settleCursor == SETTLE_NOT_YET)
            s.overlay = SHOP_NO_OVERLAY;
        else if (s.settleCursor == SETTLE_PAY && ComputeShopTotals().remaining < 0)
            s.overlay = SHOP_DEBT_WARNING;
        else
            alpha = StepPulse(&s.fadePhase);
        break;
    case MenuKey::LEFT:
    case MenuKey::RIGHT:
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(s.settleCursor, MenuStep(key), 3);
        break;
    default:
        break;
    }
    return alpha;
}

// Either button closes the warning; both in one frame sound both.
void ShopDebtWarningInput(u16 pressed) {
    if (pressed & PAD_CONFIRM) menu_sound::Play(menu_sound::CONFIRM);
    if (pressed & PAD_CANCEL) menu_sound::Play(menu_sound::CANCEL);
    // The warning closes to the level beneath it, not back to the settle dialog, so the player can
    // change the basket.
    if (pressed & (PAD_CONFIRM | PAD_CANCEL)) shopState.overlay = SHOP_NO_OVERLAY;
}

// ---- The end of the visit -------------------------------------------------------

i32 ClampToChange(i64 change) {
    if (change > std::numeric_limits<i32>::max()) return std::numeric_limits<i32>::max();
    if (change < -std::numeric_limits<i32>::max()) return -std::numeric_limits<i32>::max();
    return static_cast<i32>(change);
}

// Each entry is paid for by the units that went into (or came out of) the
// inventory, so a unit the list could not take costs nothing.
void EndShopVisit() {
    ShopState& s = shopState;
    // Read while shopState still holds the goods; FreeShopData below clears them along with the
    // lists and the settle choice.
    bool exitEvent = s.goods.hasExit != 0;
    if (s.settleCursor == SETTLE_PAY) {
        i64 change = 0;
        bool bought = false;
        for (u8 i = 0; i < s.buyCount; ++i) {
            ShopListEntry& e = s.buyList[i];
            if (e.quantity == 0) continue;
            // Set by what was chosen, not by what the inventory took: a purchase that adds no unit
            // still keeps the exit event from running.
            bought = true;
            u8 before = GetItemQuantity(e.category, e.id);
            ChangeItemCount(e.category, e.id, static_cast<i8>(e.quantity));
            u8 after = GetItemQuantity(e.category, e.id);
            // The price follows the measured difference. If a chosen 5 raises the count from 12 to
            // 15, three units are charged.
            if (after > before) change -= static_cast<i64>(after - before) * e.price;
        }
        // Sales do not count here: a player who pays but has only sold goes on at the exit
        // command, just as one who leaves without paying.
        if (exitEvent && !bought) eventInterpreter.JumpToCommand(s.goods.exitLabel);
        // Sales are booked after the purchases, so an item both bought and sold has its count
        // raised first. This fits ShopQuantityLimit, which gives a purchase no credit for room
        // that sales would free.
        for (u8 i = 0; i < s.sellCount; ++i) {
            ShopListEntry& e = s.sellList[i];
            if (e.quantity == 0) continue;
            u8 before = GetItemQuantity(e.category, e.id);
            ChangeItemCount(e.category, e.id, static_cast<i8>(-static_cast<i32>(e.quantity)));
            u8 after = GetItemQuantity(e.category, e.id);
            if (before > after) change += static_cast<i64>(before - after) * e.price;
        }
        // Purchases and sales reach the purse as one net amount: 300 spent and 120 earned add
        // -180.
        AddMoney(ClampToChange(change));
    } else if (exitEvent) {
        eventInterpreter.JumpToCommand(s.goods.exitLabel);
    }
    // Nothing below may use s.goods, the lists or an entry pointer, as they are gone after this
    // call.
    FreeShopData();
    RebuildFieldLayers();
    gameLoop.currentScene = FieldEventFrame;
}

// ---- Drawing --------------------------------------------------------------------

u32 SelectedIf(bool selected) {
    return selected ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL;
}

void DrawShopFrames() {
    screen.DrawWindowFrame(0, 0, 384, 44);
    screen.DrawWindowFrame(0, 44, 384, 44);
    screen.DrawWindowFrame(0, 88, 640, 88);
    screen.DrawWindowFrame(384, 0, 256, 88);
    screen.DrawWindowFrame(0, 176, 384, 304);
    screen.DrawWindowFrame(384, 176, 256, 304);
    // The bar is placed by its centre: for topCursor 1 that is x 192, the middle of the label's
    // 176..208.
    DrawHighlightBar(96.0f * shopState.topCursor + 96.0f, 22.0f, 48.0f, 24.0f, TARGET_BAR);
}

void DrawShopCategoryCursor() {
    DrawHighlightBar(88.0f * shopState.categoryCursor + 56.0f, 66.0f, 88.0f, 24.0f, TARGET_BAR);
}

// The detail panel on the right of the list.
constexpr ItemDetailPanel DETAIL_PANEL = {396, 188, 0, FONT_TEXT, QUAD_ELEMENTS, QUAD_SHEETS};

void DrawShopListCursor() {
    const ShopState& s = shopState;
    // The row counts from the top of the window: rowCursor 14 with scrollTop 3 is shown row 11, at
    // y 460.
    DrawHighlightBar(192.0f, 24.0f * static_cast<f32>(s.rowCursor - s.scrollTop) + 196.0f, 368.0f, 24.0f,
                     TARGET_BAR);
    // Stepped here because DrawShop calls this once a frame and only while the list is open, the
    // one level with the detail panel.
    StepBlinkCounter();
    if (const ShopListEntry* e = CursorEntry()) DrawItemDetailIcons(DETAIL_PANEL, e->parameters);
}

void DrawShopTopMenu() {
    const ShopState& s = shopState;
    static const char* const ENTRIES[3] = {"買う", "売る", "清算"};
    for (i32 i = 0; i < 3; ++i)
        DrawTextIn(platform::Sjis(ENTRIES[i]), {80 + 96 * i, 14, 112 + 96 * i, 30}, TEXT_CENTER, FONT_TEXT,
                   SelectedIf(i == s.topCursor));
    // Summed again each frame, so the figures follow every change of a quantity at once.
    ShopTotals t = ComputeShopTotals();
    const struct {
        const char* format;
        i64 value;
    } lines[4] = {
        {"所持金%23d", t.purse}, {"買値%25d", t.buy}, {"売値%25d", t.sell}, {"残り%25d", t.remaining}};
    char text[64];
    for (i32 i = 0; i < 4; ++i) {
        std::snprintf(text, sizeof text, platform::Sjis(lines[i].format),
                      static_cast<int>(ShopDisplayValue(lines[i].value)));
        // The colour tests the true remainder, while the printed figure has been clamped to what
        // the line can show.
        u32 colour = i == 3 && t.remaining < 0 ? 0xFFFF0000u : MENU_TEXT_NORMAL;
        DrawTextIn(text, {396, 12 + 16 * i, 628, 28 + 16 * i}, TEXT_LEFT, FONT_TEXT, colour);
    }
}

void DrawShopCategoryTabs() {
    static const char* const TABS[ITEM_CATEGORY_COUNT] = {"武器", "盾", "アクセサリ", "アイテム"};
    for (i32 i = 0; i < ITEM_CATEGORY_COUNT; ++i)
        DrawTextIn(platform::Sjis(TABS[i]), {16 + 88 * i, 58, 96 + 88 * i, 74}, TEXT_CENTER, FONT_TEXT,
                   SelectedIf(i == shopState.categoryCursor));
}

void DrawShopItemList() {
    const ShopState& s = shopState;
    char text[512];
    u8 count = 0;
    ShopListEntry* list = ShopList(s.topCursor, &count);
    // Runs over the visible window only and stops early when the category has fewer rows left. i
    // is a row of the category, and categoryItems turns it into a position in the list.
    for (u32 i = s.scrollTop; i < s.scrollTop + 12u && i < s.categoryCount; ++i) {
        const ShopListEntry& e = list[s.categoryItems[i]];
        std::snprintf(text, sizeof text, platform::Sjis("%-29s%8u両×%2u個"), e.name.get(),
                      static_cast<unsigned>(e.price), static_cast<unsigned>(e.quantity));
        i32 r = static_cast<i32>(i - s.scrollTop);
        DrawTextIn(text, {12, 188 + 24 * r, 372, 204 + 24 * r}, TEXT_LEFT, FONT_TEXT,
                   SelectedIf(i == s.rowCursor));
    }
    if (const ShopListEntry* e = CursorEntry()) DrawItemDetailValues(DETAIL_PANEL, e->parameters);
}

void DrawShopHelpLine() {
    const ShopState& s = shopState;
    static const char* const TOP[3] = {"店のアイテムを買います", "持っているアイテムを売ります",
                                       "清算して店を出ます"};
    static const char* const CATEGORY[4] = {"武器の売買をします", "盾の売買をします",
                                            "アクセサリの売買をします", "アイテムの売買をします"};
    // Stays empty at list level when no entry is under the cursor.
    const char* text = "";
    if (s.level == SHOP_TOP)
        text = platform::Sjis(TOP[s.topCursor % 3]);
    else if (s.level == SHOP_CATEGORY)
        text = platform::Sjis(CATEGORY[s.categoryCursor % 4]);
    else if (const ShopListEntry* e = CursorEntry())
        text = e->description.get();
    DrawTextIn(text, {12, 100, 628, 164}, TEXT_LEFT, FONT_TEXT, MENU_TEXT_NORMAL);
}

void DrawShopSettleCursor() {
    screen.DrawWindowFrame(0, 220, 640, 40);
    DrawHighlightBar(160.0f * shopState.settleCursor + 160.0f, 240.0f, 96.0f, 24.0f, TARGET_BAR);
}

void DrawShopSettleChoices() {
    static const char* const CHOICES[3] = {"清算する", "店を出る", "まだ出ない"};
    for (i32 i = 0; i < 3; ++i)
        DrawTextIn(platform::Sjis(CHOICES[i]), {120 + 160 * i, 232, 200 + 160 * i, 248}, TEXT_CENTER,
                   FONT_TEXT, SelectedIf(i == shopState.settleCursor));
}

void DrawShopWarningFrame() {
    screen.DrawWindowFrame(0, 220, 640, 40);
}

void DrawShopDebtWarning() {
    DrawTextIn(platform::Sjis("借金を残して、立ち去ろうとしないでください！"), {12, 232, 628, 248},
               TEXT_CENTER, FONT_TEXT, MENU_TEXT_NORMAL);
}

// Frames and bars come first and all text follows between BeginText and EndText, so labels lie on
// top of their bars. The level tests build on one another: the tabs and their cursor stay visible
// while the list is open. The fade or the overlay panel comes last, over everything else.
void DrawShop(u8 alpha) {
    const ShopState& s = shopState;
    DrawShopFrames();
    if (s.level >= SHOP_CATEGORY) DrawShopCategoryCursor();
    if (s.level == SHOP_LIST) DrawShopListCursor();
    graphicsDevice.BeginText();
    DrawShopTopMenu();
    if (s.level >= SHOP_CATEGORY) DrawShopCategoryTabs();
    if (s.level == SHOP_LIST) DrawShopItemList();
    DrawShopHelpLine();
    // The font keeps the last colour set, so it is put back to normal before the text ends.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_TEXT);
    graphicsDevice.EndText();
    bool settling = s.overlay == SHOP_SETTLE_DIALOG;
    DrawFadeOrPanel(alpha, s.overlay != SHOP_NO_OVERLAY,
                    settling ? DrawShopSettleCursor : DrawShopWarningFrame,
                    settling ? DrawShopSettleChoices : DrawShopDebtWarning, FONT_TEXT);
}

} // namespace

// Seven bytes 1, 20, 0, 3, 3, 5, 9 give an exit at command 20 and the goods (0, 3) and (3, 5); the
// odd last byte is dropped. A null list or a single byte gives no exit and no goods.
ShopGoods ShopGoodsOf(const u8* bytes, u32 byteCount) {
    ShopGoods g;
    if (!bytes) return g;
    // An exit event needs the command it goes on at.
    if (byteCount > 1) {
        g.hasExit = bytes[0];
        g.exitLabel = bytes[1];
    }
    u32 count = byteCount > 2 ? (byteCount - 2) / 2 : 0;
    g.count = static_cast<u8>(count < SHOP_GOODS_LIMIT ? count : SHOP_GOODS_LIMIT);
    for (u32 i = 0; i < g.count; ++i) {
        g.category[i] = bytes[2 + 2 * i];
        g.id[i] = bytes[3 + 2 * i];
    }
    return g;
}

u8 OpenShopScreen(const u8* rawBlock) {
    CommandOperands op(rawBlock);
    u8 sub = eventInterpreter.GetSubCode();
    u8 bytes[255];
    u8 n = op.ByteCount();
    for (u8 i = 0; i < n; ++i)
        bytes[i] = op.Byte(i);
    if (sub == SHOP_GOODS) {
        // Must come before the goods are stored, as it clears them too. It also puts fadePhase,
        // the cursors and the basket back to their starting values for the new visit.
        FreeShopData();
        shopState.goods = ShopGoodsOf(bytes, n);
        // The n == 0 test must come first in the next condition, since bytes holds nothing
        // readable for an empty command.
        gameLoop.currentScene = ShopEntryFrame;
    } else if (sub >= SHOP_SUPPLY_STATION && (n == 0 || bytes[0] == 0)) {
        OpenSupplyStation();
    } else {
        return EVENT_RESULT_YIELD;
    }
    // A shop that is its script's last command still opens: the script
    // ends, and the field does not take its scene back.
    return EVENT_RESULT_YIELD | EVENT_RESULT_KEEP_SCENE;
}

void RegisterShopCommand(EventInterpreter* interpreter) {
    if (interpreter) interpreter->SetHandler(OpenShopScreen, EVCMD_SHOP);
}

// Runs once a frame until the field's fade reports its end; the lists are built only then.
void ShopEntryFrame() {
    if (FadeOutField(shopState.fadePhase)) SetUpShop();
}

void ShopFrame() {
    ShopState& s = shopState;
    u8 alpha = 0;
    // While the closing fade runs no input is read, so neither the basket nor the settle choice
    // can change before it is booked.
    if (s.fadePhase != 0) {
        if (StepClosingFade(s.fadePhase, alpha)) {
            // Returns without drawing, as the lists are freed by now and the scene already belongs
            // to the field.
            EndShopVisit();
            return;
        }
    } else {
        PadVector direction;
        u16 pressed = 0;
        ReadDirectionRepeat(&direction, &pressed);
        // An open overlay takes the input before the level beneath it, which stays drawn but does
        // not react.
        if (s.overlay == SHOP_SETTLE_DIALOG)
            alpha = ShopSettleInput(direction, pressed);
        else if (s.overlay == SHOP_DEBT_WARNING)
            ShopDebtWarningInput(pressed);
        else if (s.level == SHOP_TOP)
            ShopTopInput(direction, pressed);
        else if (s.level == SHOP_CATEGORY)
            ShopCategoryInput(direction, pressed);
        else
            ShopListInput(direction, pressed);
    }
    graphicsDevice.BeginScene();
    DrawShop(alpha);
    graphicsDevice.EndScene();
}

void FreeShopData() {
    // Assigning a fresh record also deletes both lists through their unique_ptr members, so
    // pointers got from ShopList end here.
    shopState = ShopState{};
}

ShopListEntry* ShopList(u8 topCursor, u8* count) {
    ShopState& s = shopState;
    // Any cursor other than SHOP_SELL gives the buy list, SHOP_SETTLE included. Before the lists
    // are built the result is null with a count of 0.
    bool selling = topCursor == SHOP_SELL;
    if (count) *count = selling ? s.sellCount : s.buyCount;
    return selling ? s.sellList.get() : s.buyList.get();
}

u8 BuildBuyCategoryList(u8 category) {
    return BuildCategoryList(SHOP_BUY, category);
}

u8 BuildSellCategoryList(u8 category) {
    return BuildCategoryList(SHOP_SELL, category);
}

u8 BuyEntryOfRow(u8 category, u8 n) {
    // A quantity of 0 and a missing row look the same to the caller.
    const ShopListEntry* e = EntryOfRow(SHOP_BUY, category, n);
    return e ? e->quantity : 0;
}

u8 SellEntryOfRow(u8 category, u8 n) {
    const ShopListEntry* e = EntryOfRow(SHOP_SELL, category, n);
    return e ? e->quantity : 0;
}

u8 ShopQuantityLimit(u8 topCursor, u8 entry) {
    u8 count = 0;
    const ShopListEntry* list = ShopList(topCursor, &count);
    if (entry >= count) return 0;
    const ShopListEntry& e = list[entry];
    // The entry's own quantity is left out, so the result is the total it may reach, not how many
    // more it can take. Buying an item with 4 held and 6 in another entry leaves 15 - 4 - 6 = 5.
    i32 taken = 0;
    for (u8 i = 0; i < count; ++i)
        if (i != entry && list[i].category == e.category && list[i].id == e.id) taken += list[i].quantity;
    i32 held = GetItemQuantity(e.category, e.id);
    i32 room = topCursor == SHOP_SELL ? held - taken : ITEM_QUANTITY_LIMIT - held - taken;
    // Room can fall below 0 when more is held or taken than the limit, and would turn into a large
    // number as a u8.
    return static_cast<u8>(room > 0 ? room : 0);
}

ShopTotals ComputeShopTotals() {
    const ShopState& s = shopState;
    ShopTotals t;
    t.purse = partyBlock.money[PurseInUse()];
    t.buy = SumOfList(s.buyList.get(), s.buyCount);
    t.sell = SumOfList(s.sellList.get(), s.sellCount);
    // Sales of the same visit help pay for its purchases: a purse of 500, 800 bought and 350 sold
    // leave 50.
    t.remaining = t.purse - t.buy + t.sell;
    return t;
}

i32 ShopDisplayValue(i64 value) {
    if (value > SHOWN_LIMIT) return static_cast<i32>(SHOWN_LIMIT);
    if (value < -SHOWN_LIMIT) return static_cast<i32>(-SHOWN_LIMIT);
    return static_cast<i32>(value);
}
