/*
 * Runs the panels laid over the camp's main menu and passes the save and load states on to the
 * save screen. While sceneFlag is CAMP_FADE_ON a panel's handler reads no keys, steps the fade and
 * switches when it ends; otherwise PanelConfirmed deals with sounds, cursor and cancel and reports
 * a confirm for the handler to act on. The main menu is drawn first, the panel over it and the
 * black last. campState.subCursor changes its meaning on the way: a row in the two submenus, the
 * state to enter in the member choice.
 */
#include <cstdio>

#include "base/shell_globals.h"
#include "field/event_interpreter.h"
#include "gamedata/actor.h"
#include "graphics/graphics_device.h"
#include "graphics/screen.h"
#include "platform/encoding.h"
#include "screens/camp_menu.h"
#include "screens/camp_records.h"
#include "screens/menu_kit.h"
#include "screens/save_load_screen.h"
#include "screens/save_session.h"
#include "screens/screen_helpers.h"
#include "screens/title.h"

namespace {

using namespace camp_slot;

constexpr u8 BATTLE_TACTICS = 0;
constexpr u8 BATTLE_FORMATION = 1;
constexpr u8 SYSTEM_SAVE = 0;
constexpr u8 SYSTEM_LOAD = 1;
constexpr u8 SYSTEM_ENTRIES = 3;
constexpr u16 TITLE_YES = 0;

bool SaveAllowed() {
    return eventInterpreter.IsSavePoint(0);
}

bool LoadAllowed() {
    return gameGlobals.saveFileCount != 0;
}

// A label of a panel in the large font: disabled, under the cursor, or
// plain.
void DrawEntry(const char* label, Rect rect, bool selected, bool enabled = true) {
    // Disabled wins over selected, so an entry that cannot be used keeps its disabled colour even
    // with the bar on it.
    u32 colour = !enabled ? MENU_TEXT_DISABLED : selected ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL;
    DrawTextIn(platform::Sjis(label), rect, TEXT_CENTER, FONT_LARGE, colour);
}

void DrawBattleSubmenu() {
    u8 cursor = campState.subCursor;
    DrawFadeOverlay(CAMP_PANEL_DIM);
    screen.DrawWindowFrame(168, 224, 96, 96);
    // The bar is placed by its centre: cursor 1 gives y 288, the middle of the second label's 278
    // to 298.
    DrawHighlightBar(216.0f, 32.0f * cursor + 256.0f, 80.0f, 24.0f, TARGET_BAR);
    graphicsDevice.BeginText();
    DrawEntry("作戦", {168, 246, 264, 266}, cursor == BATTLE_TACTICS);
    DrawEntry("隊列", {168, 278, 264, 298}, cursor == BATTLE_FORMATION);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_LARGE);
    graphicsDevice.EndText();
}

void DrawSystemSubmenu() {
    u8 cursor = campState.subCursor;
    DrawFadeOverlay(CAMP_PANEL_DIM);
    screen.DrawWindowFrame(168, 352, 128, 128);
    DrawHighlightBar(232.0f, 32.0f * cursor + 384.0f, 112.0f, 24.0f, TARGET_BAR);
    const char* const labels[SYSTEM_ENTRIES] = {"セーブ", "ロード", "タイトル"};
    const bool enabled[SYSTEM_ENTRIES] = {SaveAllowed(), LoadAllowed(), true};
    graphicsDevice.BeginText();
    for (u8 i = 0; i < SYSTEM_ENTRIES; ++i)
        DrawEntry(labels[i], {168, 32 * i + 374, 296, 32 * i + 394}, i == cursor, enabled[i]);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_LARGE);
    graphicsDevice.EndText();
}

void DrawReturnToTitle() {
    u16 cursor = campState.screenWords[0];
    screen.DrawWindowFrame(0, 204, 640, 72);
    // The bar's centre is x 192 or 448, the middles of the answers' boxes, 144 to 240 and 400 to
    // 496.
    DrawHighlightBar(256.0f * cursor + 192.0f, 252.0f, 128.0f, 24.0f, TARGET_BAR);
    graphicsDevice.BeginText();
    DrawTextIn(platform::Sjis("タイトルに戻りますか？"), {12, 220, 628, 236}, TEXT_CENTER, FONT_SMALL,
               MENU_TEXT_NORMAL);
    DrawTextIn(platform::Sjis("いいよ"), {144, 244, 240, 260}, TEXT_CENTER, FONT_SMALL,
               cursor == TITLE_YES ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL);
    DrawTextIn(platform::Sjis("ヤダ！"), {400, 244, 496, 260}, TEXT_CENTER, FONT_SMALL,
               cursor != TITLE_YES ? MENU_TEXT_SELECTED : MENU_TEXT_NORMAL);
    SetFontColorArgb(MENU_TEXT_NORMAL, FONT_SMALL);
    graphicsDevice.EndText();
}

void DrawMemberChoice() {
    // With the party apart there is a single row, so the bar stays on row 0 whichever member is in
    // control. United, member 3 puts its centre at 80 * 3 + 44 = 284.
    f32 row = partyBlock.partyUnited == 1 ? static_cast<f32>(campState.member) : 0.0f;
    DrawHighlightBar(400.0f, 80.0f * row + 44.0f, 472.0f, 80.0f, TARGET_BAR);
}

// Opens the save list, or the load list, over the camp. A list with no rows
// (a load offered by a count the files no longer match) closes the submenu
// and ends the session, so that the next save starts clean.
void OpenSaveScreen(bool loadMode) {
    if (BeginSaveLoad(loadMode)) {
        UseSaveScreenSlots(SAVE_SCREEN);
        gameGlobals.sceneFlag = CAMP_FADE_ON;
        return;
    }
    ReleaseSaveSession();
    // LoadAllowed goes by this count, so the recount disables the load entry once no file is left.
    gameGlobals.saveFileCount = CountSaveFiles();
    gameGlobals.sceneState = CAMP_MAIN_MENU;
}

// One frame of a panel's keys: cancel goes back to the main menu at once,
// a direction listened to steps cursor round count entries. True for a
// confirm, after its sound.
template <class Cursor>
bool PanelConfirmed(const PadVector& direction, u16 pressed, u8 listen, Cursor& cursor, u32 count) {
    MenuKey key = ReadMenuKey(direction, pressed, listen);
    switch (key) {
    case MenuKey::CONFIRM:
        menu_sound::Play(menu_sound::CONFIRM);
        return true;
    case MenuKey::CANCEL:
        menu_sound::Play(menu_sound::CANCEL);
        // The state has already changed when false is returned, so a caller has to look at
        // sceneState again before it draws its panel.
        gameGlobals.sceneState = CAMP_MAIN_MENU;
        return false;
    case MenuKey::NONE:
        return false;
    default:
        menu_sound::Play(menu_sound::CURSOR);
        // The cursor wraps at both ends: with count 3, a step down from 2 lands on 0 and a step up
        // from 0 on 2.
        StepWrapped(cursor, MenuStep(key), count);
        return false;
    }
}

} // namespace

void BattleSubmenuHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    if (g.sceneFlag == CAMP_FADE_ON) {
        // Formation is the one entry that starts a fade in this state, so the target needs no look
        // at the cursor.
        if (StepCampFade(alpha)) g.sceneState = CAMP_FORMATION;
    } else if (PanelConfirmed(direction, pressed, LISTEN_COLUMN, campState.subCursor, 2)) {
        if (campState.subCursor == BATTLE_FORMATION) {
            if (CampHandlerOf(CAMP_FORMATION)) g.sceneFlag = CAMP_FADE_ON;
        } else if (CampHandlerOf(CAMP_TACTICS)) {
            // Tactics needs a member first. From here on subCursor is no row any more:
            // MemberChoiceHandler enters the state it holds when its own fade ends.
            g.sceneState = CAMP_CHOOSE_MEMBER;
            campState.subCursor = CAMP_TACTICS;
        }
    }
    DrawCampMenu(1);
    // A cancel or a choice above may have left this state; the panel is then gone in this same
    // frame, with the main menu still drawn.
    if (g.sceneState == CAMP_BATTLE_MENU) DrawBattleSubmenu();
    DrawFadeOverlay(alpha);
}

void SystemSubmenuHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    if (g.sceneFlag == CAMP_FADE_ON) {
        // No key is read during the fade, so subCursor still holds the entry that started it. The
        // title entry never gets here, as it changes the state without a fade.
        if (StepCampFade(alpha)) g.sceneState = campState.subCursor == SYSTEM_SAVE ? CAMP_SAVE : CAMP_LOAD;
    } else if (PanelConfirmed(direction, pressed, LISTEN_COLUMN, campState.subCursor, SYSTEM_ENTRIES)) {
        // A disabled entry sounds as confirmed and does nothing.
        if (campState.subCursor == SYSTEM_SAVE) {
            if (SaveAllowed()) OpenSaveScreen(false);
        } else if (campState.subCursor == SYSTEM_LOAD) {
            if (LoadAllowed()) OpenSaveScreen(true);
        } else { // the title
            g.sceneState = CAMP_TO_TITLE;
        }
    }
    DrawCampMenu(1);
    if (g.sceneState == CAMP_SYSTEM_MENU) DrawSystemSubmenu();
    // The question opens over the same dimming in the next frame.
    DrawFadeOverlay(g.sceneState == CAMP_TO_TITLE ? CAMP_PANEL_DIM : alpha);
}

void SaveLoadHandler(const PadVector& direction, u16 pressed) {
    u8 result = SaveLoadScreenFrame(direction, pressed);
    // A load has stored the scene that resumes the loaded game.
    if (result & (SAVE_EXIT_CANCELLED | SAVE_EXIT_SAVED)) {
        // A save may have written the first file, and the load entry is enabled by this count.
        gameGlobals.saveFileCount = CountSaveFiles();
        gameGlobals.sceneState = CAMP_MAIN_MENU;
    }
}

void ReturnToTitleHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u16& cursor = campState.screenWords[0];
    u8 alpha = 0;
    if (g.sceneFlag == CAMP_FADE_ON) {
        if (StepCampFade(alpha)) {
            gameLoop.currentScene = SetupTitleScene;
            // Leaves without drawing the camp, since the title scene has taken its place.
            return;
        }
    } else if (PanelConfirmed(direction, pressed, LISTEN_ROW, cursor, 2)) {
        if (cursor == TITLE_YES)
            g.sceneFlag = CAMP_FADE_ON;
        else
            g.sceneState = CAMP_MAIN_MENU;
    }
    DrawCampMenu(1);
    // The question goes as soon as the fade runs.
    if (g.sceneCounter == 0) {
        // In the frame of the confirm sceneFlag is already CAMP_FADE_ON but the counter has not
        // moved yet, so the question is still drawn once more.
        DrawFadeOverlay(CAMP_PANEL_DIM);
        DrawReturnToTitle();
    } else {
        DrawFadeOverlay(alpha);
    }
}

void MemberChoiceHandler(const PadVector& direction, u16 pressed) {
    GameGlobals& g = gameGlobals;
    u8 alpha = 0;
    // Apart, the directions are not listened to, so campState.member stays on the member it
    // already holds.
    u8 members = partyBlock.partyUnited == 1 ? LISTEN_VERTICAL : 0;
    if (g.sceneFlag == CAMP_FADE_ON) {
        if (StepCampFade(alpha)) {
            // Whoever opens the choice must have put a camp state into subCursor, as the battle
            // submenu does with CAMP_TACTICS.
            g.sceneState = campState.subCursor;
            // The equipment and status screens open on the member's records.
            if (g.sceneState == CAMP_EQUIPMENT || g.sceneState == CAMP_STATUS) LoadEquippedItemRecords();
            // Called without a slot, so the preview starts from the equipment the member wears
            // now.
            if (g.sceneState == CAMP_EQUIPMENT) RefreshEquipPreview();
        }
    } else if (PanelConfirmed(direction, pressed, LISTEN_BUTTONS | members, campState.member, PARTY_SIZE)) {
        g.sceneFlag = CAMP_FADE_ON;
    }
    DrawCampMenu(1);
    if (g.sceneState == CAMP_CHOOSE_MEMBER) DrawMemberChoice();
    DrawFadeOverlay(alpha);
}
