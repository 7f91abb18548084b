#include "base/shell_globals.h"

HWND mainWindow = nullptr;
WindowSettings windowSettings;
GameLoopConfig gameLoop;
