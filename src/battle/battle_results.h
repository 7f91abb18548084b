// The scenes that end a battle. For now they settle nothing and hand out
// no rewards: each fades the battle out over 17 frames and leaves it, the
// victory to the field or back into the event script that started the
// battle, the escape to the field, the defeat to the title (or to the
// script's defeat branch when the battle may be lost).
#pragma once

void BattleVictoryFrame();
void BattleDefeatFrame();
void BattleEscapeFrame();

// After a scripted battle: the script goes on at the command index given,
// on the field, with the field's own music.
void ResumeEventScript(unsigned commandIndex);
