/*
 * Defines the shared game state, resets it whole and counts its ticks.
 */
#include "base/game_globals.h"

GameGlobals gameGlobals{};

void ClearGameGlobals() {
    gameGlobals = GameGlobals{};
}

void AdvanceFrameCounters() {
    ++gameGlobals.frameTick;
    if (gameGlobals.playTimeFrames < PLAY_TIME_LIMIT) ++gameGlobals.playTimeFrames;
}
