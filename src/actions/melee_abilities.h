// Abilities that strike with boxes ahead of their actor on the key frames
// of their motion: each is a row of constants on one engine.
#pragma once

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
    const char* name; // UTF-8; the routine's own copy of the table's name
    u16 apCost;
    u8 motion;
    AheadShape approach;
    u8 strikeCount;
    MeleeStrikeFrame strikes[MELEE_STRIKE_FRAMES];
    StrikeDesc desc;
    SoundDesc sound;
};

// The routine of ability 0, "気功拳".
u8 AbilityRoutine00(Actor* actor);

// The rows of the melee abilities, for the table tests.
const MeleeAbilityRow* MeleeAbilityRows(u32* count);
