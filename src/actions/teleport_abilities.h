// The abilities that move or multiply their user: the teleport lands beside
// the locked opponent once its motion has run; the split blade strikes,
// vanishes and reappears behind or beside its target to strike again, nine
// strikes at most; an enemy's howl may call another of its kind into the
// battle, and an enemy may split off a copy of itself that stands frozen a
// while before it joins the fight. None of them draws anything.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The split blade's reappearances at most: its strikes are one more.
constexpr u32 SPLIT_BLADE_REAPPEARANCES = 8;
// The howl's frames, and the frames it lingers after them.
constexpr i32 HOWL_FRAMES = 100;
constexpr u32 HOWL_LINGER = 150;
// The split: frames a held pose is kept, and the frame its action ends on.
constexpr u32 SPLIT_HOLD_FRAMES = 50;
constexpr u32 SPLIT_END_FRAME = 125;

// The split blade's reappearances so far, scratch word 0.
u32& SplitBladeReappearances(Actor* actor);

// The install list of the teleport, the split blade, the howl and the
// split.
std::span<const RoutineEntry> TeleportAbilityRoutines();
