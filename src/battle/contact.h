// The box questions of the arena that movement, targeting and the actors'
// own physics ask of two combatants: overlap, distance, what lies ahead and
// which sides are blocked.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// Direction bits of the arena; GetContactSides clears the bit of a blocked
// side from 0xFF.
constexpr u8 SIDE_PLUS_X = 0x08;
constexpr u8 SIDE_MINUS_X = 0x04;
constexpr u8 SIDE_PLUS_Z = 0x02;
constexpr u8 SIDE_MINUS_Z = 0x01;

bool ActorsOverlap(const Actor* a, const Actor* b);

// Between the box centres, in space and on the floor (x, z).
f32 DistanceBetween(const Actor* a, const Actor* b);
f32 FloorDistanceBetween(const Actor* a, const Actor* b);

// The distance to other when it lives on the side the actor faces, else 0;
// best keeps the nearest so far.
f32 MeasureTargetAhead(const Actor* actor, const Actor* other, f32* best, u8* improved, u8* inFront);

u8 GetContactSides(const Actor* actor, const Actor* other);
