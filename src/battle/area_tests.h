// Whom an attack's geometry reaches: boxes, the wedge, blasts, and the
// nearest target on a firing line, ahead, in a box or highest in a box. The
// answers are target masks of one side; every overlap is strict, so boxes
// that only touch do not meet.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// The reach of an attack, in this order.
struct HitBox {
    f32 zMin, zMax;
    f32 xMin, xMax;
    f32 yMax, yMin;
};

// Whether a combatant's box and the box meet (strictly on every axis).
bool BoxMeetsActor(const HitBox* box, const Actor* actor);

// side: non-zero the party's acting members, 0 the enemies. The tests that
// take the attacker skip what its hit mask already holds.
u8 HitTestBox(const HitBox* box, u8 side, const Actor* attacker);
u8 HitTestWedge(const Actor* actor);
u8 HitTestBlast(const f32* centre, f32 radius, u8 side, const Actor* attacker);
bool IsWithinRadius(const f32* point, f32 radius, const Actor* actor);

// One-bit masks, 0 for none; on equal distances the lower slot wins.
u8 FindNearestInLane(f32 x, f32 y, f32 z, u8 halfDepth, i8 direction, u8 side);
u8 FindNearestInFront(const Actor* actor, i8 direction, u8 side);
u8 FindNearestInBox(const HitBox* box, i8 direction, u8 side, const Actor* attacker);
u8 FindHighestPartyMemberInBox(const HitBox* box, const Actor* attacker);
