// The battle's scene routines from the encounter to the running battle:
// the transition, the start that reads the encounter zone, the camera
// sweep of the intro, and the battle frame itself.
#pragma once

#include "types.h"

void EncounterTransitionFrame();
// Hands the field's encounters to EncounterTransitionFrame.
void RegisterEncounterScene();
void BattleStartFrame();
void BattleIntroFrame();
void BattleMainFrame();

// Control passes to the next member with HP and neither paralysis nor
// bind, at most four steps; with nobody eligible it stays.
void PassControlOn();
// The flight progress a random battle needs, from the mean levels of the
// acting members and of the enemies present.
i32 ComputeEscapeThreshold();
