// How the enemies act: each enemy's behaviour type picks one of twenty
// routines of fixed rules, or the default behaviour of four moods weighed by
// the enemy's level. A routine is called once per frame for an enemy that
// is idle or whose action runs detached, and answers true only when it
// started an action.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// The slot value that names the basic attack where an ability slot is
// passed.
constexpr u8 ACTION_SLOT_BASIC = 0x80;
// Abilities that form a combo: comboStep 1, 2 and 3 after one of them.
constexpr u8 COMBO_FIRST_ABILITY = 53;
constexpr u8 COMBO_LAST_ABILITY = 55;

// Behaviour types 1..20 have their own routines; any other is the default.
constexpr u8 BEHAVIOUR_TYPE_COUNT = 20;

// Moods of the default behaviour, kept in AiWork.
constexpr i32 MOOD_STAND = 0;
constexpr i32 MOOD_WANDER = 1;
constexpr i32 MOOD_FACE = 2;
constexpr i32 MOOD_ATTACK = 3;

using BehaviourRoutine = bool (*)(EnemyActor* enemy);

// The frame of enemy slot 0..7: faces the target after a start, drops the
// target otherwise.
void RunEnemyBehaviour(u8 enemy);
// The routine of a behaviour type.
BehaviourRoutine BehaviourOfType(u8 type);

bool RunDefaultBehaviour(EnemyActor* enemy);

// Ability entry slot, or the basic attack for 0x80, on the current target;
// notes the combo step of the entry.
bool UseActionSlot(EnemyActor* enemy, u8 slot);
// Ability 0 on a member drawn from those neither paralysed nor bound.
bool UseFirstAbilityOnRandomMember(EnemyActor* enemy);
// A member with HP whose target is the slot, drawn evenly; -1 for none.
i32 PickAttackerOf(u8 slot);

// Weighted draws without replacement over the basic attack and the
// abilities, with the weight tables of behaviour types 17 to 20.
bool TryWeightedActionType17(EnemyActor* enemy, u8 set);
bool TryWeightedActionType18(EnemyActor* enemy, u8 set);
bool TryWeightedActionType19(EnemyActor* enemy, u8 a, u8 b);
bool TryWeightedActionType20(EnemyActor* enemy, u8 a, u8 b);
