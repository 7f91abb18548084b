// Small per-actor services of the battle: the state class that says what an
// actor may do this frame, the knock-back physics, the status tick, and the
// box and facing questions that movement and targeting ask.
#pragma once

#include "battle/contact.h"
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
