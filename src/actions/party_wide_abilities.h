// The enemies' abilities that act on the whole party at once, with no hit
// box, approach or cut-scene: the caster plays its motion where it stands
// and, once the motion has run, announces the ability, pays its cost and
// acts on every member in the battle in the same frame. Each is a row of one
// engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

struct PartyWideRow {
    u8 id;
    u8 motion; // a motion number, or MOTION_FROM_TABLE
    i8 profile[ELEMENT_COUNT];
    u16 sound;
    // Whether the members already down are acted on as well.
    bool actsOnTheDown = false;
    // What the act does to one member.
    void (*act)(Actor* caster, Actor* member);
    u32 linger;
    // Lightning: a target high enough to start on, bolts drawn on the
    // members for a few frames before the linger.
    bool boltsOnMembers = false;
};

// The lightning's bolts: frames they show before the linger.
constexpr u32 BOLT_FRAMES = 6;

// Where the lightning struck party member member: its whole x and z then.
struct BoltPlace {
    u32 x, z;
};
BoltPlace BoltPlaceOf(const Actor* caster, u8 member);

// The install list of the party-wide abilities.
std::span<const RoutineEntry> PartyWideAbilityRoutines();

// The rows, for the table tests.
std::span<const PartyWideRow> PartyWideAbilityRows();
