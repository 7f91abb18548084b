// The fixed properties of the 81 abilities (0..34 the party's, 35..80 the
// enemies'), handed out one record at a time, and the two tests the menus,
// the strategies and the battle make before an ability may start.
#pragma once

#include "battle/action_dispatch.h"
#include "gamedata/actor.h"
#include "types.h"

// AbilityStatus::targetKind; ABILITY_WEAPON_TECHNIQUE (0x02) is the battle's.
constexpr u8 ABILITY_SCREEN_WIDE = 0x01;
// AbilityStatus::usableBy values that open an ability to every actor.
constexpr u8 USABLE_BY_ANYONE = 0x00;
constexpr u8 USABLE_BY_EVERYONE = 0x10;
// Ids below this are the party's; they carry a description.
constexpr u8 FIRST_ENEMY_ABILITY = 35;

struct AbilityStatus {
    const char* name;        // CP932; empty (never null) in the record of an unknown id
    const char* description; // CP932 lines split by '\n'; null from id 35 on
    u8 usableBy;             // bit k: weapon kind k (0..3)
    u8 targetKind;
    u16 apCost;
    u16 elementMask; // bit (8 - e) for element e; nothing reads it
};

// Fills out from the row of id and returns it. An id past the table writes
// "err_ablt_getst.txt" beside the game, beeps and closes the game; the
// record then has an empty name and every number 0.
AbilityStatus* GetAbilityStatus(AbilityStatus* out, u8 id);

// The name of id as CP932, the one an ability announces; empty for an id
// past the table (which takes GetAbilityStatus's error path).
const char* AbilityNameOf(u8 id);

bool IsAbilityForWeaponKind(const Actor* actor, const AbilityStatus* status);
// Enough AP, and ammunition for a weapon technique; usableBy is not looked at.
bool CanUseAbilityNow(const Actor* actor, const AbilityStatus* status);

// The battle's view of a row. An unknown id takes GetAbilityStatus's error
// path and is then free and no technique, with no routine to start.
AbilityCost AbilityCostOf(u8 id);
