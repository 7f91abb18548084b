// The two pauses the player opens in a battle: the command menu (recovery
// items, the members' strategies, the abilities on the four shortcut
// buttons) and the choice of the member under control. While either is
// open the battle stands still.
#pragma once

#include "base/game_globals.h"
#include "battle/party_control.h"
#include "gamedata/actor.h"
#include "types.h"

// BattleMenuState::topChoice
constexpr u16 MENU_ITEM = 0;
constexpr u16 MENU_STRATEGY = 1;
constexpr u16 MENU_ABILITY = 2;
constexpr u16 MENU_COMMANDS = 3;

// A shortcut slot is four bits, 15 meaning empty, so the list offers at
// most this many abilities.
constexpr u8 SHORTCUT_ABILITY_LIMIT = 15;

// While the party is united the stick steps the index through the members
// 0..3 with wrap-around; a split party has no one else to choose.
void CycleSelector(PadVector stick, u16* index);

// One frame of the command menu's input (the stick with menu repeat and the
// newly pressed buttons); true when the menu closes and the battle goes on.
bool StepCommandMenu(PadVector stick, u16 pressed);
// One frame of the member selection's input; true when it closes.
bool StepMemberSelect(PadVector stick, u16 pressed);

// The number of usable items the menu offers, and the effect byte and
// percentage of the one under the cursor read into the menu state.
u8 UsableItemCount();
void LoadItemEffects(u8 n);

// The shortcut slot's ability index, 15 when empty or when it names no
// ability the member has.
u8 GetShortcut(const PartyMember* member, u8 slot);
void SetShortcut(PartyMember* member, u8 slot, u8 index);
// Rows of the ability list: the clearing row and the abilities a shortcut
// can hold.
u8 AbilityListRows(const PartyMember* member);

// An ability the member knows but has not the AP or ammunition for.
constexpr u32 ABILITY_TEXT_UNUSABLE = 0xFFFF0000u;
// The colour of entry index of the member's ability list in a menu: the
// selected colour under the cursor, emptyColor for no entry (15, or past
// the list), grey when the member's weapon cannot use it, red when it
// cannot be used now, else white.
u32 AbilityColor(const PartyMember& member, u8 index, bool selected, u32 emptyColor);
// The entry's name and AP cost by format (a %s and a %u); for no entry,
// the CP932 of none and 0.
void FormatAbility(char* line, u32 size, const char* format, const PartyMember& member, u8 index,
                   const char* none);

// The scenes, installed by the battle frame and handing back to it.
void BattleCommandMenuFrame();
void BattleMemberSelectFrame();
