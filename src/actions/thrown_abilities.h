// The thrown abilities: an object flies straight along x from the
// thrower's hand until it strikes or leaves its range, while the thrower
// finishes its motion and is then free again. The party throws stars and a
// scroll (one throw of six stars in a row, one giant star that crosses the
// arena seven times); an enemy throws a blob of poison. The party's throws
// strike with a share of the thrower's base strength. Each is a row of one
// engine.
#pragma once

#include <span>

#include "actions/action_frame.h"
#include "gamedata/actor.h"
#include "types.h"

// The thrown object's words: its state (0 not thrown yet, THROWN_SPENT once
// it struck, else in flight: the stars keep their spin in degrees there),
// its place in whole units and its side (1: toward smaller x). Unsigned: an
// object flying left past x 0 wraps far beyond the arena's end.
struct ThrownWords {
    u32& state;
    u32& x;
    u32& y;
    u32& z;
    u32& leftward;
};
ThrownWords ThrownWordsOf(Actor* actor);

constexpr u32 THROWN_SPENT = 65535;

// What comes after a throw that has struck or left its range once the
// thrower is free.
enum class ThrowSequel : u8 {
    SEQUEL_ENDS,      // the action is over
    SEQUEL_THROWS_ON, // the next of six throws, walking into line again
    SEQUEL_TURNS,     // the star turns at the wall, seven crossings in all
};
using enum ThrowSequel;

// Released on the first frame of the throw, whatever its key frame.
constexpr u8 RELEASE_AT_ONCE = 0xFF;

struct ThrownRow {
    u8 id;
    u8 motion; // or MOTION_FROM_TABLE
    // The lane: x 0..1280, z +- approachZ, y from y + a to y + b.
    f32 approachZ, approachYLow, approachYHigh;
    u8 releaseKey;
    f32 releaseAhead, releaseHeight;
    u32 spinStep = 0; // 0: no spin (state 1 in flight)
    u32 speed;
    // The box: back behind the object, front ahead of it along its flight,
    // y and z +- half.
    f32 boxBack, boxFront, boxYHalf, boxZHalf;
    u8 attackShift; // the attack is baseStrength >> this
    // No damage: a critical poisons, nothing else happens.
    bool poisonsOnly = false;
    StrikeDesc strike;
    bool spentOnHit = true;
    u16 sound = 0;   // 0: none
    u32 nearX, farX; // its range once the thrower is free
    ThrowSequel sequel = SEQUEL_ENDS;
    // How it is drawn: the model, its size, turned a quarter about z, and
    // its image (NO_STAGE_TEXTURE: the model's own materials).
    u16 mesh;
    f32 scale = 1;
    bool lies = false;
    u16 image = NO_STAGE_TEXTURE;
};

// The install list of the thrown abilities.
std::span<const RoutineEntry> ThrownAbilityRoutines();

// The rows, for the table tests.
std::span<const ThrownRow> ThrownAbilityRows();
