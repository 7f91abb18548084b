// Starting play on the field: a new game, or the game a save brought back.
// Both run once; the map's start stores the next scene.
#pragma once

void StartNewGame();
void ResumeLoadedGame();
// On the map just entered, with the character in control shown: stands it
// at its stored place and floor facing down the screen, the camera behind
// it, and starts the map.
void StandAtStoredPlace();
