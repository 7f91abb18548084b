// Who decides what a combatant does next in the battle frame: the player
// for the controlled member, the strategies for the other members, the
// behaviours for the enemies. Each is called for an idle combatant (or one
// whose running action is detached) and starts actions through
// PerformAction.
//
// These are the plain versions the battle runs on for now: the player's
// member walks with the stick and swings its basic attack on the confirm
// button; the other members and the enemies go for the nearest opponent
// with their basic attacks, with a short breath between blows.
#pragma once

#include "types.h"

void ControlPlayerMember();
void AutoControlPartyMember(u8 member);
void RunEnemyBehaviour(u8 enemy);
