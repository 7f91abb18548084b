// Abilities that strike with boxes ahead of their actor on the key frames
// of their motion: each is a row of constants on one engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// One hit key frame and the box it strikes.
struct MeleeStrikeFrame {
    u8 key;
    AheadShape box;
};

constexpr u8 MELEE_STRIKE_FRAMES = 4;

struct MeleeAbilityRow {
    u8 id;
    u8 motion;
    AheadShape approach;
    u8 strikeCount;
    MeleeStrikeFrame strikes[MELEE_STRIKE_FRAMES];
    StrikeDesc desc;
    SoundDesc sound;
};

// The install list of the melee abilities.
std::span<const RoutineEntry> MeleeAbilityRoutines();

// The rows, for the table tests.
std::span<const MeleeAbilityRow> MeleeAbilityRows();
