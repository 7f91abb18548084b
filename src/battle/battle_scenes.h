// The battle scenes that pause the battle frame or are installed by the
// rules themselves. A scene left null is not switched to.
#pragma once

#include "base/shell_globals.h"

struct BattleScenes {
    // Installed by ChangeHp when a transforming boss, or the last of the
    // trio, falls.
    SceneRoutine bossTransform;
    // The battle frame's pauses: the command menu (menu button), the member
    // selection (cancel button), and the turns of screen-wide attacks.
    SceneRoutine commandMenu;
    SceneRoutine memberSelect;
    SceneRoutine screenAttack;
    // Where a lost battle that may not be lost ends the game: the title's
    // set-up, which the screens register at start-up.
    SceneRoutine gameOver;
};

extern BattleScenes battleScenes;
