// The small pieces of game state shared by many subsystems.
#pragma once

#include "platform/math.h"
#include "types.h"

// A pad direction: x to the right, z forward, y always 0; -10 to 10 each.
struct PadVector {
    i16 x = 0;
    i16 y = 0;
    i16 z = 0;
};

constexpr u32 STARTUP_ABORTED = 0x1;
constexpr u32 PLAY_TIME_LIMIT = 8999975; // 99:59:59 at 25 ticks a second
constexpr u32 CONTROLLER_NAME_SIZE = 260;

struct GameGlobals {
    u32 startupAborted;
    u8 lastSaveSlot;
    u8 saveFileCount;
    u32 heardMusicMask;
    u8 mapMusic;
    u8 currentMusicTrack;
    u8 savedMusic;
    u32 savedMusicPosition;
    PadVector padDirection;
    u8 menuRepeatCounters[4];
    u16 padButtons;
    char controllerName[CONTROLLER_NAME_SIZE];
    u32 playTimeFrames;
    u32 frameTick;
    platform::Vec3 playerPosition; // the controlled character on the field
    u32 fadeColour;
    u8 sceneCounter, sceneState, sceneFlag;
    u8 currentEvent;
    u8 objectsWalkedByScript;
};

extern GameGlobals gameGlobals;

void ClearGameGlobals();
// The per-tick counters: the tick wraps, the play time stops at its limit.
void AdvanceFrameCounters();
