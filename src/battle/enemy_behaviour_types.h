// The twenty typed enemy behaviours, by behaviour type 1..20.
#pragma once

#include "battle/enemy_behaviour.h"

// Declares one routine for each enemy behaviour type and gathers them in a table, so that a type
// number leads to its code without a switch. Each routine takes the acting enemy and answers with
// a bool, and all share this signature because the table stores them as BehaviourRoutine values. A
// new type needs both a declaration and a table entry at the matching place.
bool RunMeleeAndRangedBehaviour(EnemyActor* enemy);
bool RunWoundedTargetAbilityBehaviour(EnemyActor* enemy);
bool RunWoundedTargetStrikeBehaviour(EnemyActor* enemy);
bool RunComboFighterBehaviour(EnemyActor* enemy);
bool RunCrowdBurstBehaviour(EnemyActor* enemy);
bool RunCounterBehaviour(EnemyActor* enemy);
// Types 7, 8, 9 and 13, 14, 15 are the first forms of transforming bosses,
// 10, 11 and 12 the boss trio.
bool RunLaneSniperBehaviour(EnemyActor* enemy);
bool RunHuntWeakestBehaviour(EnemyActor* enemy);
bool RunLaneGunnerBehaviour(EnemyActor* enemy);
bool RunStrikerBehaviour(EnemyActor* enemy);
bool RunRandomAbilityBehaviour(EnemyActor* enemy);
bool RunSecondAbilityBehaviour(EnemyActor* enemy);
bool RunRangeBandCasterBehaviour(EnemyActor* enemy);
bool RunLaneCasterBehaviour(EnemyActor* enemy);
bool RunLaneStrikerBehaviour(EnemyActor* enemy);
bool RunLongRangeCasterBehaviour(EnemyActor* enemy);
bool RunWeightedActionBehaviour(EnemyActor* enemy);
bool RunLevelWeightedBehaviour(EnemyActor* enemy);
bool RunSixActionBehaviour(EnemyActor* enemy);
bool RunGuardingBehaviour(EnemyActor* enemy);

// The order is the contract: types count from 1 and entries from 0, so type 7 is entry 6,
// RunLaneSniperBehaviour. Swapping two entries changes which types run them.
inline constexpr BehaviourRoutine TYPED_BEHAVIOURS[BEHAVIOUR_TYPE_COUNT] = {
    RunMeleeAndRangedBehaviour,      RunWoundedTargetAbilityBehaviour,
    RunWoundedTargetStrikeBehaviour, RunComboFighterBehaviour,
    RunCrowdBurstBehaviour,          RunCounterBehaviour,
    RunLaneSniperBehaviour,          RunHuntWeakestBehaviour,
    RunLaneGunnerBehaviour,          RunStrikerBehaviour,
    RunRandomAbilityBehaviour,       RunSecondAbilityBehaviour,
    RunRangeBandCasterBehaviour,     RunLaneCasterBehaviour,
    RunLaneStrikerBehaviour,         RunLongRangeCasterBehaviour,
    RunWeightedActionBehaviour,      RunLevelWeightedBehaviour,
    RunSixActionBehaviour,           RunGuardingBehaviour,
};
