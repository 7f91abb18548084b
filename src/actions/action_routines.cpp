/*
 * Fills the battle's global dispatch table with function pointers, so an attack kind or ability id
 * leads by plain indexing to its routine. Each group of actions supplies its own list of id and
 * routine pairs, which are copied in here.
 */
#include "actions/action_routines.h"

#include "actions/ability_table.h"
#include "actions/basic_attacks.h"
#include "actions/beam_abilities.h"
#include "actions/cannon_abilities.h"
#include "actions/dash_abilities.h"
#include "actions/enemy_screen_wide_abilities.h"
#include "actions/gun_abilities.h"
#include "actions/leap_abilities.h"
#include "actions/melee_abilities.h"
#include "actions/party_wide_abilities.h"
#include "actions/screen_wide_abilities.h"
#include "actions/sphere_abilities.h"
#include "actions/target_strike_abilities.h"
#include "actions/teleport_abilities.h"
#include "actions/thrown_abilities.h"
#include "actions/wave_abilities.h"
#include "battle/action_dispatch.h"

void InstallActionRoutines() {
    ActionDispatch& d = actionDispatch;
    // The id is the attack kind: kinds 0 and 1 both get BasicAttackMelee, and kind 4 gets
    // BasicAttackCannon.
    for (auto list : {WeaponAttackRoutines(), EnemyBlowRoutines()})
        for (const RoutineEntry& e : list)
            d.basicAttacks[e.id] = e.routine;
    // Ids index the table directly, and if two lists share one, the later list wins.
    for (auto list :
         {MeleeAbilityRoutines(), WaveAbilityRoutines(), BeamAbilityRoutines(), GunAbilityRoutines(),
          CannonAbilityRoutines(), PartyWideAbilityRoutines(), LeapAbilityRoutines(), DashAbilityRoutines(),
          ThrownAbilityRoutines(), TargetStrikeAbilityRoutines(), SphereAbilityRoutines(),
          TeleportAbilityRoutines(), EnemyScreenAttackRoutines(), ScreenWideAbilityRoutines()})
        for (const RoutineEntry& e : list)
            d.abilities[e.id] = e.routine;
    d.abilityCost = AbilityCostOf;
    d.abilityStatus = GetAbilityStatus;
    // The texts are converted here, once, so that no battle frame does it.
    AbilityStatus status;
    // The status itself is discarded. ABILITY_COUNT must stay below 256, or the u8 id wraps to 0
    // and the loop never ends.
    for (u8 id = 0; id < ABILITY_COUNT; ++id)
        GetAbilityStatus(&status, id);
}
