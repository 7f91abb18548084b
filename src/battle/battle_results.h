// The scenes that end a battle: each lets the battle settle, shows its
// messages until the player has read them, fades out over 17 frames and
// leaves the battle. The escape goes to the field; the victory hands out
// its rewards and goes to the field or back into the event script that
// started the battle; the defeat goes to the title, or to the script's
// defeat branch when the battle may be lost.
#pragma once

void BattleVictoryFrame();
void BattleDefeatFrame();
void BattleEscapeFrame();

// After a scripted battle: the script goes on at the command index given,
// on the field, with the field's own music.
void ResumeEventScript(unsigned commandIndex);
