// The gun abilities. Four of the party's gun techniques fire a bullet along
// the line of fire at the first enemy in its way and, when it strikes, grow
// a blast at the locked target for nine frames; they are rows of one
// engine. The sniper's shot from a side wall of the arena and the enemies'
// unseen dash and shot are routines of their own on the shared steps.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "actions/blast_engine.h"
#include "gamedata/actor.h"
#include "types.h"

// The shot-and-blast's phases after the approach.
constexpr i32 GUN_PHASE_AIMING = 1;
constexpr i32 GUN_PHASE_BLAST = 2;
constexpr i32 GUN_PHASE_OVER = 3;

// A firing key frame that is the weapon's own hit key frame.
constexpr u8 FIRE_ON_HIT_KEY_FRAME = 0xFF;

struct ShotBlastRow {
    u8 id;
    u8 motion;
    u8 fireKey; // or FIRE_ON_HIT_KEY_FRAME
    i8 profile[ELEMENT_COUNT];
    u16 hitSound; // when the bullet strikes
    StrikeDesc blast;
    bool plainBurst = false; // the burst is drawn without its image
};

// The sniper's words: the wall the shot comes from, the line of fire, and
// the beam's frame for a beam weapon (0 for a gun).
struct SnipeWords {
    u32& wall;
    u32& y;
    u32& z;
    u32& beamFrame;
};
SnipeWords SnipeWordsOf(Actor* actor);

// The install list of the gun abilities.
std::span<const RoutineEntry> GunAbilityRoutines();

// The shot-and-blast rows, for the table tests.
std::span<const ShotBlastRow> ShotBlastRows();
