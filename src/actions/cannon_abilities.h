// The enemies' heavy guns: the cannon (a shell at the nearest member in
// front, then an explosion at that member), the vulcan (five shots, one a
// loop of its motion), the photon cannon (a charge, then a bare explosion
// at the nearest member in front) and the missile (a model with a burning
// tail that flies at the target and explodes on contact). Their damage
// comes from fixed attack values, but the photon cannon's from the caster's
// psychic power. Each is a routine of its own on the shared steps and the
// blast engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The missile in flight: its position and its change of height and depth a
// frame, kept as f32 in scratch words 0..4.
struct MissileFlight {
    f32 x, y, z;
    f32 dy, dz;
};
MissileFlight LoadMissile(const Actor* actor);
void StoreMissile(Actor* actor, const MissileFlight& m);

// The missile's phases.
constexpr i32 MISSILE_LAUNCHING = 1;
constexpr i32 MISSILE_IN_FLIGHT = 2;
constexpr i32 MISSILE_BLAST = 3;
constexpr i32 MISSILE_LINGER = 4;

// The install list of the cannon and missile abilities.
std::span<const RoutineEntry> CannonAbilityRoutines();
