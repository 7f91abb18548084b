/*
 * Runs the two scenes that hold a battle still, the command menu and the choice of the controlled
 * member; time stops because BattleMainFrame is not called while one of them is current. Each
 * frame reads the pad, lets a step function change the state, points the camera and draws. The
 * command menu lives in battleState.menu, whose cursor, subCursor and value mean different things
 * under each command and depth. Window frames have to be drawn before texts, since that pass also
 * settles which entries are visible.
 */
#include "battle/battle_menu.h"
#include "battle/action_dispatch.h"

#include <cstdio>

#include "audio/menu_sound.h"
#include "base/shell_globals.h"
#include "battle/actor_state.h"
#include "battle/battle_camera.h"
#include "battle/battle_drawing.h"
#include "battle/battle_flow.h"
#include "battle/battle_setup.h"
#include "battle/battle_state.h"
#include "battle/party_control.h"
#include "gamedata/data_records.h"
#include "gamedata/game_data_loader.h"
#include "gamedata/inventory.h"
#include "graphics/graphics_device.h"
#include "graphics/menu_drawing.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "input/menu_navigation.h"
#include "input/pad_buttons.h"
#include "platform/encoding.h"

namespace {

using platform::Sjis;

// The same two ailments that make PassControlOn skip a member.
constexpr u8 LOCKED_IN_PLACE = AILMENT_PARALYSIS | AILMENT_BIND;
constexpr u16 STRATEGY_COLUMNS = 3;

using menu_sound::Play;

// Sets a cursor and plays the cursor sound when it moved.
void MoveTo(u16* cursor, u32 value) {
    // A step that ends on the same entry, as in a list of one, stays silent.
    if (*cursor == value) return;
    *cursor = static_cast<u16>(value);
    Play(menu_sound::CURSOR);
}

// Works on a copy, so MoveTo can still compare the old cursor with the new.
u16 Wrapped(u16 value, i32 step, u16 count) {
    StepWrapped(value, step, count);
    return value;
}

// Passes no buttons, so confirm and cancel are left to the step functions. A result of 0 means no
// movement.
i32 StepOf(PadVector stick, u8 axes) {
    return MenuStep(ReadMenuKey(stick, 0, axes));
}

PartyMember* Controlled() {
    return &partyBlock.members[battleState.controlledMember & 3];
}

// Depth 0 opens a command, depth 1 picks its subject and depth 2 applies the choice. The sound
// comes first, so a refused choice is heard too. Of all the cases, only a used item closes the
// menu.
void Confirm(BattleMenuState& m, bool* leave) {
    Play(menu_sound::CONFIRM);
    u8 controlled = battleState.controlledMember;
    switch (m.depth) {
    case 0:
        if (m.topChoice == MENU_ITEM) {
            // Refused during the cooldown or under a locking ailment; the menu stays on the
            // command row.
            if (battleState.itemCooldown != 0 || (Controlled()->ailments & AILMENTS_LOCKING)) return;
            m.depth = 1;
            m.cursor = 0;
            m.subCursor = 0;
            // The first item's effects must be loaded with the list, because Confirm and the
            // drawing read them from the menu state. With no usable item the list still opens,
            // empty.
            if (UsableItemCount()) LoadItemEffects(0);
        } else if (m.topChoice == MENU_STRATEGY) {
            m.depth = 1;
            m.cursor = controlled;
        } else {
            // For abilities the cursor packs two numbers, the member in the low byte and the
            // shortcut slot above it, so this starts at slot 0.
            m.depth = 1;
            m.cursor = controlled;
            m.subCursor = 0;
            m.value = 0;
        }
        return;
    case 1:
        if (m.topChoice == MENU_ITEM) {
            // An item without any effect cannot go on to the choice of a target.
            if (!UsableItemCount() || !m.itemEffects) return;
            m.depth = 2;
            m.value = controlled;
        } else if (m.topChoice == MENU_STRATEGY) {
            m.depth = 2;
            m.subCursor = 0;
            // value becomes a working copy of the strategy byte. It is written back on the next
            // confirm, so cancelling drops the changes.
            m.value = partyBlock.members[m.cursor & 3].strategy;
        } else {
            m.depth = 2;
            m.subCursor = 0;
            m.value = 0;
        }
        return;
    default:
        if (m.topChoice == MENU_ITEM) {
            // When the item is not used, the target choice stays open and no cooldown starts.
            if (!UseRecoveryItem(static_cast<u8>(m.value & 3), static_cast<u8>(m.cursor))) return;
            battleState.itemCooldown = ITEM_COOLDOWN_FRAMES;
            m.depth = 0;
            *leave = true;
        } else if (m.topChoice == MENU_STRATEGY) {
            partyBlock.members[m.cursor & 3].strategy = static_cast<u8>(m.value);
            m.depth = 1;
        } else {
            // Row 0 clears the slot: 0 - 1 masked to four bits is 15, which GetShortcut reports as
            // empty for a member with 15 abilities or fewer. Row 3 stores index 2.
            SetShortcut(&partyBlock.members[m.cursor & 3], static_cast<u8>((m.cursor >> 8) & 3),
                        static_cast<u8>((m.subCursor - 1) & 15));
            m.subCursor = 0;
            m.depth = 1;
        }
        return;
    }
}

void MoveByStick(BattleMenuState& m, PadVector stick) {
    bool united = partyBlock.partyUnited == 1;
    // A split party listens to no axis for members, which pins the choice to the controlled one.
    u8 members = united ? LISTEN_HORIZONTAL : 0;
    if (m.depth == 0) {
        if (i32 step = StepOf(stick, LISTEN_HORIZONTAL))
            MoveTo(&m.topChoice, Wrapped(m.topChoice, step, MENU_COMMANDS));
        return;
    }
    if (m.topChoice == MENU_ITEM) {
        u8 n = UsableItemCount();
        // With nothing usable there is no entry to move over or read.
        if (n == 0) return;
        // Pulls a cursor past the end back onto the last entry, so 5 with four items becomes 3,
        // before it is stepped or used for a lookup.
        if (m.cursor >= n) m.cursor = static_cast<u16>(n - 1);
        if (m.depth == 1) {
            MoveTo(&m.cursor,
                   StepTwoColumn(m.cursor, ReadMenuKey(stick, 0, LISTEN_HORIZONTAL | LISTEN_VERTICAL), n,
                                 MissingRightEntry::SAME_COLUMN_ABOVE));
            // Reloaded whether or not the cursor moved, so the effects match the entry under it.
            LoadItemEffects(static_cast<u8>(m.cursor));
        } else {
            CycleSelector(stick, &m.value);
        }
        return;
    }
    if (m.topChoice == MENU_STRATEGY) {
        if (m.depth == 1) {
            if (i32 step = StepOf(stick, members)) MoveTo(&m.cursor, Wrapped(m.cursor, step, PARTY_SIZE));
            return;
        }
        MenuKey key = ReadMenuKey(stick, 0, LISTEN_HORIZONTAL | LISTEN_VERTICAL);
        if (key == MenuKey::LEFT || key == MenuKey::RIGHT) {
            MoveTo(&m.subCursor, Wrapped(m.subCursor, MenuStep(key), STRATEGY_COLUMNS));
        } else if (key != MenuKey::NONE) {
            // Left and right choose the column; up and down change that column's level inside the
            // packed byte. MoveTo sounds only if the byte came out different.
            u8 field = static_cast<u8>(m.subCursor);
            MoveTo(&m.value, StepStrategyField(static_cast<u8>(m.value), field, key == MenuKey::UP ? 1 : 0));
        }
        return;
    }
    if (m.depth == 1) {
        // Unpacks member and slot, steps one of them and packs both again: member 2 with slot 3 is
        // 0x0302.
        u16 member = m.cursor & 0xFF, slot = (m.cursor >> 8) & 3;
        MenuKey key = ReadMenuKey(stick, 0, members | LISTEN_VERTICAL);
        if (key == MenuKey::LEFT || key == MenuKey::RIGHT)
            member = Wrapped(member & 3, MenuStep(key), PARTY_SIZE);
        else if (key != MenuKey::NONE)
            slot = Wrapped(slot, MenuStep(key), 4);
        MoveTo(&m.cursor, static_cast<u16>(member | slot << 8));
    } else if (i32 step = StepOf(stick, LISTEN_VERTICAL)) {
        u16 rows = AbilityListRows(&partyBlock.members[m.cursor & 3]);
        // A row outside this member's list counts as row 0 before the step.
        MoveTo(&m.subCursor, Wrapped(m.subCursor < rows ? m.subCursor : 0, step, rows));
    }
}

} // namespace

// Steps without MoveTo, so it plays no cursor sound here, and does nothing while the party is
// split.
void CycleSelector(PadVector stick, u16* index) {
    if (partyBlock.partyUnited != 1) return;
    if (i32 step = StepOf(stick, LISTEN_HORIZONTAL)) *index = Wrapped(*index & 3, step, PARTY_SIZE);
}

u8 UsableItemCount() {
    return CountItemsInCategory(ITEM_USABLE);
}

void LoadItemEffects(u8 n) {
    // n counts usable items alone, the same numbering the list on screen uses.
    ItemFileRecord item = GetNthItemRecord(ITEM_USABLE, n);
    // A record too short to say what it does shows as having no effect.
    battleState.menu.itemEffects = item.bytes.ValueAt(0);
    battleState.menu.itemPercent = item.bytes.ValueAt(1);
}

// The order of the tests is the priority: the selected colour covers everything, even an empty
// entry. The count must be checked before the ability is looked up, since an empty shortcut's
// index lies outside the list.
u32 AbilityColor(const PartyMember& member, u8 index, bool selected, u32 emptyColor) {
    if (selected) return MENU_TEXT_SELECTED;
    if (index >= member.abilityCount) return emptyColor;
    AbilityStatus status;
    AbilityStatusOf(&status, member.abilities[index].id);
    if (!IsAbilityForWeaponKind(&member, &status)) return MENU_TEXT_DISABLED;
    if (!CanUseAbilityNow(&member, &status)) return ABILITY_TEXT_UNUSABLE;
    return MENU_TEXT_NORMAL;
}

// format has to take a string and then an unsigned number, in that order, because both branches
// pass exactly these. An index past the list prints the none text with a cost of 0.
void FormatAbility(char* line, u32 size, const char* format, const PartyMember& member, u8 index,
                   const char* none) {
    if (index >= member.abilityCount) {
        std::snprintf(line, size, format, platform::Sjis(none), 0u);
        return;
    }
    AbilityStatus status;
    AbilityStatusOf(&status, member.abilities[index].id);
    std::snprintf(line, size, format, status.name, static_cast<u32>(status.apCost));
}

// Four shortcuts share one 16-bit value, four bits each with slot 0 lowest: 0x0321 holds index 1
// in slot 0, 2 in slot 1, 3 in slot 2 and 0 in slot 3.
u8 GetShortcut(const PartyMember* member, u8 slot) {
    u8 index = static_cast<u8>((member->shortcuts >> (4 * (slot & 3))) & 15);
    // A save may hold an index past the member's list.
    return index < member->abilityCount ? index : SHORTCUT_EMPTY;
}

void SetShortcut(PartyMember* member, u8 slot, u8 index) {
    u32 shift = 4 * (slot & 3u);
    // Clears the slot's four bits before setting them and leaves the others alone: index 7 into
    // slot 1 turns 0x4321 into 0x4371.
    member->shortcuts = static_cast<u16>((member->shortcuts & ~(15u << shift)) | ((index & 15u) << shift));
}

// One row more than the abilities offered, because row 0 is the entry that clears the shortcut.
u8 AbilityListRows(const PartyMember* member) {
    u8 count = member->abilityCount < SHORTCUT_ABILITY_LIMIT ? member->abilityCount : SHORTCUT_ABILITY_LIMIT;
    return static_cast<u8>(count + 1);
}

// Returns true when the menu is to close. Buttons go before the stick, so a frame with a confirm
// or cancel moves no cursor.
bool StepCommandMenu(PadVector stick, u16 pressed) {
    BattleMenuState& m = battleState.menu;
    bool leave = false;
    switch (ReadMenuKey(stick, pressed, LISTEN_BUTTONS)) {
    case MenuKey::CONFIRM:
        Confirm(m, &leave);
        break;
    case MenuKey::CANCEL:
        Play(menu_sound::CANCEL);
        // Going back leaves the cursors as they are; Confirm sets those of a deeper level again on
        // entry.
        if (m.depth == 0)
            leave = true;
        else
            --m.depth;
        break;
    default:
        MoveByStick(m, stick);
        break;
    }
    return leave;
}

// Returns true when the choice is over. memberCursor is a proposal: confirm copies it to
// controlledMember, cancel leaves the control where it was.
bool StepMemberSelect(PadVector stick, u16 pressed) {
    u8 members = partyBlock.partyUnited == 1 ? LISTEN_HORIZONTAL : 0;
    MenuKey key = ReadMenuKey(stick, pressed, LISTEN_BUTTONS | members);
    switch (key) {
    case MenuKey::CONFIRM:
        Play(menu_sound::CONFIRM);
        battleState.controlledMember = battleState.memberCursor & 3;
        return true;
    case MenuKey::CANCEL:
        Play(menu_sound::CANCEL);
        return true;
    case MenuKey::LEFT:
    case MenuKey::RIGHT: {
        // The choice has always sounded as a confirm.
        Play(menu_sound::CONFIRM);
        u8 cursor = battleState.memberCursor & 3;
        // Goes on in the pressed direction past members who are out of HP or held in place. With
        // nobody eligible, the full round ends on the member it started from.
        for (u8 tried = 0; tried < PARTY_SIZE; ++tried) {
            StepWrapped(cursor, MenuStep(key), PARTY_SIZE);
            const PartyMember& c = partyBlock.members[cursor];
            if (c.hp > 0 && !(c.ailments & LOCKED_IN_PLACE)) break;
        }
        battleState.memberCursor = cursor;
        return false;
    }
    default:
        return false;
    }
}

namespace {

constexpr u32 COLOR_SELECTED = MENU_TEXT_SELECTED;
constexpr u32 COLOR_NORMAL = MENU_TEXT_NORMAL;
constexpr u32 COLOR_UNUSABLE = ABILITY_TEXT_UNUSABLE;
constexpr u16 MENU_FONT = BATTLE_FONT_NAMES;
// The 1x1 white render target, tinted into highlight boxes.
constexpr u16 TARGET_SOLID = 2;
// Rows of two entries, so twelve items are visible at once.
constexpr u8 ITEM_ROWS_SHOWN = 6;
constexpr u8 ABILITY_ROWS_SHOWN = 8;

// Indexed by topChoice, so the order must follow the command values.
const char* const COMMAND_LABELS[MENU_COMMANDS] = {"アイテム", "作戦", "アビリティ"};
const char* const SHORTCUT_LABELS[4] = {"F11", "F10", "F3", "F2"};
const char* const STRATEGY_HEADINGS[STRATEGY_COLUMNS] = {"攻撃", "援護", "回復"};
// Indexed by bit number: entry n names bit n of an item's effects.
const char* const EFFECT_LABELS[6] = {"ＨＰ", "ＡＰ", "ＥＮ", "解毒", "解麻痺", "復活"};

void Highlight(f32 centreX, f32 centreY, f32 width, f32 height) {
    DrawHighlightBar(centreX, centreY, width, height, TARGET_SOLID);
}

void Text(const char* text, Rect rect, u32 color, u32 format = TEXT_LEFT) {
    DrawTextIn(text, rect, format, MENU_FONT, color);
}

// The mask also fits the packed ability cursor, whose member sits in the lowest bits. It does not
// fit the item list, where the cursor is an item's position.
const PartyMember& MenuMember() {
    const BattleMenuState& m = battleState.menu;
    if (partyBlock.partyUnited != 1) return *Controlled();
    return partyBlock.members[m.cursor & 3];
}

void CameraOnto(const Actor& a) {
    MoveBattleCamera(60, 100, a.x, a.y + 16, a.z, 0, 1);
}

void DrawItemFrames(BattleMenuState& m, u8 n) {
    screen.DrawWindowFrame(0, 320, 640, 160);
    if (n == 0) return;
    // subCursor is the first visible item here and must be settled before the highlight is placed.
    // The column comes from the cursor alone, so the first item has to be an even one. Cursor 5
    // with first item 2 gives shown 3, which puts the bar at x 456, y 368.
    KeepTwoColumnInWindow(m.cursor, m.subCursor, ITEM_ROWS_SHOWN);
    u16 shown = m.cursor - m.subCursor;
    Highlight(148.0f + 308 * (m.cursor & 1), 344.0f + 24 * (shown >> 1), 280, 24);
    if (m.depth == 2) DrawMemberMarker(static_cast<u8>(m.value & 3));
    screen.DrawWindowFrame(0, 256, 640, 64);
}

void DrawItemTexts(const BattleMenuState& m, u8 n) {
    if (n == 0) return;
    char line[96];
    for (u16 k = m.subCursor; k < n && k < m.subCursor + 2 * ITEM_ROWS_SHOWN; ++k) {
        u16 shown = k - m.subCursor;
        ItemFileRecord item = GetNthItemRecord(ITEM_USABLE, static_cast<u8>(k));
        std::snprintf(line, sizeof line, "%-32s%2u", DataNameOrEmpty(item.name.Get()),
                      static_cast<u32>(GetNthItemQuantity(ITEM_USABLE, static_cast<u8>(k))));
        // Same grid as the bar in DrawItemFrames: a 16-high text starting at 336 is centred on
        // 344.
        i32 x = 12 + 308 * (k & 1), y = 336 + 24 * (shown >> 1);
        Text(line, {x, y, x + 300, y + 16}, k == m.cursor ? COLOR_SELECTED : COLOR_NORMAL);
    }
    if (m.itemEffects == 0) {
        Text(Sjis("効果なし"), {12, 276, 212, 292}, COLOR_NORMAL);
        return;
    }
    i32 x = 12;
    for (u8 bit = 0; bit < 6; ++bit) {
        if (!(m.itemEffects & (1u << bit))) continue;
        Text(Sjis(EFFECT_LABELS[bit]), {x, 268, x + 64, 284}, COLOR_NORMAL);
        // Advances only for effects that are set, so the labels close up to the left: bits 0 and 3
        // are drawn at x 12 and 44.
        x += 32;
    }
    Text(Sjis(m.itemEffects & ITEM_WHOLE_PARTY ? "効果範囲 : 全体" : "効果範囲 : 単体"), {12, 292, 252, 308},
         COLOR_NORMAL);
    // 0x27 is bits 0, 1, 2 and 5, the three restored values and revival. The two cures, bits 3 and
    // 4, have no amount to show.
    if (m.itemEffects & 0x27) {
        std::snprintf(line, sizeof line, Sjis("効果量 :%4u%%"), static_cast<u32>(m.itemPercent));
        Text(line, {256, 292, 496, 308}, COLOR_NORMAL);
    }
}

void DrawStrategyFrames(const BattleMenuState& m) {
    screen.DrawWindowFrame(0, 320, 640, 160);
    DrawMemberMarker(static_cast<u8>(MenuMember().slot & 3));
    if (m.depth == 2) {
        u8 level = GetStrategyField(static_cast<u8>(m.value), static_cast<u8>(m.subCursor));
        // Levels are stacked upwards: level 3 lies at y 388 and level 0 at 460.
        Highlight(114.0f + 205 * m.subCursor, 388.0f + 24 * (3 - level), 205, 24);
    }
}

void DrawStrategyTexts(const BattleMenuState& m) {
    // While editing, the working copy is shown, with its own points left; before that, the
    // member's stored strategy.
    u8 byte = m.depth == 2 ? static_cast<u8>(m.value) : MenuMember().strategy;
    u8 left = GetStrategyPointsLeft(byte);
    for (u8 c = 0; c < STRATEGY_COLUMNS; ++c) {
        i32 x = 12 + 205 * c;
        Text(Sjis(STRATEGY_HEADINGS[c]), {x, 332, x + 205, 348}, COLOR_NORMAL, TEXT_CENTER);
        u8 chosen = GetStrategyField(byte, c);
        for (u8 level = 0; level < 4; ++level) {
            const char* name = GetStrategyName(c, level);
            i32 y = 380 + 24 * (3 - level);
            Text(name ? name : "", {x, y, x + 205, y + 16}, ChoiceTextColor(level, chosen, left),
                 TEXT_CENTER);
        }
    }
}

void DrawAbilityFrames(BattleMenuState& m) {
    screen.DrawWindowFrame(0, 296, 256, 184);
    screen.DrawWindowFrame(256, 296, 384, 184);
    DrawMemberMarker(static_cast<u8>(MenuMember().slot & 3));
    Highlight(128, 324.0f + 40 * ((m.cursor >> 8) & 3), 240, 40);
    // Here value is the first visible row. It has to be brought into line with subCursor before
    // the bar below is placed by their difference.
    KeepInWindow(m.subCursor, m.value, ABILITY_ROWS_SHOWN);
    if (m.depth == 2) Highlight(448, 316.0f + 20 * (m.subCursor - m.value), 368, 20);
}

void DrawAbilityTexts(const BattleMenuState& m) {
    const PartyMember& member = MenuMember();
    u8 slotUnderCursor = (m.cursor >> 8) & 3;
    char line[96];
    // The four slots of the left window; the one being edited stays highlighted while the list on
    // the right has the cursor.
    for (u8 k = 0; k < 4; ++k) {
        i32 y = 308 + 40 * k;
        Text(SHORTCUT_LABELS[k], {12, y, 76, y + 16}, k == slotUnderCursor ? COLOR_SELECTED : COLOR_NORMAL);
        u8 index = GetShortcut(&member, k);
        FormatAbility(line, sizeof line, "%-20sAP%5u", member, index, "(設定なし)");
        Text(line, {12, y + 16, 252, y + 32},
             AbilityColor(member, index, k == slotUnderCursor, COLOR_UNUSABLE));
    }
    u16 rows = AbilityListRows(&member);
    for (u16 row = m.value; row < rows && row < m.value + ABILITY_ROWS_SHOWN; ++row) {
        // Row 0 is the clearing entry, so every ability sits one row below its index.
        u8 index = row == 0 ? SHORTCUT_EMPTY : static_cast<u8>(row - 1);
        FormatAbility(line, sizeof line, "%-32sAP%5u", member, index, "(設定解除)");
        i32 y = 308 + 20 * (row - m.value);
        Text(line, {268, y, 636, y + 16},
             AbilityColor(member, index, m.depth == 2 && row == m.subCursor, COLOR_UNUSABLE));
    }
}

void DrawCommandRow(const BattleMenuState& m) {
    Highlight(160.0f + 160 * m.topChoice, 400, 128, 160);
    for (u16 i = 0; i < MENU_COMMANDS; ++i) {
        f32 size = i == m.topChoice ? 96.0f : 64.0f;
        // The icons are four-to-a-row cells of the status quad: command 1 begins at u 0.25. The
        // chosen one is drawn at 96 instead of 64.
        DrawQuadCell(BATTLE_QUAD_STATUS, 160.0f + 160 * i, 416, size, size, {0.25f * i, 0.75f, 0.25f, 0.25f});
    }
}

// Draws in a fixed order: the still scene, the 2D windows, then the text bracket. DrawBattleHud
// stands inside that bracket and leaves it open for the menu texts. The item count is taken once,
// so both passes agree on the list.
void DrawCommandMenu() {
    BattleMenuState& m = battleState.menu;
    u8 n = UsableItemCount();
    graphicsDevice.BeginScene();
    DrawBattleScene(0, 1, 0);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    if (m.depth == 0)
        DrawCommandRow(m);
    else if (m.topChoice == MENU_ITEM)
        DrawItemFrames(m, n);
    else if (m.topChoice == MENU_STRATEGY)
        DrawStrategyFrames(m);
    else
        DrawAbilityFrames(m);
    graphicsDevice.BeginText();
    DrawBattleHud(1, 0);
    if (m.depth == 0)
        Text(Sjis(COMMAND_LABELS[m.topChoice % MENU_COMMANDS]),
             {96 + 160 * m.topChoice, 332, 224 + 160 * m.topChoice, 348}, COLOR_SELECTED, TEXT_CENTER);
    else if (m.topChoice == MENU_ITEM)
        DrawItemTexts(m, n);
    else if (m.topChoice == MENU_STRATEGY)
        DrawStrategyTexts(m);
    else
        DrawAbilityTexts(m);
    // Puts the font back to the normal colour after the last text.
    SetFontColorArgb(COLOR_NORMAL, MENU_FONT);
    graphicsDevice.EndText();
    graphicsDevice.EndScene();
}

} // namespace

// Closing only installs the next scene, so the menu is still drawn once more in this call.
void BattleCommandMenuFrame() {
    PadVector stick;
    u16 pressed = 0;
    ReadDirectionRepeat(&stick, &pressed);
    if (StepCommandMenu(stick, pressed)) gameLoop.currentScene = BattleMainFrame;
    const BattleMenuState& m = battleState.menu;
    // An item's target choice has to look at the controlled member directly, because the cursor
    // holds an item's position there and MenuMember would misread it.
    if (m.topChoice == MENU_ITEM && m.depth == 2)
        CameraOnto(*Controlled());
    else if (m.topChoice != MENU_ITEM && m.depth >= 1)
        CameraOnto(MenuMember());
    DrawCommandMenu();
}

void BattleMemberSelectFrame() {
    PadVector stick;
    u16 pressed = 0;
    ReadDirectionRepeat(&stick, &pressed);
    if (StepMemberSelect(stick, pressed)) gameLoop.currentScene = BattleMainFrame;
    // The camera follows the proposed member, before any confirm.
    CameraOnto(partyBlock.members[battleState.memberCursor & 3]);
    graphicsDevice.BeginScene();
    DrawBattleScene(0, 1, 1);
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    DrawMemberMarker(battleState.memberCursor & 3);
    graphicsDevice.BeginText();
    DrawBattleHud(1, 1);
    graphicsDevice.EndText();
    graphicsDevice.EndScene();
}
