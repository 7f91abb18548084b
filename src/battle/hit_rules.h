// What happens when an attack lands: the damage formula, the hit roll, a
// hit with its critical, guard, stagger and knock-back, direct damage, the
// instant knock-out, the change of hit points with revive charms and the
// fall of a transforming boss, the recovery from hit stun, and the ring of
// damage numbers.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// RollHit results.
constexpr u8 HIT_MISS = 0;
constexpr u8 HIT_NORMAL = 1;
constexpr u8 HIT_CRITICAL = 2;

// The damage of one blow over the nine elements, with the random factor of
// 80 to 120 % applied (one draw). A sum beyond the 32-bit range saturates.
i32 ComputeDamage(u16 attack, u16 defence, const i8* attributes, const i8* resistances);

// A whole number times a blow's factor (1.3, 0.8, ...), taken in double
// from the single-precision factor and truncated toward zero: 70 x 1.3
// gives 90, where a single-precision product would round up to 91. Beyond
// the 32-bit range it saturates.
i32 ApplyFactor(i32 value, f32 factor);

// Two draws: the attacker's accuracy, then the target's evasion.
u8 RollHit(const Actor* attacker, const Actor* target);

// Returns 1 when the blow landed (a hit or critical), 0 for a miss.
u8 ApplyHit(i32 damage, f32 knockback, f32 stagger, u8 hitKind, const f32* direction, Actor* attacker,
            Actor* target);

// Damage without a roll, guard, hit mask or knock-back.
void ApplyDirectDamage(i32 damage, Actor* target);

// The knock-out abilities: HP 0 at once; only a revive charm saves it.
void KnockOut(Actor* target);
// Whether the actor is a boss whose fall ChangeHp turns into its
// transformation (enemy 0 of a transforming kind, or one of the trio), which
// KnockOut would skip.
bool FallsAsBoss(const Actor* actor);

// Positive amounts are damage, zero or negative ones recovery.
void ChangeHp(i32 amount, Actor* actor);

// For a reeling actor, once per frame.
void TickHitStun(Actor* actor);

void AddDamagePopup(u8 kind, i32 value, const Actor* actor);
