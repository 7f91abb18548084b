// The camp: the full-screen menu the menu button opens from the walk, with
// its main menu, its small panels (the battle and system submenus, the
// member choice, the return to the title) and the screens it leads to.
//
// For the camp's screens:
// - The camp state is gameGlobals.sceneState (CAMP_...), the fade phase
//   gameGlobals.sceneCounter, and gameGlobals.sceneFlag is CAMP_INPUT,
//   CAMP_FADE_ON (fading towards another screen) or CAMP_FADE_BACK
//   (fading back to the main menu, or from it to the field).
// - A screen is a CampHandler in the camp's table of handlers (camp_menu.cpp).
//   The frame is begun and ended around it, with direction and pressed read
//   with menu repeat. It runs its fade (StepCampFade, switching in the
//   frame that returns true) or its input, draws itself
//   and ends with DrawFadeOverlay of its alpha. It may keep its working
//   values in campState.screenWords, which are all 0 when it starts.
// - A camp state without a handler is a screen still to come: the entries
//   leading to it only play the confirm sound.
// - Graphics: camp_slot (scene_slots.h).
#pragma once

#include "base/game_globals.h"
#include "types.h"

// gameGlobals.sceneState while the camp runs.
constexpr u8 CAMP_MAIN_MENU = 0;
constexpr u8 CAMP_ITEMS = 1;
constexpr u8 CAMP_EQUIPMENT = 2;
constexpr u8 CAMP_STATUS = 3;
constexpr u8 CAMP_BATTLE_MENU = 4;
constexpr u8 CAMP_TRAVEL = 5;
constexpr u8 CAMP_SYSTEM_MENU = 6;
constexpr u8 CAMP_TACTICS = 7;
constexpr u8 CAMP_FORMATION = 8;
constexpr u8 CAMP_SAVE = 9;
constexpr u8 CAMP_LOAD = 10;
constexpr u8 CAMP_TO_TITLE = 11;
constexpr u8 CAMP_CHOOSE_MEMBER = 12;
constexpr u8 CAMP_STATE_COUNT = 13;

// gameGlobals.sceneFlag while the camp runs.
constexpr u8 CAMP_INPUT = 0;
constexpr u8 CAMP_FADE_ON = 1;
constexpr u8 CAMP_FADE_BACK = 2;

// campState.mainCursor
constexpr u8 CAMP_ENTRY_ITEMS = 0;
constexpr u8 CAMP_ENTRY_EQUIPMENT = 1;
constexpr u8 CAMP_ENTRY_STATUS = 2;
constexpr u8 CAMP_ENTRY_BATTLE = 3;
constexpr u8 CAMP_ENTRY_TRAVEL = 4;
constexpr u8 CAMP_ENTRY_SYSTEM = 5;
constexpr u8 CAMP_ENTRY_COUNT = 6;

// The dimming under the camp's panels.
constexpr u8 CAMP_PANEL_DIM = 96;

using CampHandler = void (*)(const PadVector& direction, u16 pressed);

// Makes the field's menu button open the camp.
void InstallCampScene();

// The scene routines: the fade from the field and the camp's frame.
void CampEntryFrame();
void CampMenuFrame();

// One frame of the camp's fade (CAMP_FADE_ON or CAMP_FADE_BACK) on
// sceneCounter, alpha its black: true in the frame it ends, with sceneFlag
// back at CAMP_INPUT, the frame in which the screen switches.
bool StepCampFade(u8& alpha);

// The handler of a camp state; null for a state above 12 or a screen still
// to come.
CampHandler CampHandlerOf(u8 state);

// The members a camp screen shows in its rows or panels: all four while the
// party is united (row i shows member i), else the character in control
// alone.
u8 CampRowCount();
u8 CampRowMember(u8 row);

// The main menu (state CAMP_MAIN_MENU) and its drawing, also under every
// panel with the cursor shown.
void CampMenuHandler(const PadVector& direction, u16 pressed);
void DrawCampMenu(u8 cursorShown);

// The panels over the main menu.
void BattleSubmenuHandler(const PadVector& direction, u16 pressed);
void SystemSubmenuHandler(const PadVector& direction, u16 pressed);
void SaveLoadHandler(const PadVector& direction, u16 pressed);
void ReturnToTitleHandler(const PadVector& direction, u16 pressed);
void MemberChoiceHandler(const PadVector& direction, u16 pressed);
