// The shows that stop the battle for everybody else: the turns of the
// screen-wide attacks registered in the last battle frame, whose damage is
// summed per combatant and lands when the last turn ends; and the
// transformation of a fallen boss into its next form.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// Registration, from an action routine in the battle frame.
void BeginScreenAttack(const Actor* actor);
// Damage for one victim, summed until the screen attacks end; a member's
// attack puts the closing camera on that member. Damage 0 still marks the
// victim.
void AddScreenAttack(i32 damage, u8 attackerSlot, u8 targetSlot);
// The hand-over at the end of a battle frame that registered screen-wide
// attacks: no sums yet, the first turn is slot 0's, and the scene runs.
void StartScreenAttacks();
// Forgets registrations that will never play (the battle was decided in the
// frame that made them).
void ClearScreenAttacks();

void ScreenAttackFrame();
void BossTransformFrame();

// The next form of a fallen boss by its behaviour type, and its level; the
// trio's final form is BOSS_TRIO_FORM.
const char* NextBossForm(u8 behaviourType, u8* level);
constexpr const char* BOSS_TRIO_FORM = "m_23";
constexpr u8 BOSS_TRIO_LEVEL = 80;

// The new form takes over at this frame of the burst; the scene ends at
// twice it.
constexpr u8 BOSS_REBUILD_FRAME = 50;

// Fills battleScenes with the battle's pausing scenes and the
// transformation.
void InstallBattleScenes();
