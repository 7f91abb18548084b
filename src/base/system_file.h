// The settings carried from one run to the next: the last save number, the
// music heard, and the game controller with its assignment.
#pragma once

#include "base/controller_config.h"
#include "types.h"

// Reads "Vostrelane_sys.vls" beside the game into gameGlobals (lastSaveSlot,
// heardMusicMask, controllerName) and config. A missing file changes
// nothing; a short one fills what it reaches; a stored name too long for
// controllerName leaves the name empty. False when the file is missing or
// damaged.
bool ReadSystemFile(ControllerConfig* config);

// Writes the same fields. The file is written beside the old one under a
// temporary name and renamed over it only when complete, so a failed write
// leaves the previous settings in place; a failure is told on stderr, with
// the system's reason and the file.
bool WriteSystemFile(const ControllerConfig& config);
