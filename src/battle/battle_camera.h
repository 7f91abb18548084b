// The battle camera: the field's orbit camera pointed at the arena, moved
// toward the view each scene wants at a fixed speed so every change of view
// glides; and the running battle's view, which follows the controlled
// member and, while it stands idle, watches whoever is busy.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// 1 when nothing had to be limited in this call.
u8 MoveBattleCamera(i16 eyeHeight, i16 eyeDistance, f32 x, f32 y, f32 z, i8 directionX, i8 directionZ);
void UpdateBattleCamera();
// Moving (not standing) and not locked in place.
bool IsActorActive(const Actor* actor);
