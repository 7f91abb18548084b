// The melee abilities: blows of the fist, the blade or the jaws at close
// range, with no projectile and nothing drawn. Each is a row of constants on
// one engine: an approach box, up to eight hit key frames each with its own
// box, blow and sound, and the few rules in which members differ (a charge
// speed, hits cleared on each new key frame, a motion that restarts).
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// BoxShape::kind
enum class MeleeBoxKind : u8 {
    BOX_AHEAD,           // a ahead and b long on the box's side
    BOX_SPAN,            // x a..b, z zFrom..zTo; the left side turns both by half a turn
    BOX_MOTION_APPROACH, // from the running entry's motion bytes: T[m+1] ahead, T[m+3] >> 1 long
    BOX_MOTION_STRIKE,   // T[m+1] ahead, T[m+3] long
};
using enum MeleeBoxKind;
// A z bound of BOX_SPAN that is the actor's own halfDepth.
constexpr f32 BOX_HD = 1.0e30f;

// A box as the melee rows write it. The motion boxes' height runs from
// T[m+2] for T[m+4] units; the others' from yLow to yHigh above the actor.
// BOX_AHEAD and the motion boxes span the depth the caller gives.
struct BoxShape {
    MeleeBoxKind kind = BOX_AHEAD;
    f32 a = 0, b = 0;
    f32 yLow = 0, yHigh = 0;
    f32 zFrom = 0, zTo = 0;
};
// The box of shape on the side of sign (above 0: right).
HitBox MeleeBox(const Actor* actor, const BoxShape& shape, f32 sign, f32 zHalf);

// MeleeStrikeFrame::flags
constexpr u8 FRAME_SOUND_EACH_CALL = 0x02;      // every call plays the sound, found or not
constexpr u8 FRAME_SOUND_ADVANCES_PHASE = 0x04; // the call that finds actionPhase 1 plays it and sets 2

// One hit key frame: its box, its blow (an index into the row's blows) and
// its sound (by the rule of sound, or by the frame's flags).
struct MeleeStrikeFrame {
    u8 key;
    BoxShape box;
    u8 blow = 0;
    SoundDesc sound{SOUND_FIRST_FIND, 0};
    u8 flags = 0;
    // On this key frame, over the row's own rule (HITS_CLEARED_EACH_CALL:
    // every call strikes afresh).
    HitMaskRule hits = HITS_KEPT;
};

constexpr u8 MELEE_STRIKE_FRAMES = 8;
constexpr u8 MELEE_BLOWS = 4;

// MeleeAbilityRow::flags
constexpr u8 ROW_MARKS_COMMIT = 0x01; // scratch word 0 := 1 at the commit

struct MeleeAbilityRow {
    u8 id;
    u8 motion; // or MOTION_FROM_TABLE
    BoxShape approach;
    // The walk speed of each approach step, the actor's own put back after
    // it; 0 walks at the actor's own.
    f32 approachWalkSpeed = 0;
    u8 strikeCount = 0;
    MeleeStrikeFrame strikes[MELEE_STRIKE_FRAMES];
    StrikeDesc blows[MELEE_BLOWS];
    HitMaskRule hitRule = HITS_KEPT; // a restart clears the mask too
    // On restartKey, while scratch word 0 counts fewer than restarts, the
    // motion starts again from its first step with hitMask cleared; that
    // frame runs no end test.
    u8 restartKey = 0;
    u8 restarts = 0;
    u8 flags = 0;
};

// The words of scratch the family keeps.
struct MeleeAbilityWords {
    u32& word0; // 38: thrusts restarted; 60: 1 from the commit on
};
MeleeAbilityWords MeleeAbilityWordsOf(Actor* actor);

// The install list of the melee abilities.
std::span<const RoutineEntry> MeleeAbilityRoutines();

// The rows, for the table tests.
std::span<const MeleeAbilityRow> MeleeAbilityRows();
