// Finding the saved game controller among the attached ones by its name.
#pragma once

#include "types.h"

// 1 + the index of the first attached controller of that name; 0 for a null
// or empty name or no match.
u16 FindControllerByName(const char* name);
// Closes the open controller, then opens the first attached one of that
// name: 1 + its index, or 0 (no name, no match, or it would not open).
u16 SelectControllerByName(const char* name);
