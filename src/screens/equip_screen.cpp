/*
 * Runs the equipment screen frame by frame: EquipScreenHandler turns the key read into Confirm,
 * Cancel or Move and then draws the outcome. What lasts between frames sits in campState, mainly
 * its screenWords, and the level word decides whether keys act on the slots or on the open list.
 * List rows hold inventory positions, not item ids, so the list is rebuilt after a change of slot,
 * member or equipment. The list's cursor drives the preview and the candidate record, which the
 * drawing compares with what the member wears now.
 */
#include "screens/equip_screen.h"

#include <cstdio>

#include "gamedata/actor.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/item_details.h"
#include "screens/menu_kit.h"
#include "screens/screen_helpers.h"

namespace {

using namespace camp_slot;

constexpr u32 STAT_BETTER = 0xFF0060FFu;
constexpr u32 STAT_WORSE = 0xFFFF0000u;

// Gives a reference, so the screen's state is written through it as well as read.
u16& Word(u8 n) {
    return campState.screenWords[n];
}

// The mask keeps the result within 0 to 3, the four places of equipment, equippedRecords and the
// slot labels it indexes.
u8 Slot() {
    return static_cast<u8>(Word(EQUIP_WORD_SLOT) & 3);
}

// Slots past ITEM_ACCESSORY fall back to that category, so both accessory slots offer the same
// kind of item.
u8 SlotCategory() {
    return Slot() < ITEM_ACCESSORY ? Slot() : ITEM_ACCESSORY;
}

u8 Member() {
    return static_cast<u8>(campState.member & 3);
}

// Looked up afresh on each call, because PurseInUse picks which of the inventories the list, its
// rows and the room check work on.
const InventoryList& HeldList() {
    return partyBlock.inventories[PurseInUse()];
}

// The item of a list row: none on row 0.
u8 RowId(u16 row) {
    // Row r stands for equippable[r - 1], so row 1 reads element 0. The limit check keeps that
    // read inside the array, and a position past the present end of the inventory yields NO_ITEM
    // instead of a foreign entry.
    const InventoryList& list = HeldList();
    if (row == 0 || row > CAMP_EQUIPPABLE_LIMIT) return NO_ITEM;
    u8 at = campState.equippable[row - 1];
    return at < list.entries.Count() ? list.entries[at].id : NO_ITEM;
}

// The extra row is the unequip row: three wearable items give a length of 4, and an empty list
// still gives 1, so the cursor has a row to stand on.
void RebuildList() {
    Word(EQUIP_WORD_LENGTH) = static_cast<u16>(BuildEquippableList(SlotCategory(), Member()) + 1);
}

// The preview and the candidate's record for the row under the cursor.
void PreviewCursorRow() {
    // On row 0 the id is NO_ITEM, which makes the preview show the slot emptied.
    u8 id = RowId(Word(EQUIP_WORD_CURSOR));
    RefreshEquipPreview(Slot(), id);
    campState.candidateRecord = LoadItemRecord(SlotCategory(), id);
}

// Whether the slot's item old can go back into the inventory when the
// row's item taken (none for the unequip row): the stack has room, and an
// item no longer carried can start an entry of its own.
bool CanTakeOff(u8 old, u8 taken) {
    u8 category = SlotCategory();
    // With an empty slot nothing goes back, and swapping an item for its own kind takes one from
    // the stack and returns one.
    if (old == NO_ITEM || old == taken) return true;
    u8 held = GetItemQuantity(category, old);
    if (held >= ITEM_QUANTITY_LIMIT) return false;
    if (held > 0) return true;
    // The record's contents are not used here; the read serves as a test, and an item whose record
    // cannot be read stays on.
    ItemFileRecord record;
    if (!ReadItemRecord(category, old, &record)) return false;
    u32 entries = HeldList().entries.Count();
    // Taking the last one of an item frees its entry. With the inventory at INVENTORY_ENTRY_LIMIT,
    // a taken item of quantity 1 brings the count to one below the limit and the swap passes; with
    // quantity 2 its entry stays and the swap is refused.
    if (taken != NO_ITEM && GetItemQuantity(category, taken) == 1) --entries;
    return entries < INVENTORY_ENTRY_LIMIT;
}

// The cursor row's item into the slot, the slot's item back into the
// inventory; false, with nothing changed, when it cannot go back.
bool EquipCursorRow() {
    PartyMember& m = partyBlock.members[Member()];
    u8 category = SlotCategory();
    u8 old = m.equipment[Slot()];
    u8 taken = Word(EQUIP_WORD_CURSOR) > 0 ? RowId(Word(EQUIP_WORD_CURSOR)) : NO_ITEM;
    // Checked before the first write, so a refusal needs no undoing.
    if (!CanTakeOff(old, taken)) return false;
    m.equipment[Slot()] = taken;
    // The new item leaves the inventory before the old one enters. CanTakeOff counts on this order
    // when it treats the entry of a last item as free.
    if (taken != NO_ITEM) ChangeItemCount(category, taken, -1);
    if (old != NO_ITEM) ChangeItemCount(category, old, 1);
    // The loaded records still describe the former equipment, so they are released and read again.
    FreeEquippedItemRecords();
    LoadEquippedItemRecords();
    // An entry added or used up can shift the positions stored in the list, so it is rebuilt
    // before anything is drawn from it.
    RebuildList();
    ComputeDerivedStats(&m, Member());
    RefreshEquipPreview();
    // Back to the slot choice. The candidate record may stay as it was: ShownRecord reads it at
    // the list level alone, and opening the list loads it anew.
    Word(EQUIP_WORD_LEVEL) = EQUIP_LEVEL_SLOTS;
    Word(EQUIP_WORD_CURSOR) = 0;
    return true;
}

void Confirm() {
    if (Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_SLOTS) {
        menu_sound::Play(menu_sound::CONFIRM);
        // The list opens on the unequip row, the preview with the slot empty.
        Word(EQUIP_WORD_LEVEL) = EQUIP_LEVEL_LIST;
        // The cursor is already 0 here, since Move, Cancel and EquipCursorRow each reset it for
        // the slot level.
        PreviewCursorRow();
    } else if (EquipCursorRow()) {
        menu_sound::Play(menu_sound::CONFIRM);
    } else {
        // Refused: the level and cursor are untouched, so the list stays open on the same row.
        menu_sound::Play(menu_sound::CANCEL);
    }
}

// Steps back one level. From the slots it starts the fade to the main menu, from the list it drops
// the candidate and its preview. The handler plays the sound before calling, unlike Confirm, which
// must first learn the outcome.
void Cancel() {
    if (Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_SLOTS) {
        gameGlobals.sceneFlag = CAMP_FADE_BACK;
        return;
    }
    RefreshEquipPreview();
    Word(EQUIP_WORD_LEVEL) = EQUIP_LEVEL_SLOTS;
    Word(EQUIP_WORD_CURSOR) = 0;
    campState.candidateRecord = {};
}

// Up and down walk the rows of an open list or the four slots; left and right change the member,
// and do so at the slot level alone. Moves that do not apply return before the sound.
void Move(MenuKey key) {
    bool horizontal = key == MenuKey::LEFT || key == MenuKey::RIGHT;
    if (Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_LIST) {
        if (horizontal) return;
        StepWrapped(Word(EQUIP_WORD_CURSOR), MenuStep(key), Word(EQUIP_WORD_LENGTH));
        menu_sound::Play(menu_sound::CURSOR);
        PreviewCursorRow();
        return;
    }
    if (horizontal) {
        // Apart, the one member there is.
        if (partyBlock.partyUnited != 1) return;
        StepWrapped(campState.member, MenuStep(key), PARTY_SIZE);
        // equippedRecords holds one member's items, so it must follow the change of member before
        // the preview and drawing use it.
        FreeEquippedItemRecords();
        LoadEquippedItemRecords();
        RefreshEquipPreview();
    } else {
        StepWrapped(Word(EQUIP_WORD_SLOT), MenuStep(key), 4);
    }
    menu_sound::Play(menu_sound::CURSOR);
    // The old row and scroll position mean nothing in the new list, which depends on both slot and
    // member.
    Word(EQUIP_WORD_CURSOR) = 0;
    Word(EQUIP_WORD_FIRST_SHOWN) = 0;
    RebuildList();
}

// ---- Drawing --------------------------------------------------------------------

// The record the detail panel shows: the slot's item, or the list's.
const ItemFileRecord& ShownRecord() {
    return Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_LIST ? campState.candidateRecord
                                                      : campState.equippedRecords[Slot()];
}

void DrawEquipQuads() {
    screen.DrawWindowFrame(0, 0, 320, 88);
    screen.DrawWindowFrame(0, 88, 320, 120);
    screen.DrawWindowFrame(0, 208, 320, 272);
    screen.DrawWindowFrame(320, 0, 320, 88);
    screen.DrawWindowFrame(320, 88, 320, 136);
    screen.DrawWindowFrame(320, 224, 320, 256);
    StepBlinkCounter();
    DrawMemberIcon(80.0f, 44.0f, 64.0f, 64.0f, 0, 2, static_cast<u8>(QUAD_SHEETS + Member()));
    if (Member() == ControlledMemberIf(1))
        DrawQuadCell(QUAD_ARROW, 224.0f, 28.0f, 16.0f, 16.0f, {0.5f, 0.0f, 0.5f, 1.0f});
    // Bars are placed by their centre: slot 2 gives y = 160, the middle of its text line from 152
    // to 168.
    DrawHighlightBar(160.0f, 24.0f * Slot() + 112.0f, 304.0f, 24.0f, TARGET_BAR);
    // A reference into the screen's words: the scrolling done by KeepInWindow is stored, and
    // DrawListRows later reads the same first row. With the cursor on row 12 and row 3 shown
    // first, the bar lies at 9 * 24 + 232 = 448.
    u16& first = Word(EQUIP_WORD_FIRST_SHOWN);
    KeepInWindow(Word(EQUIP_WORD_CURSOR), first, EQUIP_ROWS_SHOWN);
    if (Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_LIST)
        DrawHighlightBar(160.0f, 24.0f * static_cast<f32>(Word(EQUIP_WORD_CURSOR) - first) + 232.0f, 304.0f,
                         24.0f, TARGET_BAR);
    const PartyMember& p = campState.preview;
    DrawAttributeIcons(424.0f, 112.0f, 16.0f, 24, p.attackAttributes, 0, QUAD_ELEMENTS);
    DrawAttributeIcons(424.0f, 136.0f, 16.0f, 24, p.resistances, 1, QUAD_ELEMENTS);
    // The record's leading bytes are the element values, read as signed. As with the member's two
    // icon rows above, the flag is 0 for attack attributes, which a weapon has, and 1 for
    // resistances.
    i8 elements[ELEMENT_COUNT];
    for (u32 i = 0; i < ELEMENT_COUNT; ++i)
        elements[i] = static_cast<i8>(ItemByte(ShownRecord(), i));
    DrawAttributeIcons(424.0f, 248.0f, 16.0f, 24, elements, Slot() != 0 ? 1 : 0, QUAD_ELEMENTS);
}

// The format is converted to Shift-JIS before it is filled in. This leaves its conversions intact,
// since the second byte of a Shift-JIS character starts at 0x40 and cannot be mistaken for '%',
// 0x25.
void DrawNumber(const char* format, u32 value, Rect rect) {
    char text[64];
    std::snprintf(text, sizeof text, platform::Sjis(format), static_cast<unsigned>(value));
    DrawTextIn(text, rect, TEXT_LEFT, FONT_SMALL);
}

u32 SelectedIf(bool selected) {
    return selected ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL;
}

void DrawMemberAndSlots(const PartyMember& m) {
    char text[128];
    DrawTextIn(DataNameOrEmpty(m.name.Get()), {144, 20, 308, 36}, TEXT_LEFT, FONT_SMALL, MENU_TEXT_NORMAL);
    DrawNumber("Lv%5u", m.level, {144, 52, 308, 68});
    static const char* const SLOTS[4] = {"武器         %s", "盾           %s", "アクセサリ1  %s",
                                         "アクセサリ2  %s"};
    for (i32 s = 0; s < 4; ++s) {
        std::snprintf(text, sizeof text, platform::Sjis(SLOTS[s]), ItemName(campState.equippedRecords[s]));
        DrawTextIn(text, {12, 104 + 24 * s, 308, 120 + 24 * s}, TEXT_LEFT, FONT_SMALL,
                   SelectedIf(s == Slot()));
    }
}

void DrawListRows() {
    const InventoryList& list = HeldList();
    u32 first = Word(EQUIP_WORD_FIRST_SHOWN), length = Word(EQUIP_WORD_LENGTH);
    bool open = Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_LIST;
    char text[128];
    for (u32 k = first; k < length && k < first + EQUIP_ROWS_SHOWN; ++k) {
        i32 y = 24 * static_cast<i32>(k - first) + 224;
        const char* line = platform::Sjis("(装備解除)");
        if (k > 0) {
            u8 at = campState.equippable[(k - 1) % CAMP_EQUIPPABLE_LIMIT];
            // A position past the end of the inventory leaves its row blank.
            if (at >= list.entries.Count()) continue;
            // The name is padded to 30 bytes, which lines the quantities up because a double-byte
            // character takes two bytes and two columns.
            std::snprintf(text, sizeof text, "%-30s%3u", DataNameOrEmpty(list.entries[at].name.Get()),
                          static_cast<unsigned>(list.entries[at].quantity));
            line = text;
        }
        DrawTextIn(line, {12, y, 308, y + 16}, TEXT_LEFT, FONT_SMALL,
                   SelectedIf(open && k == Word(EQUIP_WORD_CURSOR)));
    }
    // The last row may have set the selected colour, and the texts that follow do not all choose
    // their own.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
}

void DrawBaseStats(const PartyMember& m) {
    // Label and number fill 16 columns in each format, a Japanese character counting two: 4 + 12
    // for the strength, 6 + 10 for the speed. A changed label needs its field width changed to
    // match.
    const struct {
        const char* format;
        u32 value;
        Rect rect;
    } lines[] = {
        {"腕力%12u", m.baseStrength, {332, 12, 628, 28}},
        {"素早さ%10u", m.baseSpeed, {332, 28, 628, 44}},
        {"命中力%10u", m.baseAccuracy, {332, 44, 628, 60}},
        {"守備力%10u", m.baseDefence, {492, 12, 628, 28}},
        {"念動力%10u", m.basePsychicPower, {492, 28, 628, 44}},
        {"回避力%10u", m.baseEvasion, {492, 44, 628, 60}},
        {"重量%12u", m.baseWeight, {492, 60, 628, 76}},
    };
    for (const auto& l : lines)
        DrawNumber(l.format, l.value, l.rect);
    DrawTextIn(platform::Sjis("攻撃属性"), {332, 104, 628, 120}, TEXT_LEFT, FONT_SMALL);
    DrawTextIn(platform::Sjis("防御属性"), {332, 128, 628, 144}, TEXT_LEFT, FONT_SMALL);
}

// A value drawn in its comparison colour; lessIsBetter swaps the two.
void DrawCompared(const char* format, u32 shown, u32 current, Rect rect, bool lessIsBetter = false) {
    // For a weight of 12 against 15 the call becomes (15, 12), which picks the better colour,
    // while the number printed is still 12.
    if (lessIsBetter)
        SetStatCompareColor(current, shown);
    else
        SetStatCompareColor(shown, current);
    DrawNumber(format, shown, rect);
}

// Cuts off what lies below a thousandth: 0.25 shows as 250. The comparison uses these whole
// numbers too, so a smaller difference counts as equal.
u32 WalkShown(f32 walkSpeed) {
    return static_cast<u32>(walkSpeed * 1000.0f);
}

// Where each of EquipPreviewStats is drawn; the weight is the one value
// where less is better.
constexpr Rect PREVIEW_RECTS[EQUIP_PREVIEW_STATS] = {
    {332, 152, 628, 168}, {332, 168, 628, 184}, {332, 184, 628, 200}, {492, 152, 628, 168},
    {492, 168, 628, 184}, {492, 184, 628, 200}, {492, 200, 628, 216}};
// An index into EquipPreviewStats, as are the rectangles above; a change of order there must be
// made in all three places.
constexpr u32 PREVIEW_WEIGHT = 6;

void DrawPreviewStats() {
    const auto stats = EquipPreviewStats();
    for (u32 i = 0; i < EQUIP_PREVIEW_STATS; ++i)
        DrawCompared(stats[i].format, stats[i].shown, stats[i].current, PREVIEW_RECTS[i],
                     i == PREVIEW_WEIGHT);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
}

// One value line of the detail panel: a word (source 'w') or byte ('b') of
// the record, compared with the slot's own.
struct DetailLine {
    const char* format;
    char source;
    u8 index;
    bool lessIsBetter;
};

// The tables differ by category because the records do: the weight is byte 11 of a weapon but byte
// 10 of a shield. Each line fills 20 columns, the percent sign included.
constexpr DetailLine WEAPON_LINES[] = {{"攻撃力%14u", 'w', 0, false},
                                       {"命中力%14u", 'w', 1, false},
                                       {"腕力＋%13u%%", 'b', 9, false},
                                       {"念動力＋%11u%%", 'b', 10, false},
                                       {"重量%16u", 'b', 11, true}};
constexpr DetailLine SHIELD_LINES[] = {
    {"守備力%14u", 'w', 0, false}, {"念動力＋%11u%%", 'b', 9, false}, {"重量%16u", 'b', 10, true}};
constexpr DetailLine ACCESSORY_LINES[] = {{"腕力%15u%%", 'b', 9, false},    {"守備力%13u%%", 'b', 10, false},
                                          {"素早さ%13u%%", 'b', 11, false}, {"念動力%13u%%", 'b', 12, false},
                                          {"命中力%13u%%", 'b', 13, false}, {"回避力%13u%%", 'b', 14, false}};

u32 ValueOf(const ItemFileRecord& r, const DetailLine& l) {
    return l.source == 'w' ? ItemWord(r, l.index) : ItemByte(r, l.index);
}

// At the slot level shown and worn are the same record, so the panel lists the worn item; with the
// list open it sets the candidate against it.
void DrawItemLines() {
    const ItemFileRecord& shown = ShownRecord();
    const ItemFileRecord& worn = campState.equippedRecords[Slot()];
    bool weapon = Slot() == 0;
    DrawTextIn(platform::Sjis(weapon ? "攻撃属性" : "防御属性"), {332, 240, 628, 256}, TEXT_LEFT, FONT_SMALL,
               MENU_TEXT_NORMAL);
    const DetailLine* lines = weapon ? WEAPON_LINES : Slot() == 1 ? SHIELD_LINES : ACCESSORY_LINES;
    // These counts must match the lengths of the three tables, as the pointer above carries no
    // length.
    u32 count = weapon ? 5 : Slot() == 1 ? 3 : 6;
    i32 y = 264;
    for (u32 i = 0; i < count; ++i, y += 16)
        DrawCompared(lines[i].format, ValueOf(shown, lines[i]), ValueOf(worn, lines[i]),
                     {332, y, 628, y + 16}, lines[i].lessIsBetter);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    if (!weapon) return;
    static const char* const KINDS[4] = {nullptr, "武器種類          剣", "武器種類          銃",
                                         "武器種類          砲"};
    // Kind 0 has no line, and the ammunition then moves up into its place: y = 344 after the five
    // weapon lines, or 360 below a kind.
    if (const char* kind = KINDS[ItemByte(shown, 12) & 3]) {
        DrawTextIn(platform::Sjis(kind), {332, y, 628, y + 16}, TEXT_LEFT, FONT_SMALL);
        y += 16;
    }
    u8 ammunition = ItemByte(shown, 13);
    // The top two bits choose the line, and the low six are a number used with 0xC0 alone: 0xC5
    // prints EN 5. With both top bits clear nothing is drawn.
    switch (ammunition & 0xC0) {
    case 0x40:
        DrawTextIn(platform::Sjis("消費            銃弾"), {332, y, 628, y + 16}, TEXT_LEFT, FONT_SMALL);
        break;
    case 0x80:
        DrawTextIn(platform::Sjis("消費      ライフル弾"), {332, y, 628, y + 16}, TEXT_LEFT, FONT_SMALL);
        break;
    case 0xC0:
        DrawNumber("消費          EN%4u", ammunition & 0x3Fu, {332, y, 628, y + 16});
        break;
    default:
        break;
    }
}

} // namespace

// Stops at the limit, so wearable items further down the inventory are left out. It loads a record
// for each entry of the category, and is therefore run on a change and not in each frame.
u8 BuildEquippableList(u8 category, u8 member) {
    const InventoryList& list = HeldList();
    u8 count = 0;
    for (u32 i = 0; i < list.entries.Count() && count < CAMP_EQUIPPABLE_LIMIT; ++i) {
        const InventoryEntry& e = list.entries[i];
        if (e.category != category) continue;
        ItemFileRecord record = LoadItemRecord(category, e.id);
        if (MayEquip(EquippersOf(ItemParametersOf(record, category)), member))
            campState.equippable[count++] = static_cast<u8>(i);
    }
    return count;
}

std::array<EquipPreviewStat, EQUIP_PREVIEW_STATS> EquipPreviewStats() {
    const PartyMember& p = campState.preview;
    const PartyMember& m = partyBlock.members[Member()];
    return {{{"攻撃力%7u", p.strength, m.strength},
             {"移動量%7u", WalkShown(p.walkSpeed), WalkShown(m.walkSpeed)},
             {"命中力%7u", p.accuracy, m.accuracy},
             {"守備力%7u", p.defence, m.defence},
             {"念動力%7u", p.psychicPower, m.psychicPower},
             {"回避力%7u", p.evasion, m.evasion},
             {"重量%9u", p.weight, m.weight}}};
}

void SetStatCompareColor(u32 shown, u32 current) {
    // The values are still drawn at the slot level, in the normal colour set before them.
    if (Word(EQUIP_WORD_LEVEL) == EQUIP_LEVEL_SLOTS) return;
    SetFontColorArgb(shown > current   ? STAT_BETTER
                     : shown < current ? STAT_WORSE
                                       : MENU_TEXT_NORMAL,
                     FONT_SMALL);
}

void EquipScreenHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    // The first frame builds the weapon list, slot 0 by the clearing.
    if (Word(EQUIP_WORD_BUILT) == 0) {
        Word(EQUIP_WORD_BUILT) = 1;
        RebuildList();
    }
    u8 alpha = 0;
    // While the screen fades back no key is read, so nothing can change under the fade.
    if (g.sceneFlag == CAMP_FADE_BACK) {
        if (StepCampFade(alpha)) {
            g.sceneState = CAMP_MAIN_MENU;
            ReleaseCampRecords();
        }
    } else {
        switch (MenuKey key = ReadMenuKey(direction, pressed, LISTEN_GRID)) {
        case MenuKey::CONFIRM:
            Confirm();
            break;
        case MenuKey::CANCEL:
            menu_sound::Play(menu_sound::CANCEL);
            Cancel();
            break;
        case MenuKey::NONE:
            break;
        default:
            Move(key);
            break;
        }
    }
    // When the fade ends the state has changed and the records are released, so the screen, which
    // draws from them, is skipped; the overlay is still drawn.
    if (g.sceneState == CAMP_EQUIPMENT) DrawEquipScreen();
    DrawFadeOverlay(alpha);
}

// Frames, icons and bars come first and the texts go over them inside one BeginText and EndText
// pair. DrawEquipQuads also settles the scroll position that DrawListRows depends on.
void DrawEquipScreen() {
    const PartyMember& m = partyBlock.members[Member()];
    DrawEquipQuads();
    graphicsDevice.BeginText();
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    DrawMemberAndSlots(m);
    DrawListRows();
    DrawBaseStats(m);
    DrawPreviewStats();
    DrawItemLines();
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    graphicsDevice.EndText();
}
