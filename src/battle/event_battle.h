// The event command that starts a scripted battle: the encounter's mosaic,
// then the battle of placement "p_%03u" at one level, with its own music,
// on the background of the player's cell.
#pragma once

#include "field/event_interpreter.h"
#include "types.h"

constexpr u8 EVCMD_BATTLE = 8;

// Bytes: 0 the battle may be lost, 1 the command index a lost battle goes
// on at, 2 the placement number, 3 the enemies' level, 5 the music track.
u8 StartEventBattle(const u8* rawBlock);
void RegisterEventBattleCommand(EventInterpreter* interpreter);
