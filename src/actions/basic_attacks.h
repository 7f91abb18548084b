// The basic attacks: what an actor does with an action byte whose bit 7 is
// set, one routine per attack kind. Kinds 0 to 3 are the party's weapon
// kinds (bare hands, sword, gun, beam), 4 a cannon only enemies carry; their
// geometry comes from the actor's reach and hit key frame. Kinds 5 to 14
// are the enemies' own blows, whose shapes are fixed per kind.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "actions/beam_engine.h"
#include "gamedata/actor.h"
#include "types.h"

u8 BasicAttackMelee(Actor* actor);  // kinds 0 and 1
u8 BasicAttackGun(Actor* actor);    // kind 2
u8 BasicAttackBeam(Actor* actor);   // kind 3
u8 BasicAttackCannon(Actor* actor); // kind 4

// The basic beam's frame counts in lastKeyFrame, its muzzle in scratch
// words 0..2.
BeamWords BasicBeamWordsOf(Actor* actor);
BeamReadWords BasicBeamWordsOf(const Actor* actor);

// The install lists by attack kind: kinds 0..4, and the enemies' 5..14.
std::span<const RoutineEntry> WeaponAttackRoutines();
std::span<const RoutineEntry> EnemyBlowRoutines();

// The routine of an enemy attack kind 5..14; null for any other kind.
ActionRoutine EnemyMeleeAttackOfKind(u8 kind);
