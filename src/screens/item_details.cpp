/*
 * Lays out an item's parameters as labelled text rows and atlas icons on a panel whose position
 * and quads the caller supplies. A record is first flattened into bytes and words; constant tables
 * per category then say which of them each row prints. The template and the values walk the same
 * tables, so a label keeps its row when an item is chosen. Usable items have no table and build
 * their rows from effect bits. Text and icons have separate entry points, so a caller makes one
 * pass for each.
 */
#include "screens/item_details.h"

#include <cstdio>

#include "gamedata/actor.h"
#include "gamedata/inventory.h"
#include "gamedata/stats.h"
#include "graphics/menu_drawing.h"
#include "platform/encoding.h"
#include "screens/screen_helpers.h"

namespace {

enum class Source : u8 { WORD, BYTE, KIND, AMMUNITION };

// One value row of a piece of equipment.
struct ValueRow {
    // Counts from the panel's top in steps of 24, so the tables can leave rows free.
    u8 row;
    const char* label;
    // Also decides which array index points into: words for WORD, bytes for the other three.
    Source source;
    u8 index;
    // Used for BYTE rows when values are drawn, and by the template to choose its placeholder.
    bool percent;
};

// The tables start at row 2, which leaves row 0 to the "属性" label and row 1 to the element icons.
constexpr ValueRow WEAPON_ROWS[] = {
    {2, "攻撃力", Source::WORD, 0, false}, {3, "命中力", Source::WORD, 1, false},
    {4, "腕力＋", Source::BYTE, 9, true},  {5, "念動＋", Source::BYTE, 10, true},
    {6, "種類", Source::KIND, 12, false},  {7, "消費", Source::AMMUNITION, 13, false},
    {8, "重量", Source::BYTE, 11, false},
};
constexpr ValueRow SHIELD_ROWS[] = {
    {2, "守備力", Source::WORD, 0, false},
    {3, "念動＋", Source::BYTE, 9, true},
    {4, "重量", Source::BYTE, 10, false},
};
constexpr ValueRow ACCESSORY_ROWS[] = {
    {2, "腕力", Source::BYTE, 9, true},    {3, "守備力", Source::BYTE, 10, true},
    {4, "素早さ", Source::BYTE, 11, true}, {5, "念動力", Source::BYTE, 12, true},
    {6, "命中力", Source::BYTE, 13, true}, {7, "回避力", Source::BYTE, 14, true},
};

struct CategoryRows {
    const ValueRow* rows;
    u8 count;
    u8 equipRow;  // the row of "装備"
    u8 equipByte; // the byte that says who may equip it
};

// Null rows for a usable item (or any other category).
CategoryRows RowsOf(u8 category) {
    switch (category) {
    case ITEM_WEAPON:
        // Byte 12 does double duty for a weapon: its low two bits are the kind, its top four the
        // equippers. 0x91 is a "剣" for members 0 and 3.
        return {WEAPON_ROWS, sizeof WEAPON_ROWS / sizeof WEAPON_ROWS[0], 9, 12};
    case ITEM_SHIELD:
        return {SHIELD_ROWS, sizeof SHIELD_ROWS / sizeof SHIELD_ROWS[0], 5, 11};
    case ITEM_ACCESSORY:
        return {ACCESSORY_ROWS, sizeof ACCESSORY_ROWS / sizeof ACCESSORY_ROWS[0], 8, 16};
    default:
        return {nullptr, 0, 0, 0};
    }
}

// format must hold exactly one unsigned conversion and be in the game's encoding already; label is
// converted later by DrawItemDetailLine.
void DrawNumberLine(const ItemDetailPanel& panel, const char* label, const char* format, u32 value, u8 row) {
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    DrawItemDetailLine(panel, label, text, row);
}

void DrawValueRow(const ItemDetailPanel& panel, const ValueRow& r, const ItemParameters& item) {
    static const char* const KINDS[4] = {"打撃", "剣", "銃", "砲"};
    static const char* const USES[3] = {"－", "銃弾", "ライフル弾"};
    // Read before the source is known; the modulo keeps the index inside the array for WORD rows
    // too, which do not use b.
    u8 b = item.bytes[r.index % ITEM_DETAIL_BYTES];
    switch (r.source) {
    case Source::WORD:
        DrawNumberLine(panel, r.label, "%u", item.words[r.index % ITEM_DETAIL_WORDS], r.row);
        break;
    case Source::BYTE:
        DrawNumberLine(panel, r.label, r.percent ? "%u%%" : "%u", b, r.row);
        break;
    case Source::KIND:
        DrawItemDetailLine(panel, r.label, platform::Sjis(KINDS[b & 3]), r.row);
        break;
    case Source::AMMUNITION:
        // The top two bits choose the ammunition, and the low six count only when both are set:
        // 0x40 gives "銃弾", 0xC5 gives "ＥＮ : 5".
        if (u8 use = static_cast<u8>(b >> 6); use < 3)
            DrawItemDetailLine(panel, r.label, platform::Sjis(USES[use]), r.row);
        else
            DrawNumberLine(panel, r.label, platform::Sjis("ＥＮ : %u"), b & 0x3Fu, r.row);
        break;
    }
}

// Effects are packed from row 0 downwards, followed by the range and the amount. Bits 0x09 fill
// rows 0 and 1, so the range lands on row 2 and the amount on row 3.
void DrawUsableValues(const ItemDetailPanel& panel, const ItemParameters& item) {
    static const char* const EFFECTS[6] = {"ＨＰ回復", "ＡＰ回復", "ＥＮ回復", "解毒", "解麻痺", "蘇生"};
    u8 effects = item.bytes[0];
    u8 row = 0;
    bool amount = false;
    for (u32 bit = 0; bit < 6; ++bit) {
        if (!(effects & (1u << bit))) continue;
        DrawItemDetailLine(panel, nullptr, platform::Sjis(EFFECTS[bit]), row++);
        // Curing has no amount.
        if (bit != 3 && bit != 4) amount = true;
    }
    // With none of the six bits set the panel stays blank, range included.
    if (row == 0) return;
    // Only the left side is written here; the right side of row 0 already holds the first effect.
    DrawItemDetailLine(panel, "効果", nullptr, 0);
    DrawItemDetailLine(panel, "効果範囲", platform::Sjis(effects & ITEM_WHOLE_PARTY ? "全体" : "単体"),
                       row++);
    if (amount) DrawNumberLine(panel, "効果量", "%u%%", item.bytes[1], row);
}

// The middle of a row's 16-unit rectangle: row 1 of a panel with top 76 gives 76 + 24 + 8 = 108.
f32 RowCentre(const ItemDetailPanel& panel, u8 row) {
    return static_cast<f32>(panel.top + 24 * row + 8);
}

void DrawElementIcons(const ItemDetailPanel& panel, const ItemParameters& item) {
    f32 y = RowCentre(panel, panel.elementRow);
    u32 k = 0;
    // Counting down while x falls by 16 puts the lowest element leftmost; k advances only for
    // elements drawn, so a zero leaves no gap.
    for (i32 element = ELEMENT_COUNT - 1; element >= 0; --element) {
        // Signed, so a stored 0xF6 is -10 and gets the marker for negative values.
        i8 value = static_cast<i8>(item.bytes[element]);
        if (value == 0) continue;
        f32 x = 624.0f - 16.0f * static_cast<f32>(k++);
        DrawQuadCell(
            panel.elementQuad, x, y, 16.0f, 16.0f,
            {static_cast<f32>(element % 4) / 4.0f, static_cast<f32>(element / 4) / 4.0f, 0.25f, 0.25f});
        if (item.category == ITEM_WEAPON) continue;
        // The resistance's marker over the element.
        UvRect marker = {0.0f, 0.75f, 0.25f, 0.25f};
        // Zero was skipped above, and a value over 100 keeps the default cell.
        if (value < 0)
            marker = {0.25f, 0.5f, 0.25f, 0.25f};
        else if (value < 100)
            marker = {0.5f, 0.5f, 0.25f, 0.25f};
        else if (value == 100)
            marker = {0.75f, 0.5f, 0.25f, 0.25f};
        DrawQuadCell(panel.elementQuad, x, y, 16.0f, 16.0f, marker);
    }
}

void DrawEquipperIcons(const ItemDetailPanel& panel, const ItemParameters& item) {
    u8 equippers = EquippersOf(item);
    f32 y = RowCentre(panel, RowsOf(item.category).equipRow);
    auto icon = [&panel, y](u8 m, u32 k) {
        DrawMemberIcon(620.0f - 16.0f * static_cast<f32>(k), y, 16.0f, 16.0f, 0, 0,
                       static_cast<u8>(panel.firstSheetQuad + m));
    };
    if (partyBlock.partyUnited == 1) {
        u32 k = 0;
        // Counted down for the same reason as the elements: the lowest member ends up leftmost,
        // without gaps.
        for (i32 m = PARTY_SIZE - 1; m >= 0; --m)
            if (MayEquip(equippers, static_cast<u8>(m))) icon(static_cast<u8>(m), k++);
    } else if (u8 m = PurseInUse(); MayEquip(equippers, m)) {
        // Apart, only the one whose list it is.
        icon(m, 0);
    }
}

} // namespace

// The category comes from the caller, not from the record, and must match it: the row tables and
// the equippers byte are chosen by it.
ItemParameters ItemParametersOf(const ItemFileRecord& item, u8 category) {
    ItemParameters p;
    p.category = category;
    for (u32 i = 0; i < ITEM_DETAIL_BYTES; ++i)
        p.bytes[i] = ItemByte(item, i);
    for (u32 i = 0; i < ITEM_DETAIL_WORDS; ++i)
        p.words[i] = ItemWord(item, i);
    return p;
}

void DrawItemDetailLine(const ItemDetailPanel& panel, const char* label, const char* value, u8 row) {
    Rect r = {panel.left, panel.top + 24 * row, 628, panel.top + 24 * row + 16};
    if (label) DrawTextIn(platform::Sjis(label), r, TEXT_LEFT, panel.font, MENU_TEXT_NORMAL);
    if (value) DrawTextIn(value, r, TEXT_RIGHT, panel.font, MENU_TEXT_NORMAL);
}

void DrawItemDetailValues(const ItemDetailPanel& panel, const ItemParameters& item) {
    CategoryRows rows = RowsOf(item.category);
    if (!rows.rows) {
        DrawUsableValues(panel, item);
        return;
    }
    // Label only, like "装備" below: their values are the icons of DrawItemDetailIcons.
    DrawItemDetailLine(panel, "属性", nullptr, 0);
    for (u8 i = 0; i < rows.count; ++i)
        DrawValueRow(panel, rows.rows[i], item);
    DrawItemDetailLine(panel, "装備", nullptr, rows.equipRow);
}

void DrawItemDetailTemplate(const ItemDetailPanel& panel, u8 category) {
    CategoryRows rows = RowsOf(category);
    if (!rows.rows) return;
    // Both results are held while every label goes through the same conversion, so this relies on
    // a result outliving later calls.
    const char* none = platform::Sjis("－");
    const char* nonePercent = platform::Sjis("－%");
    DrawItemDetailLine(panel, "属性", none, 0);
    for (u8 i = 0; i < rows.count; ++i)
        DrawItemDetailLine(panel, rows.rows[i].label, rows.rows[i].percent ? nonePercent : none,
                           rows.rows[i].row);
    DrawItemDetailLine(panel, "装備", none, rows.equipRow);
}

void DrawItemDetailIcons(const ItemDetailPanel& panel, const ItemParameters& item) {
    if (!RowsOf(item.category).rows) return;
    DrawElementIcons(panel, item);
    DrawEquipperIcons(panel, item);
}

// Gives 0, nobody, for a category without rows.
u8 EquippersOf(const ItemParameters& item) {
    CategoryRows rows = RowsOf(item.category);
    return rows.rows ? item.bytes[rows.equipByte] : 0;
}
