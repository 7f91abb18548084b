// The numbered save files beside the game.
#pragma once

#include "types.h"

constexpr u8 SAVE_FILE_LIMIT = 15;

// The number of save files 0..14 that can be opened for reading.
u8 CountSaveFiles();
