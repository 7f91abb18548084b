// Starting play on the field: a new game, or the game a save brought back.
// Both run once; the map's start stores the next scene.
#pragma once

void StartNewGame();
void ResumeLoadedGame();
