// The three sounds every menu of the game plays, by effect number. The
// caller decides when: a menu plays them itself, so a screen that sounds
// the cursor even when it did not move can say so.
#pragma once

#include "audio/sound_effect_pool.h"
#include "types.h"

namespace menu_sound {

constexpr u16 CONFIRM = 0;
constexpr u16 CURSOR = 1;
constexpr u16 CANCEL = 5;

inline void Play(u16 effect) {
    soundEffectPool.Play(0, effect);
}

} // namespace menu_sound
