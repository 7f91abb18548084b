/*
 * Runs one frame of the camp's item screen: the handler turns the frame's key into a change of
 * campState.screenWords, then draws from those words. The mode word decides what a key does:
 * category choice or list, with the member choice or the sort dialog as flag bits on top.
 * itemScreenRecord is a copy of the entry under the cursor, so a step that moves the cursor,
 * reorders the list or uses up an item has to read it again, or the description and values would
 * belong to another item. Leaving is a fade during which no key is read.
 */
#include "screens/item_screen.h"

#include <cstdio>

#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "screens/camp_menu.h"
#include "screens/item_details.h"
#include "screens/menu_kit.h"
#include "screens/screen_helpers.h"

ItemFileRecord itemScreenRecord;

namespace {

using namespace camp_slot;

constexpr u8 SORT_CHOICES = 3;
constexpr ItemDetailPanel DETAIL_PANEL = {492, 76, 1, FONT_SMALL, QUAD_ELEMENTS, QUAD_SHEETS};

// A reference, so callers change the screen's state in place.
u16& Word(u8 n) {
    return campState.screenWords[n];
}

// The mask keeps the result in 0..3, within the tab and description tables.
u8 Category() {
    return static_cast<u8>(Word(ITEM_WORD_CATEGORY) & 3);
}

// The mode without its flags, so the list still counts as the list under an open dialog: 0x81
// gives 1.
u16 Level() {
    return Word(ITEM_WORD_MODE) & ITEM_SCREEN_LEVEL_BITS;
}

u32 SelectedIf(bool selected) {
    return selected ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL;
}

// The cursor counts entries of the current category, not places in the whole inventory.
void LoadCursorRecord() {
    itemScreenRecord = GetNthItemRecord(Category(), static_cast<u8>(Word(ITEM_WORD_CURSOR)));
}

// The member a usable item goes to: the chosen one while united, the
// controlled one while apart.
u8 TargetMember() {
    return partyBlock.partyUnited == 1 ? static_cast<u8>(Word(ITEM_WORD_TARGET) & 3)
                                       : static_cast<u8>(partyBlock.currentMember & 3);
}

// count is the number of entries in the category before the use.
void UseItemOnTarget(u8 count) {
    u16& mode = Word(ITEM_WORD_MODE);
    u16& cursor = Word(ITEM_WORD_CURSOR);
    // Taken before the use: once the last unit is gone, the same position may name another item,
    // and the quantity would be asked of the wrong one.
    u8 id = GetNthItemId(ITEM_USABLE, static_cast<u8>(cursor));
    // After a failed use the member choice stays open, with cursor and record unchanged.
    if (!UseRecoveryItem(TargetMember(), static_cast<u8>(cursor))) return;
    // Units left: the member choice stays for the next.
    if (GetItemQuantity(ITEM_USABLE, id) != 0) return;
    mode &= static_cast<u16>(~ITEM_SCREEN_CHOOSE_MEMBER);
    if (count == 1) {
        // The category has run empty.
        mode = ITEM_SCREEN_CATEGORIES;
        itemScreenRecord = {};
        return;
    }
    // With A, B and C listed and B used up at cursor 1, the cursor goes to 0 and A is loaded; with
    // A used up at 0 it stays and B is loaded.
    if (cursor > 0) --cursor;
    // The entry now under the cursor, the one that moved up into its place
    // when it stayed.
    LoadCursorRecord();
}

// The flags are tested before the level because they lie on top of it: with the sort dialog over
// the list the mode is 0x81, and only the sort may answer.
void Confirm(u8 count) {
    u16& mode = Word(ITEM_WORD_MODE);
    if (mode & ITEM_SCREEN_CHOOSE_MEMBER) {
        UseItemOnTarget(count);
    } else if (mode & ITEM_SCREEN_SORT) {
        // The dialog stays open after sorting, so another order can be chosen at once; Cancel
        // closes it.
        SortInventory(static_cast<u8>(Word(ITEM_WORD_SORT)));
        // The same position may hold another item now.
        LoadCursorRecord();
    } else if (mode == ITEM_SCREEN_LIST) {
        // Only an item with an effect of its own is used here; one whose
        // only bit is the whole party's does nothing.
        if (Category() == ITEM_USABLE && (ItemByte(itemScreenRecord, 0) & 0x7F) != 0)
            mode |= ITEM_SCREEN_CHOOSE_MEMBER;
    } else if (count > 0) {
        // An empty category cannot be entered, so position 0 has an entry to load.
        mode = ITEM_SCREEN_LIST;
        Word(ITEM_WORD_CURSOR) = 0;
        LoadCursorRecord();
    }
}

// Closes one layer per press, innermost first: the open dialog, then the list, then the screen.
void Cancel() {
    u16& mode = Word(ITEM_WORD_MODE);
    if (mode & ITEM_SCREEN_CHOOSE_MEMBER) {
        mode &= static_cast<u16>(~ITEM_SCREEN_CHOOSE_MEMBER);
    } else if (mode & ITEM_SCREEN_SORT) {
        mode &= static_cast<u16>(~ITEM_SCREEN_SORT);
    } else if (Level() == ITEM_SCREEN_LIST) {
        mode = ITEM_SCREEN_CATEGORIES;
        itemScreenRecord = {};
    } else {
        // Only starts the fade; the handler switches to the main menu once StepCampFade returns
        // true.
        gameGlobals.sceneFlag = CAMP_FADE_BACK;
    }
}

// Each layer takes its own axis: the member choice up and down, the sort dialog and the categories
// left and right, the list both.
void Move(MenuKey key, u8 count) {
    u16 mode = Word(ITEM_WORD_MODE);
    bool horizontal = key == MenuKey::LEFT || key == MenuKey::RIGHT;
    if (mode & ITEM_SCREEN_CHOOSE_MEMBER) {
        if (horizontal) return;
        menu_sound::Play(menu_sound::CURSOR);
        // Apart there is a single target, so the key is heard but moves nothing.
        if (partyBlock.partyUnited == 1) StepWrapped(Word(ITEM_WORD_TARGET), MenuStep(key), PARTY_SIZE);
    } else if (mode & ITEM_SCREEN_SORT) {
        if (!horizontal) return;
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(Word(ITEM_WORD_SORT), MenuStep(key), SORT_CHOICES);
    } else if (mode == ITEM_SCREEN_LIST) {
        // Heard and read again even when the cursor stays.
        Word(ITEM_WORD_CURSOR) =
            StepTwoColumn(Word(ITEM_WORD_CURSOR), key, count, MissingRightEntry::ENTRY_BEFORE);
        menu_sound::Play(menu_sound::CURSOR);
        LoadCursorRecord();
    } else if (horizontal) {
        menu_sound::Play(menu_sound::CURSOR);
        // DrawList reads this word at the category choice too, so a position kept from a longer
        // list would hide the new category's first entries.
        Word(ITEM_WORD_FIRST_SHOWN) = 0;
        StepWrapped(Word(ITEM_WORD_CATEGORY), MenuStep(key), ITEM_CATEGORY_COUNT);
    }
}

// ---- Drawing --------------------------------------------------------------------

void DrawMemberChoiceIcons() {
    u16 target = Word(ITEM_WORD_TARGET);
    DrawHighlightBar(560.0f, 58.0f * target + 100.0f, 144.0f, 58.0f, TARGET_BAR);
    StepBlinkCounter();
    bool united = partyBlock.partyUnited == 1;
    u8 shown = united ? PARTY_SIZE : 1;
    for (u8 i = 0; i < shown; ++i) {
        // Apart, the controlled member on the first row.
        u8 m = united ? i : TargetMember();
        f32 y = 58.0f * i;
        DrawMemberIcon(508.0f, y + 100.0f, 32.0f, 32.0f, 1, 0, static_cast<u8>(QUAD_SHEETS + m));
        DrawStatusIcons(600.0f, y + 116.0f, 8.0f, 12, &partyBlock.members[m], QUAD_GAUGES);
    }
}

void DrawMemberChoiceTexts() {
    bool united = partyBlock.partyUnited == 1;
    u8 shown = united ? PARTY_SIZE : 1;
    char text[32];
    for (u8 i = 0; i < shown; ++i) {
        const PartyMember& p = partyBlock.members[united ? i : TargetMember()];
        i32 y = 58 * i;
        DrawGaugeText("HP%5u/%4u", p.hp, p.maxHp, {532, y + 76, 628, y + 92}, FONT_SMALL);
        DrawGaugeText("AP%5u/%4u", p.ap, p.maxAp, {532, y + 92, 628, y + 108}, FONT_SMALL);
        // EN's maximum is 255 and is not shown.
        std::snprintf(text, sizeof text, "EN%5u", static_cast<unsigned>(p.en));
        DrawTextIn(text, {532, y + 108, 628, y + 124}, TEXT_LEFT, FONT_SMALL, HpTextColor(p.en, 255));
    }
    // The colour stays with the font slot, so the last EN colour would otherwise tint later text.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
}

// Separate from DrawSortTexts because DrawFadeOrPanel calls this before text mode and the other
// inside it. Choice 1 puts the bar at x 320, the middle of its text's 288..352.
void DrawSortFrames() {
    screen.DrawWindowFrame(0, 194, 640, 94);
    DrawHighlightBar(160.0f * Word(ITEM_WORD_SORT) + 160.0f, 264.0f, 128.0f, 24.0f, TARGET_BAR);
}

void DrawSortTexts() {
    static const char* const CHOICES[SORT_CHOICES] = {"入手順", "名前順", "番号順"};
    DrawTextIn(platform::Sjis("並べ替え"), {12, 206, 628, 226}, TEXT_CENTER, FONT_LARGE, MENU_TEXT_NORMAL);
    for (i32 i = 0; i < SORT_CHOICES; ++i)
        DrawTextIn(platform::Sjis(CHOICES[i]), {128 + 160 * i, 254, 192 + 160 * i, 274}, TEXT_CENTER,
                   FONT_LARGE, SelectedIf(i == Word(ITEM_WORD_SORT)));
}

void DrawListCursor() {
    u16& first = Word(ITEM_WORD_FIRST_SHOWN);
    u16 cursor = Word(ITEM_WORD_CURSOR);
    // Drawing changes state here: first is moved until the cursor lies in the window, so it has to
    // happen before the subtraction below.
    KeepTwoColumnInWindow(cursor, first, ITEM_SCREEN_ROWS_SHOWN);
    u32 row = static_cast<u32>(cursor - first);
    // row counts places, two to a line: the low bit is the column and the rest gives the height.
    // Place 5 is at x 345, y 12 * 4 + 96 = 144.
    DrawHighlightBar(230.0f * static_cast<f32>(row & 1) + 115.0f, 12.0f * static_cast<f32>(row & ~1u) + 96.0f,
                     210.0f, 24.0f, TARGET_BAR);
    if (Category() == ITEM_USABLE) return;
    StepBlinkCounter();
    DrawItemDetailIcons(DETAIL_PANEL, ItemParametersOf(itemScreenRecord, Category()));
}

void DrawTabs() {
    static const char* const TABS[ITEM_CATEGORY_COUNT] = {"武　器", "防　具", "アクセサリ", "アイテム"};
    for (i32 i = 0; i < ITEM_CATEGORY_COUNT; ++i)
        DrawTextIn(platform::Sjis(TABS[i]), {150 * i + 20, 22, 150 * i + 170, 42}, TEXT_CENTER, FONT_LARGE,
                   SelectedIf(i == Category()));
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_LARGE);
}

void DrawList() {
    const InventoryList& list = partyBlock.inventories[PurseInUse()];
    u32 first = Word(ITEM_WORD_FIRST_SHOWN), cursor = Word(ITEM_WORD_CURSOR);
    // 0x7F leaves out the sort flag: with the dialog opened at the category choice the mode is
    // 0x80 and no entry is marked.
    bool cursorShown = (Word(ITEM_WORD_MODE) & 0x7F) != 0;
    u32 k = 0;
    char text[8];
    for (u32 i = 0; i < list.entries.Count(); ++i) {
        const InventoryEntry& e = list.entries[i];
        if (e.category != Category()) continue;
        // Eighteen places: with first at 4, entries 4 to 21 are drawn.
        if (k >= first && k < first + 2u * ITEM_SCREEN_ROWS_SHOWN) {
            i32 s = static_cast<i32>(k - first);
            Rect r = {230 * (s & 1) + 16, 12 * (s & ~1) + 88, 230 * (s & 1) + 214, 12 * (s & ~1) + 104};
            u32 colour = SelectedIf(cursorShown && k == cursor);
            DrawTextIn(DataNameOrEmpty(e.name.Get()), r, TEXT_LEFT, FONT_SMALL, colour);
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(e.quantity));
            DrawTextIn(text, r, TEXT_RIGHT, FONT_SMALL);
        }
        // Advances for entries outside the window as well, since first and cursor count all
        // entries of the category.
        ++k;
    }
}

void DrawDescription() {
    static const char* const KINDS[ITEM_CATEGORY_COUNT] = {"武器です。", "防具です。", "アクセサリです。",
                                                           "その他のアイテムです。"};
    const char* text =
        Level() == ITEM_SCREEN_LIST ? ItemDescription(itemScreenRecord) : platform::Sjis(KINDS[Category()]);
    DrawTextIn(text, {12, 332, 628, 480}, TEXT_LEFT, FONT_SMALL, MENU_TEXT_NORMAL);
}

} // namespace

void ItemScreenHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    // Counted before the key is handled; UseItemOnTarget relies on the number from before an item
    // is used up.
    u8 count = CountItemsInCategory(Category());
    u8 alpha = 0;
    if (g.sceneFlag == CAMP_FADE_BACK) {
        if (StepCampFade(alpha)) g.sceneState = CAMP_MAIN_MENU;
    } else {
        switch (MenuKey key = ReadMenuKey(direction, pressed, LISTEN_GRID | LISTEN_MENU)) {
        case MenuKey::CONFIRM:
            menu_sound::Play(menu_sound::CONFIRM);
            Confirm(count);
            break;
        case MenuKey::CANCEL:
            menu_sound::Play(menu_sound::CANCEL);
            Cancel();
            break;
        case MenuKey::MENU:
            menu_sound::Play(menu_sound::CONFIRM);
            // The dialog opens over the categories as well as the list, but not over the member
            // choice, which keeps the two flags from being set together.
            if (!(Word(ITEM_WORD_MODE) & (ITEM_SCREEN_CHOOSE_MEMBER | ITEM_SCREEN_SORT))) {
                Word(ITEM_WORD_MODE) |= ITEM_SCREEN_SORT;
                Word(ITEM_WORD_SORT) = 0;
            }
            break;
        case MenuKey::NONE:
            break;
        default:
            Move(key, count);
            break;
        }
    }
    DrawItemScreen();
    DrawFadeOverlay(alpha);
}

void DrawItemScreen() {
    u16 mode = Word(ITEM_WORD_MODE);
    bool list = Level() == ITEM_SCREEN_LIST;
    bool choosing = (mode & ITEM_SCREEN_CHOOSE_MEMBER) != 0;
    screen.DrawWindowFrame(0, 0, 640, 64);
    screen.DrawWindowFrame(0, 64, 480, 256);
    screen.DrawWindowFrame(480, 64, 160, 256);
    screen.DrawWindowFrame(0, 320, 640, 160);
    DrawHighlightBar(150.0f * Category() + 95.0f, 32.0f, 150.0f, 32.0f, TARGET_BAR);
    // Must precede DrawList, which reads the window position adjusted here.
    if (list) DrawListCursor();

    graphicsDevice.BeginText();
    DrawTabs();
    DrawList();
    DrawDescription();
    // The member choice takes the place of the values in the right-hand window.
    if (!choosing) {
        if (list)
            DrawItemDetailValues(DETAIL_PANEL, ItemParametersOf(itemScreenRecord, Category()));
        else
            DrawItemDetailTemplate(DETAIL_PANEL, Category());
    }
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    graphicsDevice.EndText();

    if (choosing) {
        DrawMemberChoiceIcons();
        graphicsDevice.BeginText();
        DrawMemberChoiceTexts();
        graphicsDevice.EndText();
    }
    // With alpha 0 this call only ever draws the sort panel; the handler lays the camp's fade over
    // the finished screen itself.
    DrawFadeOrPanel(0, (mode & ITEM_SCREEN_SORT) != 0, DrawSortFrames, DrawSortTexts, FONT_LARGE);
}
