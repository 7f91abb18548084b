// The battle scenes that the rules themselves hand over to. The scene flow
// fills the table in; a scene left null is not switched to.
#pragma once

#include "shell/game_loop.h"

struct BattleScenes {
    // Installed by ChangeHp when a transforming boss, or the last of the
    // trio, falls.
    SceneRoutine bossTransform;
};

extern BattleScenes battleScenes;
