/*
 * Runs the camp's tactics page, where a member's strategy and four shortcut slots are set. The
 * state lives in campState.screenWords: LEVEL says how deep the player is, and Confirm, Cancel and
 * Direction act on it. The strategy is edited as a copy and written to the member only on
 * confirming, while a shortcut is stored as soon as an ability is picked. After the input the
 * handler refreshes the copies at the outermost level and then draws the page, so the texts show
 * the state just reached.
 */
#include <cstdio>

#include "battle/action_dispatch.h"
#include "battle/battle_menu.h"
#include "battle/party_control.h"
#include "gamedata/data_records.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "screens/camp_menu.h"
#include "screens/camp_screens.h"
#include "screens/menu_kit.h"
#include "screens/screen_helpers.h"

namespace {

using namespace camp_slot;
using platform::Sjis;

// campState.screenWords of the tactics screen.
enum TacticsWord : u8 { LEVEL, STRATEGY_COPY, SECTION, FIELD, SLOT, CHOICE, SHORTCUTS_COPY, FIRST_SHOWN };

// Levels and sections.
constexpr u16 CHOOSING_SECTION = 0, EDITING = 1, CHOOSING_ABILITY = 2;
// Direction switches between the two by flipping bit 0, so they have to stay 0 and 1.
constexpr u16 STRATEGY_SECTION = 0, SHORTCUT_SECTION = 1;
// Eight rows of 20 from y 308 end at 464, inside the list window, which ends at 480.
constexpr u32 STRATEGY_FIELDS = 3, SHORTCUT_SLOTS = 4, LIST_ROWS = 8;

constexpr u32 TEXT_BLUE = 0xFF0000FFu;
// Indexed by shortcut slot, so slot 0 is shown as F11 and slot 3 as F2.
constexpr const char* SLOT_KEYS[SHORTCUT_SLOTS] = {"F11", "F10", "F3", "F2"};
constexpr const char* FIELD_TITLES[STRATEGY_FIELDS] = {"攻　撃", "援　護", "回　復"};

// A reference into campState, so assigning to Word(...) changes the state of the screen itself.
u16& Word(TacticsWord w) {
    return campState.screenWords[w];
}

// The member edited: the chosen one while united, else the one in control.
u8 MemberShown() {
    return CampRowMember(campState.member);
}

// Goes one level inwards, or stores the choice and goes one level back. The strategy returns to
// the section choice; a picked ability returns to its slot, so the next slot can be set at once.
void Confirm(PartyMember& m) {
    if (Word(LEVEL) == CHOOSING_SECTION) {
        Word(LEVEL) = EDITING;
        Word(STRATEGY_COPY) = m.strategy;
    } else if (Word(LEVEL) == EDITING) {
        if (Word(SECTION) == SHORTCUT_SECTION) {
            Word(LEVEL) = CHOOSING_ABILITY;
        } else {
            m.strategy = static_cast<u8>(Word(STRATEGY_COPY));
            Word(LEVEL) = CHOOSING_SECTION;
        }
    } else {
        Word(LEVEL) = EDITING;
        // Choice 0 empties the slot.
        u16 choice = Word(CHOICE);
        // Row 0 of the list is the row for no ability, so row n stands for ability n - 1: choice 3
        // stores index 2.
        SetShortcut(&m, static_cast<u8>(Word(SLOT)),
                    choice == 0 ? SHORTCUT_EMPTY : static_cast<u8>(choice - 1));
        // Cancel resets the choice as well, so the list opens on its first row the next time.
        Word(CHOICE) = 0;
        Word(SHORTCUTS_COPY) = m.shortcuts;
    }
}

// Undoes one level per press; only from the outermost level does it start the fade out of the
// screen.
void Cancel() {
    GameGlobals& g = gameGlobals;
    if (Word(LEVEL) == CHOOSING_SECTION) {
        g.sceneFlag = CAMP_FADE_BACK;
    } else if (Word(LEVEL) == EDITING) {
        // The edited copy of the strategy is dropped.
        Word(LEVEL) = CHOOSING_SECTION;
    } else {
        Word(CHOICE) = 0;
        Word(LEVEL) = EDITING;
    }
}

// Expects a direction key, since the handler has dealt with the others. What the key moves depends
// on the level, and keys without a use there return before the sound.
void Direction(MenuKey key, const PartyMember& m) {
    bool vertical = key == MenuKey::UP || key == MenuKey::DOWN;
    i32 step = MenuStep(key);
    if (Word(LEVEL) == CHOOSING_SECTION) {
        menu_sound::Play(menu_sound::CURSOR);
        if (vertical) {
            Word(SECTION) ^= 1;
        } else {
            // Apart, the member cannot be changed, though the sound is played all the same. The
            // list goes back to its top because it now may belong to another member with fewer
            // abilities.
            if (partyBlock.partyUnited == 1) StepWrapped(campState.member, step, PARTY_SIZE);
            Word(FIRST_SHOWN) = 0;
        }
    } else if (Word(LEVEL) == EDITING && Word(SECTION) == SHORTCUT_SECTION) {
        if (!vertical) return;
        menu_sound::Play(menu_sound::CURSOR);
        StepWrapped(Word(SLOT), step, SHORTCUT_SLOTS);
    } else if (Word(LEVEL) == EDITING) {
        // Every key sounds, also where the level cannot change.
        menu_sound::Play(menu_sound::CURSOR);
        // The field's level is changed only in the copy; the member keeps the old strategy until
        // Confirm writes it.
        u8 copy = static_cast<u8>(Word(STRATEGY_COPY)), field = static_cast<u8>(Word(FIELD));
        if (!vertical)
            StepWrapped(Word(FIELD), step, STRATEGY_FIELDS);
        else
            Word(STRATEGY_COPY) = StepStrategyField(copy, field, key == MenuKey::UP ? 1 : 0);
    } else {
        if (!vertical) return;
        menu_sound::Play(menu_sound::CURSOR);
        // The row count comes from this member's list, so the choice wraps at the end of that list
        // and not at the end of the window.
        StepWrapped(Word(CHOICE), step, AbilityListRows(&m));
    }
}

// The frame's level bar.
void DrawLevelBars() {
    u16 level = Word(LEVEL);
    if (level == CHOOSING_SECTION) {
        // Bars are placed by their centre: 192 is the middle of the upper window and 384 that of
        // the lower ones.
        DrawHighlightBar(320.0f, 192.0f * Word(SECTION) + 192.0f, 628.0f, 168.0f, TARGET_BAR);
        return;
    }
    if (Word(SECTION) == STRATEGY_SECTION) {
        if (level != EDITING) return;
        u8 field = static_cast<u8>(Word(FIELD));
        // Level 3 is the top row and level 0 the bottom one, so the bar rises by 20 per level:
        // level 2 gives 258 - 40 = 218, the middle of the second row.
        u8 chosen = GetStrategyField(static_cast<u8>(Word(STRATEGY_COPY)), field);
        DrawHighlightBar(211.0f * field + 109.0f, 258.0f - 20.0f * chosen, 200.0f, 20.0f, TARGET_BAR);
        return;
    }
    // The bar on the slot stays while the ability is chosen, so the player sees which slot will be
    // filled.
    DrawHighlightBar(128.0f, 40.0f * Word(SLOT) + 324.0f, 240.0f, 40.0f, TARGET_BAR);
    if (level == CHOOSING_ABILITY)
        DrawHighlightBar(448.0f, 20.0f * (Word(CHOICE) - Word(FIRST_SHOWN)) + 316.0f, 368.0f, 20.0f,
                         TARGET_BAR);
}

void DrawMemberTexts(u8 panel, const PartyMember& p) {
    i32 left = 154 * panel + 60;
    char text[32];
    DrawTextIn(DataNameOrEmpty(p.name.Get()), {left, 24, left + 106, 40}, TEXT_LEFT, FONT_SMALL,
               MENU_TEXT_NORMAL);
    std::snprintf(text, sizeof text, "HP%5u/%4u", static_cast<unsigned>(p.hp),
                  static_cast<unsigned>(p.maxHp));
    DrawTextIn(text, {left, 40, left + 106, 56}, TEXT_LEFT, FONT_SMALL, HpTextColor(p.hp, p.maxHp));
    // HpTextColor may have chosen another colour for the HP line; the texts that follow start from
    // the normal one.
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
}

void DrawStrategyTexts() {
    // Reads the copy and not the member, so levels under edit and the points left show before they
    // are confirmed.
    u8 copy = static_cast<u8>(Word(STRATEGY_COPY));
    u8 left = GetStrategyPointsLeft(copy);
    DrawTextIn(Sjis("作　戦"), {12, 116, 628, 132}, TEXT_CENTER, FONT_LARGE, MENU_TEXT_NORMAL);
    for (u8 field = 0; field < STRATEGY_FIELDS; ++field) {
        i32 x = 32 + 211 * field;
        DrawTextIn(Sjis(FIELD_TITLES[field]), {x, 160, x + 154, 176}, TEXT_CENTER, FONT_SMALL,
                   MENU_TEXT_NORMAL);
        u8 chosen = GetStrategyField(copy, field);
        for (u8 i = 0; i < 4; ++i) {
            // Rows run from level 3 down to 0, the order the bar in DrawLevelBars relies on.
            u8 level = static_cast<u8>(3 - i);
            const char* name = GetStrategyName(field, level);
            DrawTextIn(name ? name : "", {x, 20 * i + 190, x + 154, 20 * i + 206}, TEXT_CENTER, FONT_SMALL,
                       ChoiceTextColor(level, chosen, left));
        }
    }
}

// A description's lines, or the text for none.
void DrawDescription(const PartyMember& m, u8 index, const char* none) {
    const char* text = Sjis(none);
    AbilityStatus status{};
    // An empty slot or a stale index falls outside the member's abilities and leaves the text for
    // none. An ability without a description shows an empty text instead.
    if (index < m.abilityCount && !m.abilities.Empty()) {
        AbilityStatusOf(&status, m.abilities[index].id);
        text = status.description ? status.description : "";
    }
    DrawTextIn(text, {12, 108, 628, 276}, TEXT_LEFT, FONT_SMALL, MENU_TEXT_NORMAL);
}

void DrawShortcutTexts(const PartyMember& m) {
    // True for both inner levels of the shortcut section, so the slot stays marked while the list
    // is open.
    bool editing = Word(LEVEL) != CHOOSING_SECTION && Word(SECTION) == SHORTCUT_SECTION;
    char line[96];
    for (u8 s = 0; s < SHORTCUT_SLOTS; ++s) {
        bool current = editing && s == Word(SLOT);
        i32 y = 40 * s + 308;
        DrawTextIn(SLOT_KEYS[s], {12, y, 244, y + 16}, TEXT_LEFT, FONT_SMALL,
                   current ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL);
        u8 index = GetShortcut(&m, s);
        FormatAbility(line, sizeof line, "%-20sAP%5u", m, index, "(設定なし)");
        DrawTextIn(line, {12, y + 16, 244, y + 32}, TEXT_LEFT, FONT_SMALL,
                   AbilityColor(m, index, current, TEXT_BLUE));
    }
    // Only while a slot is being picked: once the list is open, DrawAbilityList fills the same
    // area with its own description.
    if (editing && Word(LEVEL) == EDITING)
        DrawDescription(m, GetShortcut(&m, static_cast<u8>(Word(SLOT))), "設定してません。");
}

void DrawAbilityList(const PartyMember& m) {
    bool choosing = Word(LEVEL) == CHOOSING_ABILITY && Word(SECTION) == SHORTCUT_SECTION;
    u16 rows = AbilityListRows(&m), first = Word(FIRST_SHOWN);
    char line[96];
    // Shows at most eight rows, fewer if the list ends before. With first at 3, rows 3 to 10 are
    // drawn and row 3 stands at the top, y 308.
    for (u16 n = first; n < rows && n < first + LIST_ROWS; ++n) {
        u8 index = n == 0 ? SHORTCUT_EMPTY : static_cast<u8>(n - 1);
        FormatAbility(line, sizeof line, "%-32sAP%5u", m, index, "(設定解除)");
        i32 y = 20 * (n - first) + 308;
        DrawTextIn(line, {268, y, 628, y + 16}, TEXT_LEFT, FONT_SMALL,
                   AbilityColor(m, index, choosing && n == Word(CHOICE), TEXT_BLUE));
    }
    if (choosing) {
        u16 choice = Word(CHOICE);
        DrawDescription(m, choice == 0 ? SHORTCUT_EMPTY : static_cast<u8>(choice - 1), "設定を解除します。");
    }
}

} // namespace

void TacticsScreenHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    PartyMember* m = &partyBlock.members[MemberShown()];
    if (g.sceneFlag == CAMP_FADE_BACK) {
        // The page is still drawn below in the frame that ends the fade; the main menu takes over
        // afterwards.
        if (StepCampFade(alpha)) g.sceneState = CAMP_MAIN_MENU;
    } else {
        MenuKey key = ReadMenuKey(direction, pressed, LISTEN_GRID);
        if (key == MenuKey::CONFIRM) {
            menu_sound::Play(menu_sound::CONFIRM);
            Confirm(*m);
        } else if (key == MenuKey::CANCEL) {
            menu_sound::Play(menu_sound::CANCEL);
            Cancel();
        } else if (key != MenuKey::NONE) {
            Direction(key, *m);
        }
    }
    // The input may have moved to another member, so the pointer taken above can be out of date.
    m = &partyBlock.members[MemberShown()];
    if (Word(LEVEL) == CHOOSING_SECTION) {
        // Refreshed on each frame at the outermost level. This is what drops a cancelled edit and
        // shows the strategy of a newly chosen member.
        Word(STRATEGY_COPY) = m->strategy;
        Word(SHORTCUTS_COPY) = m->shortcuts;
    }
    DrawTacticsScreen();
    DrawFadeOverlay(alpha);
}

void DrawTacticsScreen() {
    const bool united = partyBlock.partyUnited == 1;
    const PartyMember& m = partyBlock.members[MemberShown()];
    screen.DrawWindowFrame(0, 0, 640, 96);
    screen.DrawWindowFrame(0, 96, 640, 192);
    screen.DrawWindowFrame(0, 288, 256, 192);
    screen.DrawWindowFrame(256, 288, 384, 192);
    // Apart, the member in control stands in the first panel whatever the number of that member,
    // so the bar stays there.
    f32 memberPanel = united ? static_cast<f32>(campState.member & 3) : 0.0f;
    DrawHighlightBar(154.0f * memberPanel + 89.0f, 48.0f, 154.0f, 72.0f, TARGET_BAR);
    // Must run before the bar and the list are drawn: both subtract FIRST_SHOWN from a row and
    // need the choice to lie within the eight rows shown.
    KeepInWindow(Word(CHOICE), Word(FIRST_SHOWN), LIST_ROWS);
    DrawLevelBars();

    const u8 panels = CampRowCount();
    StepBlinkCounter();
    for (u8 panel = 0; panel < panels; ++panel) {
        u8 shown = CampRowMember(panel);
        DrawMemberIcon(154.0f * panel + 36.0f, 48.0f, 48.0f, 48.0f, 1, 0,
                       static_cast<u8>(QUAD_SHEETS + shown));
        DrawStatusIcons(154.0f * panel + 68.0f, 64.0f, 16.0f, 24, &partyBlock.members[shown], QUAD_GAUGES);
    }

    graphicsDevice.BeginText();
    for (u8 panel = 0; panel < panels; ++panel)
        DrawMemberTexts(panel, partyBlock.members[CampRowMember(panel)]);
    bool strategy = Word(SECTION) == STRATEGY_SECTION;
    // The upper window holds the strategy or a description, never both: descriptions appear only
    // inside the shortcut section, where this test fails. The ability list is likewise left out
    // while the strategy is edited.
    if (Word(LEVEL) == CHOOSING_SECTION || strategy) DrawStrategyTexts();
    DrawShortcutTexts(m);
    if (Word(LEVEL) == CHOOSING_SECTION || !strategy) DrawAbilityList(m);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    graphicsDevice.EndText();
}
