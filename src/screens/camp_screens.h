// The camp's screens about the members and the road: the status page of one
// member, the travel, and the tactics and formation reached through the
// battle submenu. Each is a handler of the camp's table (camp_menu.h): it
// runs its fade or its keys, draws itself and ends with its fade's black.
#pragma once

#include "base/game_globals.h"
#include "gamedata/actor.h"
#include "types.h"

// The status page of campState.member, with the records of its equipment
// loaded by the member choice. Left and right step through the members
// while the party is united; cancel fades back to the main menu and frees
// the records once the fade, which still shows them, has ended.
void StatusScreenHandler(const PadVector& direction, u16 pressed);
void DrawStatusScreen();

// The trip: while united the one destination of the map the party is on,
// while apart a panel for each of the other three characters, the one
// chosen taking control where it was left.
void TravelScreenHandler(const PadVector& direction, u16 pressed);
void DrawTravelScreen();
// The character of the apart panel under cursor 0..2: the others in
// ascending order.
u8 TravelPanelMember(u8 cursor, u8 currentMember);
// The united trip from a map: its destination and where it arrives.
struct TravelDestination {
    const char* map;
    f32 x, z;
};
TravelDestination UnitedDestination(const char* fromMap);

// A member's strategy and four ability shortcuts.
void TacticsScreenHandler(const PadVector& direction, u16 pressed);
void DrawTacticsScreen();

// The members' places in the battle formation and the leader.
void FormationScreenHandler(const PadVector& direction, u16 pressed);
void DrawFormationScreen();
// The edges of the formation square a marker stays within.
constexpr f32 FORMATION_MIN = 7.0f;
constexpr f32 FORMATION_MAX = 249.0f;
// One frame of a moving marker along one axis: held is +1, -1 or 0 for the
// held direction towards a larger value, a smaller one, or none; the
// velocity speeds up to 20 (10 units a frame) and stops at once when
// nothing is held. others are the other members' positions on this axis
// and across it (count of them), pushed off when the markers overlap. The
// position ends within the square's edges.
void StepFormationAxis(i16& velocity, f32& position, f32 across, i32 held, const f32 (*others)[2], u32 count);
