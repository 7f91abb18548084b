// A member's status icons as the battle's status display and the camp's
// screens show them: its ailments and the ammunition of its weapon.
#pragma once

#include "gamedata/actor.h"
#include "types.h"

// From the gauge atlas in quad; pitch apart, the weapon's icon first.
void DrawStatusIcons(f32 x, f32 y, f32 size, u8 pitch, const Actor* actor, u16 quad);
