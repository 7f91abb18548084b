// The fixed properties of the 81 abilities (0..34 the party's, 35..80 the
// enemies'), handed out one record at a time, and the two tests the menus,
// the strategies and the battle make before an ability may start.
#pragma once

#include "battle/action_dispatch.h"
#include "gamedata/actor.h"
#include "types.h"

// Fills out from the row of id and returns it. An id past the table writes
// "err_ablt_getst.txt" beside the game, beeps and closes the game; the
// record then has an empty name and every number 0.
AbilityStatus* GetAbilityStatus(AbilityStatus* out, u8 id);

// The name of id as CP932, the one an ability announces; empty for an id
// past the table (which takes GetAbilityStatus's error path).
const char* AbilityNameOf(u8 id);

// The battle's view of a row. An unknown id takes GetAbilityStatus's error
// path and is then free and no technique, with no routine to start.
AbilityCost AbilityCostOf(u8 id);
