// The leaps: the actor leaves the ground and strikes on the way down. Two
// enemy drops vanish upward and fall onto the spot where their target
// stands, wherever it is; one enemy cuts twice, rises where it stands and
// falls, leaving a spreading mark; the party's leap flies in an arc that
// lands beside its target and strikes whatever enemy it meets coming down.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The height the drops fall from.
constexpr f32 LEAP_HEIGHT = 350;

// The install list of the leap abilities.
std::span<const RoutineEntry> LeapAbilityRoutines();
