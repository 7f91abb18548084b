// A skirmish of four members and eight enemies run on the battle rules
// alone: status ticks, physics and hit stun by state class, target choice
// and the approach for the idle, and a plain melee blow for those in reach.
// Nothing is drawn; the rules tests and the benchmarks share it.
#pragma once

#include "types.h"

namespace test_support {

// Clears the battle and the party and lines the two sides up; seeds rand.
void SetUpSkirmish(u32 seed);
// One frame; returns the blows struck in it.
u32 SkirmishFrame();
// A digest of every combatant's position, HP, motion and ailments.
u64 SkirmishDigest();

} // namespace test_support
