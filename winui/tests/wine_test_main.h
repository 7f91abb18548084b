// What every Windows test program shares: the main window the framework's
// sets hang their controls on, a message pump with a time limit, and a
// watchdog that ends a hung program.
#pragma once

#include <windows.h>

#include "types.h"

// Pumps the thread's messages for up to ms milliseconds (no waiting).
void PumpMessages(u32 ms = 50);

// A timer that sends WM_CLOSE to window after ms milliseconds, so a modal
// loop under test always ends.
void CloseLater(HWND window, u32 ms);
