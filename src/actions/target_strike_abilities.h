// The abilities that strike at the target: they raise an effect where the
// target stands when the move is released and let it do the damage over
// the frames that follow, the caster free again. The party's explosion at
// the target enemy; the enemies' pulsing fireball, whirlwind across the
// target's lane, pillar of light, and gathering light that bursts. Each is
// a routine of its own on the shared steps.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// A member struck by a lasting effect may be struck again this many calls
// after it was last struck, if the effect still reaches it.
constexpr u8 REHIT_CALLS = 25;

// The words of an effect about a fixed centre: the centre in whole units,
// the effect's counter (its calls, or its radius) and the re-hit timers.
struct CentredWords {
    u32& x;
    u32& y;
    u32& z;
    u32& counter;
    u32& timers;
};
CentredWords CentredWordsOf(Actor* actor);

// One call of the re-hit timers kept in timers, one byte per member: the
// members in found are struck by strike and their timers set; the others'
// timers count down, and a member whose timer runs out leaves the hit mask.
void StepRehitTimers(Actor* actor, u32& timers, u8 found, void (*strike)(Actor* actor, Actor* member));

// The pulse of a lasting blast on its effect call c (1..49): it grows by 2
// a call to 50 and shrinks back.
inline u32 PulseRadius(u32 c) {
    return c < 25 ? 2 * c : 2 * (50 - c);
}

// The fixed damage of the bursting light, from one rand draw: 40,000,000
// to 60,000,000.
i32 BurstDamage(u32 draw);

// The whirlwind's words: where it stands, its side, its turn and its
// members' re-hit timers.
struct WindWords {
    u32& x;
    u32& z;
    u32& leftward;
    u32& angle;
    u32& timers;
};
WindWords WindWordsOf(Actor* actor);

// The install list of the abilities that strike at the target.
std::span<const RoutineEntry> TargetStrikeAbilityRoutines();
