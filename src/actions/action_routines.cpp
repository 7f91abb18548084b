#include "actions/action_routines.h"

#include "actions/ability_table.h"
#include "actions/basic_attacks.h"
#include "actions/melee_abilities.h"
#include "battle/action_dispatch.h"
#include "platform/encoding.h"

void InstallActionRoutines() {
    ActionDispatch& d = actionDispatch;
    d.basicAttacks[0] = BasicAttackMelee;
    d.basicAttacks[1] = BasicAttackMelee;
    d.basicAttacks[2] = BasicAttackGun;
    d.basicAttacks[3] = BasicAttackBeam;
    d.basicAttacks[4] = BasicAttackCannon;
    for (u8 kind = 5; kind < BASIC_ATTACK_KINDS; ++kind)
        d.basicAttacks[kind] = EnemyMeleeAttackOfKind(kind);
    d.abilities[0] = AbilityRoutine00;
    d.abilityCost = AbilityCostOf;
    // The texts are converted here, once, so that no battle frame does it.
    AbilityStatus status;
    for (u8 id = 0; id < ABILITY_COUNT; ++id)
        GetAbilityStatus(&status, id);
    u32 count = 0;
    const MeleeAbilityRow* rows = MeleeAbilityRows(&count);
    for (u32 i = 0; i < count; ++i)
        platform::Sjis(rows[i].name);
}
