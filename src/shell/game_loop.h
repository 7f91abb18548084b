// The fixed frame tick, the per-frame hooks around the current scene
// routine, and the game's configuration of the shell.
#pragma once

#include "base/shell_globals.h"
#include "shell/message_loop.h"
#include "types.h"

extern u32 nextTickTime;
extern u32 tickCarry;

void SetGameLoopDefaults();
void ConfigureApplication();
void SetUpApplication();
void RunInitHook();
// Runs one frame tick when one is due; returns whether it did.
bool TickGameLoop();
// Milliseconds from now until the next tick is due (0 when it is due), at
// most one frame interval: how long an idle loop may sleep.
u32 TimeUntilNextTick();
void HandleKeyDown(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
void HandleSetCursor(HWND window, u32 message, WPARAM wParam, LPARAM lParam);
