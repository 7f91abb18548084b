// Starting and running actions. Control, strategies and behaviours start an
// action with PerformAction, which tests the costs and picks the routine; the
// scenes keep it going with RunActionRoutine. The routines themselves, and
// the ability table that gives the costs, plug into actionDispatch.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// The action byte: bit 7 set starts the basic attack of Actor::attackKind,
// clear an ability id 0..80.
constexpr u8 ACTION_BASIC_ATTACK = 0x80;
constexpr u8 ABILITY_COUNT = 81;
// Attack kinds 0..14 have a basic attack; 15 and above start nothing.
constexpr u8 BASIC_ATTACK_KINDS = 15;

// AbilityCost::targetKind: the ability needs and spends the weapon's
// ammunition.
constexpr u8 ABILITY_WEAPON_TECHNIQUE = 0x02;

// What starting an ability costs, as the ability table gives it.
struct AbilityCost {
    u16 apCost;
    u8 targetKind;
};

// AbilityStatus::targetKind, beside ABILITY_WEAPON_TECHNIQUE.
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

// The routines the actions are made of. A null routine starts nothing.
struct ActionDispatch {
    // By attack kind: 0 and 1 the bare-hand and sword attack, 2 the gun, 3
    // the beam, 4 the cannon, 5..14 the enemies' own melee attacks.
    ActionRoutine basicAttacks[BASIC_ATTACK_KINDS];
    // By ability id.
    ActionRoutine abilities[ABILITY_COUNT];
    // The cost of an ability id; null counts every ability as free and as
    // no weapon technique.
    AbilityCost (*abilityCost)(u8 id);
    // Fills out with the row of an ability id and returns it; null leaves
    // every ability nameless, free and open to every weapon.
    AbilityStatus* (*abilityStatus)(AbilityStatus* out, u8 id);
};

extern ActionDispatch actionDispatch;

// Whether an id is on the fixed list of the weapon techniques, or on the
// list of the other abilities; an id on neither is never started.
bool IsWeaponTechniqueId(u8 id);
bool IsOtherAbilityId(u8 id);

// The ability table's row of id through actionDispatch.abilityStatus.
AbilityStatus* AbilityStatusOf(AbilityStatus* out, u8 id);
bool IsAbilityForWeaponKind(const Actor* actor, const AbilityStatus* status);
// Enough AP, and ammunition for a weapon technique; usableBy is not looked at.
bool CanUseAbilityNow(const Actor* actor, const AbilityStatus* status);

// 0 while an action runs (nothing changes); otherwise the result of the
// routine's start call. An action not started leaves the actor standing.
u8 PerformAction(Actor* actor, u8 action);

// One frame of the running action, if any: the stored routine is called
// only while ACTION_STARTED is set.
void RunActionRoutine(Actor* actor);
