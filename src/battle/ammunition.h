// Whether an actor's basic attack has the ammunition it needs.
#pragma once

#include "gamedata/actor.h"

// By ammoKind & 0xC0: none needed; one GB; one RB; as much EN as the low
// six bits give.
bool HasAmmo(const Actor* actor);
