// Small per-actor services of the battle: the state class that says what an
// actor may do this frame, the knock-back physics, the status tick, and the
// box and facing questions that movement and targeting ask.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// State classes, tested in the order down, locked, reeling, acting.
constexpr u8 ACTOR_IDLE = 0;
constexpr u8 ACTOR_DOWN = 1;
constexpr u8 ACTOR_ACTING = 2;
constexpr u8 ACTOR_REELING = 3;
constexpr u8 ACTOR_LOCKED = 4;

// The ailments that lock an actor in place.
constexpr u8 AILMENTS_LOCKING = AILMENT_PARALYSIS | AILMENT_BIND | AILMENT_STUN;

// Direction bits of the arena; GetContactSides clears the bit of a blocked
// side from 0xFF.
constexpr u8 SIDE_PLUS_X = 0x08;
constexpr u8 SIDE_MINUS_X = 0x04;
constexpr u8 SIDE_PLUS_Z = 0x02;
constexpr u8 SIDE_MINUS_Z = 0x01;

u8 GetActorStateClass(const Actor* actor);

// The battle stops the actor's action from outside: it is over, and a
// looping sound it started stops with it.
void CancelAction(Actor* actor);

// One frame of knock-back movement.
void StepActorPhysics(Actor* actor);

// Natural recovery from bind, slow and stun (one draw per set ailment), and
// every 128 battle frames poison and the regenerating accessories.
void TickStatus(Actor* actor);

// Turns the actor toward its target in x.
void FaceTarget(Actor* actor);

bool ActorsOverlap(const Actor* a, const Actor* b);

// Between the box centres, in space and on the floor (x, z).
f32 DistanceBetween(const Actor* a, const Actor* b);
f32 FloorDistanceBetween(const Actor* a, const Actor* b);

// The distance to other when it lives on the side the actor faces, else 0;
// best keeps the nearest so far.
f32 MeasureTargetAhead(const Actor* actor, const Actor* other, f32* best, u8* improved, u8* inFront);

u8 GetContactSides(const Actor* actor, const Actor* other);
