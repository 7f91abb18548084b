// The dashes: combos of blows struck while the actor drives forward along
// x, each hit key frame with a box and blow of its own and some key frames
// pushing the actor a few units toward its facing; and the charge, which
// stands warming for sixteen frames and then flies along x until it runs
// into somebody or the arena's wall. The combos are rows of one engine on
// the melee boxes; the charge is a routine of its own.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "actions/melee_abilities.h"
#include "gamedata/actor.h"
#include "types.h"

struct DashHit {
    u8 key;
    BoxShape box; // BOX_AHEAD or BOX_SPAN; see DashRow::heightsFromTable
    f32 factor, knockBack, stagger;
};

struct DashPush {
    u8 key;
    f32 amount;           // toward the facing side
    bool endTest = false; // a push on a key frame without a blow runs the end test after it
};

constexpr u8 DASH_HITS = 6;
constexpr u8 DASH_PUSHES = 3;

struct DashCombo {
    u8 hitCount;
    DashHit hits[DASH_HITS];
    u8 pushCount;
    DashPush pushes[DASH_PUSHES];
    HitMaskRule hitMaskRule;
    u8 clearBelow = 0; // the bound of HITS_CLEARED_ON_HIT_KEYS_BELOW
    // The sound of a key frame that finds somebody: sound, or lateSound
    // from key frame lateFrom on.
    u16 sound, lateSound;
    u8 lateFrom = 0;
};

struct DashRow {
    u8 id;
    u8 motion; // or MOTION_FROM_TABLE
    AheadShape approach;
    // The enemies' combo whose boxes run from its front edge to x +- 16 at
    // heights read from its motion bytes (and its approach the first of them).
    bool heightsFromTable = false;
    bool spendsAmmo = false;     // whatever the table says
    const i8* profile = nullptr; // null: the actor's own attack elements
    // The push sets the step's height and depth to 0 as well; otherwise a
    // depth step left over from the last walking step goes again.
    bool pushAlongXOnly = false;
    PushRule direction = PUSH_FACING;
    AilmentDesc ailments;
    void (*afterEach)(Actor* attacker, Actor* target, u8 hitKind) = nullptr;
    DashCombo combo;
    // The combo played instead when the first motion byte is not 0.
    const DashCombo* otherCombo = nullptr;
};

// The charge's counter of its warming frames, scratch word 0.
constexpr u32 CHARGE_FRAMES = 16;

// The install list of the dash abilities.
std::span<const RoutineEntry> DashAbilityRoutines();

// The combo rows, for the table tests.
std::span<const DashRow> DashAbilityRows();
