/*
 * Runs the camp's main menu, from the fade that closes the field to the return to it.
 * CampEntryFrame draws the field under the fade, then swaps the graphics, resets campState and
 * makes CampMenuFrame the current scene. CampMenuFrame runs the handler that belongs to
 * sceneState, so a handler moves to another screen by changing that value. Within the main menu
 * sceneFlag tells reading input from fading on to a screen or back to the field.
 */
#include "screens/camp_menu.h"

#include <cstdio>

#include "base/shell_globals.h"
#include "field/field_scenes.h"
#include "gamedata/actor.h"
#include "gamedata/data_records.h"
#include "gamedata/save_files.h"
#include "gamedata/stats.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "input/controller.h"
#include "platform/encoding.h"
#include "screens/camp_records.h"
#include "screens/camp_screens.h"
#include "screens/equip_screen.h"
#include "screens/item_screen.h"
#include "screens/menu_kit.h"
#include "screens/scene_graphics.h"
#include "screens/screen_helpers.h"

namespace {

using namespace camp_slot;

// The camp's screens by camp state. A screen still to come has none, and
// the entries leading to it only sound.
constexpr CampHandler CAMP_HANDLERS[CAMP_STATE_COUNT] = {
    CampMenuHandler,        // CAMP_MAIN_MENU
    ItemScreenHandler,      // CAMP_ITEMS
    EquipScreenHandler,     // CAMP_EQUIPMENT
    StatusScreenHandler,    // CAMP_STATUS
    BattleSubmenuHandler,   // CAMP_BATTLE_MENU
    TravelScreenHandler,    // CAMP_TRAVEL
    SystemSubmenuHandler,   // CAMP_SYSTEM_MENU
    TacticsScreenHandler,   // CAMP_TACTICS
    FormationScreenHandler, // CAMP_FORMATION
    SaveLoadHandler,        // CAMP_SAVE
    SaveLoadHandler,        // CAMP_LOAD
    ReturnToTitleHandler,   // CAMP_TO_TITLE
    MemberChoiceHandler,    // CAMP_CHOOSE_MEMBER
};

// Indexed by the CAMP_ENTRY_ values, so the order has to match theirs. DrawCampMenu passes each
// label through platform::Sjis before drawing it.
const char* const ENTRY_LABELS[CAMP_ENTRY_COUNT] = {"アイテム", "装　備", "ステータス",
                                                    "戦　闘",   "移　動", "システム"};

// Replaces the field's graphics with the camp's. The slots are allocated before the fonts and
// pictures that go into them; CampMenuHandler undoes the change when the camp is left.
void LoadCampGraphics() {
    ReleaseFieldLayers();

    graphicsDevice.AllocFontSlots(FONT_COUNT);
    graphicsDevice.ResetFontSettings();
    CreateWhiteFont(FONT_SMALL, 8, 16);
    CreateWhiteFont(FONT_LARGE, 10, 20);

    graphicsDevice.AllocQuads(QUAD_COUNT);
    // The sheets start at QUAD_SHEETS, and DrawMemberRow finds a member's by adding the member's
    // index.
    LoadMemberSheets(QUAD_SHEETS, SHEET_COUNT);
    LoadWindowSkinInto(QUAD_SKIN);
    LoadKgfToQuad("mt_02", QUAD_ARROW);
    LoadKgfToQuad("mt_05", QUAD_ELEMENTS);
    LoadKgfToQuad("mt_06", QUAD_MARKS);
    LoadKgfToQuad("mt_07", QUAD_GAUGES);
}

// Whether an entry leading to the camp state may be chosen yet.
bool ScreenBuilt(u8 state) {
    return CampHandlerOf(state) != nullptr;
}

// Items and travel only start a fade here, and CampMenuHandler changes the state when it ends. The
// other entries change the state at once.
void ConfirmEntry() {
    GameGlobals& g = gameGlobals;
    switch (campState.mainCursor) {
    case CAMP_ENTRY_ITEMS:
        if (ScreenBuilt(CAMP_ITEMS)) g.sceneFlag = CAMP_FADE_ON;
        break;
    case CAMP_ENTRY_EQUIPMENT:
    case CAMP_ENTRY_STATUS: {
        u8 screenState = campState.mainCursor == CAMP_ENTRY_EQUIPMENT ? CAMP_EQUIPMENT : CAMP_STATUS;
        if (!ScreenBuilt(screenState)) break;
        g.sceneState = CAMP_CHOOSE_MEMBER;
        // Equipment and status share the member choice, so subCursor carries which of the two
        // screens was asked for.
        campState.subCursor = screenState;
        break;
    }
    case CAMP_ENTRY_BATTLE:
        g.sceneState = CAMP_BATTLE_MENU;
        campState.subCursor = 0;
        break;
    case CAMP_ENTRY_TRAVEL:
        // DrawCampMenu greys this entry by the same CanMoveHere test. Where it fails, confirming
        // plays its sound and does nothing more.
        if (CanMoveHere() && ScreenBuilt(CAMP_TRAVEL)) g.sceneFlag = CAMP_FADE_ON;
        break;
    default:
        g.sceneState = CAMP_SYSTEM_MENU;
        campState.subCursor = 0;
        break;
    }
}

// row is the place on the screen and m the member shown there; they differ when the party is
// split. Rows are 80 pixels high, so row 3 runs from 240 to 320, within the 328-pixel window.
void DrawMemberRow(u8 row, u8 m) {
    PartyMember& p = partyBlock.members[m];
    f32 y0 = 80.0f * row;
    DrawMemberIcon(216.0f, y0 + 44.0f, 64.0f, 64.0f, 1, 2, static_cast<u8>(QUAD_SHEETS + m));
    DrawGauge(390.0f, y0 + 32.0f, 112.0f, 6.0f, p.hp, p.maxHp, QUAD_GAUGES);
    DrawGauge(390.0f, y0 + 64.0f, 112.0f, 6.0f, p.ap, p.maxAp, QUAD_GAUGES);
    u32 span = ExperienceSpanOfLevel(&p), toNext = ExperienceToNextLevel(&p);
    // The gauge shows what has been earned within the level: with a span of 100 and 30 still to go
    // it is filled to 70 of 100.
    DrawExpGauge(516.0f, y0 + 64.0f, 112.0f, 6.0f, span - toNext, span, QUAD_GAUGES);
    DrawStatusIcons(296.0f, y0 + 64.0f, 16.0f, 24, &p, QUAD_GAUGES);
}

// The written half of a row, kept apart from DrawMemberRow because it has to run between BeginText
// and EndText, after the pictures.
void DrawMemberTexts(u8 row, u8 m) {
    PartyMember& p = partyBlock.members[m];
    i32 y0 = 80 * row;
    char text[64];
    DrawTextIn(DataNameOrEmpty(p.name.Get()), {280, y0 + 12, 628, y0 + 28}, TEXT_LEFT, FONT_SMALL,
               MENU_TEXT_NORMAL);
    std::snprintf(text, sizeof text, platform::Sjis("レベル%5u"), static_cast<unsigned>(p.level));
    DrawTextIn(text, {280, y0 + 32, 628, y0 + 48}, TEXT_LEFT, FONT_SMALL);
    DrawGaugeText("HP%6u/%4u", p.hp, p.maxHp, {390, y0 + 12, 628, y0 + 28}, FONT_SMALL);
    DrawGaugeText("AP%6u/%4u", p.ap, p.maxAp, {390, y0 + 44, 628, y0 + 60}, FONT_SMALL);
    const struct {
        const char* label;
        u8 value;
    } energies[3] = {{"EN", p.en}, {"GB", p.gb}, {"RB", p.rb}};
    for (u32 k = 0; k < 3; ++k) {
        i32 left = 516 + 40 * static_cast<i32>(k);
        // Coloured by the rule for HP, with 255 as the full value. Only the label takes this
        // colour; the number below is drawn without one of its own.
        u32 colour = HpTextColor(energies[k].value, 255);
        DrawTextIn(energies[k].label, {left, y0 + 12, left + 32, y0 + 28}, TEXT_CENTER, FONT_SMALL, colour);
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(energies[k].value));
        DrawTextIn(text, {left, y0 + 28, left + 32, y0 + 44}, TEXT_CENTER, FONT_SMALL);
    }
    std::snprintf(text, sizeof text, "NEXT%7u", static_cast<unsigned>(ExperienceToNextLevel(&p)));
    DrawTextIn(text, {516, y0 + 44, 628, y0 + 60}, TEXT_LEFT, FONT_SMALL, MENU_TEXT_NORMAL);
}

} // namespace

u8 CampRowCount() {
    return partyBlock.partyUnited == 1 ? PARTY_SIZE : 1;
}

// With a united party row and member are the same number. Otherwise the single row shows the
// current member, whatever row is asked for. The mask keeps the index within 0 to 3.
u8 CampRowMember(u8 row) {
    return partyBlock.partyUnited == 1 ? row & 3 : partyBlock.currentMember & 3;
}

// A state past the table gives null just like an empty entry, and CampMenuFrame then draws nothing
// for it.
CampHandler CampHandlerOf(u8 state) {
    return state < CAMP_STATE_COUNT ? CAMP_HANDLERS[state] : nullptr;
}

void InstallCampScene() {
    fieldScenes.camp = CampEntryFrame;
}

void CampEntryFrame() {
    GameGlobals& g = gameGlobals;
    graphicsDevice.BeginScene();
    DrawFieldFrame();
    u8 alpha = 0;
    // True only when the fade has ended. The field has already been drawn for this frame, so its
    // layers can now be released.
    if (StepClosingFade(g.sceneCounter, alpha)) {
        LoadCampGraphics();
        ReleaseCampRecords();
        campState = CampState{};
        g.saveFileCount = CountSaveFiles();
        g.sceneState = CAMP_MAIN_MENU;
        g.sceneFlag = CAMP_INPUT;
        // Comes after the reset of campState, which would otherwise wipe the member again.
        if (partyBlock.partyUnited == 0) campState.member = partyBlock.currentMember;
        gameLoop.currentScene = CampMenuFrame;
    }
    graphicsDevice.SetDrawMode(DRAW_MODE_2D);
    DrawFadeOverlay(alpha);
    graphicsDevice.EndScene();
}

// Returns true once the fade has ended, with sceneFlag already back at input, so the screen the
// caller switches to starts by reading keys.
bool StepCampFade(u8& alpha) {
    if (!StepClosingFade(gameGlobals.sceneCounter, alpha)) return false;
    gameGlobals.sceneFlag = CAMP_INPUT;
    return true;
}

void CampMenuFrame() {
    graphicsDevice.BeginScene();
    PadVector direction;
    u16 pressed = 0;
    ReadDirectionRepeat(&direction, &pressed);
    // Remembered before the handler runs, as that is what may change it. On a change the screen
    // words are zeroed, so the next screen does not start with values left by this one.
    u8 state = gameGlobals.sceneState;
    if (CampHandler handler = CampHandlerOf(state)) handler(direction, pressed);
    if (gameGlobals.sceneState != state)
        for (u16& word : campState.screenWords)
            word = 0;
    graphicsDevice.EndScene();
}

void CampMenuHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    u8 cursorShown = 1;
    if (g.sceneFlag == CAMP_FADE_ON) {
        if (StepCampFade(alpha)) {
            // Keys are not read during the fade, so the cursor is still on the entry that was
            // confirmed.
            if (campState.mainCursor == CAMP_ENTRY_ITEMS)
                g.sceneState = CAMP_ITEMS;
            else if (campState.mainCursor == CAMP_ENTRY_TRAVEL)
                g.sceneState = CAMP_TRAVEL;
        }
    } else if (g.sceneFlag == CAMP_FADE_BACK) {
        // The cursor stays hidden for the whole fade back; the cancel branch below hides it from
        // the first frame.
        cursorShown = 0;
        if (StepCampFade(alpha)) {
            graphicsDevice.ReleaseFontSlots();
            RebuildFieldLayers();
            gameLoop.currentScene = FieldFrame;
            // The field's slots are back: only the black of the fade's end.
            DrawFadeOverlay(alpha);
            return;
        }
    } else {
        MenuKey key = ReadMenuKey(direction, pressed, LISTEN_COLUMN);
        switch (key) {
        case MenuKey::CONFIRM:
            menu_sound::Play(menu_sound::CONFIRM);
            // Even if this changes sceneState, the menu is still drawn for this frame; the new
            // screen's handler takes over in the next.
            ConfirmEntry();
            break;
        case MenuKey::CANCEL:
            menu_sound::Play(menu_sound::CANCEL);
            g.sceneFlag = CAMP_FADE_BACK;
            cursorShown = 0;
            break;
        case MenuKey::UP:
        case MenuKey::DOWN:
            menu_sound::Play(menu_sound::CURSOR);
            StepWrapped(campState.mainCursor, MenuStep(key), CAMP_ENTRY_COUNT);
            break;
        default:
            break;
        }
    }
    DrawCampMenu(cursorShown);
    DrawFadeOverlay(alpha);
}

void DrawCampMenu(u8 cursorShown) {
    const u8 cursor = campState.mainCursor;
    screen.DrawWindowFrame(0, 0, 160, 480);
    screen.DrawWindowFrame(160, 0, 480, 328);
    screen.DrawWindowFrame(160, 328, 480, 152);
    if (cursorShown == 1) {
        // The centre line of the entry: cursor 2 gives 192, and its label is drawn between 182 and
        // 202.
        f32 y = 64.0f + 64.0f * cursor;
        DrawHighlightBar(80.0f, y, 140.0f, 24.0f, TARGET_BAR);
        DrawQuadCell(QUAD_ARROW, 24.0f, y, 16.0f, 16.0f, {0.0f, 0.0f, 0.5f, 1.0f});
    }
    const u8 rows = CampRowCount();
    // Stepped once per drawing of the menu and not once per row, so its pace does not depend on
    // the party's size.
    StepBlinkCounter();
    for (u8 row = 0; row < rows; ++row)
        DrawMemberRow(row, CampRowMember(row));
    // A member index used directly as a row, which fits a united party, where row and member are
    // the same number.
    f32 leaderRow = static_cast<f32>(ControlledMemberIf(1) & 3);
    // The arrow picture holds two marks side by side: the menu cursor uses the left half, this one
    // the right.
    DrawQuadCell(QUAD_ARROW, 360.0f, 80.0f * leaderRow + 20.0f, 16.0f, 16.0f, {0.5f, 0.0f, 0.5f, 1.0f});
    DrawCurrentProgressMarks(180.0f, 388.0f);

    // Text is drawn in one block after all the pictures, so it lies over the windows and the
    // highlight bar.
    graphicsDevice.BeginText();
    bool travel = CanMoveHere();
    for (u8 i = 0; i < CAMP_ENTRY_COUNT; ++i) {
        u32 colour = MENU_TEXT_NORMAL;
        // Tested before the cursor, so a travel entry that cannot be used stays grey even while
        // selected.
        if (i == CAMP_ENTRY_TRAVEL && !travel)
            colour = MENU_TEXT_DISABLED;
        else if (cursorShown == 1 && i == cursor)
            colour = MENU_TEXT_SELECTED;
        DrawTextIn(platform::Sjis(ENTRY_LABELS[i]), {45, 64 * i + 54, 150, 64 * i + 74}, TEXT_CENTER,
                   FONT_LARGE, colour);
    }
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_LARGE);
    for (u8 row = 0; row < rows; ++row)
        DrawMemberTexts(row, CampRowMember(row));
    u16 hours = 0, minutes = 0, seconds = 0;
    SplitPlayTime(gameGlobals.playTimeFrames, &hours, &minutes, &seconds);
    char text[128];
    // Money and play time go out as one string, with the line break in the format separating them.
    std::snprintf(text, sizeof text, platform::Sjis("所持金%14u両\nプレイ時間%6u:%02u:%02u"),
                  static_cast<unsigned>(partyBlock.money[PurseInUse()]), static_cast<unsigned>(hours),
                  static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    DrawTextIn(text, {172, 340, 628, 468}, TEXT_LEFT, FONT_SMALL);
    graphicsDevice.EndText();
}
